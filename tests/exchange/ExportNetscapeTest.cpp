/*
 * Tests the single-file Netscape export. The fixture builds a document with an exported folder,
 * edge-case rows under it and a sibling folder that must stay out. The first test compares Run's
 * file with a golden file and checks the totals, positions, cancel states and texts recorded by
 * CRecordingContext. The second test cancels through CCancelAtFolderStore while Export writes into
 * a QBuffer. The third test covers a file that can not be created and a device that can not be
 * written.
 */
#include "tests/exchange/ExchangeFixture.h"

#include "exchange/ExportNetscape.h"

#include <QBuffer>

namespace {

class ExportNetscapeTest : public ExchangeTest
{
protected:
    // Export (1000000) with an empty subfolder, a two-level subfolder whose inner folder has no
    // name, and bookmarks with no name, no address, a note, a non-ASCII name and markup; and a
    // folder beside it that is not exported.
    QString MakeSample()
    {
        // Elsewhere sits under Outside (1000004), which is not below the export root, so it must
        // not appear in the output or in the count.
        return MakeDocument(
            QStringLiteral("sample.kt"),
            {FolderSql(1000000, QStringLiteral("Export"), 0),
             FolderSql(1000001, QStringLiteral("Empty"), 1000000),
             FolderSql(1000002, QStringLiteral("Level 1"), 1000000), FolderSql(1000003, QString(), 1000002),
             FolderSql(1000004, QStringLiteral("Outside"), 0),
             UrlSql(1000000, QString(), QStringLiteral("http://untitled.test/"), 1000000),
             UrlSql(1000001, QStringLiteral("No address"), QString(), 1000000, "not written"),
             UrlSql(1000002, QStringLiteral("With note"), QStringLiteral("http://note.test/?a=1&b=2"),
                    1000000, "Remember <this> & that"),
             UrlSql(1000003, QStringLiteral("Café 中文 😀"), QStringLiteral("http://intl.test/"), 1000000, ""),
             UrlSql(1000004, QStringLiteral("Tag <b> & \"q\" </A>"), QStringLiteral("http://q.test/\"x\""),
                    1000000),
             UrlSql(1000005, QStringLiteral("Deep"), QStringLiteral("http://deep.test/"), 1000003),
             UrlSql(1000006, QStringLiteral("Elsewhere"), QStringLiteral("http://outside.test/"), 1000004)});
    }
};

TEST_F(ExportNetscapeTest, WritesTheGoldenFileAndCountsEveryRow)
{
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(MakeSample(), nullptr));
    CRecordingContext context;
    CExportNetscape task(&store);
    task.m_pProgressDlg = &context;
    task.m_hStartItem = store.FindFolder(1000000);
    task.m_strPath = m_dir.FilePath(QStringLiteral("bookmarks.html"));
    ASSERT_EQ(task.Run(), 1);

    EXPECT_EQ(testsupport::ReadFile(task.m_strPath),
              testsupport::ReadFile(testsupport::DataPath("exchange/export-golden.html")));
    EXPECT_EQ(task.GetOutcomeMessage(), QString());
    // The row without an address counts too; Cancel is off only while counting.
    EXPECT_EQ(context.total, 6);
    EXPECT_EQ(task.GetCounter(), 6);
    EXPECT_EQ(context.positions.last(), 100);
    // The cancel button is switched off for the counting pass and switched back on for writing.
    EXPECT_EQ(context.cancelStates, (QList<bool>{false, true}));
    EXPECT_EQ(context.texts.value(0), task.m_strPath);
}

TEST_F(ExportNetscapeTest, ACancelledExportStillClosesEveryList)
{
    CCancelAtFolderStore store;
    // The store cancels the task once the walk reaches the unnamed inner folder 1000003. It needs
    // the task pointer set below to do so.
    store.cancelAt = 1000003;
    ASSERT_TRUE(store.Open(MakeSample(), nullptr));
    CExportNetscape task(&store);
    store.task = &task;
    task.m_hStartItem = store.FindFolder(1000000);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Export writes to any QIODevice, and a cancelled export still returns 1.
    EXPECT_EQ(task.Export(buffer), 1);

    const QByteArray text = buffer.data();
    // Every opened <DL><p> has a matching close, so the partial file is still balanced.
    EXPECT_EQ(text.count("<DL><p>"), text.count("</DL><p>"));
    EXPECT_TRUE(text.endsWith("\t</DL><p>\r\n</DL><p>\r\n"));
    // No bookmark was written even though the root has rows. Subfolders are therefore written
    // before the root's own rows, and the cancel came first.
    EXPECT_FALSE(text.contains("<A HREF")) << text.constData();
    // The unnamed folder reached at cancel time is still written as "Untitled", with an empty list
    // that is opened and closed.
    EXPECT_TRUE(text.contains("        <DT><H3 FOLDER  ADD_DATE=\"0\">Untitled</H3>\r\n        \t<DL><p>\r\n "
                              "       \t</DL><p>\r\n"));
}

TEST_F(ExportNetscapeTest, AFailedStartOrWriteIsReportedOnce)
{
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(MakeSample(), nullptr));
    CExportNetscape task(&store);
    task.m_hStartItem = store.FindFolder(1000000);
    // The parent directory does not exist, so the file can not be created at all.
    task.m_strPath = m_dir.FilePath(QStringLiteral("no such directory/bookmarks.html"));
    EXPECT_EQ(task.Run(), 0);
    EXPECT_TRUE(task.GetOutcomeMessage().startsWith(
        QStringLiteral("Cannot create the file \"%1\"").arg(task.m_strPath)))
        << qPrintable(task.GetOutcomeMessage());
    // A single line means the failure was reported once, not once per step that followed it.
    EXPECT_EQ(task.GetOutcomeMessage().count(u'\n'), 0);

    CExportNetscape second(&store);
    second.m_hStartItem = store.FindFolder(1000000);
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    // A buffer opened read-only refuses every write, so Export returns 0.
    EXPECT_EQ(second.Export(readOnly), 0);
}

} // namespace
