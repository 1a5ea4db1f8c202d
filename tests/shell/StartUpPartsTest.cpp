/*
 * Tests start-up pieces without an app: the recent file list's order, size limits and saving to
 * settings; document type registration, which writes desktop, MIME and icon files only when they
 * change; and the single-instance lock and socket. Forked children that exit with _exit leave a
 * lock file or socket behind, to check that leftovers make way for a new instance. The tests also
 * check socket permissions and which hand-over messages are accepted.
 */
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "shell/RecentFileList.h"
#include "shell/ShellRegistration.h"
#include "shell/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::CTempDir;

namespace {

// Connects to the socket at path and writes bytes; true when the connection was taken.
bool SendRaw(const QString& path, const QByteArray& bytes)
{
    // A negative descriptor means no listener took the connection.
    const int fd = testsupport::ConnectUnixSocket(path);
    if (fd < 0)
        return false;
    if (!bytes.isEmpty())
        (void)!write(fd, bytes.constData(), size_t(bytes.size()));
    close(fd);
    return true;
}

} // namespace

TEST(RecentFileListTest, NewestFirstWithinItsSizeAndKeptAcrossARestart)
{
    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    // With a size of 3, adding four paths keeps only the newest three.
    CRecentFileList list(3);
    for (const char* path : {"/d/a.kt", "/d/b.kt", "/d/c.kt", "/d/d.kt"})
        list.Add(QString::fromLatin1(path));
    EXPECT_EQ(list.Files(), QStringList({"/d/d.kt", "/d/c.kt", "/d/b.kt"}));
    // The path is normalised, so it matches /d/b.kt and moves to the top instead of being added
    // again.
    list.Add(QStringLiteral("/d/x/../b.kt")); // the same file moves to the top
    EXPECT_EQ(list.Files(), QStringList({"/d/b.kt", "/d/d.kt", "/d/c.kt"}));
    EXPECT_EQ(list.MenuText(0), QStringLiteral("&1 /d/b.kt"));
    ASSERT_TRUE(list.Save(settings));
    EXPECT_EQ(settings.GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1")),
              QStringLiteral("/d/b.kt"));

    CRecentFileList again(3);
    again.Load(settings);
    EXPECT_EQ(again.Files(), list.Files());
    again.Remove(QStringLiteral("/d/d.kt"));
    again.Save(settings);
    CRecentFileList third(10);
    third.Load(settings);
    EXPECT_EQ(third.Files(), QStringList({"/d/b.kt", "/d/c.kt"}));
    // Sizes are clamped into 1..kMaxSize.
    EXPECT_EQ(CRecentFileList(0).Size(), 1);
    EXPECT_EQ(CRecentFileList(40).Size(), CRecentFileList::kMaxSize);
}

TEST(ShellRegistrationTest, WrittenOnceAndAgainOnlyWhenChanged)
{
    CTempDir dir;
    const QString desktop = dir.FilePath(QStringLiteral("applications/kestro.desktop"));
    const QString mime = dir.FilePath(QStringLiteral("mime/packages/kestro.xml"));
    auto first =
        kestro::shellreg::RegisterDocumentType(dir.Path(), QStringLiteral("/opt/kestro dir/kestro"), false);
    EXPECT_TRUE(first.error.isEmpty()) << qPrintable(first.error);
    EXPECT_TRUE(first.mimeWritten);
    EXPECT_TRUE(first.desktopWritten);
    const QByteArray entry = testsupport::ReadFile(desktop);
    EXPECT_TRUE(entry.contains("Exec=\"/opt/kestro dir/kestro\" %f\n")) << entry.constData();
    EXPECT_TRUE(entry.contains("MimeType=application/x-kestro-document;\n"));
    EXPECT_TRUE(testsupport::ReadFile(mime).contains("<glob pattern=\"*.kt\"/>"));

    auto second =
        kestro::shellreg::RegisterDocumentType(dir.Path(), QStringLiteral("/opt/kestro dir/kestro"), false);
    EXPECT_FALSE(second.mimeWritten);
    EXPECT_FALSE(second.desktopWritten);
    // Only the program path changed, so only the desktop entry is rewritten; the icon bytes given
    // here go into the hicolor 48x48 folder.
    auto moved = kestro::shellreg::RegisterDocumentType(dir.Path(), QStringLiteral("/usr/bin/kestro"), false,
                                                        "png bytes");
    EXPECT_FALSE(moved.mimeWritten);
    EXPECT_TRUE(moved.desktopWritten);
    EXPECT_EQ(testsupport::ReadFile(dir.FilePath(QStringLiteral("icons/hicolor/48x48/apps/kestro.png"))),
              QByteArray("png bytes"));
    // The user's choice of default programs is never touched.
    EXPECT_FALSE(QFile::exists(dir.FilePath(QStringLiteral("applications/mimeapps.list"))));
}

