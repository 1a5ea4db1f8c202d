/*
 * Tests of the hotlist exporter and importer (CExportMosaic, CImportMosaic) and of the helpers
 * that format item times and split item lines. Each test builds a throwaway document with
 * MakeDocument from folder and bookmark rows and runs a task against a CDocumentExchangeStore
 * opened on it. It then reads the result back, either as the bytes of the written file or through
 * FolderPaths and BookmarkTable, which give paths relative to the start folder. ImportThroughSink
 * puts a CTestSink between the task and the store so a test can cancel after a number of bookmarks
 * and refuse chosen names. Import helpers number their target documents, so within one test the
 * first import writes target-1.kt, the next target-2.kt, and so on.
 */
#include "tests/exchange/ExchangeFixture.h"

#include "exchange/ExportMosaic.h"
#include "exchange/ImportMosaic.h"

#include <QDateTime>

namespace {

// Folder ids for the exported folder and for the import's target. Bookmark rows below also use
// numbers such as 1000000 as their own ids.
constexpr int kSource = 1000000;
constexpr int kTarget = 2000000;

class MosaicTest : public ExchangeTest
{
protected:
    // Export (menu 0) with A (1) holding A1 (2) and A2 (3), then B (4); bookmarks holding commas
    // in names and addresses, quotes, CJK and emoji, one without an address; a folder beside it.
    QString MakeSample()
    {
        // Deep sits in A2, so A1 stays empty and must still be exported. Elsewhere sits in
        // Outside, which is not under the source, so it must not appear after a round trip.
        return MakeDocument(
            QStringLiteral("sample.kt"),
            {FolderSql(kSource, QStringLiteral("Export"), 0),
             FolderSql(1000001, QStringLiteral("A"), kSource),
             FolderSql(1000002, QStringLiteral("A1"), 1000001),
             FolderSql(1000003, QStringLiteral("A2"), 1000001),
             FolderSql(1000004, QStringLiteral("B"), kSource),
             FolderSql(1000005, QStringLiteral("Outside"), 0),
             FolderSql(kTarget, QStringLiteral("Target"), 0),
             UrlSql(1000000, QStringLiteral("Smith, John"), QStringLiteral("http://a.test/?x=1,2"), kSource),
             UrlSql(1000001, QStringLiteral("No address"), QString(), kSource),
             UrlSql(1000002, QStringLiteral("中文 😀 \"q\""), QStringLiteral("http://intl.test/"), 1000001),
             UrlSql(1000003, QStringLiteral("Deep"), QStringLiteral("http://deep.test/"), 1000003),
             UrlSql(1000004, QStringLiteral("Elsewhere"), QStringLiteral("http://outside.test/"), 1000005)});
    }

    // Exports the source folder of the document to the hotlist.
    void ExportSource(const QString& path, const QString& hotlist)
    {
        // An ASSERT in a void helper only returns from the helper; callers wrap it in
        // ASSERT_NO_FATAL_FAILURE so a failed export also ends the test.
        CDocumentExchangeStore store;
        ASSERT_TRUE(store.Open(path, nullptr));
        CExportMosaic task(&store);
        task.m_hStartItem = store.FindFolder(kSource);
        task.m_strPath = hotlist;
        ASSERT_EQ(task.Run(), 1);
    }

    // Imports the file into the target folder of a fresh document: its bookmark table, and its
    // folders in m_folders.
    QStringList ImportInto(const QByteArray& file)
    {
        // The pre-increment makes a test's first import use in-1.hot and target-1.kt, a name the
        // menu test opens again by hand.
        const QString hotlist = m_dir.FilePath(QStringLiteral("in-%1.hot").arg(++m_nTargets));
        // EXPECT rather than ASSERT here because gtest's ASSERT macros only compile in functions
        // returning void.
        EXPECT_TRUE(testsupport::WriteFile(hotlist, file));
        const QString path = MakeDocument(QStringLiteral("target-%1.kt").arg(m_nTargets),
                                          {FolderSql(kTarget, QStringLiteral("Target"), 0)});
        {
            // The store lives only inside this block, so it is destroyed before FolderPaths and
            // BookmarkTable open the document again by its path.
            CDocumentExchangeStore store;
            EXPECT_TRUE(store.Open(path, nullptr));
            CImportMosaic task(&store);
            task.m_hStartItem = store.FindFolder(kTarget);
            task.m_strPath = hotlist;
            // Run gives 1 for a finished import; the cases below expect 0 for files with no
            // section at all and for a cancelled run.
            m_nResult = task.Run();
            m_strOutcome = task.GetOutcomeMessage();
        }
        m_folders = FolderPaths(path, kTarget);
        return BookmarkTable(path, kTarget);
    }

