/*
 * Tests that CImportNetscape reads Netscape bookmark HTML into the folder "Target" of a fresh
 * document, checked afterwards through the fixture's BookmarkTable, FolderPaths and ScalarOn
 * queries. Most tests go through ImportBytes, which builds a new document per call, opens a
 * CDocumentExchangeStore on it, points m_hStartItem at Target and calls Import on raw bytes,
 * leaving m_path on that document for the checks. Others set m_strPath and call Run, sometimes
 * through a CTestSink that counts commits, refuses named bookmarks or cancels part-way. They cover
 * line endings, broken markup, charsets, a round trip through CExportNetscape, cancelling, batched
 * commits, a root that takes no folders and a document that may not be written.
 */
#include "tests/exchange/ExchangeFixture.h"

#include "exchange/ExportNetscape.h"
#include "exchange/ImportNetscape.h"
#include "foundation/db/DocumentPassword.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Id of the one folder MakeTarget creates; every import is pointed at it through FindFolder.
constexpr int kTarget = 1000000;

class ImportNetscapeTest : public ExchangeTest
{
protected:
    // A document with one folder, "Target", that receives the import.
    QString MakeTarget(const QString& name = QStringLiteral("target.kt"))
    {
        // A single FolderSql row: id kTarget, name "Target", parent 0.
        return MakeDocument(name, {FolderSql(kTarget, QStringLiteral("Target"), 0)});
    }

    // Imports bytes into Target of a new document; the result of the import.
    int ImportBytes(const QByteArray& bytes, QString* outcome = nullptr)
    {
        // A new file per call (import1.kt, import2.kt, ...), so a test that loops over inputs
        // never sees rows from an earlier pass.
        m_path = MakeTarget(QStringLiteral("import%1.kt").arg(++m_nDocuments));
        CDocumentExchangeStore store;
        // EXPECT, not ASSERT: gtest's fatal assertions only compile in functions returning void,
        // and this one returns the import's result.
        EXPECT_TRUE(store.Open(m_path, nullptr));
        // No sink here: the task writes straight into the store.
        CImportNetscape task(&store);
        task.m_hStartItem = store.FindFolder(kTarget);
        // Import works on the given bytes, so m_strPath stays unset.
        const int result = task.Import(bytes);
        if (outcome)
            *outcome = task.GetOutcomeMessage();
        return result;
    }

    QString m_path;
    int m_nDocuments = 0;
};

TEST_F(ImportNetscapeTest, ReadsAFileAsBrowsersWriteItWithCrlfAndWithLf)
{
    const QByteArray crlf = testsupport::ReadFile(testsupport::DataPath("exchange/browser-bookmarks.html"));
    // Guards that the data file really has CRLF endings, so the first pass tests them and not LF
    // twice.
    ASSERT_TRUE(crlf.contains("\r\n"));
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    // Each row is folder path below Target, name, address and note, with "<null>" for a bookmark
    // without a note; an empty first field is a bookmark placed straight in Target.
    const QStringList expected{
        QStringLiteral(
            "|Start & go|https://www.example.org/start?x=1&y=2|First link's note, followed by a folder"),
        QStringLiteral("Bookmarks Toolbar|日本語のページ|https://例え.テスト/パス|<null>"),
        QStringLiteral("Bookmarks Toolbar|Crème brûlée <recipes>|https://café.example/|<null>"),
        QStringLiteral("Bookmarks Toolbar/Nested 🎉 & co|Smile 😀|https://emoji.example/%F0%9F%98%80|Last link "
                       "of its list"),
        QStringLiteral("Bookmarks Toolbar|After the nested folder|https://after.example/|<null>"),
        QStringLiteral(
            "|lower case tags \"quoted\"|https://lower.example/?a=b&c=d|note with <markup> & an entity ☺"),
        QStringLiteral("|Last of the top list|https://last.example/|Final note"),
    };
    // Each pass imports into its own new document, so the expected tables and the counter below
    // hold per pass.
    for (const QByteArray& bytes : {crlf, lf}) {
        QString outcome;
        EXPECT_EQ(ImportBytes(bytes, &outcome), 1);
        // An empty outcome means no entry was skipped or refused.
        EXPECT_EQ(outcome, QString());
        EXPECT_EQ(BookmarkTable(m_path, kTarget), expected);
        // "Empty folder" is listed although it holds no bookmark, so folders are created even when
        // empty; with the seven bookmarks that makes 3 + 7 = 10 for the counter below.
        EXPECT_EQ(
            FolderPaths(m_path, kTarget),
            (QStringList{QStringLiteral("Bookmarks Toolbar"),
                         QStringLiteral("Bookmarks Toolbar/Nested 🎉 & co"), QStringLiteral("Empty folder")}));
        // One per folder and bookmark, as the store's AddFolder and AddUrl count.
        EXPECT_EQ(ScalarOn(m_path, QStringLiteral("select modify_times from kt_file")), QStringLiteral("10"));
    }
}

