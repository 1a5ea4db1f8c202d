/*
 * Checks one bookmark address over HTTP. The address is normalised and parsed, a request is built,
 * the client's response is judged, and the headers and body are read for change, title, keywords
 * and description; then the bookmark's actions run. Control goes from BeginFetch (Reset, ParseUrl,
 * BuildRequest) through the client's Perform to EndFetch (OpenRequest, AnalyzeHeaders,
 * ReadContent), and Check and Fetch chain these steps. m_input and m_result are the shared state:
 * BeginFetch replaces both, and RunActions acts on whatever the last fetch left there.
 */
#include "verify/UrlChecker.h"

#include "foundation/util/DateTimeText.h"
#include "foundation/util/HtmlEntities.h"
#include "foundation/util/HtmlText.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

// Code and text, as the check log has always shown them.
const struct
{
    int code;
    const char* text;
} kStatusTexts[] = {
    {101, "server has switched protocols in upgrade header"},
    {201, "object created reason = new URI"},
    {202, "async completion (TBS)"},
    {203, "partial completion"},
    {204, "no info to return"},
    {205, "request completed but clear form"},
    {206, "partial GET furfilled"},
    {300, "server couldn't decide what to return"},
    {301, "object permanently moved"},
    {302, "object temporarily moved"},
    {303, "redirection w/ new access method"},
    {304, "if-modified-since was not modified"},
    {305, "redirection to proxy location header specifies proxy to use"},
    {307, "HTTP/1.1: keep same verb"},
    {400, "invalid syntax"},
    {401, "access denied"},
    {402, "payment required"},
    {403, "request forbidden"},
    {404, "object not found"},
    {405, "method is not allowed"},
    {406, "no response acceptable to client found"},
    {407, "proxy authentication required"},
    {408, "server timed out waiting for request"},
    {409, "user should resubmit with more info"},
    {410, "the resource is no longer available"},
    {411, "the server refused to accept request w/o a length"},
    {412, "precondition given in request failed"},
    {413, "request entity was too large"},
    {414, "request URI too long"},
    {415, "unsupported media type"},
    {500, "internal server error"},
    {501, "required not supported"},
    {502, "error response received from gateway"},
    {503, "temporarily overloaded"},
    {504, "timed out waiting for gateway"},
    {505, "HTTP version not supported"},
    {601, "URL format is not valid"},
    {602, "Internet session can not be created"},
    {603, "Http connection can not be created"},
    {604, "Connect to http server error"},
};

bool IsText(const QString& docType)
{
    // Case-sensitive and anywhere in the type, so "text/html" and "text/plain; charset=x" count,
    // while an empty or missing Content-Type does not.
    return docType.contains(QLatin1String("text"));
}

// The page text: every CR dropped and every LF made CR LF, so line ends compare alike.
QByteArray PageText(const QByteArray& body)
{
    QByteArray text;
    // Only a capacity guess for the added CRs; append grows past it when a page has more line ends
    // than that.
    text.reserve(body.size() + body.size() / 16);
    // Example: "a\r\nb\nc\r" becomes "a\r\nb\r\nc", so a page served with LF one time and CR LF
    // the next gives the same bytes and length.
    for (const char c : body) {
        if (c == '\r')
            continue;
        if (c == '\n')
            text.append('\r');
        text.append(c);
    }
    return text;
}

// The charset the server named, else what the page says of itself, else UTF-8, else the
// system's 8-bit encoding.
QString DecodePage(const QByteArray& text, const QString& docType)
{
    const qsizetype at = docType.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        // From "text/html; charset=\"ISO-8859-1\"; x", the text after the 8 characters of
        // "charset=" is cut at the next ';' and trimmed, and the quotes are dropped, leaving
        // ISO-8859-1.
        QString name = docType.mid(at + 8).section(u';', 0, 0).trimmed();
        name.remove(u'"');
        QStringDecoder decoder(name.toLatin1().constData());
        // A name the decoder does not know gives an invalid decoder, and detection from the page
        // itself follows.
        if (decoder.isValid())
            return decoder.decode(text);
    }
    QStringDecoder html = QStringDecoder::decoderForHtml(text);
    // UTF-8 is also what Qt's HTML detection falls back to when the page names nothing, so that
    // result is passed over and the strict UTF-8 try below decides.
    if (html.isValid() && html.name() != QLatin1String("UTF-8"))
        return html.decode(text);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString decoded = utf8.decode(text);
    // A body with bytes that are not valid UTF-8 goes to the system's 8-bit encoding instead.
    if (!utf8.hasError())
        return decoded;
    return QStringDecoder(QStringDecoder::System).decode(text);
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// "http://" or "https://" followed by a scheme and ":/", as in "http://ftp://host".
bool HasOtherScheme(const QString& address)
{
    // The first "://" is the one after "http" or "https", since NormalizeUrl put it there.
    const qsizetype start = address.indexOf(QLatin1String("://"));
    qsizetype i = start + 3;
    if (start < 0 || i >= address.size() || !IsAsciiLetter(address.at(i)))
        return false;
    for (++i; i < address.size(); ++i) {
        const QChar c = address.at(i);
        if (c == u':')
            return i + 1 < address.size() && address.at(i + 1) == u'/';
        if (!IsAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'.' && c != u'-')
            return false;
    }
    return false;
}

