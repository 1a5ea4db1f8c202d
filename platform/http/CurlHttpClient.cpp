#include "platform/http/CurlHttpClient.h"

#include "platform/http/CurlLibrary.h"

#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMs = 50; // how often a transfer looks at its abort flag and its timers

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
    STransfer(const SHttpRequest& r, quint64 t, const Gate* g) : request(r), tag(t), gate(g) {}

    const SHttpRequest request;
    const quint64 tag;
    const Gate* gate; // the client's, or null
    SHttpResult result;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Clock::time_point lastByte = Clock::now(); // or when the connection was made, if later
    Clock::time_point started = Clock::now();
    Clock::time_point lastWait = Clock::now(); // when Wait last left this transfer
    bool connected = false;
    bool bodyAsked = false;
    bool stoppedOnPurpose = false; // the write callback ended the transfer: cap or skip
    bool held = false;             // the gate held the next request back
    bool socketAsked = false;      // the gate was asked at this hop's first socket
    bool done = false;
    CURLcode code = CURLE_OK;

    static size_t OnHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<STransfer*>(self);
        const size_t length = size * count;
        t->lastByte = Clock::now();
        if (kestro::http::ReadHeaderLine(QByteArrayView(data, qsizetype(length)), t->result))
            t->bodyAsked = false;
        return length;
    }

    // The connection (to the server or the proxy, its TLS included) is up, a new one or one kept
    // alive: the receive limit counts from here.
    static int OnConnected(void* self, char* address, char*, int port, int)
    {
        auto* t = static_cast<STransfer*>(self);
        t->lastByte = Clock::now();
        t->connected = true;
        t->socketAsked = false; // the next hop asks again at its first socket
        if (t->held || (t->gate && *t->gate && !(*t->gate)(t->tag, address, port, true))) {
            t->held = true;
            return CURL_PREREQFUNC_ABORT;
        }
        return CURL_PREREQFUNC_OK;
    }

    // A connection is about to be made: the gate may hold the request back before it is. Asked
    // only at a hop's first socket: the other addresses of the name, tried beside or after it,
    // do not move the row's place; the address connected to is asked once it is up.
    static curl_socket_t OnOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address)
    {
        auto* t = static_cast<STransfer*>(self);
        if (purpose == CURLSOCKTYPE_IPCXN && t->gate && *t->gate && (t->held || !t->socketAsked)) {
            t->socketAsked = true;
            char text[INET6_ADDRSTRLEN] = {};
            int port = 0;
            if (address->family == AF_INET) {
                const auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
                ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
                port = ntohs(in->sin_port);
            } else if (address->family == AF_INET6) {
                const auto* in = reinterpret_cast<const sockaddr_in6*>(&address->addr);
                ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
                port = ntohs(in->sin6_port);
            }
            // Once held, no other address of the name is tried either.
            if (t->held || !(*t->gate)(t->tag, text, port, false)) {
                t->held = true;
                return CURL_SOCKET_BAD;
            }
        }
        return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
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

    // Ends the transfer from outside: a stop or the receive timer.
    void End(EHttpError error, const QString& text)
    {
        result.error = error;
        result.errorText = text;
        done = true;
    }
};

