/*
 * Runs test servers on 127.0.0.1. CLocalHttpServer wraps an httplib server, plain or TLS, that
 * binds a free port, accepts on its own thread and, while recording, keeps each request under a
 * mutex before routing. CSilentListener and CRawHttpServer build on a raw socket from BoundSocket:
 * the first never accepts, the second answers every connection with fixed bytes from a polling
 * thread. Routes, SetThreads and SetConnectionObserver must come before Start, since the
 * task-queue factory reads the thread count and holds the observer by reference. A thread-local
 * counter carries each connection's request count from the pre-routing handler to the pool, which
 * reports it when the connection's task returns.
 */
#include "tests/support/LocalHttpServer.h"

#include <QDir>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Binds a TCP socket to loopback port 0 so the kernel picks a free port; it does not listen yet,
// and on failure the socket is closed and -1 returned.
int BoundSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The kernel-assigned port in host order, or 0 when getsockname fails.
int PortOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// The server listens with a backlog of 5, too short for ten clients that connect at once (the
// kernel drops the rest until a retry a second later): the listening socket gets a longer one.
void WidenBacklog(int port)
{
    // Scans descriptors 3 to 4095 for the listener on this port: SO_ACCEPTCONN fails on
    // non-sockets and reads 0 on sockets that do not listen. Calling listen again on a listening
    // socket only changes its backlog; when nothing matches, the backlog stays as it was.
    for (int fd = 3; fd < 4096; ++fd) {
        int listening = 0;
        socklen_t length = sizeof listening;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening &&
            PortOf(fd) == port) {
            ::listen(fd, 256);
            return;
        }
    }
}

// The requests of the connection this thread serves.
thread_local int t_nConnectionRequests = 0;

// The server's threads, each connection told to the observer as it closes.
class CCountingPool final : public httplib::TaskQueue
{
public:
    // m_observer refers to the server's own member, so it sees the observer set before Start and
    // is valid only while that CLocalHttpServer lives.
    CCountingPool(size_t threads, const std::function<void(int)>& observer)
        : m_pool(threads), m_observer(observer)
    {
    }
    void enqueue(std::function<void()> serve) override
    {
        // Each task serves one connection: the counter is reset on the pool thread before serving,
        // and the count reached is given to the observer once serve returns.
        m_pool.enqueue([this, serve = std::move(serve)] {
            t_nConnectionRequests = 0;
            serve();
            if (m_observer)
                m_observer(t_nConnectionRequests);
        });
    }
    void shutdown() override { m_pool.shutdown(); }

private:
    httplib::ThreadPool m_pool;
    const std::function<void(int)>& m_observer;
};

} // namespace

