/*
 * Tests the CHM export: the project, contents and index files it builds in GB18030, its run of an
 * external compiler, and how it treats the destination folder. Most tests build a small document,
 * run CExportChm through the fixture's Export helper, and check the result (1 on success, 0 on
 * failure), the outcome message and what the out folder holds afterwards. Tests that need the real
 * chmcmd and chmls skip when those are not on the PATH; the others run shell scripts written by
 * MakeCompiler as the compiler. Links, FIFOs and leftover working folders are planted to check
 * that the export refuses them without following, writing into or waiting on them.
 */
#include "tests/exchange/ExchangeFixture.h"

#include "exchange/ExportChm.h"
#include "platform/shell/RunAndWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Base type_id of the test folders; folder kTop is the one exported unless a test passes another.
constexpr int kTop = 1000000;

// The export writes its project, contents and index files in GB18030, so they are decoded with
// that codec before being compared with QString literals.
QString FromGb18030(const QByteArray& bytes)
{
    QStringDecoder decoder("GB18030");
    return decoder(bytes);
}

// Used to search tables extracted from a compiled file as bytes, in the help file's code page.
QByteArray ToGb18030(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder(text);
}

// A stand-in for chmcmd: a shell script, run in the working directory the export gives it.
QString MakeCompiler(const QString& path, const QByteArray& script)
{
    // The shebang line is prepended, and only the owner may read, write and run the script; a
    // failure is recorded but the path is still returned.
    EXPECT_TRUE(testsupport::WriteFile(path, "#!/bin/sh\n" + script));
    EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    return path;
}

// What the compile's own working folder left in the destination.
QStringList CompileFolders(const QString& out)
{
    // The export's working folders are named .kestro-chm-*; QDir::Hidden is needed because the
    // names start with a dot, and an empty list means the run removed its own folder.
    return QDir(out).entryList({QStringLiteral(".kestro-chm-*")}, QDir::AllEntries | QDir::Hidden);
}

// Cancels the task only as a way out, should an export wait after all: long past any real run.
class CWayOut final : public CRecordingContext
{
public:
    explicit CWayOut(CImpExpTask& task) : m_task(task) { m_timer.start(); }
    // Does not count pumps; it only cancels after 60000 ms, so a hung export returns and the test
    // sees the hang through IsCancelled rather than blocking.
    void Pump() override
    {
        if (m_timer.elapsed() > 60000)
            m_task.SetCancel(true);
    }

private:
    CImpExpTask& m_task;
    QElapsedTimer m_timer;
};

class ExportChmTest : public ExchangeTest
{
protected:
    // Every test gets an empty out folder and a document whose top folder name holds angle
    // brackets and whose child folder has a Chinese name; tests that need other content replace
    // m_document before exporting.
    void SetUp() override
    {
        m_out = m_dir.FilePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(m_out));
        m_document =
            MakeDocument(QStringLiteral("sample.kt"),
                         {FolderSql(kTop, QStringLiteral("My <Links>"), 0),
                          FolderSql(kTop + 1, QStringLiteral("中文"), kTop),
                          UrlSql(1, QStringLiteral("One"), QStringLiteral("http://one.test/"), kTop),
                          UrlSql(2, QStringLiteral("Two"), QStringLiteral("http://two.test/"), kTop + 1)});
    }

    // With cancelled, the export runs under a progress context that cancels it only as a way out,
    // and tells whether it had to.
    int Export(const QString& compiler, QString* outcome, QString* chm = nullptr, int folder = kTop,
               const QString& out = {}, bool* cancelled = nullptr)
    {
        CDocumentExchangeStore store;
        EXPECT_TRUE(store.Open(m_document, nullptr));
        // The task reads the document through the store, so the store must outlive Run.
        CExportChm task(&store);
        CWayOut context(task);
        // The way-out context is attached only when the caller asks whether the run was cancelled;
        // otherwise the task has no progress context.
        if (cancelled)
            task.m_pProgressDlg = &context;
        // FindFolder maps the folder's type_id to the tree item the export starts from.
        task.m_hStartItem = store.FindFolder(folder);
        // An empty out means the fixture's shared out folder.
        task.m_strPath = out.isEmpty() ? m_out : out;
        task.m_strCompiler = compiler;
        // These tests expect Run to return 1 on success and 0 on failure; the outcome message is
        // read even on success, where the tests expect it empty.
        const int result = task.Run();
        *outcome = task.GetOutcomeMessage();
        if (chm)
            *chm = task.ChmPath();
        if (cancelled)
            *cancelled = task.IsCancelled();
        return result;
    }

    QString m_out;
    QString m_document;
};

