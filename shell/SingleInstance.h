#pragma once
// One running instance per user. The first start holds a lock file in the user's runtime
// directory and listens on a local socket beside it; a second start hands its file (or only a
// request to come to the front) to the first and ends. The socket is the system's own (a Unix
// domain socket watched by the event loop): Qt's network module, with the Kerberos and proxy
// libraries it brings, costs more than a megabyte from the start, for this one message.

#include <QObject>

#include <memory>

class QLockFile;
class QSocketNotifier;

class CSingleInstance final : public QObject
{
    Q_OBJECT
public:
    // Longest message taken from the socket.
    static constexpr int kMaxMessage = 64 * 1024;

    // dir: where the lock and the socket live; empty for the user's runtime directory.
    explicit CSingleInstance(const QString& dir = {}, QObject* parent = nullptr);
    ~CSingleInstance() override;

    // True when this process is now the one instance. A lock left by a process that has ended
    // does not count.
    bool Acquire();
    // Starts taking hand-overs; only for the instance that holds the lock.
    bool Listen(QString* error = nullptr);
    // From a second start: hands path (empty: none) to the running instance.
    bool HandOver(const QString& path, int timeoutMs = 3000, QString* error = nullptr);

    QString LockPath() const;
    QString ServerPath() const;

signals:
    // A later start asked to open path (empty: only to show the window).
    void HandedOver(const QString& path);

private:
    class CConnection;
    void OnConnection();

    QString m_dir;
    std::unique_ptr<QLockFile> m_pLock;
    int m_nServer = -1;
    QSocketNotifier* m_pServerNotifier = nullptr; // child
};