    // What one sink-driven import leaves for the test to check; -1 marks a result not yet set.
    struct SSinkRun
    {
        QString path; // the target document
        int result = -1;
        // How many commits the sink saw during the run.
        int commits = 0;
        QString outcome;
    };
    // Imports the file into the target folder of a fresh document through a sink that stops the
    // task after cancelAfter bookmarks and refuses the names in refuse.
    SSinkRun ImportThroughSink(const QString& name, const QByteArray& file, int cancelAfter,
                               const QStringList& refuse = {})
    {
        SSinkRun run;
        // The name labels both the hotlist and the document file, so it must differ between calls
        // within one test.
        const QString hotlist = m_dir.FilePath(name + QStringLiteral(".hot"));
        EXPECT_TRUE(testsupport::WriteFile(hotlist, file));
        run.path =
            MakeDocument(name + QStringLiteral(".kt"), {FolderSql(kTarget, QStringLiteral("Target"), 0)});
        CDocumentExchangeStore store;
        EXPECT_TRUE(store.Open(run.path, nullptr));
        CTestSink sink(store);
        CImportMosaic task(&sink);
        // The sink is given the task so it can cancel it once cancelAfter bookmarks have gone
        // through.
        sink.task = &task;
        sink.cancelAfter = cancelAfter;
        sink.refuse = refuse;
        task.m_hStartItem = store.FindFolder(kTarget);
        task.m_strPath = hotlist;
        run.result = task.Run();
        run.commits = sink.commits;
        run.outcome = task.GetOutcomeMessage();
        return run;
    }

    // Counts imports made by ImportInto and numbers their files.
    int m_nTargets = 0;
    // Stays -1 until ImportInto has run a task.
    int m_nResult = -1;
    QString m_strOutcome;
    QStringList m_folders;
};

TEST_F(MosaicTest, WritesTheGoldenFileAndEmptiesAnOldOne)
{
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(MakeSample(), nullptr));
    const QString hotlist = m_dir.FilePath(QStringLiteral("hotlist.hot"));
    // An earlier, larger hotlist: nothing of it may stay.
    ASSERT_TRUE(testsupport::WriteFile(hotlist,
                                       "[User Menu0]\r\nItem9=Old,http://old.test/,x\r\n[User Menu9]\r\n"
                                       "Menu_Name=Old\r\n"));
    CRecordingContext context;
    CExportMosaic task(&store);
    task.m_pProgressDlg = &context;
    task.m_hStartItem = store.FindFolder(kSource);
    task.m_strPath = hotlist;
    ASSERT_EQ(task.Run(), 1);
    QByteArray written = testsupport::ReadFile(hotlist);
    // The written time is whatever MosaicTimeText gave during the run. GetTimeText returns that
    // same text, so swapping it for TIME lets the file equal the golden copy byte for byte.
    written.replace(task.GetTimeText().toUtf8(), "TIME");
    EXPECT_EQ(written, testsupport::ReadFile(testsupport::DataPath("exchange/mosaic-golden.hot")));
    EXPECT_EQ(task.GetOutcomeMessage(), QString());
    // Four items under the source pass through the progress context, and the bar's last position
    // is 100 once the export ends.
    EXPECT_EQ(context.total, 4);
    EXPECT_EQ(context.positions.last(), 100);
}

TEST_F(MosaicTest, TheTimeIsTheDayOfTheYear)
{
    // The day field is the day of the year in three digits. 6 March 2003 is 31 + 28 + 6 = 65,
    // written 065; 31 December of the leap year 2024 is 366. The year keeps two digits.
    EXPECT_EQ(kestro::MosaicTimeText(QDateTime(QDate(2003, 3, 6), QTime(14, 5, 9))),
              QStringLiteral("03-Mar-065 14:05:09"));
    EXPECT_EQ(kestro::MosaicTimeText(QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0))),
              QStringLiteral("24-Dec-366 00:00:00"));
}

