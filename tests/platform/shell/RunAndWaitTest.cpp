/*
 * Tests kestro::RunAndWait, which takes a program, its arguments and a working directory, plus a
 * callback polled while the program runs, and returns an SRunResult. A missing program is never
 * started and the callback is never called. Exit code, crash and output are reported once the
 * program has ended. While the callback returns true the program keeps running; once it returns
 * false, the program is ended, including one that ignores SIGTERM and anything it started. Killing
 * the process that called RunAndWait must end the program too.
 */
#include "platform/shell/RunAndWait.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>

namespace {

TEST(RunAndWaitTest, AMissingProgramIsNotStartedAndNothingWaits)
{
    testsupport::CTempDir dir;
    int calls = 0;
    const SRunResult result = kestro::RunAndWait(
        {dir.FilePath(QStringLiteral("no-such-program")), {}, dir.Path()}, [&] { return ++calls > 0; });
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(calls, 0);
}

TEST(RunAndWaitTest, AProgramRunsInTheDirectoryAskedAndItsEndIsReported)
{
    struct SCase
    {
        const char* script;
        int exitCode;
        bool crashed;
    };
    // Three endings: success after a short delay, exit code 3 with text on stderr, and death by
    // SIGSEGV. The last is reported as crashed, with exit code -1.
    const SCase cases[] = {
        {"sleep 0.2; pwd > where; echo done", 0, false},
        {"pwd > where; echo failed >&2; exit 3", 3, false},
        {"pwd > where; kill -SEGV $$", -1, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.script);
        testsupport::CTempDir dir;
        // An argument with blanks and quotes reaches the program as one, untouched.
        const SRunResult result = kestro::RunAndWait(
            {QStringLiteral("/bin/sh"),
             {QStringLiteral("-c"), QString::fromLatin1(c.script), QStringLiteral("a 'b' \"c\"")},
             dir.Path()});
        EXPECT_TRUE(result.started) << qPrintable(result.error);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(result.crashed, c.crashed);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.Succeeded(), c.exitCode == 0 && !c.crashed);
        // It has ended: what it wrote is there.
        EXPECT_EQ(testsupport::ReadFile(dir.FilePath(QStringLiteral("where"))).trimmed(),
                  QFile::encodeName(QFileInfo(dir.Path()).canonicalFilePath()));
        // The failing script writes only to stderr, yet its text shows up in output, so the result
        // carries that stream too.
        if (c.exitCode == 0) {
            EXPECT_EQ(result.output.trimmed(), QByteArray("done"));
        } else if (c.exitCode == 3) {
            EXPECT_EQ(result.output.trimmed(), QByteArray("failed"));
        }
    }
}

TEST(RunAndWaitTest, ACancelEndsTheProgramEvenOneThatIgnoresTheRequest)
{
    // The second script ignores TERM and loops, so the cancel must go beyond a polite request to
    // end it.
    for (const char* script :
         {"echo $$ > pid; exec sleep 60", "trap '' TERM; echo $$ > pid; while :; do sleep 1; done"}) {
        SCOPED_TRACE(script);
        testsupport::CTempDir dir;
        const QString pidFile = dir.FilePath(QStringLiteral("pid"));
        int calls = 0;
        const SRunResult result = kestro::RunAndWait(
            {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(script)}, dir.Path()},
            [&] {
                // The callback returns true while the pid file is empty and false once it has
                // content, which is the cancel.
                ++calls;
                // Cancel once the program is surely running.
                return !QFileInfo(pidFile).size();
            });
        EXPECT_TRUE(result.started);
        EXPECT_TRUE(result.cancelled);
        EXPECT_FALSE(result.Succeeded());
        EXPECT_GT(calls, 0);
        const pid_t pid = testsupport::ReadFile(pidFile).trimmed().toInt();
        ASSERT_GT(pid, 0);
        // Signal 0 only tests whether the pid exists; -1 with ESRCH means it is gone.
        EXPECT_EQ(::kill(pid, 0), -1) << "the program still runs";
        EXPECT_EQ(errno, ESRCH);
    }
}

TEST(RunAndWaitTest, ACancelEndsWhatTheProgramStartedToo)
{
    testsupport::CTempDir dir;
    const QString started = dir.FilePath(QStringLiteral("started"));
    // The shell starts a background subshell that would create 'late' after one second, records
    // that subshell's pid in 'started' and waits for it.
    const SRunResult result = kestro::RunAndWait(
        {QStringLiteral("/bin/sh"),
         {QStringLiteral("-c"), QStringLiteral("(sleep 1; touch late) & echo $! > started; wait")},
         dir.Path()},
        [&] { return !QFileInfo(started).size(); });
    EXPECT_TRUE(result.cancelled);
    const pid_t grandchild = testsupport::ReadFile(started).trimmed().toInt();
    ASSERT_GT(grandchild, 0);
    // Past the time it would have written.
    QThread::msleep(1500);
    EXPECT_FALSE(QFileInfo::exists(dir.FilePath(QStringLiteral("late"))));
    QByteArray stat;
    // ProcessHasEnded is given a wait of 0 and fills stat for the failure message.
    EXPECT_TRUE(testsupport::ProcessHasEnded(grandchild, 0, &stat))
        << "what the program started still runs: " << stat.constData();
}

TEST(RunAndWaitTest, AProgramDiesWithTheProgramThatStartedIt)
{
    testsupport::CTempDir dir;
    const QString pidFile = dir.FilePath(QStringLiteral("pid"));
    // A program that would wait for ever, as one blocked opening a FIFO does, started by a copy of
    // this process that is then killed.
    testsupport::CChildProcess starter([&](const testsupport::CChildProcess::TReport& report) {
        // Runs in a separate process. It reports once, after the pid file has content, and returns
        // true throughout so the program keeps running.
        bool told = false;
        kestro::RunAndWait(
            {QStringLiteral("/bin/sh"),
             {QStringLiteral("-c"), QStringLiteral("echo $$ > pid.new && mv pid.new pid && exec sleep 600")},
             dir.Path()},
            [&] {
                if (!told && QFileInfo(pidFile).size() > 0) {
                    told = true;
                    report(1);
                }
                return true;
            });
        return 0;
    });
    int running = 0;
    // Waits up to 20 seconds for the report. The script writes pid.new and renames it, so the file
    // read next is complete.
    ASSERT_TRUE(starter.ReadReport(running, 20000));
    const pid_t pid = testsupport::ReadFile(pidFile).trimmed().toInt();
    ASSERT_GT(pid, 0);
    ASSERT_FALSE(testsupport::ProcessHasEnded(pid));
    // Killing the starter takes away the process that was waiting on the program.
    EXPECT_TRUE(starter.Kill());
    // The signal takes a moment to land; this only waits for it.
    const bool ended = testsupport::ProcessHasEnded(pid, 10000);
    EXPECT_TRUE(ended) << "the program outlived the one that started it";
    // Ends the program here if it survived, so it does not outlast the test.
    if (!ended)
        ::kill(pid, SIGKILL);
}

} // namespace
