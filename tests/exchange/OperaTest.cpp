/*
 * Tests of CExportOpera and CImportOpera, the writer and reader of .adr hotlist files. Export
 * tests compare the written file with a golden file and check the progress context. One export
 * test cancels through CCancelAtFolderStore to see that open folders are still closed. Import
 * tests feed bytes straight to Import, with no file in between, and read the target document back
 * as folder paths, a bookmark table and a count of created folders. The cases pin which fields are
 * kept, renamed or swapped, and where reading stops in a broken file.
 */
#include "tests/exchange/ExchangeFixture.h"

#include "exchange/ExportOpera.h"
#include "exchange/ImportOpera.h"

#include <QBuffer>

namespace {

constexpr int kSource = 1000000;
constexpr int kTarget = 2000000;

class OperaTest : public ExchangeTest
{
protected:
    // The exported folder with an empty subfolder, a two-level subfolder whose inner folder has
    // no name, and bookmarks without a name, without an address, with a note of two lines, and
    // names holding the format's own keywords, CJK and emoji; a folder beside it that is not
    // exported; and the import's target folder.
    QString MakeSample()
    {
        // Bookmark ids 1000007 and 1000006 are inserted out of order. No address carries a note
        // but, having no address, is left out of the file. Two\r\nlines puts a line break in a
        // name.
        return MakeDocument(
            QStringLiteral("sample.kt"),
            {FolderSql(kSource, QStringLiteral("Export"), 0),
             FolderSql(1000001, QStringLiteral("Empty"), kSource),
             FolderSql(1000002, QStringLiteral("Level 1"), kSource), FolderSql(1000003, QString(), 1000002),
             FolderSql(1000004, QStringLiteral("Outside"), 0),
             FolderSql(kTarget, QStringLiteral("Target"), 0),
             UrlSql(1000000, QString(), QStringLiteral("http://untitled.test/"), kSource),
             UrlSql(1000001, QStringLiteral("No address"), QString(), kSource, "not written"),
             UrlSql(1000002, QStringLiteral("With note"), QStringLiteral("http://note.test/?a=1&b=2"),
                    kSource, "first line\nsecond line"),
             UrlSql(1000003, QStringLiteral("-#URL NAME=x URL=y"), QStringLiteral("http://keywords.test/a=b"),
                    kSource),
             UrlSql(1000004, QStringLiteral("Café 中文 😀 \"quoted\""), QStringLiteral("http://intl.test/"),
                    1000002, "注释"),
             UrlSql(1000005, QStringLiteral("Deep"), QStringLiteral("http://deep.test/"), 1000003),
             UrlSql(1000007, QStringLiteral("Two\r\nlines"), QStringLiteral("http://two.test/"), 1000002),
             UrlSql(1000006, QStringLiteral("Elsewhere"), QStringLiteral("http://outside.test/"), 1000004)});
    }

    // Imports the bytes into the target folder of a fresh document: its bookmark table, and
    // its folders in m_folders.
    QStringList ImportInto(const QByteArray& file)
    {
        // Each call makes a new target-N.kt, so the cases of one test never see an earlier
        // import's rows.
        const QString path = MakeDocument(QStringLiteral("target-%1.kt").arg(++m_nTargets),
                                          {FolderSql(kTarget, QStringLiteral("Target"), 0)});
        {
            CDocumentExchangeStore store;
            EXPECT_TRUE(store.Open(path, nullptr));
            CImportOpera task(&store);
            task.m_hStartItem = store.FindFolder(kTarget);
            // Import returns 1 for every input these tests give it, broken and cancelled ones
            // included.
            EXPECT_EQ(task.Import(file), 1);
            m_strOutcome = task.GetOutcomeMessage();
        }
        m_folders = FolderPaths(path, kTarget);
        // kt_type holds the target folder plus whatever the import created, so subtracting one
        // gives the created folders.
        m_nFolders = ScalarOn(path, QStringLiteral("select count(*) from kt_type")).toInt() - 1;
        return BookmarkTable(path, kTarget);
    }