TEST_F(MosaicTest, ExportAndImportGiveTheSameTree)
{
    const QString path = MakeSample();
    const QString hotlist = m_dir.FilePath(QStringLiteral("round.hot"));
    ASSERT_NO_FATAL_FAILURE(ExportSource(path, hotlist));
    const QStringList got = ImportInto(testsupport::ReadFile(hotlist));
    EXPECT_EQ(m_nResult, 1);
    EXPECT_EQ(m_strOutcome, QString());
    // A1 holds nothing yet comes back, so empty folders are written. Outside and its bookmark are
    // absent because only the tree under the source is exported.
    EXPECT_EQ(m_folders, (QStringList{QStringLiteral("Export"), QStringLiteral("Export/A"),
                                      QStringLiteral("Export/A/A1"), QStringLiteral("Export/A/A2"),
                                      QStringLiteral("Export/B")}));
    // Commas in names and addresses come back as they were; the format has no notes.
    EXPECT_EQ(got, (QStringList{QStringLiteral("Export|Smith, John|http://a.test/?x=1,2|<null>"),
                                QStringLiteral("Export|No address||<null>"),
                                QStringLiteral("Export/A|中文 😀 \"q\"|http://intl.test/|<null>"),
                                QStringLiteral("Export/A/A2|Deep|http://deep.test/|<null>")}));
}

TEST_F(MosaicTest, ReadsItemsAndMenusAsHotlistsHoldThem)
{
    // Item1 has no time field and is still read. Item2 has no comma and Item5 is empty, so neither
    // gives a bookmark. Item6 names a section that does not exist. item7 uses a lower-case key and
    // keyword and still links [User Menu1], which matches UserMenu1 without its space.
    // Unreferenced has no Menu_Type and nothing points at it, so it is never read. Second top,
    // whose Menu_Type is not TOPLEVEL, still becomes a top folder.
    const QByteArray file = "[User Menu0]\r\n"
                            "Menu_Name=Top\r\n"
                            "Menu_Type=TOPLEVEL\r\n"
                            "Item0=a,http://a.test/,03-Mar-065 14:05:09\r\n"
                            "Item1=b,http://b.test/\r\n"
                            "Item2=only a name\r\n"
                            "Item3=,http://nameless.test/,03-Mar-065 14:05:09\r\n"
                            "Item4=Smith, John,http://c.test/,03-Mar-065 14:05:09\r\n"
                            "Item5=\r\n"
                            "Item6=MENU,UserMenu7\r\n"
                            "item7=menu,UserMenu1\r\n"
                            "[User Menu1]\r\n"
                            "Menu_Name=Sub\r\n"
                            "Item0=s,http://s.test/,03-Mar-065 14:05:09\r\n"
                            "[Unreferenced]\r\n"
                            "Menu_Name=Never\r\n"
                            "Item0=n,http://never.test/,t\r\n"
                            "[Second top]\r\n"
                            "Menu_Name=Second\r\n"
                            "Menu_Type=x\r\n"
                            "Item0=\xB2\xE2\xCA\xD4,http://gb.test/,03-Mar-065 14:05:09\r\n";
    EXPECT_EQ(ImportInto(file), (QStringList{QStringLiteral("Top|a|http://a.test/|<null>"),
                                             QStringLiteral("Top|b|http://b.test/|<null>"),
                                             QStringLiteral("Top||http://nameless.test/|<null>"),
                                             QStringLiteral("Top|Smith, John|http://c.test/|<null>"),
                                             QStringLiteral("Top/Sub|s|http://s.test/|<null>"),
                                             QStringLiteral("Second|测试|http://gb.test/|<null>")}));
    // A reference to a missing menu gives an empty folder.
    EXPECT_EQ(m_folders, (QStringList{QStringLiteral("Top"), QStringLiteral("Top/"),
                                      QStringLiteral("Top/Sub"), QStringLiteral("Second")}));
    // The folder made for the missing menu has an empty name; target-1.kt is this test's only
    // import.
    EXPECT_EQ(ScalarOn(m_dir.FilePath(QStringLiteral("target-1.kt")),
                       QStringLiteral("select count(*) from kt_type where type_name = ''")),
              QStringLiteral("1"));
    EXPECT_EQ(m_nResult, 1);
}

