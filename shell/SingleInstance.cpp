#include "shell/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

// The message: "KESTRO-OPEN\n", the path in percent-encoded UTF-8, "\n".
namespace {

const QByteArray kMagic = QByteArrayLiteral("KESTRO-OPEN\n");

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The socket's address; false when the path does not fit in one.
bool SocketAddress(const QString& path, sockaddr_un* address, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    *address = {};
    address->sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof(address->sun_path)) {
        if (error)
            *error = QStringLiteral("The socket path is too long: %1").arg(path);
        return false;
    }
    std::memcpy(address->sun_path, name.constData(), size_t(name.size()));
    return true;
}

enum class EMessage
{
    Partial,
    Whole,
    Refused, // not a hand-over, or too long
};

EMessage Parse(const QByteArray& data, QString* path)
{
    if (data.size() > CSingleInstance::kMaxMessage ||
        (data.size() >= kMagic.size() && !data.startsWith(kMagic)))
        return EMessage::Refused;
    const qsizetype end = data.indexOf('\n', kMagic.size());
    if (data.size() < kMagic.size() || end < 0)
        return EMessage::Partial;
    *path = QString::fromUtf8(QByteArray::fromPercentEncoding(data.mid(kMagic.size(), end - kMagic.size())));
    return EMessage::Whole;
}

} // namespace

// One later start's connection: its bytes are gathered until the message is whole, then it is
// closed. Deleted with the instance, or once it is done with.
class CSingleInstance::CConnection final : public QObject
{
public:
    CConnection(int fd, CSingleInstance* owner)
        : QObject(owner), m_nFd(fd), m_notifier(fd, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this, owner] { OnReadable(*owner); });
    }
    ~CConnection() override { CloseFd(); }

private:
    void OnReadable(CSingleInstance& owner)
    {
        bool ended = false;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_nFd, buffer, sizeof buffer);
            if (got > 0) {
                m_data.append(buffer, qsizetype(got));
                if (m_data.size() > kMaxMessage)
                    break;
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        QString path;
        const EMessage message = Parse(m_data, &path);
        if (message == EMessage::Partial && !ended)
            return;
        // Closed before anything else runs, so that no nested event loop reads it again.
        CloseFd();
        deleteLater();
        if (message == EMessage::Whole)
            emit owner.HandedOver(path);
    }
    void CloseFd()
    {
        if (m_nFd < 0)
            return;
        m_notifier.setEnabled(false);
        ::close(m_nFd);
        m_nFd = -1;
    }

    int m_nFd;
    QSocketNotifier m_notifier;
    QByteArray m_data;
};

CSingleInstance::CSingleInstance(const QString& dir, QObject* parent) : QObject(parent), m_dir(dir)
{
    if (m_dir.isEmpty())
        m_dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (m_dir.isEmpty())
        m_dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

CSingleInstance::~CSingleInstance()
{
    // The connections, children, close their own descriptors.
    if (m_nServer >= 0) {
        m_pServerNotifier->setEnabled(false);
        ::close(m_nServer);
        QFile::remove(ServerPath());
    }
}

QString CSingleInstance::LockPath() const
{
    return QDir(m_dir).filePath(QStringLiteral("kestro.lock"));
}

QString CSingleInstance::ServerPath() const
{
    return QDir(m_dir).filePath(QStringLiteral("kestro.socket"));
}

bool CSingleInstance::Acquire()
{
    if (m_pLock && m_pLock->isLocked())
        return true;
    QDir().mkpath(m_dir);
    m_pLock = std::make_unique<QLockFile>(LockPath());
    // Only a lock whose process has ended is stale, however old it is.
    m_pLock->setStaleLockTime(0);
    return m_pLock->tryLock(0);
}

bool CSingleInstance::Listen(QString* error)
{
    if (m_nServer >= 0)
        return true;
    sockaddr_un address;
    if (!SocketAddress(ServerPath(), &address, error))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        if (error)
            *error = SystemError(errno);
        return false;
    }
    // We hold the lock, so a socket left there belongs to an instance that has ended. Anything
    // else of that name is not ours to remove: the bind below fails on it and says so. Only the
    // user may connect: the mode is set before anyone can (nothing is taken before listen).
    struct stat left
    {
    };
    if (::lstat(address.sun_path, &left) == 0 && S_ISSOCK(left.st_mode))
        ::unlink(address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!bound || ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int why = errno;
        ::close(fd);
        if (bound)
            ::unlink(address.sun_path); // ours, made just now
        if (error)
            *error = QStringLiteral("%1: %2").arg(ServerPath(), SystemError(why));
        return false;
    }
    m_nServer = fd;
    m_pServerNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_pServerNotifier, &QSocketNotifier::activated, this, &CSingleInstance::OnConnection);
    return true;
}

void CSingleInstance::OnConnection()
{
    for (;;) {
        const int fd = ::accept4(m_nServer, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return; // none waiting, or a connection that went before it was taken
        }
        new CConnection(fd, this);
    }
}

bool CSingleInstance::HandOver(const QString& path, int timeoutMs, QString* error)
{
    sockaddr_un address;
    if (!SocketAddress(ServerPath(), &address, error))
        return false;
    // The first instance may have taken the lock and not be listening yet.
    QDeadlineTimer deadline(timeoutMs);
    int fd = -1;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            if (error)
                *error = SystemError(errno);
            return false;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            break;
        const int why = errno;
        ::close(fd);
        if (deadline.hasExpired()) {
            if (error)
                *error = SystemError(why);
            return false;
        }
        QThread::msleep(100);
    }
    const QByteArray message = kMagic + path.toUtf8().toPercentEncoding() + '\n';
    // Written in full within the time left: a send that waits longer than that fails (the limit is
    // never zero, which would mean none).
    if (const qint64 left = deadline.remainingTime(); left >= 0) {
        const timeval limit{time_t(left / 1000), suseconds_t(left % 1000 * 1000 + 1)};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    qsizetype written = 0;
    int why = 0;
    while (written < message.size() && why == 0) {
        const ssize_t put =
            ::send(fd, message.constData() + written, size_t(message.size() - written), MSG_NOSIGNAL);
        if (put > 0)
            written += put;
        else if (errno != EINTR)
            why = errno;
    }
    ::close(fd);
    if (why != 0 && error)
        *error = why == EAGAIN || why == EWOULDBLOCK
                     ? QStringLiteral("The running instance did not take the message in time.")
                     : SystemError(why);
    return why == 0;
}