// Calls the static builders directly, with no compiler; the date and page list are fixed, so the
// whole project file can be compared exactly.
TEST_F(ExportChmTest, TheProjectFilesFollowTheirTemplates)
{
    const QStringList pages{"About.htm", "index.htm", "1.htm"};
    // The titles are passed already HTML-escaped, and both the contents and the index keep them as
    // given.
    const QStringList titles{"About Kestro", "精彩网址导航-A &amp; B", "精彩网址导航-中文"};
    const QString project = FromGb18030(
        CExportChm::ProjectFile(QStringLiteral("A _ B"), QStringLiteral("A _ B"), pages, QDate(2026, 3, 7)));
    // Every line ends in CRLF, the date 2026-03-07 comes out as 7-3-2026, and [Files] lists the
    // pages in the order they were passed.
    EXPECT_EQ(project,
              QStringLiteral(
                  "[Options]\r\nCompatibility = 1.1 Or later\r\nCompiled file = A _ B.chm\r\n"
                  "Contents file= A _ B.hhc\r\nDefault Font=,8,0\r\nDefault Window = main\r\n"
                  "Default topic=index.htm\r\nDisplay compile progress=Yes\r\n"
                  "Enhanced decompilation = Yes\r\nError log file=Error.log\r\nFull-text search=Yes\r\n"
                  "Index file = A _ B.hhk\r\nLanguage=0x804 中文(中国)\r\n"
                  "Title =\"A _ B  -Compiled by Belmoro Kestro 1.0 7-3-2026\"\r\n[WINDOWS]\r\n"
                  "main=\"A _ B  -Compiled by Belmoro Kestro 1.0 7-3-2026\", \"A _ B.hhc\", \"A _ B.hhk\", "
                  "\"index.htm\", \"index.htm\",,,,,0x21520,185,0x387e,[47,25,800,449],0xb0000,,,,,,0\r\n"
                  "[Files]\r\nAbout.htm\r\nindex.htm\r\n1.htm\r\n[INFOTYPES]"));

    // The folder title, unlike the page titles, is escaped here: & < > become entities.
    const QString contents = FromGb18030(CExportChm::ContentsFile(QStringLiteral("A & <B>"), pages, titles));
    EXPECT_TRUE(contents.contains(QStringLiteral("<param name=\"Name\" value=\"A &amp; &lt;B&gt;\">")));
    EXPECT_TRUE(contents.contains(QStringLiteral("value=\"About Kestro   (About.htm)\"")));
    EXPECT_TRUE(contents.contains(QStringLiteral("value=\"精彩网址导航-中文   (1.htm)\"")));
    // Pages listed in the contents carry their file name in brackets after three spaces; index.htm
    // has no such entry.
    EXPECT_FALSE(contents.contains(QStringLiteral("(index.htm)")));
    EXPECT_TRUE(contents.endsWith(QStringLiteral("    </UL>\r\n</UL>\r\n</BODY>\r\n</HTML>")));

    const QString index = FromGb18030(CExportChm::IndexFile(pages, titles));
    // The index lists all three pages, with four spaces before the bracketed file name.
    EXPECT_EQ(index.count(QStringLiteral("<LI>")), 3);
    EXPECT_TRUE(index.contains(QStringLiteral("value=\"精彩网址导航-A &amp; B    (index.htm)\"")));
}

TEST_F(ExportChmTest, TheTitleAndCaptionKeepTheFolderNameWhereTheFilesTakeTheProgramName)
{
    // The first argument names the .chm, .hhc and .hhk files; the second becomes the Title and the
    // window caption, so a Cyrillic and Chinese folder name survives there.
    const QString project = FromGb18030(CExportChm::ProjectFile(
        QStringLiteral("Kestro"), QStringLiteral("Закладки 书签"), {"index.htm"}, QDate(2026, 3, 7)));
    for (const char* line :
         {"Compiled file = Kestro.chm\r\n", "Contents file= Kestro.hhc\r\n", "Index file = Kestro.hhk\r\n",
          "Title =\"Закладки 书签  -Compiled by Belmoro Kestro 1.0 7-3-2026\"\r\n",
          "main=\"Закладки 书签  -Compiled by Belmoro Kestro 1.0 7-3-2026\", \"Kestro.hhc\", "
          "\"Kestro.hhk\", "})
        EXPECT_TRUE(project.contains(QString::fromUtf8(line))) << line << "\n" << qPrintable(project);

    // Only what would end the caption or the line is replaced.
    EXPECT_EQ(CExportChm::ProjectTitle(QStringLiteral("My <Links>, 2")), QStringLiteral("My <Links>, 2"));
    // A quote, CR and LF each become one underscore, so 'a "b"' followed by CRLF and 'c' gives 'a
    // _b___c'; the angle brackets and comma above are kept.
    EXPECT_EQ(CExportChm::ProjectTitle(QStringLiteral("a \"b\"\r\nc")), QStringLiteral("a _b___c"));
    // An empty name gets a fixed title, so the caption is never empty.
    EXPECT_EQ(CExportChm::ProjectTitle(QString()), QStringLiteral("Untitled"));
}