// The value found for the name, or an empty string when the request had no such header.
std::string SSeenRequest::Header(const char* name) const
{
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

CLocalHttpServer::CLocalHttpServer() : m_server(std::make_unique<httplib::Server>()) {}

CLocalHttpServer::CLocalHttpServer(const QString& certFile, const QString& keyFile)
    : m_server(std::make_unique<httplib::SSLServer>(certFile.toLocal8Bit().constData(),
                                                    keyFile.toLocal8Bit().constData())),
      m_bSecure(true)
{
}

CLocalHttpServer::~CLocalHttpServer()
{
    Stop();
}

bool CLocalHttpServer::Start()
{
    if (!m_server->is_valid())
        return false;
    // An idle kept-alive connection closes after one second, which frees its pool thread; up to
    // 1000 requests may share one connection.
    m_server->set_keep_alive_timeout(1);
    m_server->set_keep_alive_max_count(1000);
    m_server->set_tcp_nodelay(true); // headers and body go out in two writes
    // A kept-alive connection holds a thread.
    m_server->new_task_queue = [this] { return new CCountingPool(size_t(m_nThreads), m_connectionObserver); };
    // Kept before the answer goes out, so a client that has its answer finds its request here.
    m_server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        // Counts a request for the connection this pool thread is serving, whether or not
        // recording is on.
        ++t_nConnectionRequests;
        std::lock_guard lock(m_mutex);
        if (m_bRecording)
            m_requests.push_back(
                {request.method, request.target, request.version, request.headers, request.remote_port});
        // Unhandled lets the normal routes answer after the request is recorded.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The port is known from here on, before the accept loop runs; 0 or less means binding failed.
    m_nPort = m_server->bind_to_any_port("127.0.0.1");
    if (m_nPort <= 0)
        return false;
    // The socket already listens after binding, so the backlog is widened before the accept loop
    // starts.
    WidenBacklog(m_nPort);
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Waits up to about five seconds, 1 ms at a time, for the accept loop to run.
    for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_server->is_running();
}

void CLocalHttpServer::Stop()
{
    // Set first so endless handlers that watch Stopping() return; stop and join happen only when
    // Start made the thread, so a second Stop from the destructor does nothing more.
    m_bStopping = true;
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

QByteArray CLocalHttpServer::Url(const QByteArray& path) const
{
    return (m_bSecure ? "https://127.0.0.1:" : "http://127.0.0.1:") + QByteArray::number(m_nPort) + path;
}

std::vector<SSeenRequest> CLocalHttpServer::Requests() const
{
    std::lock_guard lock(m_mutex);
    // A copy taken under the lock, so the caller can read it while the server goes on recording.
    return m_requests;
}

CSilentListener::CSilentListener() : m_nSocket(BoundSocket())
{
    // When bind or listen fails the port stays 0. Connections wait in the backlog of 16 and are
    // never accepted, so a client's connect completes but no answer ever comes.
    if (m_nSocket >= 0 && ::listen(m_nSocket, 16) == 0)
        m_nPort = PortOf(m_nSocket);
}

CSilentListener::~CSilentListener()
{
    if (m_nSocket >= 0)
        ::close(m_nSocket);
}

CRawHttpServer::CRawHttpServer(QByteArray answer) : m_answer(std::move(answer)), m_nSocket(BoundSocket())
{
    if (m_nSocket < 0 || ::listen(m_nSocket, 16) != 0)
        return;
    m_nPort = PortOf(m_nSocket);
    // Serves one connection at a time; the 50 ms poll lets the thread notice m_bStopping within
    // about that long.
    m_thread = std::thread([this] {
        while (!m_bStopping) {
            pollfd listening{m_nSocket, POLLIN, 0};
            if (::poll(&listening, 1, 50) <= 0)
                continue;
            const int fd = ::accept(m_nSocket, nullptr, nullptr);
            if (fd < 0)
                continue;
            // The request's head, then the answer.
            QByteArray request;
            char buffer[4096];
            // Reads until the blank line that ends the head, giving up after 2 s of silence, on
            // close or on error; any body is left unread and the answer goes out either way.
            while (!request.contains("\r\n\r\n")) {
                pollfd peer{fd, POLLIN, 0};
                if (::poll(&peer, 1, 2000) <= 0)
                    break;
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, qsizetype(got));
            }
            // Loops because send may write only part; MSG_NOSIGNAL keeps a peer that closed early
            // from raising SIGPIPE in the test process.
            for (qsizetype sent = 0; sent < m_answer.size();) {
                const ssize_t wrote =
                    ::send(fd, m_answer.constData() + sent, size_t(m_answer.size() - sent), MSG_NOSIGNAL);
                if (wrote <= 0)
                    break;
                sent += wrote;
            }
            ::close(fd);
        }
    });
}

CRawHttpServer::~CRawHttpServer()
{
    // The thread is joined before the socket closes, so its poll never runs on a closed
    // descriptor.
    m_bStopping = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_nSocket >= 0)
        ::close(m_nSocket);
}

QByteArray CRawHttpServer::Url(const QByteArray& path) const
{
    return "http://127.0.0.1:" + QByteArray::number(m_nPort) + path;
}

int ClosedPort()
{
    // Bound but never listening, and closed right away, so a connection to this port is refused.
    const int fd = BoundSocket();
    if (fd < 0)
        return 0;
    const int port = PortOf(fd);
    ::close(fd);
    return port;
}

bool MakeSelfSignedCertificate(const QString& directory, QString* certFile, QString* keyFile)
{
    *certFile = QDir(directory).filePath(QStringLiteral("cert.pem"));
    *keyFile = QDir(directory).filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), *keyFile,
                   QStringLiteral("-out"), *certFile});
    // True only when openssl ends within 30 s, exits normally with code 0, and both files exist.
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
           openssl.exitCode() == 0 && QFile::exists(*certFile) && QFile::exists(*keyFile);
}

} // namespace testsupport