TEST_F(ImportNetscapeTest, EndsOnBrokenInputWithTheRowsItCouldRead)
{
    // Common prefix of the cases: a list start and one good bookmark, so every case that finds a
    // list keeps rowA.
    const QByteArray a = "<DL><p>\n<DT><A HREF=\"http://a.test/\">A</A>\n";
    const QString rowA = QStringLiteral("|A|http://a.test/|<null>");
    const QString rowC = QStringLiteral("|C|http://c.test/|<null>");
    // skipped is the count named in the outcome and result is what Import returns. In "no closing
    // quote" B's HREF runs on to the next quote, so B is dropped as one skipped entry while C is
    // still read; "anchor without an end tag" ends B's name at the next DT; "a second top-level
    // list" shows that only the first list is read; the last two cases find no list and return 0.
    const struct
    {
        const char* what;
        QByteArray input;
        QStringList rows;
        QStringList folders;
        int skipped;
        int result;
    } cases[] = {
        {"anchor without an end tag",
         a + "<DT><A HREF=\"http://b.test/\">B\n<DT><A HREF=\"http://c.test/\">C</A>\n</DL>",
         {rowA, QStringLiteral("|B|http://b.test/|<null>"), rowC},
         {},
         0,
         1},
        {"anchor without an end tag at the end",
         a + "<DT><A HREF=\"http://b.test/\">B",
         {rowA, QStringLiteral("|B|http://b.test/|<null>")},
         {},
         0,
         1},
        {"no closing quote",
         a + "<DT><A HREF=\"http://b.test/>B</A>\n<DT><A HREF=\"http://c.test/\">C</A>\n</DL><p>",
         {rowA, rowC},
         {},
         1,
         1},
        {"anchor cut off inside its tag", a + "<DT><A HREF=\"http://b.test/\"", {rowA}, {}, 1, 1},
        {"empty address",
         a + "<DT><A HREF=\"\">Empty</A>\n<DT><A HREF=\"http://c.test/\">C</A>",
         {rowA, rowC},
         {},
         1,
         1},
        {"anchor without an address",
         a + "<DT><A NAME=\"x\">No href</A><DT><A HREF=\"http://c.test/\">C</A>",
         {rowA, rowC},
         {},
         1,
         1},
        {"note holding an end tag",
         a + "<DD>see <b>this</b> one\n<DT><A HREF=\"http://c.test/\">C</A>\n</DL><p>",
         {QStringLiteral("|A|http://a.test/|see this one"), rowC},
         {},
         0,
         1},
        {"folder header without a list",
         a + "<DT><H3>Lonely</H3>\n<DT><A HREF=\"http://c.test/\">C</A>\n</DL><p>",
         {rowA, rowC},
         {QStringLiteral("Lonely")},
         0,
         1},
        {"folder header without its end tag",
         a + "<DT><H3>Broken\n<DL><p><DT><A HREF=\"http://c.test/\">C</A></DL><p></DL>",
         {rowA, QStringLiteral("Broken|C|http://c.test/|<null>")},
         {QStringLiteral("Broken")},
         0,
         1},
        {"no final end of list",
         a + "<DT><H3>Sub</H3>\n<DL><p>\n<DT><A HREF=\"http://c.test/\">C</A>\n<DD>note at the end",
         {rowA, QStringLiteral("Sub|C|http://c.test/|note at the end")},
         {QStringLiteral("Sub")},
         0,
         1},
        {"unterminated comment", a + "<!-- <DT><A HREF=\"http://b.test/\">B</A>", {rowA}, {}, 0, 1},
        {"a second top-level list",
         a + "</DL><p>\n<DL><p><DT><A HREF=\"http://z.test/\">Z</A></DL>",
         {rowA},
         {},
         0,
         1},
        {"no list at all", "<DT><A HREF=\"http://a.test/\">A</A>", {}, {}, 0, 0},
        {"empty file", "", {}, {}, 0, 0},
    };
    for (const auto& c : cases) {
        QString outcome;
        EXPECT_EQ(ImportBytes(c.input, &outcome), c.result) << c.what;
        EXPECT_EQ(BookmarkTable(m_path, kTarget), c.rows) << c.what;
        EXPECT_EQ(FolderPaths(m_path, kTarget), c.folders) << c.what;
        // Result 0 gives the no-list message, naming the file as an empty string since ImportBytes
        // never sets m_strPath; otherwise a skipped count, e.g. 1, gives "1 entry of the file
        // could not be read and was skipped.", and none gives an empty message.
        const QString expected =
            c.result == 0
                ? QStringLiteral("No bookmarks were found in the file \"\": it holds no bookmark list.")
            : c.skipped
                ? QStringLiteral("%1 entry of the file could not be read and was skipped.").arg(c.skipped)
                : QString();
        EXPECT_EQ(outcome, expected) << c.what;
    }
}

