/*
 * Looks up response headers, gives a default PerformAll, rebuilds a request from where its result
 * stopped, and parses response head lines. ResumeRequest uses SameServer so a login only goes to
 * the original scheme, host and port.
 */
#include "platform/http/HttpClient.h"

#include <QUrl>

#include <algorithm>

QByteArray SHttpResult::Header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Header returns empty for both a missing header and an empty one; this tells them apart.
bool SHttpResult::HasHeader(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The default runs each request in turn on the calling thread, so results keep the order of the
// requests.
std::vector<SHttpResult> IHttpClient::PerformAll(const std::vector<SHttpRequest>& requests)
{
    std::vector<SHttpResult> results;
    results.reserve(requests.size());
    for (const SHttpRequest& request : requests)
        results.push_back(Perform(request));
    return results;
}

namespace {

// Scheme, host and port: the server a login is sent to.
bool SameServer(const QByteArray& one, const QByteArray& other)
{
    const QUrl a = QUrl::fromEncoded(one), b = QUrl::fromEncoded(other);
    const auto port = [](const QUrl& url) {
        return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

} // namespace

namespace kestro::http {

SHttpRequest ResumeRequest(const SHttpRequest& request, const SHttpResult& result)
{
    SHttpRequest resumed = request;
    if (result.finalUrl.isEmpty())
        return resumed;
    resumed.url = result.finalUrl;
    // For example, a limit of 10 with 3 redirects followed leaves 7; it never goes below 0.
    resumed.limits.maxRedirects = std::max(0, request.limits.maxRedirects - result.redirects);
    if (!SameServer(request.url, resumed.url)) {
        resumed.user.clear();
        resumed.password.clear();
    }
    return resumed;
}

bool ReadHeaderLine(QByteArrayView data, SHttpResult& result)
{
    const QByteArrayView line = data.trimmed();
    if (line.startsWith("HTTP/")) {
        result.headers.clear();
        result.body.clear();
        result.bodyCapped = result.bodySkipped = false;
        const QList<QByteArray> parts = line.toByteArray().split(' ');
        // "HTTP/1.1 404 Not Found" gives 404; a status line with no space gives 0.
        result.status = parts.size() > 1 ? parts[1].toInt() : 0;
        return true;
    }
    // A colon at index 0, or no colon at all, adds nothing.
    if (const qsizetype colon = line.indexOf(':'); colon > 0)
        result.headers.append(
            {line.first(colon).trimmed().toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
    return false;
}

} // namespace kestro::http