// The socket of an instance that ended without removing it makes way for the next one; any other
// file of that name is left as it is, and the failure says where.
TEST(SingleInstanceTest, OnlyALeftOverSocketMakesWayForTheNextListener)
{
    CTempDir dir;
    const QString path = CSingleInstance(dir.Path()).ServerPath();
    // _exit skips destructors, so the child's socket file is left behind.
    const pid_t child = fork();
    if (child == 0) {
        CSingleInstance dead(dir.Path());
        _exit(dead.Listen() ? 0 : 1); // the socket stays behind
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo(path).exists());
    {
        // Listen must replace the leftover socket, and the handed-over message shows it is live.
        // Leaving this scope must remove the socket.
        CSingleInstance next(dir.Path());
        ASSERT_TRUE(next.Listen());
        QSignalSpy handed(&next, &CSingleInstance::HandedOver);
        EXPECT_TRUE(SendRaw(path, "KESTRO-OPEN\n/z.kt\n"));
        ASSERT_TRUE(handed.wait(3000));
    }
    EXPECT_FALSE(QFileInfo::exists(path));

    // A regular file at the socket path: Listen fails, the error names the path, and the file is
    // left unchanged.
    ASSERT_TRUE(testsupport::WriteFile(path, "not a socket"));
    CSingleInstance blocked(dir.Path());
    QString error;
    EXPECT_FALSE(blocked.Listen(&error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(testsupport::ReadFile(path), "not a socket");
}

TEST(SingleInstanceTest, OneHolderAndALeftOverLockDoesNotCount)
{
    CTempDir dir;
    {
        CSingleInstance first(dir.Path());
        ASSERT_TRUE(first.Acquire());
        ASSERT_TRUE(first.Listen());
        CSingleInstance second(dir.Path());
        EXPECT_FALSE(second.Acquire());
        QSignalSpy handed(&first, &CSingleInstance::HandedOver);
        // A path with a newline, spaces and "%20" must arrive exactly as sent.
        const QString odd = QStringLiteral("/tmp/a\nb %20 c.kt");
        EXPECT_TRUE(second.HandOver(odd));
        ASSERT_TRUE(handed.wait(3000));
        EXPECT_EQ(handed.first().first().toString(), odd);
    }
    // A lock left by a process that has ended.
    const pid_t child = fork();
    if (child == 0) {
        CSingleInstance dead(dir.Path());
        _exit(dead.Acquire() ? 0 : 1); // the lock file stays behind
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(QDir(dir.Path()).filePath(QStringLiteral("kestro.lock"))));
    CSingleInstance next(dir.Path());
    EXPECT_TRUE(next.Acquire());
    // Only the user may hand over, whoever can reach the folder; what is not a hand-over, or is
    // too long, is dropped, and a hand-over after it is still taken.
    {
        // The folder is opened to everyone, but the socket's mode must have no group or other
        // bits, so a process running as nobody cannot connect and the lambda returns 0.
        ASSERT_EQ(chmod(QFile::encodeName(dir.Path()).constData(), 0755), 0);
        CSingleInstance listening(dir.Path());
        ASSERT_TRUE(listening.Listen());
        struct stat info
        {
        };
        ASSERT_EQ(stat(QFile::encodeName(listening.ServerPath()).constData(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 077, 0u);
        const QString server = listening.ServerPath();
        EXPECT_EQ(
            testsupport::RunAsNobody([&server] { return SendRaw(server, "KESTRO-OPEN\n/x.kt\n") ? 1 : 0; }),
            0);
        QSignalSpy handed(&listening, &CSingleInstance::HandedOver);
        // The wrong header and the oversized message are dropped, and the valid message after them
        // is still taken. qWait gives any extra signal time to arrive before exactly one is
        // required.
        EXPECT_TRUE(SendRaw(server, "HELLO-THERE\n/x.kt\n"));
        EXPECT_TRUE(SendRaw(server, "KESTRO-OPEN\n" + QByteArray(CSingleInstance::kMaxMessage + 10, 'a')));
        EXPECT_TRUE(SendRaw(server, "KESTRO-OPEN\n/y.kt\n"));
        ASSERT_TRUE(handed.wait(3000));
        QTest::qWait(100);
        ASSERT_EQ(handed.size(), 1);
        EXPECT_EQ(handed.first().first().toString(), QStringLiteral("/y.kt"));
    }
    // And nobody answering a hand-over is a failure, not a hang.
    CSingleInstance lonely(dir.FilePath(QStringLiteral("elsewhere")));
    QString error;
    EXPECT_FALSE(lonely.HandOver(QString(), 300, &error));
    EXPECT_FALSE(error.isEmpty());
}