int ClampToInt(qint64 value)
{
    // A negative length, as an unknown content length may be, becomes 0; lengths above INT_MAX
    // stop at INT_MAX.
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

namespace kestro::verify {

bool NormalizeUrl(QString& address)
{
    address = address.trimmed();
    if (address.isEmpty())
        return false;
    if (!address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        for (int i = 0; i < 2 && address.startsWith(u'/'); ++i)
            address.remove(0, 1);
        address.prepend(QLatin1String("http://"));
    }
    return true;
}

} // namespace kestro::verify

namespace {

// The address normalised in place and parsed: false unless it is a web address with a host.
bool ParseAddress(QString& address, QUrl* parsed)
{
    if (!kestro::verify::NormalizeUrl(address))
        return false;
    // Another scheme ("ftp://", "file://") got "http://" in front and is no web address.
    if (HasOtherScheme(address))
        return false;
    *parsed = QUrl(address);
    const QString scheme = parsed->scheme().toLower();
    return parsed->isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed->host().isEmpty();
}

} // namespace

namespace kestro::verify {

QString RequestHost(const QString& address)
{
    // Works on a copy, so the caller's address is left untouched.
    QString normalized = address;
    QUrl parsed;
    if (!ParseAddress(normalized, &parsed))
        return {};
    const bool secure = parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return parsed.host().toLower() + u':' + QString::number(parsed.port(secure ? 443 : 80));
}

QString StatusText(int code)
{
    // A linear scan of the table; codes missing from it, 0 and 600 among them, give an empty text.
    for (const auto& entry : kStatusTexts) {
        if (entry.code == code)
            return QString::fromUtf8(entry.text);
    }
    return {};
}

QString CleanTitle(const QString& title)
{
    // The same decoding as the bookmark files' (the whole HTML 4 set); control characters (a NUL
    // among them, raw or decoded) become blanks, and white space then collapses, a no-break space
    // with it.
    QString text = kestro::DecodeHtmlEntities(title);
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return text.simplified();
}

QString DownloadFileName(const QString& directory, const QString& host, std::time_t now, int counter)
{
    QString safeHost;
    // Only the characters listed here are kept, so a host like "my_host.com" yields "myhost.com".
    for (const QChar c : host) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
            c == u'-')
            safeHost += c;
    }
    std::tm local{};
    // The stamp uses local time and comes straight after the host with no separator.
    localtime_r(&now, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y_%m_%d_%H_%M_%S", &local);
    QString name = safeHost + QString::fromLatin1(stamp);
    // Counter 0 adds nothing and counter 2 adds "_2", which keeps the first name short and the
    // later ones distinct.
    if (counter > 0)
        name += QStringLiteral("_%1").arg(counter);
    return QDir(directory).filePath(name + QStringLiteral(".htm"));
}

} // namespace kestro::verify

CUrlChecker::CUrlChecker(IHttpClient& client, ICheckActions* actions) : m_client(client), m_pActions(actions)
{
}

void CUrlChecker::Reset()
{
    // The stored length and date are carried over from the input, so a page that has not changed
    // leaves them as they were. This is why BeginFetch sets m_input before it calls Reset.
    m_result = SUrlCheckResult();
    m_result.docLength = m_input.docLength;
    m_result.lastModified = m_input.lastModified;
    m_strServer.clear();
}

bool CUrlChecker::Check(const SUrlCheckInput& input)
{
    // The actions run even when the fetch fails, since failure actions need that.
    const bool valid = Fetch(input);
    RunActions();
    return valid;
}

bool CUrlChecker::Fetch(const SUrlCheckInput& input)
{
    SHttpRequest request;
    if (!BeginFetch(input, &request))
        return false;
    // The request is sent and waited for here, so EndFetch sees the full response.
    return EndFetch(m_client.Perform(request));
}

bool CUrlChecker::BeginFetch(const SUrlCheckInput& input, SHttpRequest* request)
{
    m_input = input;
    Reset();
    m_result.address = m_input.address;
    QByteArray url;
    if (!ParseUrl(&url))
        return Fail(kCheckErrorAddress);
    *request = BuildRequest(url);
    return true;
}