    int m_nTargets = 0;
    QString m_strOutcome;
    QStringList m_folders;
    int m_nFolders = 0;
};

TEST_F(OperaTest, WritesTheGoldenFileAndCountsEveryRow)
{
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(MakeSample(), nullptr));
    CRecordingContext context;
    CExportOpera task(&store);
    task.m_pProgressDlg = &context;
    task.m_hStartItem = store.FindFolder(kSource);
    task.m_strPath = m_dir.FilePath(QStringLiteral("hotlist.adr"));
    // An existing file is replaced whole.
    ASSERT_TRUE(testsupport::WriteFile(task.m_strPath, QByteArray(10000, 'x')));
    ASSERT_EQ(task.Run(), 1);

    EXPECT_EQ(testsupport::ReadFile(task.m_strPath),
              testsupport::ReadFile(testsupport::DataPath("exchange/opera-golden.adr")));
    EXPECT_EQ(task.GetOutcomeMessage(), QString());
    // The context's total and the task's counter agree at seven, and the bar ends at 100.
    EXPECT_EQ(context.total, 7);
    EXPECT_EQ(task.GetCounter(), 7);
    EXPECT_EQ(context.positions.last(), 100);
    EXPECT_EQ(context.cancelStates, (QList<bool>{false, true}));
}

TEST_F(OperaTest, ACancelledExportStillEndsEveryFolder)
{
    CCancelAtFolderStore store;
    // The store cancels the task when the export reaches folder 1000003, the unnamed folder inside
    // Level 1.
    store.cancelAt = 1000003;
    ASSERT_TRUE(store.Open(MakeSample(), nullptr));
    CExportOpera task(&store);
    store.task = &task;
    task.m_hStartItem = store.FindFolder(kSource);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Exporting into a QBuffer needs no file; even when cancelled, the export returns 1.
    EXPECT_EQ(task.Export(buffer), 1);
    const QByteArray text = buffer.data();
    // All four folders, the exported one included, are opened, and each is closed by a - line. No
    // bookmark is written, so the cancel came before the first one.
    EXPECT_EQ(text.count("#FOLDER"), 4);
    EXPECT_EQ(text.count("\r\n-\r\n"), 4);
    EXPECT_EQ(text.count("#URL"), 0);
}

TEST_F(OperaTest, ExportAndImportGiveTheSameTree)
{
    const QString path = MakeSample();
    const QString hotlist = m_dir.FilePath(QStringLiteral("round.adr"));
    {
        CDocumentExchangeStore store;
        ASSERT_TRUE(store.Open(path, nullptr));
        CExportOpera task(&store);
        task.m_hStartItem = store.FindFolder(kSource);
        task.m_strPath = hotlist;
        ASSERT_EQ(task.Run(), 1);
    }
    const QStringList got = ImportInto(testsupport::ReadFile(hotlist));
    EXPECT_EQ(m_strOutcome, QString());
    // Unnamed things come back as "Untitled"; a row without an address is not written.
    EXPECT_EQ(m_folders,
              (QStringList{QStringLiteral("Export"), QStringLiteral("Export/Empty"),
                           QStringLiteral("Export/Level 1"), QStringLiteral("Export/Level 1/Untitled")}));
    // The CRLF in Two\r\nlines becomes one space. The two-line note and the name made of format
    // keywords come back unchanged.
    EXPECT_EQ(got, (QStringList{
                       QStringLiteral("Export/Level 1/Untitled|Deep|http://deep.test/|<null>"),
                       QStringLiteral("Export/Level 1|Café 中文 😀 \"quoted\"|http://intl.test/|注释"),
                       // The format has no line breaks in a name.
                       QStringLiteral("Export/Level 1|Two lines|http://two.test/|<null>"),
                       QStringLiteral("Export|Untitled|http://untitled.test/|<null>"),
                       QStringLiteral("Export|With note|http://note.test/?a=1&b=2|first line\nsecond line"),
                       QStringLiteral("Export|-#URL NAME=x URL=y|http://keywords.test/a=b|<null>"),
                   }));
}

