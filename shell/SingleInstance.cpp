#include "shell/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

// The message: "KESTRO-OPEN\n", the path in percent-encoded UTF-8, "\n".
namespace {

const QByteArray kMagic = QByteArrayLiteral("KESTRO-OPEN\n");

} // namespace

CSingleInstance::CSingleInstance(const QString& dir, QObject* parent) : QObject(parent), m_dir(dir)
{
    if (m_dir.isEmpty())
        m_dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (m_dir.isEmpty())
        m_dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

CSingleInstance::~CSingleInstance() = default;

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
    if (m_pServer)
        return true;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left there belongs to an instance that has ended.
    QLocalServer::removeServer(ServerPath());
    if (!server->listen(ServerPath())) {
        if (error)
            *error = server->errorString();
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &CSingleInstance::OnConnection);
    m_pServer = server;
    return true;
}

void CSingleInstance::OnConnection()
{
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            QByteArray data = socket->property("kestroData").toByteArray() + socket->readAll();
            if (data.size() > kMaxMessage || (data.size() >= kMagic.size() && !data.startsWith(kMagic))) {
                socket->abort();
                return;
            }
            const qsizetype end = data.indexOf('\n', kMagic.size());
            if (end < 0) {
                socket->setProperty("kestroData", data);
                return;
            }
            socket->setProperty("kestroData", QByteArray());
            socket->disconnectFromServer();
            emit HandedOver(QString::fromUtf8(
                QByteArray::fromPercentEncoding(data.mid(kMagic.size(), end - kMagic.size()))));
        });
    }
}

bool CSingleInstance::HandOver(const QString& path, int timeoutMs, QString* error)
{
    // The first instance may have taken the lock and not be listening yet.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(ServerPath());
        if (socket.waitForConnected(qMax<qint64>(1, deadline.remainingTime())))
            break;
        if (deadline.hasExpired()) {
            if (error)
                *error = socket.errorString();
            return false;
        }
        QThread::msleep(100);
    }
    socket.write(kMagic + path.toUtf8().toPercentEncoding() + '\n');
    const bool ok = socket.waitForBytesWritten(qMax<qint64>(1, deadline.remainingTime()));
    if (!ok && error)
        *error = socket.errorString();
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(qMax<qint64>(1, deadline.remainingTime()));
    return ok;
}