bool CUrlChecker::EndFetch(SHttpResult response)
{
    if (!OpenRequest(&response)) {
        // Only a stopped transfer sets this flag, and RunActions then skips every action for the
        // check.
        m_result.aborted = response.error == EHttpError::Aborted;
        return false;
    }
    // Only a response with no transport error and status 200 reaches this point.
    m_result.valid = true;
    AnalyzeHeaders(response);
    ReadContent(response);
    return true;
}

bool CUrlChecker::Fail(int code, const QString& reason)
{
    m_result.errorCode = code;
    m_result.reason = reason;
    return false;
}

bool CUrlChecker::ParseUrl(QByteArray* url)
{
    QUrl parsed;
    if (!ParseAddress(m_result.address, &parsed))
        return false;
    // Download later builds the saved file's name from this host.
    m_strServer = parsed.host();
    QUrl request = parsed;
    if (request.path().isEmpty())
        request.setPath(QStringLiteral("/"));
    *url = request.toEncoded();
    return true;
}

SHttpRequest CUrlChecker::BuildRequest(const QByteArray& url) const
{
    SHttpRequest request;
    request.url = url;
    request.userAgent = kCheckerUserAgent;
    request.headers.append(qMakePair(QByteArray("Accept"), QByteArray("*/*")));
    if (m_input.proxy.use) {
        // Gives a string such as "proxy.local:8080".
        request.proxy = QStringLiteral("%1:%2").arg(m_input.proxy.server).arg(m_input.proxy.port);
        // The client asks without them first and sends them once, only when the proxy answers 407:
        // a resend of our own on top would cost a third request.
        request.proxyUser = m_input.proxy.user;
        request.proxyPassword = m_input.proxy.password;
    }
    if (m_input.needsAuth) {
        request.user = m_input.loginName;
        request.password = m_input.loginPassword;
    }
    request.limits = m_limits;
    // The flag is passed as a pointer, so a stop set during the transfer reaches the client.
    request.abort = m_pAbort;
    // A non-text body is read only when it may have to be saved.
    const bool mayDownload = m_input.actions.onUpdate == 'Y' && m_input.actions.download == 'Y';
    // The lambda captures only a bool, so it holds no reference to the checker. A status other
    // than 200 never reads a body, and the first Content-Type header decides.
    request.wantBody = [mayDownload](int status, const HttpHeaders& headers) {
        if (status != 200)
            return false;
        for (const auto& [name, value] : headers) {
            if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
                return value.contains("text") || mayDownload;
        }
        return mayDownload;
    };
    return request;
}

bool CUrlChecker::OpenRequest(SHttpResult* response)
{
    switch (response->error) {
    case EHttpError::None:
        break;
    case EHttpError::Session:
        return Fail(kCheckErrorSession, response->errorText);
    case EHttpError::Read:
    case EHttpError::Timeout:
        // Status 200 together with a read error or timeout means the headers arrived but the body
        // was cut off, so the reason says so.
        if (response->status == 200)
            return Fail(kCheckErrorRequest,
                        QStringLiteral("the page could not be read whole: ") + response->errorText);
        return Fail(kCheckErrorRequest, response->errorText);
    default:
        return Fail(kCheckErrorRequest, response->errorText);
    }
    if (response->status != 200)
        return Fail(response->status > 0 ? response->status : kCheckErrorRequest);
    return true;
}

void CUrlChecker::AnalyzeHeaders(const SHttpResult& response)
{
    m_result.docType = QString::fromLatin1(response.Header("Content-Type"));
    // For a non-text page, the body is not inspected for change, so the date and the length
    // decide.
    if (!IsText(m_result.docType)) {
        // Without a Last-Modified header only the length tells a change.
        const std::time_t modified = kestro::http::ParseHttpDate(response.Header("Last-Modified"));
        // A missing or unparsable header gives 0, and that marks no change.
        if (modified != 0 && modified != m_input.lastModified) {
            m_result.changed = true;
            m_result.lastModified = modified;
        }
        // The length libcurl went by, not a header's text that may be a list or one of two.
        const int length = ClampToInt(response.contentLength);
        // Example: a stored length of 1200 and a transfer length of 1500 mark the page changed and
        // store 1500.
        if (length != m_input.docLength) {
            m_result.changed = true;
            m_result.docLength = length;
        }
    } else {
        // For text pages, the server's Date is stored only; change is judged by the length in
        // ReadContent.
        m_result.lastModified = kestro::http::ParseHttpDate(response.Header("Date"));
    }
    m_result.pageAddress =
        response.finalUrl.isEmpty() ? m_result.address : QString::fromUtf8(response.finalUrl);
    // Turns on only when address update is set; a redirect then rewrites the bookmark to its final
    // address.
    if (m_input.addressUpdate)
        m_result.address = m_result.pageAddress;
}