TEST_F(ImportNetscapeTest, ReadsDeclaredAndLegacyCharsets)
{
    const QString name = QStringLiteral("Café 中文");
    // Enough Chinese text for the charset detector to tell GB18030 from an 8-bit charset.
    const QString gbName = QStringLiteral("Café 中文书签 精彩网址导航测试");
    // A meta prefix, then a list with one bookmark whose name is the encoded text.
    const auto file = [](const QByteArray& meta, const QByteArray& name) {
        return meta + "<DL><p><DT><A HREF=\"http://a.test/\">" + name + "</A></DL>";
    };
    // Used both for the undeclared GB18030 case and for the declared gb2312 one, since GB18030
    // encodes the GB2312 characters with the same bytes.
    QStringEncoder gb("GB18030");
    // Latin-1 and windows-1252 encode "é" alike, so a Latin-1 encoder gives the bytes the declared
    // charset expects.
    QStringEncoder latin1(QStringConverter::Latin1);
    const struct
    {
        const char* what;
        QByteArray input;
        QString name;
    } cases[] = {
        {"UTF-8", file("", name.toUtf8()), name},
        {"UTF-8 with a BOM", "\xEF\xBB\xBF" + file("", name.toUtf8()), name},
        {"old export in GB18030", file("", gb.encode(gbName)), gbName},
        {"declared GB2312",
         file("<META CONTENT=\"text/html; charset=gb2312\">", gb.encode(QStringLiteral("中文"))),
         QStringLiteral("中文")},
        {"declared windows-1252",
         file("<meta charset=\"windows-1252\">", latin1.encode(QStringLiteral("Café"))),
         QStringLiteral("Café")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImportBytes(c.input), 1) << c.what;
        EXPECT_EQ(BookmarkTable(m_path, kTarget),
                  QStringList{QStringLiteral("|%1|http://a.test/|<null>").arg(c.name)})
            << c.what;
    }
}

