#pragma once
// Runs a program to its end: the program and its arguments as a list (no shell reads them), in
// the working directory asked for. The calling thread waits, but calls back about twenty times a
// second, so a caller keeps its window painted and can end the program (a Cancel button). The
// program runs in a process group of its own, and ending it ends what it started as well. It is
// killed when the program that started it dies, however that dies.

#include <QString>
#include <QStringList>

#include <functional>

struct SRunRequest
{
    QString program; // a path, or a name looked up in PATH
    QStringList arguments;
    QString workingDirectory; // empty: the caller's own
};

struct SRunResult
{
    bool started = false;   // false: nothing ran (error says why)
    bool cancelled = false; // ended because the caller asked
    bool crashed = false;   // ended by a signal it did not ask for
    int exitCode = -1;      // when it ended by itself
    QString error;
    QByteArray output; // the last few kilobytes it wrote, standard output and error together

    // Started, ended by itself and said so with exit code 0.
    bool Succeeded() const { return started && !cancelled && !crashed && exitCode == 0; }
};

namespace kestro {

// keepWaiting: called while the program runs; false ends it. May be empty.
SRunResult RunAndWait(const SRunRequest& request, const std::function<bool()>& keepWaiting = {});

} // namespace kestro