void CUrlChecker::ReadContent(const SHttpResult& response)
{
    if (!IsText(m_result.docType)) {
        m_result.pageText = response.body; // saved as it came by the download action
        return;
    }
    m_result.pageText = PageText(response.body);
    // The normalised text's length is compared, so a page that switches between LF and CR LF line
    // ends is not counted as changed.
    const int length = ClampToInt(m_result.pageText.size());
    if (length != m_input.docLength) {
        m_result.changed = true;
        m_result.docLength = length;
    }
    const QString page = DecodePage(m_result.pageText, m_result.docType);
    QString title;
    GetHtmlTitle(page, title);
    // The same cleaning is used for the keywords and the description, so all three come out as
    // single-line text.
    m_result.pageTitle = kestro::verify::CleanTitle(title);
    if (m_input.titleUpdate)
        m_result.newName = m_result.pageTitle;
    QString keywords, description;
    GetHtmlKeywords(page, keywords);
    GetHtmlDescription(page, description);
    m_result.pageKeywords = kestro::verify::CleanTitle(keywords);
    m_result.pageDescription = kestro::verify::CleanTitle(description);
}

QString CUrlChecker::GetStatusText() const
{
    return kestro::verify::StatusText(m_result.errorCode);
}

QString CUrlChecker::GetLogText() const
{
    QStringList lines;
    if (!m_result.valid) {
        QString line = GetStatusText();
        // Example: 604 with reason "timeout" gives "Connect to http server error: timeout"; a code
        // not in the table shows the reason alone.
        if (!m_result.reason.isEmpty())
            line = line.isEmpty() ? m_result.reason : line + QStringLiteral(": ") + m_result.reason;
        lines << line;
    }
    lines << m_result.actionLog;
    // Drops empty lines, such as the status line of a failure with neither a known code nor a
    // reason.
    lines.removeAll(QString());
    return lines.join(u'\n');
}

void CUrlChecker::RunActions()
{
    if (m_result.aborted)
        return;
    const SCheckActionSettings& actions = m_input.actions;
    const QString& address = m_result.address;
    const bool success = m_result.valid;
    // On success, actions run only for a changed page with update actions on; on failure, only
    // when failure actions are on.
    if (success ? !(m_result.changed && actions.onUpdate == 'Y') : actions.onFailure != 'Y')
        return;
    // A null m_pActions skips the box, the sound and the mail, but the download below still runs.
    if (m_pActions && actions.showMessage == 'Y')
        m_pActions->ShowMessage(QString::fromUtf8(success ? kMsgUpdateBox : kMsgFailureBox).arg(address),
                                m_pAbort);
    if (m_pActions && actions.playWave == 'Y')
        m_pActions->PlayWave(actions.waveFile, m_pAbort);
    if (m_pActions && actions.sendMail == 'Y' && !actions.mailTo.isEmpty()) {
        QString body = QString::fromUtf8(success ? kMsgUpdateBody : kMsgFailureBody).arg(address);
        if (!success && actions.mailReason == 'Y')
            body += QString::fromUtf8(kMsgFailureReason).arg(GetStatusText());
        QString error;
        if (!m_pActions->SendMail(actions.mailTo,
                                  QString::fromUtf8(success ? kMsgUpdateSubject : kMsgFailureSubject), body,
                                  &error, m_pAbort))
            m_result.actionLog << QStringLiteral("mail not sent: ") + error;
    }
    // Failures never save a page, since the body of a failed check was not kept.
    if (success && actions.download == 'Y')
        Download();
}

void CUrlChecker::Download()
{
    const QString& directory = m_input.actions.downloadDir;
    if (directory.trimmed().isEmpty()) {
        m_result.actionLog << QStringLiteral("page not saved: no download folder is set");
        return;
    }
    // The clock is read once, so every counter tried shares one stamp.
    const std::time_t now = std::time(nullptr);
    for (int counter = 0; counter < 1000; ++counter) {
        QFile file(kestro::verify::DownloadFileName(directory, m_strServer, now, counter));
        // A name already taken is never overwritten: the next counter is tried.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // An existing file moves on to the next counter; any other open error ends the save
            // and is logged.
            if (file.exists())
                continue;
            m_result.actionLog << QStringLiteral("page not saved: ") + file.errorString();
            return;
        }
        // A short write or a failed flush removes the partial file, so no truncated page is left
        // behind.
        if (file.write(m_result.pageText) != m_result.pageText.size() || !file.flush()) {
            m_result.actionLog << QStringLiteral("page not saved: ") + file.errorString();
            file.remove();
        }
        return;
    }
    // Reached only after all 1000 names for this host and second are taken.
    m_result.actionLog << QStringLiteral("page not saved: too many pages of this host in one second");
}