TEST_F(ImportNetscapeTest, OwnExportComesBackEqualUnderTheTargetFolder)
{
    // Names, addresses and notes full of markup, entities, quotes, fake end tags and a newline, to
    // prove the export escapes them and the import undoes it.
    const QString source = MakeDocument(
        QStringLiteral("source.kt"),
        {FolderSql(1000000, QStringLiteral("Mine > yours </H3>"), 0),
         FolderSql(1000001, QStringLiteral("Sub & co"), 1000000),
         FolderSql(1000002, QStringLiteral("Deeper 中文"), 1000001),
         FolderSql(1000003, QStringLiteral("Empty"), 1000000),
         UrlSql(1000000, QStringLiteral("a > b </A> c"), QStringLiteral("http://x.test/?a=1&b=2&amp;c"),
                1000000, "note with <b>markup</b> & \"quotes\""),
         UrlSql(1000001, QStringLiteral("Last of its list"), QStringLiteral("http://y.test/\"q\""), 1000000,
                "</DL><p> <DT><A HREF=\"evil\">"),
         UrlSql(1000002, QStringLiteral("Ünïcödé 😀"), QStringLiteral("http://z.test/"), 1000001,
                "multi\nline note"),
         UrlSql(1000003, QStringLiteral("deep"), QStringLiteral("http://deep.test/"), 1000002,
                "the last one")});
    const QString exported = m_dir.FilePath(QStringLiteral("bookmarks.html"));
    {
        CDocumentExchangeStore store;
        ASSERT_TRUE(store.Open(source, nullptr));
        CExportNetscape task(&store);
        // The export starts at folder 1000000, so the exported file holds that folder with its
        // whole subtree.
        task.m_hStartItem = store.FindFolder(1000000);
        task.m_strPath = exported;
        ASSERT_EQ(task.Run(), 1);
    }
    const QString target = MakeTarget();
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(target, nullptr));
    CRecordingContext context;
    CImportNetscape task(&store);
    task.m_pProgressDlg = &context;
    task.m_hStartItem = store.FindFolder(kTarget);
    task.m_strPath = exported;
    ASSERT_EQ(task.Run(), 1);
    EXPECT_EQ(task.GetOutcomeMessage(), QString());
    // Progress counts all four folders and all four bookmarks: 4 + 4 = 8.
    EXPECT_EQ(context.total, 8);
    // The last reported position is 100, so progress ends full.
    EXPECT_EQ(context.positions.last(), 100);

    // The exported folder comes back as a new subfolder of the target.
    QStringList imported = BookmarkTable(target, kTarget), original = BookmarkTable(source, 0);
    imported.sort();
    original.sort();
    EXPECT_EQ(imported, original);
    EXPECT_EQ(FolderPaths(target, kTarget), FolderPaths(source, 0));
}

TEST_F(ImportNetscapeTest, CancelKeepsWhatWasAddedAndFailedRowsAreReportedOnce)
{
    // Three folders F0 to F2 with ten links each, named L0 to L29 in file order.
    QByteArray file = "<DL><p>\r\n";
    for (int folder = 0; folder < 3; ++folder) {
        file += "<DT><H3>F" + QByteArray::number(folder) + "</H3>\r\n<DL><p>\r\n";
        for (int i = 0; i < 10; ++i)
            file += "<DT><A HREF=\"http://" + QByteArray::number(folder * 10 + i) + ".test/\">L" +
                    QByteArray::number(folder * 10 + i) + "</A>\r\n";
        file += "</DL><p>\r\n";
    }
    file += "</DL><p>\r\n";
    const QString bookmarks = m_dir.FilePath(QStringLiteral("many.htm"));
    ASSERT_TRUE(testsupport::WriteFile(bookmarks, file));

    {
        const QString path = MakeTarget(QStringLiteral("cancel.kt"));
        CDocumentExchangeStore store;
        ASSERT_TRUE(store.Open(path, nullptr));
        CTestSink sink(store);
        CImportNetscape task(&sink);
        sink.task = &task;
        // With cancelAfter at 15 the test expects fifteen bookmarks: F0's ten and L10 to L14 of
        // F1, hence L14 as the highest F1 name and no folder F2.
        sink.cancelAfter = 15;
        task.m_hStartItem = store.FindFolder(kTarget);
        task.m_strPath = bookmarks;
        // A cancelled run returns 0 and reports no failure.
        EXPECT_EQ(task.Run(), 0);
        EXPECT_EQ(task.GetOutcomeMessage(), QString());
        // Committed at the cancel: another connection sees every row added so far.
        EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("15"));
        EXPECT_EQ(
            ScalarOn(path, QStringLiteral("select max(url_name) from kt_url where url_name like 'L1%'")),
            QStringLiteral("L14"));
        EXPECT_EQ(FolderPaths(path, kTarget), (QStringList{QStringLiteral("F0"), QStringLiteral("F1")}));
    }
    {
        const QString path = MakeTarget(QStringLiteral("refuse.kt"));
        CDocumentExchangeStore store;
        ASSERT_TRUE(store.Open(path, nullptr));
        CTestSink sink(store);
        // One refused name in each folder.
        sink.refuse = QStringList{QStringLiteral("L3"), QStringLiteral("L17"), QStringLiteral("L29")};
        CImportNetscape task(&sink);
        task.m_hStartItem = store.FindFolder(kTarget);
        task.m_strPath = bookmarks;
        // Refused bookmarks do not fail the run: it still returns 1, the three refusals share one
        // message line, and 30 - 3 = 27 rows remain.
        EXPECT_EQ(task.Run(), 1);
        EXPECT_EQ(task.GetOutcomeMessage(),
                  QStringLiteral("Failed to add new URL! (3 bookmarks were not added: refused by the test)"));
        EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("27"));
    }
}