TEST_F(MosaicTest, CyclesAndBrokenFilesEnd)
{
    struct SCase
    {
        const char* name;
        QByteArray file;
        int result;
        QStringList bookmarks;
        int skipped;
    };
    // In the cycle cases, the reference that closes the loop is dropped and counted as skipped,
    // and section names match in any case ("usermenu0"). A file with no section gives result 0,
    // while sections without a top menu give 1 and no bookmarks. A header missing its bracket
    // still opens a section; with no Menu_Name its folder has an empty name, and Item0=a,b,c gives
    // name a and address b.
    const QList<SCase> cases = {
        {"a menu referring to itself",
         "[User Menu0]\nMenu_Name=T\nMenu_Type=TOPLEVEL\nItem0=a,http://a.test/,03-Mar-065 "
         "14:05:09\nItem1=MENU,UserMenu0\n",
         1,
         {QStringLiteral("T|a|http://a.test/|<null>")},
         1},
        {"two menus referring to each other",
         "[User Menu0]\nMenu_Name=T\nMenu_Type=TOPLEVEL\nItem0=MENU,UserMenu1\n[User Menu1]\nMenu_Name=U\n"
         "Item0=b,http://b.test/,03-Mar-065 14:05:09\nItem1=MENU,usermenu0\n",
         1,
         {QStringLiteral("T/U|b|http://b.test/|<null>")},
         1},
        {"no sections", "Item0=a,http://a.test/,t\n", 0, {}, 0},
        {"an empty file", "", 0, {}, 0},
        {"no top menu", "[User Menu0]\nItem0=a,http://a.test/,t\n", 1, {}, 0},
        {"CR line ends (old Mac files)",
         "[User Menu0]\rMenu_Name=T\rMenu_Type=TOPLEVEL\rItem0=a,http://a.test/,03-Mar-065 14:05:09\r",
         1,
         {QStringLiteral("T|a|http://a.test/|<null>")},
         0},
        {"a section name without its bracket",
         "[User Menu0\nMenu_Type=TOPLEVEL\nItem0=a,b,c\n",
         1,
         {QStringLiteral("|a|b|<null>")},
         0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImportInto(c.file), c.bookmarks);
        EXPECT_EQ(m_nResult, c.result);
        // skipped is only compared against zero: the outcome must mention skipping exactly when
        // the case expects some.
        EXPECT_EQ(m_strOutcome.contains(QStringLiteral("skipped")), c.skipped > 0)
            << qPrintable(m_strOutcome);
    }

    // A chain of menus deeper than the import goes stops there.
    QByteArray deep = "[User Menu0]\nMenu_Name=0\nMenu_Type=TOPLEVEL\nItem0=MENU,UserMenu1\n";
    // Menus 0 to kMaxDepth + 20 each point at the next. The import builds kMaxDepth folders and
    // counts the one reference it refuses as a single skipped entry, so the menus past it are
    // never reached.
    for (int i = 1; i <= CImportMosaic::kMaxDepth + 20; ++i)
        deep += "[User Menu" + QByteArray::number(i) + "]\nMenu_Name=" + QByteArray::number(i) +
                "\nItem0=MENU,UserMenu" + QByteArray::number(i + 1) + "\n";
    ImportInto(deep);
    EXPECT_EQ(m_folders.size(), CImportMosaic::kMaxDepth);
    EXPECT_EQ(m_strOutcome, QStringLiteral("1 entry of the file could not be read and was skipped."));
}

