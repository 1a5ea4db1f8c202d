/*
 * Unit tests for the shared helpers in Utility.h. Each test calls one helper group on small fixed
 * inputs and checks the result directly: launcher files and wildcard lookups in a temporary
 * folder, path splitting, comma lists sent through a list widget and back, number formatting and
 * sorting, values kept on a dialog's controls, starting a thread, pumping one event, and cutting
 * text in the middle. Each test that touches files makes its own testsupport::CTempDir.
 */
#include "foundation/util/Utility.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QListWidget>

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdlib>

using testsupport::CTempDir;

TEST(CreateShortcutTest, WritesExecutableLauncherWithQuotedTarget)
{
    CTempDir dir;
    const QString link = dir.FilePath("Kestro.desktop");
    // The file is filled first so the test can show that CreateShortcut replaces the old contents
    // rather than appending to them.
    testsupport::WriteFile(link, "old contents");

    // The target holds a space, $, a double quote and %, and each of these must be quoted or
    // escaped on the Exec line. The description holds a line break, which Comment must write as a
    // backslash and an n.
    ASSERT_EQ(0, CreateShortcut("/opt/my apps/kes$tro\"x%", link, "Kestro(Kestro1.0) shortcut!\nsecond"));

    const QString text = QString::fromUtf8(testsupport::ReadFile(link));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nName=Kestro\n"));
    EXPECT_TRUE(text.contains("\nComment=Kestro(Kestro1.0) shortcut!\\nsecond\n"));
    // Quoted, with $ and " escaped (the backslash doubled by the string rule) and % doubled.
    EXPECT_TRUE(text.contains("\nExec=\"/opt/my apps/kes\\\\$tro\\\\\"x%%\"\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("old contents"));
    // The owner's execute bit must be set on the written file.
    EXPECT_TRUE(QFile::permissions(link) & QFile::ExeOwner);
}

TEST(CreateShortcutTest, FailsWhenTheFileCannotBeWritten)
{
    CTempDir dir;
    // The folder "missing" does not exist, so the write fails. An empty target must also give a
    // nonzero result.
    EXPECT_NE(0, CreateShortcut("/bin/true", dir.FilePath("missing/Kestro.desktop"), "d"));
    EXPECT_NE(0, CreateShortcut("", dir.FilePath("Kestro.desktop"), "d"));
}

TEST(PathTest, DirectoryPart)
{
    // Both slash kinds separate, and the directory keeps its trailing separator. A colon alone
    // does not split, as a:b/c:d shows. A bare file name gives an empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/file.txt", "/home/u/"},
        {"C:\\dir\\file.txt", "C:\\dir\\"},
        {"file.txt", ""},
        {"a:b/c:d", "a:b/"},
        {"/", "/"},
        {"mixed/dir\\f", "mixed/dir\\"},
    };
    for (const auto& [path, directory] : cases)
        EXPECT_EQ(QString(directory), GetPathDirectory(path)) << path;
}

TEST(PathTest, FileExistsWithWildcards)
{
    CTempDir dir;
    testsupport::WriteFile(dir.FilePath("Page.HTM"), "x");
    EXPECT_TRUE(FileExists(dir.FilePath("Page.HTM")));
    // Patterns match regardless of letter case: *.htm finds Page.HTM, and p?ge.* matches it too.
    EXPECT_TRUE(FileExists(dir.FilePath("*.htm")));
    EXPECT_TRUE(FileExists(dir.FilePath("p?ge.*")));
    EXPECT_FALSE(FileExists(dir.FilePath("*.html")));
    EXPECT_FALSE(FileExists(dir.FilePath("missing.htm")));
    // A pattern inside a folder that does not exist gives false.
    EXPECT_FALSE(FileExists(dir.FilePath("nodir/*.htm")));
    EXPECT_TRUE(QFileInfo(GetModuleFilePath()).isExecutable());
}

TEST(ListTest, SplitAndJoin)
{
    // Text is split on commas, and empty items are kept. Joining the items must give the text
    // back. An empty text gives no items, not one empty item.
    const std::pair<const char*, QStringList> cases[] = {
        {"", {}},          {"a", {"a"}},      {"a,b", {"a", "b"}},
        {"a,", {"a", ""}}, {",a", {"", "a"}}, {"a,,b", {"a", "", "b"}},
    };
    for (const auto& [text, items] : cases) {
        // A fresh widget for each case, so items from an earlier case never carry over.
        QListWidget list;
        FillListBoxFromList(&list, text);
        QStringList got;
        for (int i = 0; i < list.count(); ++i)
            got << list.item(i)->text();
        EXPECT_EQ(items, got) << text;
        EXPECT_EQ(QString(text), GetListBoxList(&list));
    }
}

TEST(NumberTest, CommasAndDescendingOrder)
{
    // Digits are grouped in threes from the right: 1234567 gives 1,234,567. The largest qint32
    // value is included.
    const std::pair<qint32, const char*> cases[] = {
        {0, "0"},
        {100, "100"},
        {999, "999"},
        {1000, "1,000"},
        {1234, "1,234"},
        {1234567, "1,234,567"},
        {2147483647, "2,147,483,647"},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(QString(text), FormatNumberWithCommas(number));

    qint32 values[] = {3, 10, 7, 10};
    // CompareIntDescending is used as a qsort comparator. The two 10s end up side by side at the
    // front.
    std::qsort(values, 4, sizeof(qint32), CompareIntDescending);
    EXPECT_EQ((std::vector<qint32>{10, 10, 7, 3}), std::vector<qint32>(values, values + 4));
}

TEST(DialogUserDataTest, KeptOnTheDialogWhenTheControlExists)
{
    QWidget dialog;
    QWidget* control = new QWidget(&dialog);
    // SetDlgItemUserData and GetDlgItemUserData find the control by its controlId property.
    control->setProperty("controlId", 1146);
    SetDlgItemUserData(&dialog, 1146, 1000123);
    EXPECT_EQ(1000123, GetDlgItemUserData(&dialog, 1146));
    // No child has id 999, so nothing is kept and the read gives 0. The value stored for 1146 is
    // untouched.
    SetDlgItemUserData(&dialog, 999, 5);
    EXPECT_EQ(0, GetDlgItemUserData(&dialog, 999));
    EXPECT_EQ(1000123, GetDlgItemUserData(&dialog, 1146));
}

namespace {

class CFlagThread : public QThread
{
public:
    // Atomic because run() writes it on the worker thread and the test reads it on its own thread.
    std::atomic<bool> m_bRan = false;

protected:
    void run() override { m_bRan = true; }
};

} // namespace

TEST(StartThreadTest, StartsOrResetsThePointer)
{
    auto thread = std::make_unique<CFlagThread>();
    ASSERT_TRUE(StartThread(thread, QThread::NormalPriority));
    ASSERT_TRUE(thread);
    // wait() must come before reading the flag; otherwise run() may not have finished.
    thread->wait();
    EXPECT_TRUE(thread->m_bRan);

    std::unique_ptr<CFlagThread> none;
    // A null pointer cannot be started, and StartThread reports false.
    EXPECT_FALSE(StartThread(none));
}

TEST(PumpOneMessageTest, HandlesPostedWork)
{
    bool ran = false;
    // A queued call runs only when the event loop handles it, so ran turns true only through
    // PumpOneMessage.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
    PumpOneMessage();
    EXPECT_TRUE(ran);
}

TEST(CutInMiddleTest, KeepsBothEndsAndNeverSplitsACharacter)
{
    // One character stored as a surrogate pair, which is two QChar units.
    const QString face = QStringLiteral("\U0001F600");
    const struct
    {
        QString text;
        qsizetype most;
        QString cut;
    } cases[] = {
        {QStringLiteral("abcdef"), 6, QStringLiteral("abcdef")},
        {QStringLiteral("abcdefg"), 6, QStringLiteral("abc…fg")},
        {QStringLiteral("abcdefghij"), 5, QStringLiteral("ab…ij")},
        // The pair would be cut at the head's end and at the tail's start: it is left out whole.
        {QStringLiteral("a") + face + QStringLiteral("xxxx") + face + QStringLiteral("b"), 5,
         QStringLiteral("a…b")},
        {QString(), 3, QString()},
    };
    // The ellipsis counts toward the limit, and the head takes the extra character. For example,
    // abcdefg with a limit of 6 keeps 3 head and 2 tail characters plus the ellipsis. In the face
    // case, the head's two units would end on a high surrogate and the tail's two would start on a
    // low one, so both halves of each pair are dropped, leaving a…b.
    for (const auto& c : cases)
        EXPECT_EQ(kestro::CutInMiddle(c.text, c.most), c.cut) << qPrintable(c.text);
}