TEST_F(ImportNetscapeTest, CommitsInBatchesAndReportsAnUnreadableFile)
{
    // 2500 bookmarks and no closing list tag; as in the broken-input cases, a missing end of list
    // still imports everything.
    QByteArray file = "<DL><p>\n";
    for (int i = 0; i < 2500; ++i)
        file += "<DT><A HREF=\"http://" + QByteArray::number(i) + ".test/\">L</A>\n";
    const QString path = MakeTarget();
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(path, nullptr));
    CTestSink sink(store);
    CImportNetscape task(&sink);
    task.m_hStartItem = store.FindFolder(kTarget);
    // An interval of 0, as in the crash test, where commits then come every kCommitEvery rows;
    // here the 2500 rows take three commits.
    task.m_nCommitIntervalMs = 0;
    EXPECT_EQ(task.Import(file), 1);
    EXPECT_EQ(sink.commits, 3);
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("2500"));

    // The same sink serves a second task whose file does not exist: Run returns 0 and the message
    // names the path.
    CImportNetscape missing(&sink);
    missing.m_hStartItem = store.FindFolder(kTarget);
    missing.m_strPath = m_dir.FilePath(QStringLiteral("missing.html"));
    EXPECT_EQ(missing.Run(), 0);
    EXPECT_TRUE(missing.GetOutcomeMessage().startsWith(
        QStringLiteral("Cannot read the file \"%1\"").arg(missing.m_strPath)))
        << qPrintable(missing.GetOutcomeMessage());
}

TEST_F(ImportNetscapeTest, LinksOfTheTopListNeedAFolderToGoTo)
{
    // At a root that takes no folder, the folders are refused, the links' own folder too, and
    // so are the links.
    const QString path = MakeTarget();
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(path, nullptr));
    CImportNetscape task(&store);
    // The document's root item, which the expected message calls not a folder.
    task.m_hStartItem = store.GetRootItem();
    EXPECT_EQ(task.Import("<DL><p><DT><A HREF=\"http://a.test/\">A</A><DT><H3>F</H3><DL><p>"
                          "<DT><A HREF=\"http://b.test/\">B</A></DL><p></DL><p>"),
              1);
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("0"));
    // Two folders are refused: F and, per the comment above, the folder for the top-list links;
    // with no folder to go to, A and B are refused as well.
    EXPECT_EQ(task.GetOutcomeMessage(),
              QStringLiteral("Failed to add new fodler! (2 folders were not added: the parent "
                             "is not a folder)\nFailed to add new URL! (2 bookmarks were not "
                             "added: its folder could not be added)"))
        << qPrintable(task.GetOutcomeMessage());
}

} // namespace

