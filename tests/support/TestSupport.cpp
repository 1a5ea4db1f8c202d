/*
 * Helpers shared by tests: reading and writing files, parsing this process's /proc entries,
 * connecting to Unix sockets, and running code in forked children. RunAsNobody forks, drops to the
 * nobody user and waits for the child's exit code. CChildProcess forks a child that sends ints
 * back over a pipe and is killed with SIGKILL when the object is destroyed or the parent dies.
 * Reap stores the wait status that IsRunning, Kill and ExitCode read, so a child is waited for
 * only once.
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

CTempDir::CTempDir()
{
    // Only an expectation: a failure marks the test, but the object still exists with an invalid
    // directory.
    EXPECT_TRUE(m_dir.isValid()) << "cannot create a temporary directory";
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // False on a short write as well as on a failed open; an empty array leaves a zero-length
    // file.
    return file.write(bytes) == bytes.size();
}

bool LoadedInThisProcess(const char* library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // A substring match over the whole maps text, so a name that is part of a longer path also
    // matches.
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

std::map<quint64, SKernelMapping> KernelMappings()
{
    std::map<quint64, SKernelMapping> mappings;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return mappings;
    SKernelMapping* last = nullptr;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && !fields[0].endsWith(':')) {
            // A header line has at least five fields and does not start with a "Key:" field; the
            // key is the start address in hex, so "7f00a000-7f00b000" gives 0x7f00a000. An
            // anonymous mapping has no sixth field, so its path stays empty.
            last = &mappings[fields[0].split('-')[0].toULongLong(nullptr, 16)];
            last->perms = fields[1];
            last->path = fields.value(5);
        } else if (last && fields[0] == "Rss:") {
            last->residentKb = fields.value(1).toLong();
        } else if (last && fields[0] == "Anonymous:") {
            last->anonymousKb = fields.value(1).toLong();
        }
    }
    return mappings;
}

int ConnectUnixSocket(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // sun_path needs room for a terminating NUL, so a name of sizeof(sun_path) bytes or more is
    // refused; the zeroed address supplies the NUL.
    if (name.isEmpty() || size_t(name.size()) >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString DataPath(const QString& name)
{
    // KESTRO_TEST_DATA, when set, overrides the directory built in at compile time.
    const QString root = qEnvironmentVariable("KESTRO_TEST_DATA", QStringLiteral(KESTRO_TEST_DATA_DIR));
    return QDir(root).filePath(name);
}

bool ProcessHasEnded(long pid, int timeoutMs, QByteArray* stat)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const QByteArray text = ReadFile(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat)
            *stat = text;
        // The state letter follows the ") " after the command name, found from the end because the
        // name may itself contain ')'. In "42 (a) Z", ')' is at 5, so the state is read at 7.
        const qsizetype state = text.lastIndexOf(')') + 2;
        // A missing file means the process is gone; a zombie has ended but has not been reaped.
        if (text.isEmpty() || (state < text.size() && text[state] == 'Z'))
            return true;
        if (timer.elapsed() >= timeoutMs)
            return false;
        ::usleep(20 * 1000);
    }
}

int RunAsNobody(const std::function<int()>& body)
{
    // The child's own temporary folder, which it may write wherever TMPDIR points (a folder of
    // root's, say); it goes when the child has ended.
    QTemporaryDir own;
    const QByteArray ownPath = QFile::encodeName(own.path());
    // Fails with 100, the same code the child uses when dropping privileges fails.
    if (!own.isValid() || ::chown(ownPath.constData(), kNobody, kNobody) != 0)
        return 100;
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Groups are cleared and the gid set before setuid, because after it the process can no
        // longer change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
            ::setenv("TMPDIR", ownPath.constData(), 1) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    // -1 when fork or waitpid fails, or when the child did not exit normally.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

CChildProcess::CChildProcess(const std::function<int(const TReport& report)>& body)
{
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    std::fflush(nullptr);
    // Taken before fork so the child can tell the parent died before PR_SET_PDEATHSIG took effect,
    // and then exit with 102.
    const pid_t parent = ::getpid();
    m_nPid = ::fork();
    if (m_nPid == 0) {
        // Nor when the test process itself is killed, by a runner's timeout say.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(102);
        ::close(fds[0]);
        const int out = fds[1];
        const TReport report = [out](int value) {
            // Four bytes are written at once or not at all, below the pipe's atomic size.
            while (::write(out, &value, sizeof value) < 0 && errno == EINTR) {
            }
        };
        // 101 when body throws; _exit skips the destructors and atexit handlers the child
        // inherited.
        int code = 101;
        try {
            code = body(report);
        } catch (...) {
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    // When fork fails, m_nReportFd stays -1, so ReadReport returns false.
    if (m_nPid < 0)
        ::close(fds[0]);
    else
        m_nReportFd = fds[0];
}

CChildProcess::~CChildProcess()
{
    Kill();
    if (m_nReportFd >= 0)
        ::close(m_nReportFd);
}

bool CChildProcess::ReadReport(int& value, int timeoutMs)
{
    if (m_nReportFd < 0)
        return false;
    pollfd ready = {m_nReportFd, POLLIN, 0};
    int rc = 0;
    // Retries on EINTR; false on timeout or error. A child that has exited leaves the pipe closed,
    // so read returns 0 and the result is false.
    while ((rc = ::poll(&ready, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    if (rc <= 0)
        return false;
    ssize_t got = 0;
    while ((got = ::read(m_nReportFd, &value, sizeof value)) < 0 && errno == EINTR) {
    }
    return got == ssize_t(sizeof value);
}

bool CChildProcess::Reap(bool wait)
{
    // Once reaped, the stored status stays, and later calls return true without waiting again.
    if (m_nPid <= 0 || m_bReaped)
        return m_bReaped;
    pid_t rc = 0;
    while ((rc = ::waitpid(m_nPid, &m_nStatus, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    // With WNOHANG a running child gives 0, so m_bReaped stays false.
    m_bReaped = rc == m_nPid;
    return m_bReaped;
}

bool CChildProcess::IsRunning()
{
    return IsStarted() && !Reap(false);
}

bool CChildProcess::Kill()
{
    if (!IsRunning())
        return false;
    ::kill(m_nPid, SIGKILL);
    // True only when the child was still running and died from this SIGKILL.
    return Reap(true) && WIFSIGNALED(m_nStatus) && WTERMSIG(m_nStatus) == SIGKILL;
}

int CChildProcess::ExitCode() const
{
    // -1 for a child not yet reaped or one that ended by a signal.
    return m_bReaped && WIFEXITED(m_nStatus) ? WEXITSTATUS(m_nStatus) : -1;
}

} // namespace testsupport
