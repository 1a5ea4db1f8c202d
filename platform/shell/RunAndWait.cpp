#include "platform/shell/RunAndWait.h"

#include <QProcess>

#include <csignal>

#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 50;
// How long a program asked to stop may take before it is killed.
constexpr int kTerminateMs = 2000;
constexpr qsizetype kOutputKept = 8192;

// Ends the program and whatever it started, the process group it leads: asked first; what is
// left once the program has gone, or once it had its time, is killed.
void EndGroup(QProcess& process)
{
    const pid_t group = pid_t(process.processId());
    if (group <= 0) {
        process.kill();
        process.waitForFinished(-1);
        return;
    }
    ::kill(-group, SIGTERM);
    process.waitForFinished(kTerminateMs);
    // While any of the group is left, its number is given to no other process.
    ::kill(-group, SIGKILL);
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(-1);
}

void KeepOutput(QProcess& process, QByteArray& output)
{
    output += process.readAll();
    if (output.size() > kOutputKept)
        output.remove(0, output.size() - kOutputKept);
}

} // namespace

namespace kestro {

SRunResult RunAndWait(const SRunRequest& request, const std::function<bool()>& keepWaiting)
{
    SRunResult result;
    QProcess process;
    process.setProgram(request.program);
    process.setArguments(request.arguments);
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(request.workingDirectory);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // Its own process group, so that a Cancel reaches what it starts too; and killed when this
    // thread ends (it waits for the program, so only when the program itself dies), so that a
    // program stuck on a file never outlives the one that started it.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
    });
    process.start();
    if (!process.waitForStarted(-1)) {
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    while (!process.waitForFinished(kPollMs)) {
        KeepOutput(process, result.output);
        if (process.state() == QProcess::NotRunning)
            break;
        if (keepWaiting && !keepWaiting()) {
            result.cancelled = true;
            EndGroup(process);
            break;
        }
    }
    KeepOutput(process, result.output);
    if (!result.cancelled) {
        result.crashed = process.exitStatus() == QProcess::CrashExit;
        if (result.crashed)
            result.error = process.errorString();
        else
            result.exitCode = process.exitCode();
    }
    return result;
}

} // namespace kestro
