#pragma once
// A real HTTP (or HTTPS) server on 127.0.0.1 inside the test process, on a port of its own,
// with the requests it saw; and the two kinds of broken peer a client must survive.

#include "platform/http/HttpClient.h"

#include <httplib.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// Limits short enough that the tests of timeouts, slow and endless bodies end quickly.
inline SHttpLimits ShortHttpLimits()
{
    SHttpLimits limits;
    limits.connectTimeoutMs = 500;
    limits.receiveTimeoutMs = 300;
    limits.totalTimeoutMs = 1500;
    limits.maxBodyBytes = 64 * 1024;
    limits.maxRedirects = 5;
    return limits;
}

struct SSeenRequest
{
    std::string method;
    std::string target; // as the request line had it (absolute through a proxy)
    std::string version;
    httplib::Headers headers;
    int remotePort = 0; // tells connections apart
    std::string Header(const char* name) const;
};

class CLocalHttpServer final
{
public:
    CLocalHttpServer();
    // HTTPS with the certificate and key files given.
    CLocalHttpServer(const QString& certFile, const QString& keyFile);
    ~CLocalHttpServer();
    CLocalHttpServer(const CLocalHttpServer&) = delete;
    CLocalHttpServer& operator=(const CLocalHttpServer&) = delete;

    // Add routes before Start.
    httplib::Server& Routes() { return *m_server; }
    bool Start();
    void Stop();

    int Port() const { return m_nPort; }
    // "http://127.0.0.1:<port><path>" (https for a secure server).
    QByteArray Url(const QByteArray& path) const;
    std::vector<SSeenRequest> Requests() const;
    // Off for a benchmark, whose memory figure would count the kept requests.
    void SetRecording(bool on)
    {
        std::lock_guard lock(m_mutex);
        m_bRecording = on;
    }
    // Threads that answer, one a kept-alive connection; before Start.
    void SetThreads(int count) { m_nThreads = count; }
    // Told as each connection closes, with the requests it carried (0: a connection without a
    // request), on the thread that served it; before Start.
    void SetConnectionObserver(std::function<void(int requests)> observer)
    {
        m_connectionObserver = std::move(observer);
    }
    // Set while the server shuts down; endless answers look at it.
    bool Stopping() const { return m_bStopping; }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_nPort = 0;
    bool m_bSecure = false;
    int m_nThreads = 32; // enough for clients that run ten at once
    std::function<void(int)> m_connectionObserver;
    std::atomic<bool> m_bStopping{false};
    mutable std::mutex m_mutex;
    std::vector<SSeenRequest> m_requests;
    bool m_bRecording = true;
};

// A socket that listens but never accepts nor answers.
class CSilentListener final
{
public:
    CSilentListener();
    ~CSilentListener();
    CSilentListener(const CSilentListener&) = delete;
    CSilentListener& operator=(const CSilentListener&) = delete;
    int Port() const { return m_nPort; }

private:
    int m_nSocket = -1;
    int m_nPort = 0;
};

// A peer that answers every request with the same bytes, as they stand (headers no server
// library would write), then closes the connection.
class CRawHttpServer final
{
public:
    explicit CRawHttpServer(QByteArray answer);
    ~CRawHttpServer();
    CRawHttpServer(const CRawHttpServer&) = delete;
    CRawHttpServer& operator=(const CRawHttpServer&) = delete;
    QByteArray Url(const QByteArray& path) const;

private:
    QByteArray m_answer;
    int m_nSocket = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStopping{false};
    std::thread m_thread;
};

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort();

// A self-signed certificate for 127.0.0.1, made with the openssl program; false when it fails.
bool MakeSelfSignedCertificate(const QString& directory, QString* certFile, QString* keyFile);

} // namespace testsupport