TEST_F(MosaicTest, CancelKeepsWhatWasAdded)
{
    QByteArray file = "[User Menu0]\nMenu_Name=T\nMenu_Type=TOPLEVEL\n";
    for (int i = 0; i < 50; ++i)
        file += "Item" + QByteArray::number(i) + "=L" + QByteArray::number(i) + ",http://" +
                QByteArray::number(i) + ".test/,t\n";
    // kt_url ends with ten rows even though L3 is refused, and what was added before the cancel is
    // committed once. The cancelled import returns 0 and still reports the refused bookmark in its
    // outcome.
    const SSinkRun run = ImportThroughSink(QStringLiteral("cancel"), file, 10, {QStringLiteral("L3")});
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.commits, 1);
    EXPECT_EQ(ScalarOn(run.path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("10"));
    EXPECT_EQ(run.outcome,
              QStringLiteral("Failed to add new URL! (1 bookmark was not added: refused by the test)"));
}

TEST_F(MosaicTest, ItemsAsOtherProgramsAndOldFilesWriteThem)
{
    struct SCase
    {
        const char* value;
        const char* name;
        const char* address;
    };
    // The address is found by field, not at the first comma. A name may hold commas, and the
    // address starts at the field carrying a scheme such as http:, mailto: or javascript:, keeping
    // its own commas up to a trailing time; Re:Zero is not taken for a scheme. With no such field,
    // as in "a,b,c", the first field is the name and the second the address. A value without a
    // comma gives nothing.
    const SCase cases[] = {
        {"Map of Paris,http://maps.example.com/@48.85,2.35,12z,03-Mar-065 14:02:11", "Map of Paris",
         "http://maps.example.com/@48.85,2.35,12z"},
        {"Smith, John,https://a.test/?x=1,2,03-Mar-065 14:02:11", "Smith, John", "https://a.test/?x=1,2"},
        {"Smith, John,http://a.test/?x=1%2C2,24-Dec-366 00:00:00", "Smith, John", "http://a.test/?x=1%2C2"},
        {"http://same.test/,http://same.test/,03-Mar-065 14:02:11", "http://same.test/", "http://same.test/"},
        {"Paris, map,http://p.test/,a,b", "Paris, map", "http://p.test/,a,b"},
        {"No address,,03-Mar-065 14:02:11", "No address", ""},
        {"mail,mailto:me@example.org,03-Mar-065 14:02:11", "mail", "mailto:me@example.org"},
        {"Re:Zero, Wiki,javascript:f(1,2),03-Mar-065 14:02:11", "Re:Zero, Wiki", "javascript:f(1,2)"},
        {"Note, Re:Zero,https://re.test/a,b,03-Mar-065 14:02:11", "Note, Re:Zero", "https://re.test/a,b"},
        {"a,b,c", "a", "b"},
        {"a,b", "a", "b"},
        {"only a name", "", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.value);
        QString name, address;
        kestro::SplitMosaicItem(QString::fromUtf8(c.value), name, address);
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        EXPECT_EQ(address, QString::fromUtf8(c.address));
    }
    QString section;
    // A reference is the word MENU, in any case, followed by one field naming a section; section
    // receives that name.
    EXPECT_TRUE(kestro::IsMosaicMenuReference(QStringLiteral("MENU,UserMenu3"), &section));
    EXPECT_EQ(section, QStringLiteral("UserMenu3"));
    EXPECT_TRUE(kestro::IsMosaicMenuReference(QStringLiteral("menu,UserMenu1"), &section));
    EXPECT_EQ(section, QStringLiteral("UserMenu1"));
    // A second field that is an address, an empty second field, or a third field makes the line an
    // ordinary bookmark, so bookmarks named Menu survive a round trip.
    for (const char* bookmark :
         {"Menu,http://m.test/,03-Mar-065 14:02:11", "MENU,http://m.test/,03-Mar-065 14:02:11",
          "MENU,,03-Mar-065 14:02:11", "MENU,http://m.test/", "MENU,"})
        EXPECT_FALSE(kestro::IsMosaicMenuReference(QString::fromUtf8(bookmark), nullptr)) << bookmark;
}

