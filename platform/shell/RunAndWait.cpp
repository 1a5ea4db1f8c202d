#include "platform/shell/RunAndWait.h"

#include <QProcess>

namespace {

constexpr int kPollMs = 50;
// How long a program asked to stop may take before it is killed.
constexpr int kTerminateMs = 2000;
constexpr qsizetype kOutputKept = 8192;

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
            process.terminate();
            if (!process.waitForFinished(kTerminateMs)) {
                process.kill();
                process.waitForFinished(-1);
            }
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