namespace {

TEST_F(ImportNetscapeTest, CancelIsSeenWhileTheFileIsRead)
{
    // Presses Cancel at the first chance the task gives the dialog.
    struct CCancellingContext : CRecordingContext
    {
        void Pump() override
        {
            CRecordingContext::Pump();
            // Cancel is set on the first pump, so the test shows how soon reading notices it.
            task->SetCancel(true);
        }
        CImpExpTask* task = nullptr;
    };
    QByteArray file = "<DL><p>\n";
    // Over 9 MiB of bookmarks padded with 4000-byte ICON attributes, so reading the file takes
    // long enough for the task to pump the dialog.
    while (file.size() < 9 * 1024 * 1024)
        file += "<DT><A HREF=\"http://a.test/\" ICON=\"" + QByteArray(4000, 'Q') + "\">A</A>\n";
    const QString bookmarks = m_dir.FilePath(QStringLiteral("big.html"));
    ASSERT_TRUE(testsupport::WriteFile(bookmarks, file));
    const QString path = MakeTarget();
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(path, nullptr));
    CImportNetscape task(&store);
    CCancellingContext context;
    context.task = &task;
    task.m_pProgressDlg = &context;
    task.m_hStartItem = store.FindFolder(kTarget);
    task.m_strPath = bookmarks;
    EXPECT_EQ(task.Run(), 0);
    // Exactly one pump: the cancel set there is honoured before any further pump and before any
    // row is added.
    EXPECT_EQ(context.pumps, 1);
    EXPECT_EQ(task.GetOutcomeMessage(), QString());
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("0"));
}

} // namespace

TEST_F(ImportNetscapeTest, ADocumentThatMayNotBeWrittenTakesNothingAndSaysSo)
{
    const QByteArray bytes = "<DL><p>\n<DT><H3>F</H3>\n<DL><p>\n<DT><A HREF=\"http://a.test/\">A</A>\n"
                             "</DL><p>\n<DT><A HREF=\"http://b.test/\">B</A>\n</DL><p>\n";
    const QString path = MakeTarget(QStringLiteral("locked.kt"));
    // chmod takes the path in the file system's encoding.
    const QByteArray file = QFile::encodeName(path);
    // The file's bytes before any attempt, to prove it stays untouched.
    const QByteArray before = testsupport::ReadFile(path);
    // Returns the task's outcome message, or "not opened" when the store could not open the file.
    auto importAll = [&] {
        CDocumentExchangeStore store;
        if (!store.Open(path, nullptr))
            return QStringLiteral("not opened");
        CImportNetscape task(&store);
        task.m_hStartItem = store.FindFolder(kTarget);
        task.Import(bytes);
        return task.GetOutcomeMessage();
    };

    // The read-only attribute binds root too.
    ASSERT_EQ(::chmod(file.constData(), 0444), 0);
    const QString outcome = importAll();
    // A non-empty outcome shows the task reported that it could not write.
    EXPECT_FALSE(outcome.isEmpty());
    EXPECT_EQ(testsupport::ReadFile(path), before);
    // No "-wal" file may appear beside the document either.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run as uid 65534 (permission bits do not bind root)";
    // Another user's document: that user may read it, not write it.
    ASSERT_EQ(::chmod(file.constData(), 0644), 0);
    // The directory must be reachable for uid 65534 to open the file at all.
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.Path()).constData(), 0755), 0);
    GetDocumentDatabasePassword(); // read now: the child has no secret store
    EXPECT_EQ(testsupport::RunAsNobody([&] {
                  const QString refused = importAll();
                  std::fprintf(stderr, "outcome as uid 65534: %s\n", qPrintable(refused));
                  // The child exits 0 only when the file opened and the import reported a failure.
                  return refused.isEmpty() || refused == QStringLiteral("not opened") ? 1 : 0;
              }),
              0);
    // The file's bytes are unchanged and, read again from this process, it holds no bookmark.
    EXPECT_EQ(testsupport::ReadFile(path), before);
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("0"));
}