TEST_F(OperaTest, ReadsAHotlistAsTheBrowserWritesIt)
{
    const QStringList got =
        ImportInto(testsupport::ReadFile(testsupport::DataPath("exchange/browser-hotlist.adr")));
    EXPECT_EQ(m_strOutcome, QString());
    EXPECT_EQ(m_folders,
              (QStringList{QStringLiteral("News"), QStringLiteral("News/Local"), QStringLiteral("Tools")}));
    // A bookmark outside any folder has an empty path; names may hold = and notes may hold line
    // breaks.
    EXPECT_EQ(got, (QStringList{
                       QStringLiteral("|Start page|https://start.example/|<null>"),
                       QStringLiteral("News|Daily = news|https://news.example/?a=1&b=2|Morning\nand evening"),
                       QStringLiteral("News/Local|城市新闻 😀|https://local.example/|<null>"),
                       QStringLiteral("News|Second line name|https://two.example/|<null>"),
                       QStringLiteral("Tools|Lower case|https://lower.example/|<null>"),
                   }));
}

TEST_F(OperaTest, FilesOfTheOlderWriterComeBackWithNamesAndAddressesInPlace)
{
    // The older writer put the address on NAME= and the name on URL=, with CREATED= empty.
    const QByteArray old = "Opera Hotlist version 2.0\r\n\r\n#FOLDER\r\n\tNAME=Old\r\n\tCREATED=0\r\n"
                           "\tVISITED=0\r\n\tORDER=0\r\n\tDESCRIPTION=\r\n\tSHORT NAME=\r\n\r\n#URL\r\n"
                           "\tNAME=http://old.test/\r\n\tURL=Old name\r\n\tCREATED=\r\n\tVISITED=0\r\n"
                           "\tORDER=0\r\n\tDESCRIPTION=\r\n\tSHORT NAME=\r\n"
                           "\r\n#URL\r\n\tNAME=http://same.test/\r\n\tURL=http://same.test/\r\n\tCREATED=\r\n"
                           "-\r\n";
    // A file with no header line is still read. The first bookmark's fields are put back in place;
    // the second has addresses on both lines and stays as written.
    EXPECT_EQ(ImportInto(old),
              (QStringList{QStringLiteral("Old|Old name|http://old.test/|<null>"),
                           QStringLiteral("Old|http://same.test/|http://same.test/|<null>")}));
}

