/*
 * Tests how kestro::browser::ComposeLaunch turns a browse-program choice, a browser path and an
 * address into an SBrowserLaunch, and how CBrowserLauncher carries it out. With choices 1 to 3 it
 * runs the given program with the address as the only argument. With 0, and with 4 in the table,
 * it hands a web address to the desktop's default handler after normalising it. Anything else is
 * refused with a reason. A shell script written to a temporary directory plays the browser, to
 * show the argument arrives unsplit and unexpanded.
 */
#include "platform/shell/BrowserLauncher.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

using testsupport::CTempDir;

namespace {

TEST(BrowserLauncherTest, LaunchIsComposedAsProgramAndArgumentsOrRefused)
{
    // The path contains a blank, so a launch that went through a shell would split it.
    const QString browser = QStringLiteral("/opt/my browser/run");
    const struct
    {
        int browseProg;
        const char* address;
        SBrowserLaunch::EKind kind;
        const char* target; // the one argument, or the url handed to the desktop
    } cases[] = {
        // A chosen browser gets the address whole, blanks and quotes included.
        {1, "http://example.test/a b", SBrowserLaunch::Program, "http://example.test/a b"},
        {2, "http://example.test/\"q\" --incognito", SBrowserLaunch::Program,
         "http://example.test/\"q\" --incognito"},
        {3, "file:///home/u/page.html", SBrowserLaunch::Program, "file:///home/u/page.html"},
        {3, "  --remote-debugging-port=9", SBrowserLaunch::Refused, ""},
        {1, "", SBrowserLaunch::Refused, ""},
        // The desktop gets web addresses only.
        {0, "https://example.test/x?y=1", SBrowserLaunch::DefaultHandler, "https://example.test/x?y=1"},
        {0, "ftp://files.example.test/pub", SBrowserLaunch::DefaultHandler, "ftp://files.example.test/pub"},
        {0, "www.example.test", SBrowserLaunch::DefaultHandler, "http://www.example.test"},
        {4, "HTTP://Example.test/", SBrowserLaunch::DefaultHandler, "http://example.test/"},
        {0, "file:///etc/passwd", SBrowserLaunch::Refused, ""},
        {0, "/usr/bin/xterm", SBrowserLaunch::Refused, ""},
        {0, "javascript:alert(1)", SBrowserLaunch::Refused, ""},
        {0, "mailto:a@example.test", SBrowserLaunch::Refused, ""},
        {0, "   ", SBrowserLaunch::Refused, ""},
    };
    for (const auto& c : cases) {
        const SBrowserLaunch launch = kestro::browser::ComposeLaunch(c.browseProg, browser, c.address);
        EXPECT_EQ(launch.kind, c.kind) << c.address;
        if (c.kind == SBrowserLaunch::Program) {
            EXPECT_EQ(launch.program, browser);
            EXPECT_EQ(launch.arguments, QStringList{c.address});
        } else if (c.kind == SBrowserLaunch::DefaultHandler) {
            EXPECT_EQ(launch.url.toString(), QString::fromUtf8(c.target)) << c.address;
        } else {
            EXPECT_FALSE(launch.refusal.isEmpty()) << c.address;
        }
    }
}

TEST(BrowserLauncherTest, ProgramGetsTheAddressAsOneArgumentAndAMissingOneIsReported)
{
    CTempDir dir;
    const QString out = dir.FilePath(QStringLiteral("args.txt"));
    const QString script = dir.FilePath(QStringLiteral("fake browser"));
    // The script writes the argument count and then each argument on a line of its own to a .tmp
    // file, and moves that file into place. The test therefore never reads a half-written file.
    ASSERT_TRUE(testsupport::WriteFile(
        script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                    .arg(out)
                    .toUtf8()));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The address holds blanks, both quote kinds, a command substitution and a flag, so any shell
    // parsing would split it or run part of it.
    const QString address = QStringLiteral("http://example.test/a b\"c' $(touch x) --flag");
    CBrowserLauncher launcher;
    QString error;
    ASSERT_TRUE(launcher.Launch(kestro::browser::ComposeLaunch(1, script, address), &error))
        << qPrintable(error);
    // Polls for the output file every 20 ms for up to 10 seconds, since the script may not have
    // written it when Launch returns.
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(out) && timer.elapsed() < 10000)
        QThread::msleep(20);
    // Expected text: the count 1, then the address byte for byte.
    EXPECT_EQ(testsupport::ReadFile(out), "1\n" + address.toUtf8() + "\n");

    EXPECT_FALSE(launcher.Launch(
        kestro::browser::ComposeLaunch(2, dir.FilePath(QStringLiteral("none")), address), &error));
    // A path that does not exist and an empty path give the same message.
    EXPECT_EQ(error, "The specified file was not found.");
    EXPECT_FALSE(launcher.Launch(kestro::browser::ComposeLaunch(2, QString(), address), &error));
    EXPECT_EQ(error, "The specified file was not found.");
    const SBrowserLaunch refused =
        kestro::browser::ComposeLaunch(0, QString(), QStringLiteral("file:///etc"));
    // Launching a refused composition fails, with the refusal text as the error.
    EXPECT_FALSE(launcher.Launch(refused, &error));
    EXPECT_EQ(error, refused.refusal);
}

} // namespace
