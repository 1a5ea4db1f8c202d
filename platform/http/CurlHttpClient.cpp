#include "platform/http/CurlHttpClient.h"

#include <QUrl>

#include <curl/curl.h>

#include <chrono>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMs = 50; // how often a transfer looks at its abort flag and its timers

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void* share)
{
    static_cast<CHttpShare*>(share)->Mutex(data).lock();
}

void UnlockShare(CURL*, curl_lock_data data, void* share)
{
    static_cast<CHttpShare*>(share)->Mutex(data).unlock();
}

qint64 Elapsed(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

EHttpError Classify(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return EHttpError::None;
    case CURLE_URL_MALFORMAT:
        return EHttpError::BadUrl;
    case CURLE_OPERATION_TIMEDOUT:
        return EHttpError::Timeout;
    case CURLE_TOO_MANY_REDIRECTS:
        return EHttpError::Redirects;
    case CURLE_ABORTED_BY_CALLBACK:
        return EHttpError::Aborted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return EHttpError::Tls;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
        return EHttpError::Read;
    default:
        return EHttpError::Connect;
    }
}

} // namespace

struct CCurlHttpClient::STransfer
{
    const SHttpRequest& request;
    SHttpResult& result;
    Clock::time_point lastByte = Clock::now();
    bool anyByte = false;
    bool bodyAsked = false;
    bool stoppedOnPurpose = false; // the write callback ended the transfer: cap or skip

    static size_t OnHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<STransfer*>(self);
        const size_t length = size * count;
        t->lastByte = Clock::now();
        t->anyByte = true;
        const QByteArray line = QByteArray(data, qsizetype(length)).trimmed();
        if (line.startsWith("HTTP/")) {
            // A new response (after a redirect, an authentication round or a proxy's answer).
            t->result.headers.clear();
            t->result.body.clear();
            t->result.bodyCapped = t->result.bodySkipped = false;
            t->bodyAsked = false;
            const QList<QByteArray> parts = line.split(' ');
            t->result.status = parts.size() > 1 ? parts[1].toInt() : 0;
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            t->result.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        return length;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<STransfer*>(self);
        const size_t length = size * count;
        t->lastByte = Clock::now();
        if (!t->bodyAsked) {
            t->bodyAsked = true;
            if (t->request.wantBody && !t->request.wantBody(t->result.status, t->result.headers)) {
                t->result.bodySkipped = true;
                t->stoppedOnPurpose = true;
                return 0;
            }
        }
        const qint64 room = t->request.limits.maxBodyBytes - t->result.body.size();
        if (qint64(length) > room) {
            t->result.body.append(data, qsizetype(qMax<qint64>(room, 0)));
            t->result.bodyCapped = true;
            t->stoppedOnPurpose = true;
            return 0;
        }
        t->result.body.append(data, qsizetype(length));
        return length;
    }
};