CHttpShare::CHttpShare() : m_curl(kestro::http::UseCurlLibrary())
{
    if (!m_curl)
        return;
    m_pShare = m_curl->share_init();
    if (!m_pShare)
        return;
    m_curl->share_setopt(m_pShare, CURLSHOPT_USERDATA, this);
    m_curl->share_setopt(m_pShare, CURLSHOPT_LOCKFUNC, LockShare);
    m_curl->share_setopt(m_pShare, CURLSHOPT_UNLOCKFUNC, UnlockShare);
    // Connections themselves can not be shared between threads; each client keeps its own.
    m_curl->share_setopt(m_pShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    m_curl->share_setopt(m_pShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

CHttpShare::~CHttpShare()
{
    if (m_pShare)
        m_curl->share_cleanup(m_pShare);
}

CCurlHttpClient::CCurlHttpClient(std::shared_ptr<CHttpShare> share)
    : m_curl(kestro::http::UseCurlLibrary()), m_share(std::move(share))
{
    if (m_curl)
        m_pMulti = m_curl->multi_init();
}

CCurlHttpClient::~CCurlHttpClient()
{
    CancelAll();
    for (CURL* easy : m_idleEasy)
        m_curl->easy_cleanup(easy);
    if (m_pMulti)
        m_curl->multi_cleanup(m_pMulti);
}

void CCurlHttpClient::Setup(STransfer& transfer)
{
    const SHttpRequest& request = transfer.request;
    const SHttpLimits& limits = request.limits;
    CURL* easy = transfer.easy;
    m_curl->easy_reset(easy);
    m_curl->easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    m_curl->easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    m_curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    m_curl->easy_setopt(easy, CURLOPT_URL, request.url.constData());
    m_curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    m_curl->easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    m_curl->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    m_curl->easy_setopt(easy, CURLOPT_MAXREDIRS, long(limits.maxRedirects));
    m_curl->easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Every encoding libcurl knows, so a compressed answer (asked for or not) arrives as the page;
    // the body cap counts the decoded bytes, so a small packed body can not grow past it.
    m_curl->easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    m_curl->easy_setopt(easy, CURLOPT_CUSTOMREQUEST,
                        request.method == "GET" ? nullptr : request.method.constData());
    m_curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectTimeoutMs));
    // The total limit is kept by the transfer loop, which leaves out the time a caller of Wait
    // spends elsewhere.
    m_curl->easy_setopt(easy, CURLOPT_HEADERFUNCTION, &STransfer::OnHeader);
    m_curl->easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    m_curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &STransfer::OnBody);
    m_curl->easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    m_curl->easy_setopt(easy, CURLOPT_PREREQFUNCTION, &STransfer::OnConnected);
    m_curl->easy_setopt(easy, CURLOPT_PREREQDATA, &transfer);
    if (m_gate) {
        m_curl->easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &STransfer::OnOpenSocket);
        m_curl->easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &transfer);
    }
    if (!request.userAgent.isEmpty())
        m_curl->easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.constData());
    if (m_share && m_share->Handle())
        m_curl->easy_setopt(easy, CURLOPT_SHARE, m_share->Handle());

    // An empty proxy text also keeps libcurl from taking one from the environment. libcurl keeps
    // copies of the texts it is given.
    m_curl->easy_setopt(easy, CURLOPT_PROXY, request.proxy.toUtf8().constData());
    if (!request.proxy.isEmpty() && !request.proxyUser.isEmpty()) {
        m_curl->easy_setopt(easy, CURLOPT_PROXYUSERNAME, request.proxyUser.toUtf8().constData());
        m_curl->easy_setopt(easy, CURLOPT_PROXYPASSWORD, request.proxyPassword.toUtf8().constData());
        m_curl->easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }
    if (!request.user.isEmpty()) {
        m_curl->easy_setopt(easy, CURLOPT_USERNAME, request.user.toUtf8().constData());
        m_curl->easy_setopt(easy, CURLOPT_PASSWORD, request.password.toUtf8().constData());
        m_curl->easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    if (!request.caFile.isEmpty())
        m_curl->easy_setopt(easy, CURLOPT_CAINFO, request.caFile.toLocal8Bit().constData());
    for (const auto& [name, value] : request.headers)
        transfer.headers = m_curl->slist_append(transfer.headers, (name + ": " + value).constData());
    m_curl->easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
}