// The project lists the regular pages of the destination: a bookmark may name a page of the
// user's beside the export, and an earlier export's pages are there too. Links, FIFOs, devices,
// folders and names the compiler would not find are left out.
TEST_F(ExportChmTest, CompilesTheRegularPagesOfTheDestination)
{
    // Needs both the real compiler and the chmls lister; without them the test is skipped rather
    // than failed.
    const QString chmcmd = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
    const QString chmls = QStandardPaths::findExecutable(QStringLiteral("chmls"));
    if (chmcmd.isEmpty() || chmls.isEmpty())
        GTEST_SKIP() << "chmcmd and chmls (fp-utils) are not installed";
    // Bookmark 1 has the relative address local.htm, naming a page the test writes into the
    // destination before the export.
    m_document = MakeDocument(
        QStringLiteral("local.kt"),
        {FolderSql(kTop, QStringLiteral("My <Links>"), 0), FolderSql(kTop + 1, QStringLiteral("中文"), kTop),
         UrlSql(1, QStringLiteral("Local"), QStringLiteral("local.htm"), kTop),
         UrlSql(2, QStringLiteral("Two"), QStringLiteral("http://two.test/"), kTop + 1)});
    // The page title holds quotes, which the contents file must show as &quot;.
    ASSERT_TRUE(testsupport::WriteFile(m_out + QStringLiteral("/local.htm"),
                                       "<html><head>\n<title>Say \"local\"</title></head>"
                                       "<body><img src=\"local.png\"></body></html>"));
    ASSERT_TRUE(testsupport::WriteFile(m_out + QStringLiteral("/local.png"), "\x89PNG"));
    // A page as an earlier export would have left it; it must be compiled and listed under its own
    // title.
    ASSERT_TRUE(testsupport::WriteFile(m_out + QStringLiteral("/99.htm"), "<title>earlier</title>"));
    const QString outside = m_dir.FilePath(QStringLiteral("outside.htm"));
    ASSERT_TRUE(testsupport::WriteFile(outside, "<title>outside</title>"));
    // Each of these must stay out of the project: a symbolic link to a page outside, a FIFO, a
    // directory named like a page, and a name with a non-ASCII letter.
    ASSERT_TRUE(QFile::link(outside, m_out + QStringLiteral("/linked.htm")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_out + QStringLiteral("/pipe.htm")).constData(), 0644), 0);
    ASSERT_TRUE(QDir().mkpath(m_out + QStringLiteral("/folder.htm")));
    ASSERT_TRUE(testsupport::WriteFile(m_out + QString::fromUtf8("/café.htm"), "<title>café</title>"));

    QString outcome, chm;
    bool cancelled = false;
    // The way-out context is attached, so a hang on the FIFO would end as a cancel and fail the
    // next check instead of blocking the test.
    ASSERT_EQ(Export(chmcmd, &outcome, &chm, kTop, {}, &cancelled), 1) << qPrintable(outcome);
    EXPECT_FALSE(cancelled) << "the export waited until it was cancelled";
    EXPECT_EQ(outcome, QString());
    // The .chm is named after the folder, with < and > replaced by underscores.
    EXPECT_EQ(chm, m_out + QStringLiteral("/My _Links_.chm"));

    // chmls list prints the paths stored in the compiled file, one per line and each starting with
    // a slash, which is how the names are matched.
    const SRunResult listing =
        kestro::RunAndWait({chmls, {QStringLiteral("-n"), QStringLiteral("list"), chm}, m_out});
    ASSERT_TRUE(listing.Succeeded()) << listing.output.constData();
    const QStringList names = QString::fromUtf8(listing.output).split(u'\n');
    // The generated pages (index.htm, and 1.htm for the child folder), About.htm, the user's page,
    // the earlier page, and the contents and index files must all be inside.
    for (const char* name : {"/index.htm", "/1.htm", "/About.htm", "/local.htm", "/99.htm", "/My _Links_.hhc",
                             "/My _Links_.hhk"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name << "\n" << qPrintable(names.join(u'\n'));
    for (const char* name : {"/linked.htm", "/pipe.htm", "/folder.htm", "/café.htm"})
        EXPECT_FALSE(names.contains(QString::fromUtf8(name))) << name << "\n"
                                                              << qPrintable(names.join(u'\n'));
    const QString hhc = FromGb18030(testsupport::ReadFile(m_out + QStringLiteral("/My _Links_.hhc")));
    EXPECT_TRUE(hhc.contains(QStringLiteral("value=\"My &lt;Links&gt;\"")));
    EXPECT_TRUE(hhc.contains(QStringLiteral("value=\"Say &quot;local&quot;   (local.htm)\"")))
        << qPrintable(hhc);
    EXPECT_TRUE(hhc.contains(QStringLiteral("value=\"earlier   (99.htm)\""))) << qPrintable(hhc);
    // After a successful compile, the working folder the run used is gone.
    EXPECT_EQ(CompileFolders(m_out), QStringList());
}

TEST_F(ExportChmTest, AMissingOrFailingCompilerIsReported)
{
    QString outcome;
    // A compiler path that does not exist cannot be started, yet the project file is already in
    // the destination by then.
    EXPECT_EQ(Export(m_dir.FilePath(QStringLiteral("no-such-chmcmd")), &outcome), 0);
    EXPECT_TRUE(outcome.contains(QStringLiteral("could not be started"))) << qPrintable(outcome);
    EXPECT_TRUE(QFile::exists(m_out + QStringLiteral("/My _Links_.hhp")));

    // Ends with 0 but leaves no file, as chmcmd does for a project it can not read.
    const QString fake =
        MakeCompiler(m_dir.FilePath(QStringLiteral("fake-chmcmd")), "echo compiling \"$2\"\nexit 0\n");
    // Success is judged by the compiled file, not by the exit code alone.
    EXPECT_EQ(Export(fake, &outcome), 0);
    EXPECT_TRUE(outcome.contains(QStringLiteral("was not created"))) << qPrintable(outcome);

    const QString failing =
        MakeCompiler(m_dir.FilePath(QStringLiteral("failing-chmcmd")), "echo broken page >&2\nexit 217\n");
    // The exit code and what the script wrote to standard error both reach the outcome message.
    EXPECT_EQ(Export(failing, &outcome), 0);
    EXPECT_TRUE(outcome.contains(QStringLiteral("exit code 217"))) << qPrintable(outcome);
    EXPECT_TRUE(outcome.contains(QStringLiteral("broken page"))) << qPrintable(outcome);
    // Even after these failures, no working folder is left behind.
    EXPECT_EQ(CompileFolders(m_out), QStringList());
}

TEST_F(ExportChmTest, AFolderOfAnyNameCompiles)
{
    const QString chmcmd = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
    const QString chmls = QStandardPaths::findExecutable(QStringLiteral("chmls"));
    if (chmcmd.isEmpty() || chmls.isEmpty())
        GTEST_SKIP() << "chmcmd and chmls (fp-utils) are not installed";
    // Three top-level folders with Latin, Chinese and Cyrillic names; Café holds a bookmark
    // directly, while 书签 holds one only through its subfolder.
    m_document = MakeDocument(
        QStringLiteral("names.kt"),
        {FolderSql(kTop + 10, QStringLiteral("Café"), 0), FolderSql(kTop + 11, QStringLiteral("书签"), 0),
         FolderSql(kTop + 12, QStringLiteral("Unter"), kTop + 11),
         FolderSql(kTop + 13, QStringLiteral("Закладки"), 0),
         UrlSql(10, QStringLiteral("Crêpe"), QStringLiteral("http://crepe.test/"), kTop + 10),
         UrlSql(11, QStringLiteral("新闻"), QStringLiteral("http://news.test/"), kTop + 12)});
    const QHash<int, QString> names{{kTop + 10, QStringLiteral("Café")},
                                    {kTop + 11, QStringLiteral("书签")},
                                    {kTop + 13, QStringLiteral("Закладки")}};
    // Each folder is exported into its own out folder, so one run's files cannot satisfy the next
    // run's checks.
    for (const int folder : {kTop + 10, kTop + 11, kTop + 13}) {
        const QString out = m_dir.FilePath(QStringLiteral("out-%1").arg(folder));
        ASSERT_TRUE(QDir().mkpath(out));
        QString outcome, chm;
        ASSERT_EQ(Export(chmcmd, &outcome, &chm, folder, out), 1) << qPrintable(outcome);
        EXPECT_EQ(outcome, QString());
        const QString name = names.value(folder);
        // The .chm keeps the folder name as it is, non-ASCII letters included.
        EXPECT_EQ(chm, out + u'/' + name + QStringLiteral(".chm"));
        // The compiled file and nothing else of its kind.
        EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.chm")}), QStringList{name + QStringLiteral(".chm")});

        const SRunResult listing =
            kestro::RunAndWait({chmls, {QStringLiteral("-n"), QStringLiteral("list"), chm}, out});
        ASSERT_TRUE(listing.Succeeded()) << listing.output.constData();
        const QString names = QString::fromUtf8(listing.output);
        // Inside, the contents and index are named Kestro.hhc and Kestro.hhk whatever the folder's
        // name.
        for (const char* page : {"/index.htm", "/About.htm", "/Kestro.hhc", "/Kestro.hhk"})
            EXPECT_TRUE(names.contains(QLatin1String(page))) << page << "\n" << qPrintable(names);
        // A page is made for each subfolder, so 1.htm exists only for 书签, the one folder with a
        // subfolder.
        EXPECT_EQ(names.contains(QStringLiteral("/1.htm")), folder == kTop + 11) << qPrintable(names);
        EXPECT_TRUE(FromGb18030(testsupport::ReadFile(out + QStringLiteral("/Kestro.hhc")))
                        .contains(QStringLiteral("value=\"") + name + u'"'));
        // The titles the compiler took from the pages are in the code page of the help file.
        const QString strings = out + QStringLiteral("/strings.bin");
        // chmls extract copies the internal #STRINGS stream to a file, so its bytes can be
        // searched.
        ASSERT_TRUE(kestro::RunAndWait(
                        {chmls, {QStringLiteral("extract"), chm, QStringLiteral("/#STRINGS"), strings}, out})
                        .Succeeded());
        const QByteArray stringTable = testsupport::ReadFile(strings);
        // Each page title is 精彩网址导航- followed by the folder name, stored GB18030-encoded.
        EXPECT_TRUE(stringTable.contains(ToGb18030(QStringLiteral("精彩网址导航-") + name)));
        // The help file's title and its window's caption are the folder's name.
        const QByteArray caption = ToGb18030(name + QStringLiteral("  -Compiled by Belmoro Kestro 1.0"));
        EXPECT_TRUE(stringTable.contains(caption));
        const QString system = out + QStringLiteral("/system.bin");
        ASSERT_TRUE(kestro::RunAndWait(
                        {chmls, {QStringLiteral("extract"), chm, QStringLiteral("/#SYSTEM"), system}, out})
                        .Succeeded());
        // The #SYSTEM stream must hold the same caption, as the title of the help file.
        EXPECT_TRUE(testsupport::ReadFile(system).contains(caption));
        QFile::remove(strings);
        QFile::remove(system);
        EXPECT_EQ(CompileFolders(out), QStringList());
    }
}

TEST_F(ExportChmTest, LinksInTheDestinationAreRefusedNotFollowed)
{
    // A compiler that would write the compiled file wherever the project says.
    const QString fake = MakeCompiler(m_dir.FilePath(QStringLiteral("fake-chmcmd")),
                                      "echo compiled > \"My _Links_.chm\"\nexit 0\n");
    // The victim is rewritten every round; any write through a planted link would change its
    // contents.
    const QString victim = m_dir.FilePath(QStringLiteral("victim"));
    // Each name the export writes is planted in turn as a symbolic link to the victim, in a fresh
    // out folder.
    for (const char* planted : {"About.htm", "My _Links_.hhc", "My _Links_.hhk", "My _Links_.hhp",
                                "My _Links_.chm", "index.htm", "1.htm"}) {
        SCOPED_TRACE(planted);
        ASSERT_TRUE(testsupport::WriteFile(victim, "untouched"));
        const QString out = m_dir.FilePath(QStringLiteral("links-") + QString::fromLatin1(planted));
        ASSERT_TRUE(QDir().mkpath(out));
        const QString link = out + u'/' + QString::fromLatin1(planted);
        ASSERT_TRUE(QFile::link(victim, link));
        QString outcome;
        // The export must fail, name the link in its message, leave the victim unchanged and leave
        // the link itself in place.
        EXPECT_EQ(Export(fake, &outcome, nullptr, kTop, out), 0);
        EXPECT_TRUE(outcome.contains(QStringLiteral("Cannot create the file \"") + link +
                                     QStringLiteral("\": it is a link")))
            << qPrintable(outcome);
        EXPECT_EQ(testsupport::ReadFile(victim), QByteArray("untouched"));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}

TEST_F(ExportChmTest, AFifoUnderAnyNameOfTheExportIsRefusedWithoutWaiting)
{
    const QString fake = MakeCompiler(m_dir.FilePath(QStringLiteral("fake-chmcmd")),
                                      "echo compiled > \"My _Links_.chm\"\nexit 0\n");
    struct SCase
    {
        const char* name;
        bool reader; // someone has the FIFO open for reading, so opening it does not fail
    };
    // Each name the export writes is planted as a FIFO; with a reader, opening it for writing
    // succeeds, so the export must check the file type rather than rely on the open failing.
    for (const SCase c : {SCase{"index.htm", false},
                          {"index.htm", true},
                          {"1.htm", false},
                          {"About.htm", false},
                          {"My _Links_.hhc", false},
                          {"My _Links_.hhk", false},
                          {"My _Links_.hhp", true},
                          {"My _Links_.chm", false}}) {
        SCOPED_TRACE(std::string(c.name) + (c.reader ? " with a reader" : ""));
        const QString out =
            m_dir.FilePath(QStringLiteral("fifo-%1-%2").arg(QString::fromLatin1(c.name)).arg(c.reader));
        ASSERT_TRUE(QDir().mkpath(out));
        const QString fifo = out + u'/' + QString::fromLatin1(c.name);
        const QByteArray fifoName = QFile::encodeName(fifo);
        ASSERT_EQ(::mkfifo(fifoName.constData(), 0644), 0);
        // Opened non-blocking, so the test itself does not wait for a writer.
        const int reader = c.reader ? ::open(fifoName.constData(), O_RDONLY | O_NONBLOCK) : -1;
        QString outcome;
        EXPECT_EQ(Export(fake, &outcome, nullptr, kTop, out), 0);
        EXPECT_TRUE(outcome.contains(QStringLiteral("Cannot create the file \"") + fifo +
                                     QStringLiteral("\": it is not a regular file")))
            << qPrintable(outcome);
        if (reader >= 0) {
            char byte = 0;
            // At most 0 accepts end of file and EAGAIN; a positive count means a byte arrived from
            // the export.
            EXPECT_LE(::read(reader, &byte, 1), 0) << "the export wrote into the FIFO";
            ::close(reader);
        }
        struct stat st = {};
        // lstat does not follow links; it confirms the FIFO is still there and was not replaced.
        ASSERT_EQ(::lstat(fifoName.constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(CompileFolders(out), QStringList());
    }
}

// A page that could not be made ends the export before the compiler runs: the compiler opens
// what the pages link to, and would wait on a FIFO for ever.
TEST_F(ExportChmTest, APageThatCouldNotBeMadeEndsTheExportBeforeTheCompilerRuns)
{
    const QString chmcmd = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
    if (chmcmd.isEmpty())
        GTEST_SKIP() << "chmcmd (fp-utils) is not installed";
    // The wrapper touches this marker and then execs the real chmcmd, so the marker shows whether
    // the compiler was started at all.
    const QString ran = m_dir.FilePath(QStringLiteral("compiler-ran"));
    const QString compiler = MakeCompiler(m_dir.FilePath(QStringLiteral("chmcmd")),
                                          "touch '" + QFile::encodeName(ran) + "'\nexec '" +
                                              QFile::encodeName(chmcmd) + "' \"$@\"\n");
    // 1.htm is the page made for the child folder; a FIFO under that name makes that one page
    // fail.
    const QString fifo = m_out + QStringLiteral("/1.htm");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);

    QString outcome;
    bool cancelled = false;
    EXPECT_EQ(Export(compiler, &outcome, nullptr, kTop, {}, &cancelled), 0);
    EXPECT_FALSE(cancelled) << "the export waited until it was cancelled";
    // The message names the .chm that was not created, the reason the page failed, and the count
    // of pages not written.
    EXPECT_EQ(outcome, QStringLiteral("The CHM file %1/My _Links_.chm was not created.\n"
                                      "Cannot create the file \"%2\": it is not a regular file.\n"
                                      "1 of 2 pages was not written.")
                           .arg(m_out, fifo));
    EXPECT_FALSE(QFileInfo::exists(ran)) << "the compiler was run";
    EXPECT_EQ(QDir(m_out).entryList({QStringLiteral("*.chm")}), QStringList());
    EXPECT_EQ(CompileFolders(m_out), QStringList());
    struct stat st = {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The compiler takes the pages the project lists and opens nothing else: a bookmark whose address
// names a FIFO beside the pages is compiled as a link, without waiting on it.
TEST_F(ExportChmTest, ABookmarkNamingAFifoBesideThePagesIsNotOpened)
{
    const QString chmcmd = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
    const QString chmls = QStandardPaths::findExecutable(QStringLiteral("chmls"));
    if (chmcmd.isEmpty() || chmls.isEmpty())
        GTEST_SKIP() << "chmcmd and chmls (fp-utils) are not installed";
    // Two bookmarks name FIFOs by relative address: one beside the pages and one in the parent
    // folder through ../.
    m_document = MakeDocument(QStringLiteral("fifo-link.kt"),
                              {FolderSql(kTop, QStringLiteral("Links"), 0),
                               UrlSql(1, QStringLiteral("Pipe"), QStringLiteral("pipe.htm"), kTop),
                               UrlSql(2, QStringLiteral("Up"), QStringLiteral("../pipe.htm"), kTop)});
    // No one has the FIFOs open, so opening either one for reading or writing would block; the run
    // must finish without touching them.
    for (const QString& fifo :
         {m_out + QStringLiteral("/pipe.htm"), m_dir.FilePath(QStringLiteral("pipe.htm"))})
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);

    QString outcome, chm;
    bool cancelled = false;
    EXPECT_EQ(Export(chmcmd, &outcome, &chm, kTop, {}, &cancelled), 1) << qPrintable(outcome);
    EXPECT_FALSE(cancelled) << "the export waited until it was cancelled";
    const SRunResult listing =
        kestro::RunAndWait({chmls, {QStringLiteral("-n"), QStringLiteral("list"), chm}, m_out});
    ASSERT_TRUE(listing.Succeeded()) << listing.output.constData();
    EXPECT_TRUE(listing.output.contains("/index.htm")) << listing.output.constData();
    // The substring check covers both FIFOs: neither appears in the compiled file.
    EXPECT_FALSE(listing.output.contains("pipe.htm")) << listing.output.constData();
    EXPECT_EQ(CompileFolders(m_out), QStringList());
}

// A run killed while its compiler runs takes the compiler with it, and the next compile into the
// directory removes the folder it left; a folder that a running export holds, and anything else
// of that name, stay.
TEST_F(ExportChmTest, WhatAKilledRunLeftGoesWithTheNextCompile)
{
    // The script writes its pid under a temporary name and renames it, so the test never reads a
    // half-written number; it then execs sleep, so that pid stays the running compiler.
    const QByteArray pidFile = QFile::encodeName(m_dir.FilePath(QStringLiteral("compiler-pid")));
    const QString stuck = MakeCompiler(m_dir.FilePath(QStringLiteral("stuck-chmcmd")),
                                       "echo $$ > '" + pidFile + ".new' && mv '" + pidFile + ".new' '" +
                                           pidFile + "'\nexec sleep 600\n");
    {
        // The export runs in a child process, so it can be killed mid-compile without ending the
        // test.
        testsupport::CChildProcess exporter([&](const testsupport::CChildProcess::TReport&) {
            CDocumentExchangeStore store;
            if (!store.Open(m_document, nullptr))
                return 1;
            CExportChm task(&store);
            task.m_hStartItem = store.FindFolder(kTop);
            task.m_strPath = m_out;
            task.m_strCompiler = stuck;
            return task.Run();
        });
        ASSERT_TRUE(exporter.IsStarted());
        // Polls every 20 ms, for up to about 20 s, until the pid file has content or the child has
        // ended.
        for (int i = 0; i < 1000 && !QFileInfo(QFile::decodeName(pidFile)).size() && exporter.IsRunning();
             ++i)
            QThread::msleep(20);
        const long compiler = testsupport::ReadFile(QFile::decodeName(pidFile)).trimmed().toLong();
        ASSERT_GT(compiler, 0) << "the compiler did not start";
        // Killing the exporter must end the compiler too; if it is still alive after 10 s, the
        // test kills it itself so the sleep does not outlive the test.
        EXPECT_TRUE(exporter.Kill());
        const bool ended = testsupport::ProcessHasEnded(compiler, 10000);
        EXPECT_TRUE(ended) << "the compiler outlived the export";
        if (!ended)
            ::kill(pid_t(compiler), SIGKILL);
    }
    // The killed run had no chance to clean up, so exactly one working folder is expected.
    ASSERT_EQ(CompileFolders(m_out).size(), 1) << "the killed run left no folder";

    // A folder with a working-folder name that another live process holds locked; the cleanup must
    // leave it.
    const QString live = m_out + QStringLiteral("/.kestro-chm-live00");
    ASSERT_TRUE(QDir().mkpath(live));
    // The holder child opens the folder, takes an exclusive flock, reports 1 once it holds the
    // lock, and then pauses for good to keep it.
    testsupport::CChildProcess holder([&](const testsupport::CChildProcess::TReport& report) {
        const int fd = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_DIRECTORY);
        report(fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0);
        for (;;)
            ::pause();
        return 0;
    });
    int holding = 0;
    // Waits up to 20 s for that report.
    ASSERT_TRUE(holder.ReadReport(holding, 20000));
    ASSERT_EQ(holding, 1);
    const QString elsewhere = m_dir.FilePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(testsupport::WriteFile(elsewhere + QStringLiteral("/kept"), "kept"));
    // A symbolic link and a plain file under working-folder names must survive as well, and
    // nothing behind the link may be deleted.
    ASSERT_TRUE(QFile::link(elsewhere, m_out + QStringLiteral("/.kestro-chm-link00")));
    ASSERT_TRUE(testsupport::WriteFile(m_out + QStringLiteral("/.kestro-chm-note00"), "mine"));

    const QString fake = MakeCompiler(m_dir.FilePath(QStringLiteral("fake-chmcmd")),
                                      "echo compiled > \"My _Links_.chm\"\nexit 0\n");
    QString outcome;
    // Only the killed run's folder is gone after this compile; the three planted entries remain.
    EXPECT_EQ(Export(fake, &outcome), 1) << qPrintable(outcome);
    EXPECT_EQ(CompileFolders(m_out),
              (QStringList{".kestro-chm-link00", ".kestro-chm-live00", ".kestro-chm-note00"}));
    EXPECT_EQ(testsupport::ReadFile(elsewhere + QStringLiteral("/kept")), QByteArray("kept"));
    EXPECT_EQ(testsupport::ReadFile(m_out + QStringLiteral("/.kestro-chm-note00")), QByteArray("mine"));
}

TEST_F(ExportChmTest, ALinkPlantedWhileTheCompilerRunsIsNotWrittenThrough)
{
    // Plants a link under the compiled file's name in the destination (the project's folder), as
    // another program could while the compile runs, then writes where it was started.
    const QString victim = m_dir.FilePath(QStringLiteral("victim"));
    // A target that does not exist: writing through a dangling link would create it.
    const QString missing = m_dir.FilePath(QStringLiteral("missing"));
    for (const QString& target : {victim, missing}) {
        SCOPED_TRACE(qPrintable(target));
        ASSERT_TRUE(testsupport::WriteFile(victim, "untouched"));
        const QString out = m_dir.FilePath(QStringLiteral("race-") + QFileInfo(target).fileName());
        ASSERT_TRUE(QDir().mkpath(out));
        // The script links the compiled file's name in the folder of its second argument to the
        // target, then writes its own output in its working directory.
        const QString compiler = MakeCompiler(
            m_dir.FilePath(QStringLiteral("planting-chmcmd")),
            "ln -s '" + QFile::encodeName(target) +
                "' \"$(dirname \"$2\")/My _Links_.chm\"\necho compiled > \"My _Links_.chm\"\nexit 0\n");
        QString outcome;
        // The export must refuse to move the result onto the link, and must report both the
        // missing .chm and the link.
        EXPECT_EQ(Export(compiler, &outcome, nullptr, kTop, out), 0);
        const QString link = out + QStringLiteral("/My _Links_.chm");
        EXPECT_TRUE(outcome.contains(QStringLiteral("was not created"))) << qPrintable(outcome);
        EXPECT_TRUE(outcome.contains(QStringLiteral("Cannot create the file \"") + link +
                                     QStringLiteral("\": it is a link")))
            << qPrintable(outcome);
        // The victim is unchanged, the missing target was not created, and the link stays as
        // planted.
        EXPECT_EQ(testsupport::ReadFile(victim), QByteArray("untouched"));
        EXPECT_FALSE(QFileInfo::exists(missing));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(CompileFolders(out), QStringList());
    }

    // The same compiler without the link: its file is moved into place, over an older one.
    const QString out = m_dir.FilePath(QStringLiteral("no-race"));
    ASSERT_TRUE(QDir().mkpath(out));
    // An older file under the compiled file's name must be replaced by the new result.
    ASSERT_TRUE(testsupport::WriteFile(out + QStringLiteral("/My _Links_.chm"), "older"));
    const QString compiler = MakeCompiler(m_dir.FilePath(QStringLiteral("plain-chmcmd")),
                                          "echo compiled > \"My _Links_.chm\"\nexit 0\n");
    QString outcome, chm;
    EXPECT_EQ(Export(compiler, &outcome, &chm, kTop, out), 1) << qPrintable(outcome);
    EXPECT_EQ(chm, out + QStringLiteral("/My _Links_.chm"));
    // The content is the script's echo, so the file in place is the one this compile made.
    EXPECT_EQ(testsupport::ReadFile(chm), QByteArray("compiled\n"));
    EXPECT_EQ(CompileFolders(out), QStringList());
}

} // namespace