CHttpShare::CHttpShare()
{
    GlobalInit();
    m_pShare = curl_share_init();
    if (!m_pShare)
        return;
    curl_share_setopt(m_pShare, CURLSHOPT_USERDATA, this);
    curl_share_setopt(m_pShare, CURLSHOPT_LOCKFUNC, LockShare);
    curl_share_setopt(m_pShare, CURLSHOPT_UNLOCKFUNC, UnlockShare);
    // Connections themselves can not be shared between threads; each client keeps its own.
    curl_share_setopt(m_pShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(m_pShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

CHttpShare::~CHttpShare()
{
    if (m_pShare)
        curl_share_cleanup(m_pShare);
}

CCurlHttpClient::CCurlHttpClient(std::shared_ptr<CHttpShare> share) : m_share(std::move(share))
{
    GlobalInit();
    m_pMulti = curl_multi_init();
    m_pEasy = curl_easy_init();
}

CCurlHttpClient::~CCurlHttpClient()
{
    if (m_pEasy)
        curl_easy_cleanup(m_pEasy);
    if (m_pMulti)
        curl_multi_cleanup(m_pMulti);
}

SHttpResult CCurlHttpClient::Perform(const SHttpRequest& request)
{
    SHttpResult result;
    if (!m_pMulti || !m_pEasy) {
        result.error = EHttpError::Session;
        result.errorText = QStringLiteral("the HTTP library could not be set up");
        return result;
    }
    CURL* easy = m_pEasy;
    curl_easy_reset(easy);
    STransfer transfer{request, result};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const SHttpLimits& limits = request.limits;

    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(limits.maxRedirects));
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST,
                     request.method == "GET" ? nullptr : request.method.constData());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(limits.totalTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &STransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &STransfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    if (!request.userAgent.isEmpty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.constData());
    if (m_share && m_share->Handle())
        curl_easy_setopt(easy, CURLOPT_SHARE, m_share->Handle());

    // An empty proxy text also keeps libcurl from taking one from the environment.
    const QByteArray proxy = request.proxy.toUtf8();
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.constData());
    const QByteArray proxyUser = request.proxyUser.toUtf8(), proxyPassword = request.proxyPassword.toUtf8();
    if (!proxy.isEmpty() && !proxyUser.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUser.constData());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }
    const QByteArray user = request.user.toUtf8(), password = request.password.toUtf8();
    if (!user.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    const QByteArray caFile = request.caFile.toUtf8();
    if (!caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.constData());

    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).constData());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    CURLcode code = CURLE_OK;
    bool ended = false;
    curl_multi_add_handle(m_pMulti, easy);
    for (;;) {
        int running = 0;
        if (curl_multi_perform(m_pMulti, &running) != CURLM_OK)
            break;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_pMulti, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                code = message->data.result;
                ended = true;
            }
        }
        if (ended || running == 0)
            break;
        if (request.abort && request.abort->load()) {
            result.error = EHttpError::Aborted;
            result.errorText = QStringLiteral("the check was stopped");
            break;
        }
        // Before the first byte the connection may still be coming up under its own limit.
        const qint64 idleLimit =
            limits.receiveTimeoutMs + (transfer.anyByte ? 0 : qint64(limits.connectTimeoutMs));
        if (Elapsed(transfer.lastByte) > idleLimit) {
            result.error = EHttpError::Timeout;
            result.errorText = QStringLiteral("no data received for %1 ms").arg(limits.receiveTimeoutMs);
            break;
        }
        curl_multi_poll(m_pMulti, nullptr, 0, kPollMs, nullptr);
    }

    if (result.error == EHttpError::None) {
        if (!ended) {
            result.error = EHttpError::Connect;
            result.errorText = QStringLiteral("the transfer could not be run");
        } else if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && transfer.stoppedOnPurpose)) {
            result.error = Classify(code);
            result.errorText = QString::fromUtf8(*errorBuffer ? errorBuffer : curl_easy_strerror(code));
        }
    }
    long status = 0, connectStatus = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    if (status == 0 && connectStatus >= 300) {
        // A proxy refused the tunnel to an https server: its answer is the response.
        result.status = int(connectStatus);
        result.error = EHttpError::None;
        result.errorText.clear();
    } else if (status != 0) {
        result.status = int(status);
    }
    if (result.error == EHttpError::Redirects)
        result.status = 0;
    char* effective = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        result.finalUrl = effective;

    curl_multi_remove_handle(m_pMulti, easy);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    if (result.error != EHttpError::None && result.error != EHttpError::Read)
        result.body.clear();
    return result;
}

namespace kestro::http {

std::time_t ParseHttpDate(const QByteArray& text)
{
    if (text.trimmed().isEmpty())
        return 0;
    const std::time_t time = curl_getdate(text.constData(), nullptr);
    constexpr std::time_t kYear1900 = -2208988800; // 1900-01-01 00:00:00 UTC
    if (time == -1 || time < kYear1900)
        return 0;
    return time;
}

} // namespace kestro::http