void CCurlHttpClient::Finish(STransfer& transfer)
{
    SHttpResult& result = transfer.result;
    CURL* easy = transfer.easy;
    if (transfer.held) {
        result.error = EHttpError::Held;
        result.errorText = QStringLiteral("the request was held back");
    } else if (result.error == EHttpError::None && transfer.code != CURLE_OK &&
               !(transfer.code == CURLE_WRITE_ERROR && transfer.stoppedOnPurpose)) {
        result.error = Classify(transfer.code);
        result.errorText = QString::fromUtf8(*transfer.errorBuffer ? transfer.errorBuffer
                                                                   : m_curl->easy_strerror(transfer.code));
    }
    long status = 0, connectStatus = 0;
    m_curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    m_curl->easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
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
    curl_off_t length = -1;
    if (m_curl->easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        result.contentLength = length;
    char* effective = nullptr;
    if (m_curl->easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        result.finalUrl = effective;
    long redirects = 0;
    if (m_curl->easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects) == CURLE_OK)
        result.redirects = int(redirects);
    m_curl->easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    m_curl->slist_free_all(transfer.headers);
    transfer.headers = nullptr;
    if (result.error != EHttpError::None && result.error != EHttpError::Read)
        result.body.clear();
}

SHttpResult CCurlHttpClient::Perform(const SHttpRequest& request)
{
    return std::move(PerformAll({request}).front());
}

std::vector<SHttpResult> CCurlHttpClient::PerformAll(const std::vector<SHttpRequest>& requests)
{
    std::vector<SHttpResult> results(requests.size());
    std::vector<bool> started(requests.size(), false);
    size_t remaining = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
        started[i] = Start(requests[i], i);
        remaining += started[i] ? 1 : 0;
    }
    if (remaining < requests.size()) {
        CancelAll();
        for (SHttpResult& result : results) {
            result.error = EHttpError::Session;
            result.errorText = QStringLiteral("the HTTP library could not be set up");
        }
        return results;
    }
    while (remaining > 0) {
        for (auto& [tag, result] : Wait(kPollMs)) {
            results[size_t(tag)] = std::move(result);
            --remaining;
        }
    }
    return results;
}

bool CCurlHttpClient::Start(const SHttpRequest& request, quint64 tag)
{
    if (!m_pMulti)
        return false;
    CURL* easy = nullptr;
    if (!m_idleEasy.empty()) {
        easy = m_idleEasy.back();
        m_idleEasy.pop_back();
    } else if (!(easy = m_curl->easy_init())) {
        return false;
    }
    auto transfer = std::make_unique<STransfer>(request, tag, &m_gate);
    transfer->easy = easy;
    Setup(*transfer);
    if (m_curl->multi_add_handle(m_pMulti, easy) != CURLM_OK) {
        m_curl->slist_free_all(transfer->headers);
        m_idleEasy.push_back(easy);
        return false;
    }
    m_running.push_back(std::move(transfer));
    return true;
}

void CCurlHttpClient::Wakeup()
{
    if (m_pMulti)
        m_curl->multi_wakeup(m_pMulti);
}

void CCurlHttpClient::Remove(STransfer& transfer)
{
    m_curl->multi_remove_handle(m_pMulti, transfer.easy);
    m_idleEasy.push_back(transfer.easy);
}

void CCurlHttpClient::CancelAll()
{
    for (auto& transfer : m_running) {
        Remove(*transfer);
        m_curl->easy_setopt(transfer->easy, CURLOPT_HTTPHEADER, nullptr);
        m_curl->slist_free_all(transfer->headers);
    }
    m_running.clear();
}