TEST_F(OperaTest, TheOlderWritersSwapIsKnownByAnyScheme)
{
    const struct
    {
        const char* name;
        const char* url;
        const char* created;  // null: no CREATED= line
        const char* expected; // name|address
    } cases[] = {
        {"mailto:me@example.org", "Mail me", "", "Mail me|mailto:me@example.org"},
        {"news:comp.lang.c++", "News", "", "News|news:comp.lang.c++"},
        {"javascript:void(0)", "Bookmarklet", "", "Bookmarklet|javascript:void(0)"},
        {"ftp://files.test/", "Files", "", "Files|ftp://files.test/"},
        // A title with a colon beside an address, and an address with no scheme.
        {"https://wiki.test/Re_Zero", "Re:Zero - Wiki", "", "Re:Zero - Wiki|https://wiki.test/Re_Zero"},
        {"www.example.com", "Example", "", "Example|www.example.com"},
        // A name with a colon is no address, and a file of the browser's own is never swapped.
        {"Note: read later", "www.example.org", "", "Note: read later|www.example.org"},
        {"mailto:me@example.org", "Mail me", "1234567890", "mailto:me@example.org|Mail me"},
        {"mailto:me@example.org", "Mail me", nullptr, "mailto:me@example.org|Mail me"},
        {"mailto:a@example.org", "mailto:b@example.org", "", "mailto:a@example.org|mailto:b@example.org"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is one bookmark with no header and no folder, so its path column is empty.
        QByteArray file = QByteArray("#URL\r\n\tNAME=") + c.name + "\r\n\tURL=" + c.url + "\r\n";
        if (c.created)
            file += QByteArray("\tCREATED=") + c.created + "\r\n";
        EXPECT_EQ(ImportInto(file),
                  QStringList{u'|' + QString::fromUtf8(c.expected) + QStringLiteral("|<null>")});
    }
}

TEST_F(OperaTest, BrokenFilesEndWithWhatCameBeforeTheBadSpot)
{
    // Every case starts with this bookmark, so each expects it before whatever the broken part
    // yields.
    const QByteArray good = "#URL\n NAME=A\n URL=http://a.test/\n";
    struct SCase
    {
        const char* name;
        QByteArray file;
        QStringList bookmarks;
        int folders;
    };
    const QString a = QStringLiteral("|A|http://a.test/|<null>");
    // A top-level - ends the whole import, so bookmarks after it, or after surplus ends, are lost.
    // An unended folder keeps its bookmarks, and a trailing #FOLDER with no name still makes a
    // folder. The explicit length 33 keeps the literal's NUL byte, where the constructor would
    // otherwise stop; in that case lone CRs end the lines.
    const QList<SCase> cases = {
        {"empty file", "", {}, 0},
        {"no header", good, {a}, 0},
        {"a top-level end stops the import", good + "-\n#URL\nNAME=B\nURL=http://b.test/\n", {a}, 0},
        {"folder without a name at the end", good + "#FOLDER", {a}, 1},
        {"bookmark keyword at the end", good + "#URL", {a}, 0},
        {"folder never ended",
         good + "#FOLDER\nNAME=F\n#URL\nNAME=B\nURL=http://b.test/",
         {a, QStringLiteral("F|B|http://b.test/|<null>")},
         1},
        {"more ends than folders",
         good + "#FOLDER\nNAME=F\n-\n-\n-\n#URL\nNAME=C\nURL=http://c.test/\n",
         {a},
         1},
        {"keys without values", good + "#URL\nNAME\nURL\n", {a}, 0},
        // No title holds a NUL: it is left out.
        {"NUL bytes and lone CRs",
         good + QByteArray("#URL\rNAME=N\0M\rURL=http://n.test/\r", 33),
         {a, QStringLiteral("|NM|http://n.test/|<null>")},
         0},
        {"not valid UTF-8",
         good + "#URL\nNAME=\xB2\xE2\xCA\xD4\nURL=http://gb.test/\n",
         {a, QStringLiteral("|测试|http://gb.test/|<null>")},
         0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImportInto(c.file), c.bookmarks);
        EXPECT_EQ(m_nFolders, c.folders);
    }
}

TEST_F(OperaTest, CancelKeepsWhatWasAdded)
{
    QByteArray file = "Opera Hotlist version 2.0\n";
    for (int i = 0; i < 50; ++i)
        file += "#URL\nNAME=L" + QByteArray::number(i) + "\nURL=http://" + QByteArray::number(i) + ".test/\n";
    const QString path =
        MakeDocument(QStringLiteral("cancel.kt"), {FolderSql(kTarget, QStringLiteral("Target"), 0)});
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(path, nullptr));
    CTestSink sink(store);
    CImportOpera task(&sink);
    sink.task = &task;
    sink.cancelAfter = 10;
    // Refusals and a cancel meet in one run: ten rows remain, a single commit keeps them, and the
    // message counts both refused names.
    sink.refuse = QStringList{QStringLiteral("L3"), QStringLiteral("L5")};
    task.m_hStartItem = store.FindFolder(kTarget);
    EXPECT_EQ(task.Import(file), 1);
    EXPECT_EQ(sink.commits, 1);
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("10"));
    EXPECT_EQ(task.GetOutcomeMessage(),
              QStringLiteral("Failed to add new URL! (2 bookmarks were not added: refused by the test)"));
}

} // namespace
