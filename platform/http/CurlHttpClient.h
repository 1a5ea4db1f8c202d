#pragma once
// The HTTP client on libcurl. One client a thread: it keeps its connections alive from one
// request to the next. Clients on several threads can share name lookups and TLS sessions
// through one CHttpShare.

#include "platform/http/HttpClient.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

typedef void CURL;
typedef void CURLM;
typedef void CURLSH;
struct SCurlLibrary;

class CHttpShare final
{
public:
    CHttpShare();
    ~CHttpShare();
    CHttpShare(const CHttpShare&) = delete;
    CHttpShare& operator=(const CHttpShare&) = delete;

    CURLSH* Handle() const { return m_pShare; }
    // One lock a kind of shared data.
    std::mutex& Mutex(int data) { return m_locks[static_cast<unsigned>(data) % 8]; }

private:
    std::shared_ptr<const SCurlLibrary> m_curl; // held while the share is
    CURLSH* m_pShare = nullptr;
    std::mutex m_locks[8];
};

// Requests run on the calling thread; PerformAll runs its requests side by side on that thread.
class CCurlHttpClient final : public IHttpClient
{
public:
    explicit CCurlHttpClient(std::shared_ptr<CHttpShare> share = {});
    ~CCurlHttpClient() override;
    CCurlHttpClient(const CCurlHttpClient&) = delete;
    CCurlHttpClient& operator=(const CCurlHttpClient&) = delete;

    SHttpResult Perform(const SHttpRequest& request) override;
    std::vector<SHttpResult> PerformAll(const std::vector<SHttpRequest>& requests) override;

    // Requests that run while the caller does other work between calls, all on the calling
    // thread. Start hands one over (false when the library could not take it); Wait moves the
    // transfers on for up to timeoutMs (returning early on activity, on a transfer's limit or on
    // Wakeup) and gives back those that ended, with their tags. An abort flag is looked at when
    // Wait is entered: whoever sets it while Wait may block long calls Wakeup. Time spent outside
    // Wait does not count against a transfer's receive or total limit. PerformAll is built on
    // these.
    bool Start(const SHttpRequest& request, quint64 tag);
    std::vector<std::pair<quint64, SHttpResult>> Wait(int timeoutMs);
    // From any thread: a Wait under way returns at once.
    void Wakeup();
    size_t Running() const { return m_running.size(); }
    // Ends every running transfer; their results are dropped.
    void CancelAll();

    // Asked on the calling thread, with the transfer's tag and an address and port: before a
    // connection is made there (connected false), and before each request of a started transfer
    // goes out on its connection, a new one or one kept alive, redirects and login rounds
    // included (connected true). False holds the request back: the transfer ends with
    // EHttpError::Held, having made no connection or sent nothing on it; its result's finalUrl
    // and redirects tell the hop it was held at (see kestro::http::ResumeRequest).
    using Gate = std::function<bool(quint64 tag, const char* address, int port, bool connected)>;
    void SetGate(Gate gate) { m_gate = std::move(gate); }

private:
    struct STransfer;

    void Setup(STransfer& transfer);
    void Finish(STransfer& transfer);
    void Remove(STransfer& transfer);

    std::shared_ptr<const SCurlLibrary> m_curl; // held while any handle of this client is
    std::shared_ptr<CHttpShare> m_share;
    CURLM* m_pMulti = nullptr;     // keeps the connections alive between requests
    std::vector<CURL*> m_idleEasy; // handles kept for the next requests, with their connections
    std::vector<std::unique_ptr<STransfer>> m_running;
    Gate m_gate;
};