TEST_F(MosaicTest, BookmarksNamedMenuAndCommasInAddressesComeBack)
{
    // Three bookmarks spell MENU in three cases, one of them with no address; none may be read
    // back as a menu reference.
    const QString path = MakeDocument(
        QStringLiteral("menus.kt"),
        {FolderSql(kSource, QStringLiteral("Export"), 0), FolderSql(1000001, QStringLiteral("Sub"), kSource),
         UrlSql(1000000, QStringLiteral("Menu"), QStringLiteral("http://menu.test/"), kSource),
         UrlSql(1000001, QStringLiteral("MENU"), QStringLiteral("http://upper.test/"), kSource),
         UrlSql(1000002, QStringLiteral("menu"), QString(), kSource),
         UrlSql(1000003, QStringLiteral("Map, Paris"),
                QStringLiteral("http://maps.example.com/@48.85,2.35,12z"), 1000001),
         UrlSql(1000005, QStringLiteral("Bookmarklet, mine"),
                QStringLiteral("javascript:(function(){var a=1,b=2;alert(a,b)})()"), 1000001),
         UrlSql(1000006, QStringLiteral("Two"), QStringLiteral("mailto:a@x.test,b@x.test"), 1000001),
         UrlSql(1000007, QStringLiteral("No scheme"), QStringLiteral("www.example.com/a,b"), 1000001)});
    const QString hotlist = m_dir.FilePath(QStringLiteral("menus.hot"));
    ASSERT_NO_FATAL_FAILURE(ExportSource(path, hotlist));
    // The addresses are written as they are; only the one the reader could not tell from the name,
    // a comma and no scheme, keeps its commas as %2C.
    const QByteArray written = testsupport::ReadFile(hotlist);
    EXPECT_TRUE(written.contains("=Map, Paris,http://maps.example.com/@48.85,2.35,12z,"))
        << written.constData();
    EXPECT_TRUE(written.contains("=No scheme,www.example.com/a%2Cb,")) << written.constData();
    // The %2C is not decoded on import, so that address comes back in its escaped form.
    EXPECT_EQ(
        ImportInto(written),
        (QStringList{QStringLiteral("Export|Menu|http://menu.test/|<null>"),
                     QStringLiteral("Export|MENU|http://upper.test/|<null>"),
                     QStringLiteral("Export|menu||<null>"),
                     QStringLiteral("Export/Sub|Map, Paris|http://maps.example.com/@48.85,2.35,12z|<null>"),
                     QStringLiteral("Export/Sub|Bookmarklet, mine|javascript:(function(){var "
                                    "a=1,b=2;alert(a,b)})()|<null>"),
                     QStringLiteral("Export/Sub|Two|mailto:a@x.test,b@x.test|<null>"),
                     QStringLiteral("Export/Sub|No scheme|www.example.com/a%2Cb|<null>")}));
    EXPECT_EQ(m_folders, (QStringList{QStringLiteral("Export"), QStringLiteral("Export/Sub")}));
    EXPECT_EQ(m_strOutcome, QString());
}

TEST_F(MosaicTest, AMenuNamedManyTimesIsReadOnce)
{
    // 40 menus, each naming the next one twice: without a bound, 2^40 folders.
    QByteArray file = "[User Menu0]\r\nMenu_Name=M0\r\nMenu_Type=TOPLEVEL\r\n";
    for (int i = 0; i < 40; ++i) {
        if (i > 0)
            file +=
                "[User Menu" + QByteArray::number(i) + "]\r\nMenu_Name=M" + QByteArray::number(i) + "\r\n";
        file += "Item0=b" + QByteArray::number(i) + ",http://b.test/,03-Mar-065 14:02:11\r\n";
        // Item1 and Item2 both name the next menu. Only the first is followed and the second is
        // counted as skipped, 39 times in all, leaving one folder and one bookmark per menu.
        if (i < 39)
            file += "Item1=MENU,UserMenu" + QByteArray::number(i + 1) + "\r\nItem2=MENU,UserMenu" +
                    QByteArray::number(i + 1) + "\r\n";
    }
    // An import that keeps going past what the file holds ends at 200 instead of running for ever.
    const SSinkRun run = ImportThroughSink(QStringLiteral("doubling"), file, 200);
    // The sink's limit of 200 is never reached, so the run ends on its own with result 1.
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(ScalarOn(run.path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("40"));
    EXPECT_EQ(ScalarOn(run.path, QStringLiteral("select count(*) from kt_type where type_name like 'M%'")),
              QStringLiteral("40"));
    EXPECT_EQ(run.outcome, QStringLiteral("39 entries of the file could not be read and were skipped."));
}

} // namespace
