#pragma once
// A blocking HTTP request for a worker thread: one request value in, one result value out.
// The limits bound what a broken or hostile server can cost: time to connect, time without a
// byte, time in all, and bytes kept of the body.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <ctime>
#include <functional>
#include <vector>

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct SHttpLimits
{
    int connectTimeoutMs = 5000;
    int receiveTimeoutMs = 30000; // the longest wait for the next byte once connected
    int totalTimeoutMs = 120000;
    qint64 maxBodyBytes = 4 * 1024 * 1024; // decoded; the rest of a longer body is not read
    int maxRedirects = 10;
};

struct SHttpRequest
{
    QByteArray method = "GET";
    QByteArray url; // http:// or https://, already encoded
    HttpHeaders headers;
    QByteArray userAgent;
    QString proxy;     // "host:port"; empty means a direct connection, whatever the environment says
    QString proxyUser; // sent only in the one resend that follows the proxy's 407
    QString proxyPassword;
    QString user; // server login; empty means none
    QString password;
    QString caFile; // certificates to trust besides the system's store; empty means the store only
    SHttpLimits limits;
    // Asked once the final response's headers are in; false ends the transfer without its body.
    std::function<bool(int status, const HttpHeaders& headers)> wantBody;
    // Set from another thread to end the request; it ends within a tenth of a second.
    const std::atomic<bool>* abort = nullptr;
};

enum class EHttpError
{
    None,    // a response arrived (its body may be capped or skipped, see the result)
    Session, // the client could not be set up
    BadUrl,
    Connect, // name lookup, connection, proxy or a broken response
    Tls,     // the secure connection or the certificate failed
    Timeout,
    Redirects,
    Read, // the body broke off
    Aborted,
    Held, // the client's gate kept the request from being sent (see CCurlHttpClient::SetGate)
};

struct SHttpResult
{
    int status = 0;      // of the final response; 0 when none arrived
    HttpHeaders headers; // of the final response
    QByteArray body;     // decoded from its content encoding
    // The length the final response's headers gave, as libcurl read it (the last of several
    // Content-Length headers, the first number of a list); -1 when they gave none.
    qint64 contentLength = -1;
    bool bodyCapped = false;  // the body was longer than the cap; body holds its head
    bool bodySkipped = false; // wantBody declined it
    QByteArray finalUrl;      // where redirects ended (or where the request was held back)
    int redirects = 0;        // followed to get there
    EHttpError error = EHttpError::None;
    QString errorText; // never holds a password or a login

    bool Ok() const { return error == EHttpError::None; }
    // The first header of that name (compared without regard to case); empty when missing.
    QByteArray Header(const QByteArray& name) const;
    bool HasHeader(const QByteArray& name) const;
};

class IHttpClient
{
public:
    virtual ~IHttpClient() = default;
    virtual SHttpResult Perform(const SHttpRequest& request) = 0;
    // Several requests at once; the results in the order of the requests. One after the other
    // unless the client can do better.
    virtual std::vector<SHttpResult> PerformAll(const std::vector<SHttpRequest>& requests);
};

namespace kestro::http {

// The request once more from where its result ended, held back or refused: that hop's address,
// with the redirects it has left. A login goes only to the server the request was made for.
SHttpRequest ResumeRequest(const SHttpRequest& request, const SHttpResult& result);

// An HTTP date header (RFC 1123, RFC 850 or asctime form) as a time; 0 when it is missing,
// can not be read or lies before 1900 or after 9999.
std::time_t ParseHttpDate(const QByteArray& text);

// One line of a response's head as the transfer hands it over, line break and all: a status line
// ("HTTP/...") starts a new response (after a redirect, an authentication round or a proxy's
// answer) and drops what the one before had; a "name: value" line adds a header, both trimmed.
// Other lines are passed over. True for a status line.
bool ReadHeaderLine(QByteArrayView data, SHttpResult& result);

} // namespace kestro::http
