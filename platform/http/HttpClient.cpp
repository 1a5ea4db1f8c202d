#include "platform/http/HttpClient.h"

QByteArray SHttpResult::Header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool SHttpResult::HasHeader(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::vector<SHttpResult> IHttpClient::PerformAll(const std::vector<SHttpRequest>& requests)
{
    std::vector<SHttpResult> results;
    results.reserve(requests.size());
    for (const SHttpRequest& request : requests)
        results.push_back(Perform(request));
    return results;
}

namespace kestro::http {

bool ReadHeaderLine(QByteArrayView data, SHttpResult& result)
{
    const QByteArrayView line = data.trimmed();
    if (line.startsWith("HTTP/")) {
        result.headers.clear();
        result.body.clear();
        result.bodyCapped = result.bodySkipped = false;
        const QList<QByteArray> parts = line.toByteArray().split(' ');
        result.status = parts.size() > 1 ? parts[1].toInt() : 0;
        return true;
    }
    if (const qsizetype colon = line.indexOf(':'); colon > 0)
        result.headers.append(
            {line.first(colon).trimmed().toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
    return false;
}

} // namespace kestro::http