std::vector<std::pair<quint64, SHttpResult>> CCurlHttpClient::Wait(int timeoutMs)
{
    std::vector<std::pair<quint64, SHttpResult>> ended;
    if (!m_pMulti)
        return ended;
    const Clock::time_point entered = Clock::now();
    // The caller was busy elsewhere (an action's box, a write): nothing was read meanwhile,
    // and the server is not to blame for it.
    for (auto& transfer : m_running) {
        const Clock::duration away = entered - transfer->lastWait;
        transfer->lastByte += away;
        transfer->started += away;
    }
    const Clock::time_point deadline = entered + std::chrono::milliseconds(qMax(0, timeoutMs));
    // One wait for the sockets at most: the caller looks at its own state between calls.
    for (int round = 0;; ++round) {
        int running = 0;
        if (!m_running.empty() && m_curl->multi_perform(m_pMulti, &running) != CURLM_OK) {
            for (auto& transfer : m_running) {
                if (!transfer->done)
                    transfer->End(EHttpError::Connect, QStringLiteral("the transfer could not be run"));
            }
        }
        int queued = 0;
        while (CURLMsg* message = m_curl->multi_info_read(m_pMulti, &queued)) {
            STransfer* transfer = nullptr;
            if (message->msg != CURLMSG_DONE ||
                m_curl->easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer) != CURLE_OK ||
                !transfer || transfer->done)
                continue;
            transfer->code = message->data.result;
            transfer->done = true;
        }
        bool any = false;
        for (auto& transfer : m_running) {
            if (!transfer->done) {
                const SHttpRequest& request = transfer->request;
                // Until the connection is made, libcurl's connect limit is the one that holds.
                if (request.abort && request.abort->load()) {
                    transfer->End(EHttpError::Aborted, QStringLiteral("the check was stopped"));
                } else if (Elapsed(transfer->started) > request.limits.totalTimeoutMs) {
                    transfer->End(EHttpError::Timeout, QStringLiteral("the request took longer than %1 ms")
                                                           .arg(request.limits.totalTimeoutMs));
                } else if (transfer->connected &&
                           Elapsed(transfer->lastByte) > request.limits.receiveTimeoutMs) {
                    transfer->End(
                        EHttpError::Timeout,
                        QStringLiteral("no data received for %1 ms").arg(request.limits.receiveTimeoutMs));
                }
            }
            any = any || transfer->done;
        }
        const Clock::time_point now = Clock::now();
        if (any || now >= deadline || round > 0)
            break;
        // Until the caller's time is up or the first of the limits kept here falls due; libcurl
        // shortens the wait for timers of its own.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        for (const auto& transfer : m_running) {
            const SHttpLimits& limits = transfer->request.limits;
            left = qMin<qint64>(left, limits.totalTimeoutMs - Elapsed(transfer->started) + 1);
            if (transfer->connected)
                left = qMin<qint64>(left, limits.receiveTimeoutMs - Elapsed(transfer->lastByte) + 1);
        }
        m_curl->multi_poll(m_pMulti, nullptr, 0, int(std::clamp<qint64>(left, 1, INT_MAX)), nullptr);
    }
    for (auto it = m_running.begin(); it != m_running.end();) {
        STransfer& transfer = **it;
        if (!transfer.done) {
            ++it;
            continue;
        }
        Remove(transfer);
        Finish(transfer);
        ended.emplace_back(transfer.tag, std::move(transfer.result));
        it = m_running.erase(it);
    }
    const Clock::time_point left = Clock::now();
    for (auto& transfer : m_running)
        transfer->lastWait = left;
    return ended;
}

namespace kestro::http {

std::time_t ParseHttpDate(const QByteArray& text)
{
    if (text.trimmed().isEmpty())
        return 0;
    const std::shared_ptr<const SCurlLibrary> curl = UseCurlLibrary();
    if (!curl)
        return 0;
    const std::time_t time = curl->getdate(text.constData(), nullptr);
    constexpr std::time_t kYear1900 = -2208988800; // 1900-01-01 00:00:00 UTC
    // A date past 9999 does not fit the stored date form, so it could never compare equal to
    // itself once stored: the page would count as changed at every check.
    constexpr std::time_t kYear10000 = 253402300800; // 10000-01-01 00:00:00 UTC
    if (time == -1 || time < kYear1900 || time >= kYear10000)
        return 0;
    return time;
}

} // namespace kestro::http
