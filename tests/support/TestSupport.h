#pragma once
// Small helpers shared by the test suites.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <map>

namespace testsupport {

// A temporary directory that lives as long as the object; fails the test when it can't be made.
class CTempDir final
{
public:
    CTempDir();
    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// Whether the process has ended: gone, or a zombie not yet reaped by whoever adopted it. Waits up
// to timeoutMs for it; stat: its /proc stat line as last read (empty when gone).
bool ProcessHasEnded(long pid, int timeoutMs = 0, QByteArray* stat = nullptr);

// Whether a library whose file name contains the text is mapped into the test process now.
bool LoadedInThisProcess(const char* library);

// One mapping of this process as the kernel reports it in /proc/self/smaps.
struct SKernelMapping
{
    QByteArray perms;
    QByteArray path;
    long residentKb = 0;
    long anonymousKb = 0;
    // A page of it the program never wrote to is the file's page.
    bool Unwritten() const { return perms[1] == '-' && perms[3] == 'p' && anonymousKb == 0; }
};
// This process's mappings, by start address.
std::map<quint64, SKernelMapping> KernelMappings();

// A stream socket connected to the Unix-domain socket at path (close-on-exec, blocking); -1 when
// the path does not fit an address or nothing takes the connection.
int ConnectUnixSocket(const QString& path);

// Directory of the checked-in fixtures (tests/data).
QString DataPath(const QString& name);

// The unprivileged user the permission tests run as (permission bits do not bind root).
constexpr unsigned kNobody = 65534;
// Runs body in a forked child as uid/gid 65534 with no supplementary groups and returns its exit
// code: 100 when it could not drop, -1 when it did not end normally. The child reports by its code
// only; it never touches the test framework. Its TMPDIR is a folder of its own, made for it in
// this process's temporary folder and removed when it ends.
int RunAsNobody(const std::function<int()>& body);

// A forked copy of the test process that runs body and ends with its result, never returning
// into the test framework. It can send numbers back; the parent reads them and may kill it. A
// child still running when the object goes, or when the test process dies, is killed, so a
// failed test leaves no writer behind.
class CChildProcess final
{
public:
    using TReport = std::function<void(int)>;
    explicit CChildProcess(const std::function<int(const TReport& report)>& body);
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool IsStarted() const { return m_nPid > 0; }
    // The next number the child sent; false when none came within timeoutMs or the child ended.
    bool ReadReport(int& value, int timeoutMs);
    // Reaps the child when it ended by itself.
    bool IsRunning();
    // SIGKILL, then waits for it; true when the kill is what ended it.
    bool Kill();
    // Its exit code when it ended by itself, else -1.
    int ExitCode() const;

private:
    bool Reap(bool wait);

    int m_nPid = -1;
    int m_nReportFd = -1;
    bool m_bReaped = false;
    int m_nStatus = 0; // the wait status once reaped
};

} // namespace testsupport
