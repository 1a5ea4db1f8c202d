/*
 * Exercises the export of a bookmark folder into a tree of .url shortcut files, and the import of
 * such a tree back, through CExportIE and CImportIE working over a CDocumentExchangeStore opened
 * on a document that MakeDocument builds from SQL rows. Each test first builds a document or a
 * directory on disk and runs one task. It then compares the directory listing from TreeOf, or the
 * imported rows from BookmarkTable and FolderPaths, plus the task's outcome message, against exact
 * expectations. Other tests call ReadUrlShortcut, WriteUrlFile, CBMIniFile, SafeFileName and
 * CUniqueFileNames directly, to pin down encodings, hostile names, full disks, links, permissions
 * and over-long paths.
 */
#include "tests/exchange/ExchangeFixture.h"
#include "tests/support/FullDisk.h"

#include "exchange/SafeFileName.h"
#include "exchange/ShortcutTree.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/util/BMIniFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Id of the folder most tests export; its child folders take kTop + 1, kTop + 2 and so on, so
// every folder id in a document is distinct.
constexpr int kTop = 1000000;
// Id of the folder "Target" that every import document is made with, and the folder whose contents
// BookmarkTable and FolderPaths are asked for after an import.
constexpr int kTarget = 2000000;

// Every file and directory below root, relative, sorted; directories end in "/".
QStringList TreeOf(const QString& root)
{
    // Collects one relative path per entry, so a test can compare a whole tree with a single
    // literal list.
    QStringList entries;
    // Hidden and System are included so dot files, fifos and symbolic links show up too, which
    // lets a test prove that nothing unexpected was left in a directory.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // The path is made relative to root, and directories get a trailing slash, so root/out/Sub
        // lists as "Sub/". QFileInfo::isDir follows links, so a link to a directory also ends in
        // "/".
        entries << QDir(root).relativeFilePath(info.filePath()) +
                       (info.isDir() ? QStringLiteral("/") : QString());
    }
    // Sorting gives a fixed, case-sensitive order, so "Kept.url" comes before "Named/" and
    // "Untitled 0.url" before "Untitled 0/", matching the literal lists the tests expect.
    entries.sort();
    return entries;
}

// Fixture whose helpers each run one export or import task on a fresh store and hand back its
// result, outcome and document.
class ShortcutTreeTest : public ExchangeTest
{
protected:
    // Exports the folder into directory; the task's result and outcome.
    int Export(const QString& document, int folderId, const QString& directory, QString* outcome = nullptr,
               CRecordingContext* context = nullptr)
    {
        // EXPECT_TRUE is used rather than ASSERT_TRUE because gtest allows ASSERT_* only in
        // functions returning void.
        CDocumentExchangeStore store;
        EXPECT_TRUE(store.Open(document, nullptr));
        CExportIE task(&store);
        // When a recording context is passed in, the task reports its progress to it, so a test
        // can check the total and the positions.
        task.m_pProgressDlg = context;
        // The export writes the contents of this folder straight into directory; the folder itself
        // gets no directory of its own, as the first test's tree shows.
        task.m_hStartItem = store.FindFolder(folderId);
        task.m_strPath = directory;
        // The tests expect 1 when the task ran, even if some entries could not be written, and 0
        // when the destination does not exist.
        const int result = task.Run();
        if (outcome)
            *outcome = task.GetOutcomeMessage();
        return result;
    }

    // Imports directory into a new document's folder "Target" (or its root); the document.
    QString Import(const QString& directory, bool subdirectories, int* result = nullptr,
                   QString* outcome = nullptr)
    {
        // Each call makes a new document (import1.kt, import2.kt, ...) that holds only the Target
        // folder, so several imports in one test never share rows.
        const QString document = MakeDocument(QStringLiteral("import%1.kt").arg(++m_nImports),
                                              {FolderSql(kTarget, QStringLiteral("Target"), 0)});
        CDocumentExchangeStore store;
        EXPECT_TRUE(store.Open(document, nullptr));
        CTestSink sink(store);
        CImportIE task(&sink, directory);
        // 0 reads only the files directly in directory; 1 also descends into its subdirectories,
        // which then become folders under Target.
        task.m_nIncludeSubdir = subdirectories ? 1 : 0;
        // The imported entries are added below the Target folder of the new document.
        task.m_hStartItem = store.FindFolder(kTarget);
        const int ran = task.Run();
        if (result)
            *result = ran;
        // When the caller does not ask for the outcome, it must be empty, so any unexpected
        // warning fails the calling test.
        if (outcome)
            *outcome = task.GetOutcomeMessage();
        else
            EXPECT_EQ(task.GetOutcomeMessage(), QString());
        return document;
    }

    // Creates name, which may be nested such as "deep/out", under the fixture's temporary
    // directory and returns its full path.
    QString MakeDirectory(const QString& name)
    {
        EXPECT_TRUE(QDir(m_dir.Path()).mkpath(name));
        return m_dir.FilePath(name);
    }

    // Counts the imports made so far; it numbers the documents Import creates.
    int m_nImports = 0;
};

// Unnamed folders and unnamed bookmarks are numbered apart from each other within each folder.
TEST_F(ShortcutTreeTest, ExportWritesOneFilePerBookmarkAndNumbersUnnamedOnesPerFolder)
{
    // Under Top: two unnamed folders, one named folder and one unnamed folder inside the first.
    // There are five bookmarks: two unnamed, one without an address, one with a query, and one
    // unnamed bookmark in the first unnamed folder.
    const QString document = MakeDocument(
        QStringLiteral("tree.kt"),
        {FolderSql(kTop, QStringLiteral("Top"), 0), FolderSql(kTop + 1, QString(), kTop),
         FolderSql(kTop + 2, QString(), kTop), FolderSql(kTop + 3, QStringLiteral("Named"), kTop),
         FolderSql(kTop + 4, QString(), kTop + 1),
         UrlSql(1, QString(), QStringLiteral("http://a.test/"), kTop),
         UrlSql(2, QString(), QStringLiteral("http://b.test/"), kTop),
         UrlSql(3, QStringLiteral("No address"), QString(), kTop),
         UrlSql(4, QStringLiteral("Kept"), QStringLiteral("http://kept.test/?q=1&r=2"), kTop),
         UrlSql(5, QString(), QStringLiteral("http://c.test/"), kTop + 1)});
    const QString out = MakeDirectory(QStringLiteral("out"));
    CRecordingContext context;
    QString outcome;
    // A progress context is passed so the bar's total and end position can be checked below.
    ASSERT_EQ(Export(document, kTop, out, &outcome, &context), 1);
    EXPECT_EQ(outcome, QString());

    // The two unnamed bookmarks become "Untitled 0.url" and "Untitled 1.url", and the two unnamed
    // folders become "Untitled 0/" and "Untitled 1/" beside them. Inside the first folder the
    // count starts again at 0, and the bookmark without an address gets no file.
    EXPECT_EQ(TreeOf(out),
              (QStringList{"Kept.url", "Named/", "Untitled 0.url", "Untitled 0/", "Untitled 0/Untitled 0.url",
                           "Untitled 0/Untitled 0/", "Untitled 1.url", "Untitled 1/"}));
    // The file holds the section and the address on CRLF lines, with the query's "?" and "&"
    // written as they are.
    EXPECT_EQ(testsupport::ReadFile(out + QStringLiteral("/Kept.url")),
              QByteArray("[InternetShortcut]\r\nURL=http://kept.test/?q=1&r=2\r\n"));
    // The row without an address writes nothing but moves the bar.
    EXPECT_EQ(context.total, 5);
    // The total of 5 counts the bookmark rows only, folders not included, and the last position of
    // 100 shows the bar ends full.
    EXPECT_EQ(context.positions.last(), 100);
}

TEST_F(ShortcutTreeTest, HostileNamesStayInsideTheDestinationAndAllComeBack)
{
    // Together with cjk + 'x', this gives one name just over the 255-byte limit and one further
    // over it, so both must be cut.
    const QString cjk = QString(100, QChar(0x4e2d)); // 300 bytes in UTF-8
    // The names cover path traversal, both separators, dot names, characters reserved on Windows,
    // control characters, over-long names, two names equal but for case, and a name of blanks
    // only.
    const QStringList names = {QStringLiteral("../../x"),
                               QStringLiteral("a/b"),
                               QStringLiteral("a\\b"),
                               QStringLiteral("."),
                               QStringLiteral(".."),
                               QStringLiteral("a:b*?\"<>|"),
                               QStringLiteral("tab\tand\nline"),
                               cjk,
                               cjk + u'x',
                               QStringLiteral("Same"),
                               QStringLiteral("same"),
                               QStringLiteral("   ")};
    // Each name is used three times: as a folder under Top, as a bookmark under Top, and as a
    // bookmark inside that folder. Each use has its own address, f<id> or g<id>, so 12 names give
    // 36 entries.
    QStringList sql{FolderSql(kTop, QStringLiteral("Top"), 0)};
    int id = 1;
    for (const QString& name : names) {
        sql << FolderSql(kTop + id, name, kTop);
        sql << UrlSql(id, name, QStringLiteral("http://f%1.test/").arg(id), kTop);
        sql << UrlSql(100 + id, name, QStringLiteral("http://g%1.test/").arg(id), kTop + id);
        ++id;
    }
    const QString document = MakeDocument(QStringLiteral("hostile.kt"), sql);
    // The destination lies one level below "deep", so an entry that escaped through ".." would
    // show up in deep beside out.
    const QString out = MakeDirectory(QStringLiteral("deep/out"));
    QString outcome;
    ASSERT_EQ(Export(document, kTop, out, &outcome), 1);
    EXPECT_EQ(outcome, QString());

    // Nothing beside the destination, nothing longer than a file name may be.
    EXPECT_EQ(TreeOf(m_dir.FilePath(QStringLiteral("deep"))).filter(QRegularExpression("^[^/]+/?$")),
              QStringList{"out/"});
    const QStringList tree = TreeOf(out);
    // Three entries per name: names that clean to the same or an empty string are still kept
    // apart, never merged or dropped.
    EXPECT_EQ(tree.size(), 3 * names.size());
    for (const QString& entry : tree) {
        // Each path component, measured in UTF-8 bytes, must fit the usual 255-byte file name
        // limit.
        for (const QString& part : entry.split(u'/', Qt::SkipEmptyParts))
            EXPECT_LE(part.toUtf8().size(), 255) << qPrintable(entry);
    }

    // Every bookmark and folder comes back, each address in a folder of its own.
    const QStringList back = BookmarkTable(Import(out, true), kTarget);
    // The import returns both bookmarks of every name, 24 rows for 12 names.
    EXPECT_EQ(back.size(), 2 * names.size());
    QSet<QString> folders;
    for (int i = 1; i <= names.size(); ++i) {
        // Rows have the form folder|name|address|..., so searching for "|address|" finds a
        // bookmark's row whatever its name became.
        const QString top = QStringLiteral("|http://f%1.test/|").arg(i);
        const QString inner = QStringLiteral("|http://g%1.test/|").arg(i);
        const auto find = [&](const QString& needle) {
            for (const QString& row : back)
                if (row.contains(needle))
                    return row;
            return QString();
        };
        // A row starting with "|" has an empty folder path, so the f address sits directly under
        // Target.
        EXPECT_TRUE(find(top).startsWith(u'|')) << qPrintable(top);
        const QString row = find(inner);
        ASSERT_FALSE(row.isEmpty()) << qPrintable(inner);
        // The folder path of each g address, taken from the row's first field, is collected.
        folders.insert(row.section(u'|', 0, 0));
    }
    // One distinct folder per name shows that "Same" and "same", or two names that clean alike,
    // did not end up in one folder.
    EXPECT_EQ(folders.size(), names.size());
}

// A second export over an earlier one must reuse the existing names rather than number new copies.
TEST_F(ShortcutTreeTest, ExportingAgainRewritesEveryFolderIntoTheSameTree)
{
    const QStringList tree{FolderSql(kTop, QStringLiteral("Top"), 0),
                           FolderSql(kTop + 1, QStringLiteral("Sub"), kTop),
                           UrlSql(1, QStringLiteral("One"), QStringLiteral("http://one.test/"), kTop)};
    const QString out = MakeDirectory(QStringLiteral("out"));
    // The first export writes Sub/Two.url with the old address.
    ASSERT_EQ(Export(MakeDocument(QStringLiteral("first.kt"),
                                  tree + QStringList{UrlSql(2, QStringLiteral("Two"),
                                                            QStringLiteral("http://old.test/"), kTop + 1)}),
                     kTop, out),
              1);
    // A file another program put there keeps its other lines.
    QFile extra(out + QStringLiteral("/Sub/Two.url"));
    // A section of another program is appended, to check that the rewrite keeps it.
    ASSERT_TRUE(extra.open(QIODevice::Append));
    extra.write("[Other]\r\nKey=kept\r\n");
    extra.close();
    // The address is over 2000 characters long, to show that a long value is written whole and not
    // cut.
    const QString longAddress = QStringLiteral("http://new.test/") + QString(2000, u'p');
    ASSERT_EQ(
        Export(MakeDocument(QStringLiteral("second.kt"),
                            tree + QStringList{UrlSql(2, QStringLiteral("Two"), longAddress, kTop + 1)}),
               kTop, out),
        1);

    // No "Two (2).url" or "Sub (2)/": files and folders that are already there are written into,
    // not numbered beside.
    EXPECT_EQ(TreeOf(out), (QStringList{"One.url", "Sub/", "Sub/Two.url"}));
    const QByteArray two = testsupport::ReadFile(out + QStringLiteral("/Sub/Two.url"));
    // The new long address replaces the old one.
    EXPECT_TRUE(two.contains("URL=" + longAddress.toUtf8() + "\r\n"));
    // The appended foreign section survives the rewrite.
    EXPECT_TRUE(two.contains("Key=kept"));
    // The import sees only the new address, and no duplicate row from the old one.
    EXPECT_EQ(BookmarkTable(Import(out, true), kTarget),
              (QStringList{"|One|http://one.test/|<null>", "Sub|Two|" + longAddress + "|<null>"}));
}

// A missing destination fails the export, and links found under the names the export would use are
// not followed.
TEST_F(ShortcutTreeTest, AMissingDestinationOrALinkInTheWayIsNotWrittenThrough)
{
    const QString document = MakeDocument(
        QStringLiteral("tree.kt"),
        {FolderSql(kTop, QStringLiteral("Top"), 0), FolderSql(kTop + 1, QStringLiteral("Sub"), kTop),
         UrlSql(1, QStringLiteral("x"), QStringLiteral("http://x.test/"), kTop),
         UrlSql(2, QStringLiteral("y"), QStringLiteral("http://y.test/"), kTop + 1)});
    QString outcome;
    // Into a destination that does not exist, the export returns 0 and says so.
    EXPECT_EQ(Export(document, kTop, m_dir.FilePath(QStringLiteral("missing")), &outcome), 0);
    EXPECT_TRUE(outcome.contains(QStringLiteral("does not exist"))) << qPrintable(outcome);
    // The export must not create the missing directory.
    EXPECT_FALSE(QFileInfo::exists(m_dir.FilePath(QStringLiteral("missing"))));

    // Links to places outside, under the names the export would take.
    const QString outside = MakeDirectory(QStringLiteral("outside"));
    // A file outside the destination whose contents must stay unchanged.
    ASSERT_TRUE(testsupport::WriteFile(outside + QStringLiteral("/victim.url"), "untouched"));
    const QString out = MakeDirectory(QStringLiteral("out"));
    // x.url is a link to the outside file, under the name the bookmark "x" would take.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.url"), out + QStringLiteral("/x.url")));
    // Sub is a link to the outside directory, under the name the folder "Sub" would take.
    ASSERT_TRUE(QFile::link(outside, out + QStringLiteral("/Sub")));
    // The export still succeeds despite both links.
    ASSERT_EQ(Export(document, kTop, out, &outcome), 1);
    // Neither the linked file nor the linked directory was written through.
    EXPECT_EQ(testsupport::ReadFile(outside + QStringLiteral("/victim.url")), QByteArray("untouched"));
    EXPECT_EQ(TreeOf(outside), QStringList{"victim.url"});
    // The links count as taken names, so the bookmark and the folder go to the next numbered names
    // instead.
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/x (2).url")).isFile());
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/Sub (2)/y.url")).isFile());
}

// A write that fails is counted in the outcome but does not fail the task.
TEST_F(ShortcutTreeTest, AFailedWriteIsReported)
{
    const QString document = MakeDocument(
        QStringLiteral("tree.kt"), {FolderSql(kTop, QStringLiteral("Top"), 0),
                                    UrlSql(1, QStringLiteral("x"), QStringLiteral("http://x.test/"), kTop)});
    const QString out = MakeDirectory(QStringLiteral("locked"));
    // Open to others on the way down, but the destination is root's alone.
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.Path()).constData(), 0755), 0);
    // 0555 makes the destination read-only, so the user the task runs as cannot create x.url in
    // it.
    ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), 0555), 0);
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(document, nullptr));
    // The lambda returns 0 only when the task returned 1 and reported its single bookmark as not
    // written.
    const int code = testsupport::RunAsNobody([&] {
        CExportIE task(&store);
        task.m_hStartItem = store.FindFolder(kTop);
        task.m_strPath = out;
        const int result = task.Run();
        return result == 1 && task.GetOutcomeMessage().contains(
                                  QStringLiteral("1 file or directory could not be written"))
                   ? 0
                   : 1;
    });
    ::chmod(QFile::encodeName(out).constData(), 0755);
    // The lambda's 0 is expected to come back as the code.
    EXPECT_EQ(code, 0);
    // Nothing, not even a partial or temporary file, was left in the destination.
    EXPECT_EQ(TreeOf(out), QStringList());
}

namespace {

// Chooses which code writes the shortcuts in the full-disk test.
enum class EShortcutWriter
{
    // CBMIniFile::WriteString on a single existing shortcut.
    Ini,
    // A whole export task into the folder.
    Export,
};

// Fills the file system of the folder through a file of its own until no more than room bytes
// are free.
bool FillDisk(const QString& filler, qint64 room)
{
    // The filler file is created, or emptied if it exists, readable by its owner alone.
    const int fd =
        ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Writes are made in 4096-byte pages of 'f'.
    const QByteArray page(4096, 'f');
    off_t size = 0;
    ssize_t n = 0;
    // Writing stops when write returns 0 or fails; size sums what was written.
    while ((n = ::write(fd, page.constData(), size_t(page.size()))) > 0)
        size += n;
    // Success requires that the loop ended on ENOSPC, and that the filler could then be cut by
    // room bytes. For example, with 10 MiB written and room 64 KiB, the file is cut to 10 MiB
    // minus 65536. std::max keeps the length at 0 or more when less than room was written.
    const bool full = n < 0 && errno == ENOSPC && ::ftruncate(fd, std::max<off_t>(0, size - room)) == 0;
    ::close(fd);
    return full;
}

} // namespace

// On a full disk every shortcut is written whole or not at all: an existing one (the user's, with
// its icon lines) keeps its bytes and nothing is left beside it, a new one that does not fit is not
// left behind, and what was not written is counted with the system's reason. With room, each is
// written whole.
TEST_F(ShortcutTreeTest, OnAFullDiskEachShortcutIsWrittenWholeOrNotAtAll)
{
    // An existing user shortcut with icon lines and a further section, all of which a rewrite must
    // keep.
    const QByteArray users =
        "[InternetShortcut]\r\nURL=http://old.test/\r\nIconFile=C:\\Users\\me\\icon.ico\r\n"
        "IconIndex=0\r\n[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,2\r\n";
    // One case per writer and situation: rewriting an existing shortcut with no room left, or
    // writing 200 new ones with some room left.
    const struct
    {
        // Label shown through SCOPED_TRACE.
        const char* name;
        EShortcutWriter writer;
        // How many bookmark rows the document gets, and how many shortcuts are expected.
        int bookmarks;
        // Whether the shortcuts are written to disk with the user's bytes before the disk is
        // filled.
        bool existing;
        qint64 room; // free bytes once the disk is filled
    } cases[] = {
        {"the INI writer rewriting a shortcut", EShortcutWriter::Ini, 1, true, 0},
        {"the export rewriting a shortcut", EShortcutWriter::Export, 1, true, 0},
        {"the export writing new shortcuts", EShortcutWriter::Export, 200, false, 64 * 1024},
    };
    // The outcome's reason must end with the system's own text for ENOSPC.
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
    // Matches the export's outcome line, in singular or plural, capturing the count and the
    // reason.
    const QRegularExpression counted(
        QStringLiteral("^(\\d+) files? or director(?:y|ies) could not be written: (.*)$"));
    // Numbers the documents and the mount folders per case.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const QString document = MakeDocument(
            QStringLiteral("full%1.kt").arg(n),
            {FolderSql(kTop, QStringLiteral("Top"), 0),
             QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                            "insert into kt_url (url_id, url_name, url_address, url_type_id) select i, "
                            "'Bookmark ' || i, 'https://www.example.test/' || hex(zeroblob(100)) || '/' || "
                            "i, %2 from n")
                 .arg(c.bookmarks)
                 .arg(kTop)});
        const QString folder = m_dir.FilePath(QStringLiteral("disk%1").arg(n));
        // The case's folder is a small file system of its own, so it can be filled without
        // touching the rest of the disk.
        testsupport::CFullDisk disk(folder, 1024);
        // Without the needed rights the test is skipped.
        if (!disk.IsReady())
            GTEST_SKIP() << "needs root and a mount namespace of its own, to mount a small file system";
        // What each shortcut holds before, and once written whole.
        QMap<QString, QByteArray> before, whole;
        // The Ini case writes only Bookmark 1, so it needs the first address.
        QString firstAddress;
        for (int i = 1; i <= c.bookmarks; ++i) {
            const QString name = QStringLiteral("Bookmark %1.url").arg(i);
            const QString address =
                QStringLiteral("https://www.example.test/%1/%2").arg(QString(200, u'0')).arg(i);
            if (i == 1)
                firstAddress = address;
            // For an existing shortcut, the whole result is the user's bytes with only the old
            // address replaced; a new shortcut holds just the section and the URL line.
            whole[name] = c.existing ? QByteArray(users).replace("http://old.test/", address.toUtf8())
                                     : "[InternetShortcut]\r\nURL=" + address.toUtf8() + "\r\n";
            // Existing shortcuts are written before the disk fills up, so they are already there
            // when there is no room to rewrite them.
            if (c.existing) {
                before[name] = users;
                ASSERT_TRUE(testsupport::WriteFile(folder + u'/' + name, users));
            }
        }
        const QString filler = folder + QStringLiteral("/filler");
        // With room 0 nothing more fits. With 64 KiB some of the 200 new shortcuts fit and the
        // rest do not, which checks both outcomes in one run.
        ASSERT_TRUE(FillDisk(filler, c.room));

        // Each case runs first on the full disk, then again after the filler is removed.
        for (const bool room : {false, true}) {
            SCOPED_TRACE(room ? "with room" : "on the full disk");
            // Removing the filler frees the space for the second pass.
            if (room)
                ASSERT_TRUE(QFile::remove(filler));
            int told = 0;
            QString why;
            // The Ini writer counts as one not written when WriteString returns false, and why
            // receives its reason.
            if (c.writer == EShortcutWriter::Ini) {
                CBMIniFile ini(folder + QStringLiteral("/Bookmark 1.url"));
                told = ini.WriteString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"),
                                       firstAddress, &why)
                           ? 0
                           : 1;
            } else {
                QString outcome;
                // The export returns 1 even when some shortcuts could not be written; only the
                // outcome tells.
                EXPECT_EQ(Export(document, kTop, folder, &outcome), 1);
                // An empty outcome means nothing was counted as not written.
                if (!outcome.isEmpty()) {
                    const QRegularExpressionMatch match = counted.match(outcome);
                    ASSERT_TRUE(match.hasMatch()) << qPrintable(outcome);
                    told = match.captured(1).toInt();
                    why = match.captured(2);
                }
            }
            // Each shortcut as it was or whole, and nothing else in the folder.
            QStringList entries;
            // The filler is part of the expected listing only on the full-disk pass.
            if (!room)
                entries << QStringLiteral("filler");
            int notWritten = 0;
            // Each expected shortcut is either absent, as it was before, or whole. A missing one
            // is allowed only for a new shortcut, and counts as not written.
            for (auto it = whole.cbegin(); it != whole.cend(); ++it) {
                const QString path = folder + u'/' + it.key();
                if (!QFileInfo::exists(path)) {
                    EXPECT_FALSE(c.existing) << qPrintable(it.key());
                    ++notWritten;
                    continue;
                }
                entries << it.key();
                const QByteArray bytes = testsupport::ReadFile(path);
                // A file that differs from its whole form must hold exactly its earlier bytes. A
                // new file has no earlier bytes, so the marker never matches, and a partly written
                // new file fails the test.
                if (bytes != it.value()) {
                    EXPECT_EQ(bytes, before.value(it.key(), "(not there before)")) << qPrintable(it.key());
                    ++notWritten;
                }
            }
            entries.sort();
            // The folder holds nothing but the expected shortcuts, and the filler on the full
            // pass, so no temporary file was left behind.
            EXPECT_EQ(TreeOf(folder), entries);
            // The count the writer reported must equal the number found unwritten on disk.
            EXPECT_EQ(told, notWritten);
            if (room) {
                // With room, every shortcut must be whole.
                EXPECT_EQ(notWritten, 0);
            } else {
                // On the full disk at least one was not written, and the reason given ends with
                // the system's ENOSPC text.
                EXPECT_GT(notWritten, 0);
                EXPECT_TRUE(why.endsWith(reason)) << qPrintable(why);
            }
        }
    }
}

// The extension is matched without regard to case; the subdirectory setting decides how deep the
// import reads.
TEST_F(ShortcutTreeTest, ImportReadsLevelsAsAskedAndMatchesTheExtensionInAnyCase)
{
    const QString in = MakeDirectory(QStringLiteral("in"));
    ASSERT_TRUE(QDir(in).mkpath(QStringLiteral("Sub/Deeper")));
    // Upper.URL has a DEFAULT section with a BASEURL before its own section; the address comes
    // from the URL line of InternetShortcut.
    ASSERT_TRUE(
        testsupport::WriteFile(in + QStringLiteral("/Upper.URL"),
                               "[DEFAULT]\r\nBASEURL=http://base.test/\r\n[InternetShortcut]\r\nURL=http://"
                               "upper.test/\r\nIconIndex=0\r\n"));
    // A shortcut without a URL line is still imported, with an empty address.
    ASSERT_TRUE(
        testsupport::WriteFile(in + QStringLiteral("/NoUrl.url"), "[InternetShortcut]\r\nIconIndex=0\r\n"));
    // A .txt file is not read, though its contents look like a shortcut.
    ASSERT_TRUE(testsupport::WriteFile(in + QStringLiteral("/notes.txt"),
                                       "[InternetShortcut]\nURL=http://txt.test/\n"));
    ASSERT_TRUE(testsupport::WriteFile(in + QStringLiteral("/Sub/Inner.url"),
                                       "[InternetShortcut]\nURL=http://inner.test/\n"));
    ASSERT_TRUE(testsupport::WriteFile(in + QStringLiteral("/Sub/Deeper/Deep.url"),
                                       "[InternetShortcut]\nURL=http://deep.test/\n"));
    // A loop back to the top is not followed, and is told.
    ASSERT_TRUE(QFile::link(in, in + QStringLiteral("/Sub/Loop")));

    // Without subdirectories, only the two shortcuts in the top directory are read, and the loop
    // link inside Sub is never reached.
    EXPECT_EQ(BookmarkTable(Import(in, false), kTarget),
              (QStringList{"|NoUrl||<null>", "|Upper|http://upper.test/|<null>"}));
    QString outcome;
    // With subdirectories the outcome must be exactly the one note about the link to a directory.
    const QString all = Import(in, true, nullptr, &outcome);
    EXPECT_EQ(outcome, QStringLiteral("Failed to add new fodler! (1 folder was not added: \"") + in +
                           QStringLiteral("/Sub/Loop\" is a link to a directory, which is not followed)"));
    // Folder paths come from the directory names, "Sub" and "Sub/Deeper", and the names from the
    // file names without their extension.
    EXPECT_EQ(BookmarkTable(all, kTarget), (QStringList{"|NoUrl||<null>", "|Upper|http://upper.test/|<null>",
                                                        "Sub|Inner|http://inner.test/|<null>",
                                                        "Sub/Deeper|Deep|http://deep.test/|<null>"}));
    // The link Loop is not turned into a folder.
    EXPECT_EQ(FolderPaths(all, kTarget), (QStringList{"Sub", "Sub/Deeper"}));
}

TEST_F(ShortcutTreeTest, ACancelledImportAddsNoFurtherFileNorFolder)
{
    const QString in = MakeDirectory(QStringLiteral("in"));
    ASSERT_TRUE(QDir(in).mkpath(QStringLiteral("Sub")));
    // Three shortcuts, a, b and c, plus an empty subdirectory Sub.
    for (const char* name : {"a", "b", "c"})
        ASSERT_TRUE(testsupport::WriteFile(in + u'/' + QLatin1String(name) + QStringLiteral(".url"),
                                           "[InternetShortcut]\nURL=http://x.test/\n"));
    const QString document =
        MakeDocument(QStringLiteral("cancel.kt"), {FolderSql(kTarget, QStringLiteral("Target"), 0)});
    {
        // The block's scope closes the store before BookmarkTable reads the document again.
        CDocumentExchangeStore store;
        ASSERT_TRUE(store.Open(document, nullptr));
        CTestSink sink(store);
        CImportIE task(&sink, in);
        // The sink is given the task so it can cancel it; with cancelAfter 1 the expectations
        // below require that only a was added.
        sink.task = &task;
        sink.cancelAfter = 1;
        task.m_nIncludeSubdir = 1;
        task.m_hStartItem = store.FindFolder(kTarget);
        task.Run();
        // A cancelled import leaves no outcome message.
        EXPECT_EQ(task.GetOutcomeMessage(), QString());
    }
    EXPECT_EQ(BookmarkTable(document, kTarget), QStringList{"|a|http://x.test/|<null>"});
    // Sub was not added once the import had been cancelled.
    EXPECT_EQ(FolderPaths(document, kTarget), QStringList());
}

TEST_F(ShortcutTreeTest, ShortcutsReadAsWindowsAndOtherProgramsWriteThem)
{
    struct SCase
    {
        const char* name;
        QByteArray bytes;
        const char* address;
    };
    // The cases cover line endings, byte-order marks, a wide section whose UTF-7 address wins over
    // the plain one, a wide value that is refused so the plain one is used, UTF-16LE input and
    // code-page bytes.
    const QList<SCase> cases = {
        {"CR only (old Mac files)", "[InternetShortcut]\rURL=http://cr.test/\rIconIndex=0\r",
         "http://cr.test/"},
        {"two byte-order marks", "\xef\xbb\xbf\xef\xbb\xbf[InternetShortcut]\r\nURL=http://old.test/\r\n",
         "http://old.test/"},
        {"an address only Windows' wide section holds",
         "[InternetShortcut]\r\nURL=https://news.example.jp/??\r\n[InternetShortcut.W]\r\n"
         "URL=https://news.example.jp/+ZeVnLIqe-\r\n",
         "https://news.example.jp/日本語"},
        {"a plus in the wide section",
         "[InternetShortcut]\r\nURL=x\r\n[InternetShortcut.W]\r\nURL=http://a.test/?a+-b\r\n",
         "http://a.test/?a+b"},
        {"a wide section that is no UTF-7",
         "[InternetShortcut]\r\nURL=http://plain.test/\r\n[InternetShortcut.W]\r\nURL=http://w.test/"
         "+ZeV\xc3\xa9\r\n",
         "http://plain.test/"},
        {"a wide section without an address",
         "[InternetShortcut]\r\nURL=http://plain.test/\r\n[InternetShortcut.W]\r\n", "http://plain.test/"},
        // A wide address that decodes to control characters is no address.
        {"a line break in the wide section",
         "[InternetShortcut]\r\nURL=http://a.test/x\r\n[InternetShortcut.W]\r\nURL=http://a.test/+AAo-x\r\n",
         "http://a.test/x"},
        {"CR LF in the wide section",
         "[InternetShortcut]\r\nURL=http://a.test/"
         "\r\n[InternetShortcut.W]\r\nURL=+AA0ACg-javascript:alert(1)\r\n",
         "http://a.test/"},
        {"a NUL in the wide section",
         "[InternetShortcut]\r\nURL=http://a.test/x\r\n[InternetShortcut.W]\r\nURL=http://a.test/+AAA-x\r\n",
         "http://a.test/x"},
        // What PowerShell 5's Out-File writes.
        {"UTF-16LE with its mark",
         "\xFF\xFE" +
             QByteArray(QStringEncoder(QStringConverter::Utf16LE)
                            .encode(QStringLiteral("[InternetShortcut]\r\nURL=https://b.test/Bücher\r\n"))),
         "https://b.test/Bücher"},
        {"code-page bytes", "[InternetShortcut]\r\nURL=http://a.test/5\x80\x96x\r\n", "http://a.test/5€–x"},
    };
    // Every case writes to the same Site.url in this directory, replacing what the previous case
    // left.
    const QString directory = MakeDirectory(QStringLiteral("read")) + u'/';
    // The address written back has characters beyond ASCII and a "+", so the rewrite must encode
    // both so that they read back unchanged.
    const QString written = QStringLiteral("https://new.example.jp/ニュース?q=a+b");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::WriteFile(directory + QStringLiteral("Site.url"), c.bytes));
        QString name, address;
        // The name is the file's base name without ".url".
        EXPECT_TRUE(kestro::ReadUrlShortcut(directory + QStringLiteral("Site.url"), name, address));
        EXPECT_EQ(name, QStringLiteral("Site"));
        EXPECT_EQ(address, QString::fromUtf8(c.address));
        // An export into the existing file replaces what is read, and adds no second section.
        QString error;
        // WriteUrlFile takes the directory and the bare name, and fills error on failure.
        ASSERT_TRUE(kestro::WriteUrlFile(directory, QStringLiteral("Site"), written, &error))
            << qPrintable(error);
        EXPECT_TRUE(kestro::ReadUrlShortcut(directory + QStringLiteral("Site.url"), name, address));
        // The address read back is the one just written, whatever encoding the file had before.
        EXPECT_EQ(address, written);
        const QByteArray after = testsupport::ReadFile(directory + QStringLiteral("Site.url"));
        // A file that still starts with the UTF-16LE mark is decoded as UTF-16LE; any other is
        // read as UTF-8, for counting its sections.
        const QString text = after.startsWith("\xFF\xFE")
                                 ? QString(QStringDecoder(QStringConverter::Utf16LE).decode(after.mid(2)))
                                 : QString::fromUtf8(after);
        // Exactly one [InternetShortcut] section, so the rewrite replaced the section it read
        // instead of adding another.
        EXPECT_EQ(text.count(QStringLiteral("[InternetShortcut]")), 1);
    }
}

// Addresses in the system's code page are decoded in the charset of all such addresses of the
// import together: each one alone is too short to tell. An address in UTF-8 with a byte of a code
// page in it keeps its UTF-8, and the outcome says so.
TEST_F(ShortcutTreeTest, CodePageAddressesAreReadInTheCharsetTheyTellTogether)
{
    // Each case is one directory of shortcuts, all written in the named charset or pasted in mixed
    // form.
    const struct
    {
        // The charset used to encode the addresses, and the name the outcome must report verbatim.
        const char* charset;
        QStringList addresses;
        // Written in UTF-8 with each "’" in windows-1252, as pasted from another program.
        bool pasted = false;
    } cases[] = {
        {"GB18030",
         {QStringLiteral("https://zh.example.cn/北京"), QStringLiteral("https://zh.example.cn/上海天气预报"),
          QStringLiteral("https://zh.example.cn/中文书签"),
          QStringLiteral("https://zh.example.cn/精彩网址导航")}},
        {"windows-1252", {QStringLiteral("https://a.test/5 €"), QStringLiteral("https://a.test/a–b")}},
        {"UTF-8; 1 word in it was in windows-1252", {QStringLiteral("https://a.test/Zürich/Müller’s")}, true},
        // "à" ends in the byte that Latin-1 reads as a no-break space: it is no blank to trim.
        {"UTF-8; 1 word in it was in windows-1252", {QStringLiteral("https://a.test/Müller’s/voilà")}, true},
    };
    // Numbers the input directories in1, in2, ....
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        const QString in = MakeDirectory(QStringLiteral("in%1").arg(++n));
        QStringList expected;
        for (qsizetype i = 0; i < c.addresses.size(); ++i) {
            QStringEncoder encoder(c.charset);
            // Pasted addresses are UTF-8 with the three-byte UTF-8 form of each "’" replaced by
            // the single byte the comment above speaks of; the others are encoded in the case's
            // charset.
            const QByteArray address = c.pasted ? c.addresses[i].toUtf8().replace("\xE2\x80\x99", "\x92")
                                                : QByteArray(encoder.encode(c.addresses[i]));
            // Files are named 0.url, 1.url, ..., so each row's name shows which address it holds.
            ASSERT_TRUE(testsupport::WriteFile(in + QStringLiteral("/%1.url").arg(i),
                                               "[InternetShortcut]\r\nURL=" + address + "\r\n"));
            expected << QStringLiteral("|%1|%2|<null>").arg(i).arg(c.addresses[i]);
        }
        // A plain ASCII shortcut sits beside them and must read the same whatever charset is
        // chosen.
        ASSERT_TRUE(testsupport::WriteFile(in + QStringLiteral("/utf8.url"),
                                           "[InternetShortcut]\r\nURL=http://u.test/\r\n"));
        expected << QStringLiteral("|utf8|http://u.test/|<null>");
        QString outcome;
        // Only this directory is read, without subdirectories.
        QStringList rows = BookmarkTable(Import(in, false, nullptr, &outcome), kTarget);
        // Sorted before comparing, because the order of the rows is not part of what is checked.
        rows.sort();
        EXPECT_EQ(rows, expected);
        // The outcome names the directory's base name and the charset that was chosen for it.
        EXPECT_EQ(outcome,
                  QStringLiteral("Kestro read \"in%1\" as %2.").arg(n).arg(QLatin1String(c.charset)));
    }
}

// No address comes in with a character that breaks it or makes it read as another, whichever
// value of the shortcut, and in whichever encoding, holds it.
TEST_F(ShortcutTreeTest, AddressesWithControlsOrDirectionMarksAreLeftOutAndTold)
{
    // A UTF-8 shortcut whose only URL line holds address.
    const auto utf8 = [](const QString& address) {
        return "[InternetShortcut]\r\nURL=" + address.toUtf8() + "\r\n";
    };
    // A UTF-16LE shortcut that starts with its mark, FF FE.
    const auto utf16 = [](const QString& address) {
        return "\xFF\xFE" + QByteArray(QStringEncoder(QStringConverter::Utf16LE)
                                           .encode(QStringLiteral("[InternetShortcut]\r\nURL=") + address +
                                                   QStringLiteral("\r\n")));
    };
    // A shortcut with a wide section holding the UTF-7 value utf7; the plain URL line is left out
    // when plain is empty.
    const auto wide = [](const QByteArray& plain, const QByteArray& utf7) {
        return "[InternetShortcut]\r\n" + (plain.isEmpty() ? QByteArray() : "URL=" + plain + "\r\n") +
               "[InternetShortcut.W]\r\nURL=" + utf7 + "\r\n";
    };
    // An address with a NUL character in it, built with QChar(0) because a string literal would
    // end there.
    const QString nul = QStringLiteral("http://a.test/") + QChar(0) + u'x';
    struct SCase
    {
        const char* name;
        QByteArray bytes;
        // The address the reader must return; without one, the file is expected to be left out.
        std::optional<QString> address; // none: left out
    };
    // 23 cases: 18 have no address and 5 keep one, which sets the count the outcome must give
    // below.
    const QList<SCase> cases = {
        {"nul-utf8", utf8(nul), std::nullopt},
        {"nul-utf16", utf16(nul), std::nullopt},
        {"nel-utf8", utf8(QStringLiteral("http://a.test/\u0085x")), std::nullopt},
        {"nel-utf16", utf16(QStringLiteral("http://a.test/\u0085x")), std::nullopt},
        {"tab-utf8", utf8(QStringLiteral("http://a.test/a\tb")), std::nullopt},
        {"tab-utf16", utf16(QStringLiteral("http://a.test/a\tb")), std::nullopt},
        {"del-utf8", utf8(QStringLiteral("http://a.test/a\u007Fb")), std::nullopt},
        {"line-separator-utf8", utf8(QStringLiteral("http://a.test/\u2028x")), std::nullopt},
        {"paragraph-separator-utf16", utf16(QStringLiteral("http://a.test/\u2029x")), std::nullopt},
        {"override-utf8", utf8(QStringLiteral("http://a.test/\u202Egnp.exe")), std::nullopt},
        {"embedding-utf16", utf16(QStringLiteral("http://a.test/\u202Ax")), std::nullopt},
        {"isolate-utf8", utf8(QStringLiteral("http://a.test/\u2066x\u2069")), std::nullopt},
        {"right-to-left-mark-utf8", utf8(QStringLiteral("http://a.test/\u200Fx")), std::nullopt},
        {"left-to-right-mark-utf16", utf16(QStringLiteral("http://a.test/\u200Ex")), std::nullopt},
        {"arabic-letter-mark-utf8", utf8(QStringLiteral("http://a.test/\u061Cx")), std::nullopt},
        {"code-page-control", "[InternetShortcut]\r\nURL=http://a.test/\x01\xE9\r\n", std::nullopt},
        // The wide value: a refused one gives way to the plain value, or leaves no address.
        {"wide-line-separator", wide("http://plain.test/", "http://a.test/+ICg-x"),
         QStringLiteral("http://plain.test/")},
        {"wide-override", wide("http://plain.test/", "http://a.test/+IC4-gnp.exe"),
         QStringLiteral("http://plain.test/")},
        {"wide-override-alone", wide({}, "http://a.test/+IC4-gnp.exe"), std::nullopt},
        {"wide-nul-over-plain-nul", wide("http://a.test/\x01", "http://a.test/+AAA-x"), std::nullopt},
        {"plain-tab-under-good-wide", wide("http://a.test/a\tb", "http://a.test/+ZeVnLA-"),
         QStringLiteral("http://a.test/日本")},
        // Characters an address may hold.
        {"clean-utf8", utf8(QStringLiteral("https://b.test/Bücher?q=日本 x")),
         QStringLiteral("https://b.test/Bücher?q=日本 x")},
        {"clean-utf16", utf16(QStringLiteral("https://b.test/שלום")), QStringLiteral("https://b.test/שלום")},
    };
    // All cases go into one directory, so a single import reports them together.
    const QString in = MakeDirectory(QStringLiteral("in"));
    QStringList expected;
    int leftOut = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = in + u'/' + QLatin1String(c.name) + QStringLiteral(".url");
        ASSERT_TRUE(testsupport::WriteFile(path, c.bytes));
        QString name, address;
        // The reader still returns true for a refused address, but leaves it empty.
        EXPECT_TRUE(kestro::ReadUrlShortcut(path, name, address));
        // A refused address must come back as an empty string.
        EXPECT_EQ(address, c.address.value_or(QString()));
        // Only files with an address are expected as rows; the others are counted.
        if (c.address)
            expected << QStringLiteral("|%1|%2|<null>").arg(QLatin1String(c.name), *c.address);
        else
            ++leftOut;
    }
    QString outcome;
    // One import of the directory, without subdirectories.
    QStringList rows = BookmarkTable(Import(in, false, nullptr, &outcome), kTarget);
    rows.sort();
    expected.sort();
    EXPECT_EQ(rows, expected);
    // The outcome gives the count of files left out, 18 here, and quotes one of them by its full
    // path.
    const QRegularExpression told(
        QStringLiteral(
            "^Failed to add new URL! \\(%1 bookmarks were not added: \"%2/[a-z0-9-]+\\.url\" holds a "
            "control character or a mark of writing direction in its address\\)")
            .arg(leftOut)
            .arg(QRegularExpression::escape(in)));
    EXPECT_TRUE(told.match(outcome).hasMatch()) << qPrintable(outcome);
}

// An export into a shortcut in a code page changes its address and nothing else: every other line
// keeps its bytes, also when the page can't hold the address (which then goes where Windows puts
// such an address).
TEST_F(ShortcutTreeTest, AnExportIntoACodePageShortcutKeepsItsOtherValues)
{
    // The shortcut's other values are in windows-1251, so its bytes are not valid UTF-8.
    QStringEncoder cp1251("windows-1251");
    // An icon path with a Cyrillic user name in windows-1251 bytes, which must survive every
    // rewrite byte for byte.
    const QByteArray icon = "IconFile=C:\\Users\\" + QByteArray(cp1251.encode(QStringLiteral("Иван"))) +
                            "\\icon.ico\r\nIconIndex=0\r\n";
    const QByteArray before = "[InternetShortcut]\r\nURL=http://old.test/\r\n" + icon;
    const QString directory = MakeDirectory(QStringLiteral("out")) + u'/';
    const QString path = directory + QStringLiteral("A.url");
    // Each case pairs an address with the exact bytes the file must hold after the write.
    const struct
    {
        QString address;
        QByteArray after;
    } cases[] = {
        {QStringLiteral("http://new.test/x"), "[InternetShortcut]\r\nURL=http://new.test/x\r\n" + icon},
        {QStringLiteral("http://zh.test/北京?q=a+b"),
         "[InternetShortcut]\r\nURL=http://zh.test/%E5%8C%97%E4%BA%AC?q=a+b\r\n" + icon +
             "[InternetShortcut.W]\r\nURL=http://zh.test/+UxdOrA-?q=a+-b\r\n"},
        // Latin-1 holds it, but the file's page is no Latin-1: those bytes would read as "Kцln".
        {QStringLiteral("http://de.test/Köln"),
         "[InternetShortcut]\r\nURL=http://de.test/K%C3%B6ln\r\n" + icon +
             "[InternetShortcut.W]\r\nURL=http://de.test/K+APY-ln\r\n"},
    };
    // Each case starts again from the same earlier file.
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.address));
        ASSERT_TRUE(testsupport::WriteFile(path, before));
        QString error;
        ASSERT_TRUE(kestro::WriteUrlFile(directory, QStringLiteral("A"), c.address, &error))
            << qPrintable(error);
        const QByteArray after = testsupport::ReadFile(path);
        // The exact bytes: only the URL line changes, and a wide section is appended after the
        // icon lines when the address is not plain ASCII. In UTF-7 a "+" in the address is written
        // as "+-".
        EXPECT_EQ(after, c.after);
        QStringDecoder decoder("windows-1251");
        // Read in the file's own page, the icon line is still the user's path.
        EXPECT_TRUE(QString(decoder.decode(after))
                        .contains(QStringLiteral("IconFile=C:\\Users\\Иван\\icon.ico\r\n")));
        QString name, address;
        EXPECT_TRUE(kestro::ReadUrlShortcut(path, name, address));
        // Reading back returns the address as written, so the reader takes the wide value over the
        // percent-encoded plain one.
        EXPECT_EQ(address, c.address);
    }
}

// An address beyond ASCII written into a shortcut of a code page reads back as itself in the
// page's own reading, which sees it percent-encoded in the plain value and whole in the wide
// section (read by ICU's UTF-7), and in the import, among the user's other shortcuts of that page.
TEST_F(ShortcutTreeTest, AnAddressBeyondAsciiInACodePageShortcutReadsBackInThatPage)
{
    // Three code pages, each with a user name and other shortcuts in that page.
    const struct
    {
        const char* codePage;
        QString user;
        // The other shortcuts give the import enough text in the page to tell its charset.
        QStringList others; // the other shortcuts' addresses, in the page
    } pages[] = {
        {"windows-1251",
         QStringLiteral("Иван"),
         {QStringLiteral("https://ru.example.test/Москва/новости"),
          QStringLiteral("https://ru.example.test/погода/Санкт-Петербург")}},
        {"GBK",
         QStringLiteral("李明"),
         {QStringLiteral("https://zh.example.cn/北京天气"),
          QStringLiteral("https://zh.example.cn/上海新闻")}},
        {"Shift_JIS",
         QStringLiteral("山田"),
         {QStringLiteral("https://ja.example.jp/東京の天気"),
          QStringLiteral("https://ja.example.jp/ニュース")}},
    };
    // Three addresses need more than ASCII; the last one does not, and must be written without a
    // wide section.
    const QString addresses[] = {QStringLiteral("http://de.example.test/Köln/Straße?q=süß"),
                                 QStringLiteral("http://fr.example.test/crème brûlée"),
                                 QStringLiteral("http://zh.test/北京?q=a+b"),
                                 QStringLiteral("http://plain.test/x")};
    // One new directory per page and address, 12 in all.
    int n = 0;
    for (const auto& page : pages) {
        for (const QString& address : addresses) {
            SCOPED_TRACE(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(page.codePage), address)));
            const QString directory = MakeDirectory(QStringLiteral("page%1").arg(++n)) + u'/';
            QStringEncoder encoder(page.codePage);
            // Builds a shortcut in the page with the user's icon lines, like those found on the
            // user's disk.
            const auto shortcut = [&](const QString& url) -> QByteArray {
                return encoder.encode(
                    QStringLiteral("[InternetShortcut]\r\nURL=%1\r\nIconFile=C:\\Users\\%2\\"
                                   "icon.ico\r\nIconIndex=0\r\n")
                        .arg(url, page.user));
            };
            // The other shortcuts, other0.url and other1.url, are written first.
            for (qsizetype i = 0; i < page.others.size(); ++i)
                ASSERT_TRUE(testsupport::WriteFile(directory + QStringLiteral("other%1.url").arg(i),
                                                   shortcut(page.others[i])));
            const QString path = directory + QStringLiteral("A.url");
            // A.url starts as a copy of other0.url, then the export replaces its address.
            ASSERT_TRUE(testsupport::WriteFile(path, shortcut(page.others[0])));
            QString error;
            ASSERT_TRUE(kestro::WriteUrlFile(directory, QStringLiteral("A"), address, &error))
                << qPrintable(error);

            // The page's own reading of the bytes on disk.
            const QStringList lines =
                QString(QStringDecoder(page.codePage).decode(testsupport::ReadFile(path)))
                    .split(QStringLiteral("\r\n"));
            EXPECT_TRUE(lines.contains(QStringLiteral("IconFile=C:\\Users\\%1\\icon.ico").arg(page.user)));
            // -1 when the file has no wide section.
            const qsizetype wide = lines.indexOf(QStringLiteral("[InternetShortcut.W]"));
            // Returns the value of the first URL line after line from, stopping at the next
            // section header, or an empty string.
            const auto urlAfter = [&lines](qsizetype from) {
                for (qsizetype i = from + 1; i < lines.size() && !lines[i].startsWith(u'['); ++i) {
                    if (lines[i].startsWith(QLatin1String("URL=")))
                        return lines[i].mid(4);
                }
                return QString();
            };
            // indexOf needs an exact line match, so this finds the plain section and never the
            // ".W" one.
            const QString plain = urlAfter(lines.indexOf(QStringLiteral("[InternetShortcut]")));
            // The plain value is ASCII, percent-encoded, and decodes to the address.
            EXPECT_EQ(QUrl::fromPercentEncoding(plain.toLatin1()), address) << qPrintable(plain);
            const bool ascii =
                std::all_of(address.begin(), address.end(), [](QChar c) { return c.unicode() < 0x80; });
            if (ascii) {
                // An ASCII address is written as it is, and no wide section is added.
                EXPECT_EQ(plain, address);
                EXPECT_EQ(wide, -1);
            } else {
                ASSERT_GE(wide, 0);
                // Otherwise the wide section's value decodes from UTF-7 to the whole address.
                EXPECT_EQ(QString(QStringDecoder("UTF-7").decode(urlAfter(wide).toLatin1())), address);
            }

            // Ours, alone and among the other shortcuts of the page.
            QString name, read;
            EXPECT_TRUE(kestro::ReadUrlShortcut(path, name, read));
            // The reader returns the address as given.
            EXPECT_EQ(read, address);
            QString outcome;
            // The import, which reads A.url among the page's other shortcuts, must also return it
            // unchanged.
            const QStringList rows = BookmarkTable(Import(directory, false, nullptr, &outcome), kTarget);
            EXPECT_TRUE(rows.contains(QStringLiteral("|A|%1|<null>").arg(address)))
                << qPrintable(rows.join(u'\n'));
        }
    }
}

// A shortcut in UTF-8 with one byte of a code page in its address: once an export has replaced the
// address, the file is UTF-8 throughout, and its other values keep their bytes.
TEST_F(ShortcutTreeTest, AnExportIntoAShortcutWithAStrayByteKeepsItsUtf8Values)
{
    // Icon lines in UTF-8, which must keep their bytes.
    const QByteArray icon =
        QStringLiteral("IconFile=C:\\Users\\Müller\\icon.ico\r\nIconIndex=0\r\n").toUtf8();
    const QString directory = MakeDirectory(QStringLiteral("out")) + u'/';
    const QString path = directory + QStringLiteral("A.url");
    // The old address has the single byte E9 in the middle of an otherwise UTF-8 file.
    ASSERT_TRUE(testsupport::WriteFile(path, "[InternetShortcut]\r\nURL=http://old.test/caf\xe9\r\n" + icon));
    QString error;
    ASSERT_TRUE(
        kestro::WriteUrlFile(directory, QStringLiteral("A"), QStringLiteral("http://new.test/x"), &error))
        << qPrintable(error);
    // Only the URL line changed: the icon's UTF-8 bytes were not read as a code page and encoded
    // again.
    EXPECT_EQ(testsupport::ReadFile(path), "[InternetShortcut]\r\nURL=http://new.test/x\r\n" + icon);
    QString name, address;
    EXPECT_TRUE(kestro::ReadUrlShortcut(path, name, address));
    EXPECT_EQ(address, QStringLiteral("http://new.test/x"));
}

TEST_F(ShortcutTreeTest, EntriesThatAreNoRegularFilesAreSkippedAndCounted)
{
    const QString in = MakeDirectory(QStringLiteral("in"));
    ASSERT_TRUE(testsupport::WriteFile(in + QStringLiteral("/good.url"),
                                       "[InternetShortcut]\nURL=http://good.test/\n"));
    // A fifo named like a shortcut. Opening a fifo for reading blocks until a writer comes, so it
    // must be skipped, not read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(in + QStringLiteral("/evil.url")).constData(), 0600), 0);
    // A link to /dev/zero, a device that reads as endless zero bytes, named like a shortcut.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), in + QStringLiteral("/zero.url")));
    QString outcome;
    int result = -1;
    const QString document = Import(in, true, &result, &outcome);
    // The skipped entries do not fail the import.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(BookmarkTable(document, kTarget), QStringList{"|good|http://good.test/|<null>"});
    // Two bookmarks are counted, and the first one quoted is the fifo.
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("Failed to add new URL! (2 bookmarks were not added: \"") +
                                   in + QStringLiteral("/evil.url\" is not a regular file)")))
        << qPrintable(outcome);
}

TEST_F(ShortcutTreeTest, AnUnreadableSubfolderAndDanglingLinksAreToldAndTheRestIsRead)
{
    // Root ignores permission bits, so the unreadable folder can only be tested as another user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run as uid 65534 (permission bits do not bind root)";
    const QString in = MakeDirectory(QStringLiteral("in"));
    ASSERT_TRUE(QDir(in).mkpath(QStringLiteral("A")));
    ASSERT_TRUE(QDir(in).mkpath(QStringLiteral("Locked")));
    ASSERT_TRUE(QDir(in).mkpath(QStringLiteral("Z")));
    // One shortcut at the top and one in each of the three folders.
    for (const char* file : {"a.url", "A/inner.url", "Locked/secret.url", "Z/z.url"})
        ASSERT_TRUE(testsupport::WriteFile(in + u'/' + QLatin1String(file),
                                           "[InternetShortcut]\nURL=http://x.test/\n"));
    // gone.url is a dangling link to a file.
    ASSERT_TRUE(QFile::link(in + QStringLiteral("/missing.url"), in + QStringLiteral("/gone.url")));
    // gone is a dangling link to a directory.
    ASSERT_TRUE(QFile::link(in + QStringLiteral("/missing"), in + QStringLiteral("/gone")));
    // A/Linked is a link to the directory Z.
    ASSERT_TRUE(QFile::link(in + QStringLiteral("/Z"), in + QStringLiteral("/A/Linked")));
    // Mode 0 makes Locked unreadable to the user the import runs as.
    ASSERT_EQ(::chmod(QFile::encodeName(in + QStringLiteral("/Locked")).constData(), 0), 0);
    // The document and its directory belong to the user the import runs as.
    const QString document =
        MakeDocument(QStringLiteral("locked.kt"), {FolderSql(kTarget, QStringLiteral("Target"), 0)});
    // The other user must be able to write the document, and files beside it, in this directory.
    ASSERT_EQ(
        ::chown(QFile::encodeName(m_dir.Path()).constData(), testsupport::kNobody, testsupport::kNobody), 0);
    ASSERT_EQ(::chown(QFile::encodeName(document).constData(), testsupport::kNobody, testsupport::kNobody),
              0);
    GetDocumentDatabasePassword(); // read now: the child has no secret store
    // The exact outcome: two folders counted, quoting the unreadable one with the system's reason,
    // and one bookmark, the dangling file link.
    const QString expected =
        QStringLiteral("Failed to add new fodler! (2 folders were not added: cannot read \"") + in +
        QStringLiteral(
            "/Locked\": Permission denied)\nFailed to add new URL! (1 bookmark was not added: \"") +
        in + QStringLiteral("/gone.url\" is a link to nothing)");
    const int code = testsupport::RunAsNobody([&] {
        CDocumentExchangeStore store;
        // 2 tells a document that would not open apart from a wrong outcome.
        if (!store.Open(document, nullptr))
            return 2;
        CTestSink sink(store);
        CImportIE task(&sink, in);
        task.m_nIncludeSubdir = 1;
        task.m_hStartItem = store.FindFolder(kTarget);
        const int result = task.Run();
        const QString outcome = task.GetOutcomeMessage();
        if (result == 1 && outcome == expected)
            return 0;
        // The outcome goes to stderr so a failure in the child can be seen.
        std::fprintf(stderr, "result %d, outcome as uid 65534: %s\n", result, qPrintable(outcome));
        return 1;
    });
    ::chmod(QFile::encodeName(in + QStringLiteral("/Locked")).constData(), 0755);
    // 0 means the import returned 1 with exactly the expected outcome.
    EXPECT_EQ(code, 0);
    // The folders after the unreadable one are filled all the same; it gets none.
    EXPECT_EQ(BookmarkTable(document, kTarget),
              (QStringList{"|a|http://x.test/|<null>", "A|inner|http://x.test/|<null>",
                           "Z|z|http://x.test/|<null>"}));
    // Only A and Z become folders; Locked and the links do not.
    EXPECT_EQ(FolderPaths(document, kTarget), (QStringList{"A", "Z"}));
}

// Paths longer than the system takes: made and removed one directory at a time.
class CLongTree
{
public:
    // Goes down one directory at a time with openat and mkdirat, so no path string the calls use
    // is ever longer than one name. Every level gets b.url with its own address, levels + 1 files
    // in all.
    CLongTree(const QString& root, int levels, const QByteArray& name) : m_root(root), m_name(name)
    {
        int fd = ::open(QFile::encodeName(root).constData(), O_DIRECTORY | O_RDONLY);
        for (int level = 0; level <= levels && fd >= 0; ++level) {
            const int file = ::openat(fd, "b.url", O_CREAT | O_WRONLY | O_TRUNC, 0644);
            const QByteArray text =
                "[InternetShortcut]\nURL=http://level" + QByteArray::number(level) + ".test/\n";
            // m_bMade holds the result of the last b.url written.
            m_bMade = file >= 0 && ::write(file, text.constData(), text.size()) == text.size();
            ::close(file);
            // The deepest level gets its file but no further directory.
            if (level == levels)
                break;
            // The new directory is opened through its parent's descriptor; the parent is then
            // closed.
            const int next = ::mkdirat(fd, name.constData(), 0755) == 0
                                 ? ::openat(fd, name.constData(), O_DIRECTORY | O_RDONLY)
                                 : -1;
            ::close(fd);
            fd = next;
        }
        if (fd >= 0)
            ::close(fd);
        // The depth is kept so the destructor knows how far to descend.
        m_nLevels = levels;
    }
    ~CLongTree()
    {
        // Deepest first, each directory reached through its parent.
        for (int level = m_nLevels; level >= 0; --level) {
            // For each level, the walk starts again at root and descends level times, so no long
            // path is ever built.
            int fd = ::open(QFile::encodeName(m_root).constData(), O_DIRECTORY | O_RDONLY);
            for (int i = 0; i < level && fd >= 0; ++i) {
                const int next = ::openat(fd, m_name.constData(), O_DIRECTORY | O_RDONLY);
                ::close(fd);
                fd = next;
            }
            // A level that cannot be reached is skipped.
            if (fd < 0)
                continue;
            ::unlinkat(fd, "b.url", 0);
            ::unlinkat(fd, m_name.constData(), AT_REMOVEDIR);
            ::close(fd);
        }
    }
    // True when the last b.url written was complete.
    bool m_bMade = false;

private:
    // The top directory, reopened for each level the destructor clears.
    QString m_root;
    // The name every nested directory takes.
    QByteArray m_name;
    // How many directories deep the tree goes below root.
    int m_nLevels = 0;
};

TEST_F(ShortcutTreeTest, PathsTooLongForTheSystemAreReported)
{
    const QString in = MakeDirectory(QStringLiteral("in"));
    // 20 levels of 240-byte names give paths over 20 × 241 = 4820 bytes, past the 4096 bytes of
    // PATH_MAX on Linux.
    const CLongTree tree(in, 20, QByteArray(240, 'd'));
    ASSERT_TRUE(tree.m_bMade);
    QString outcome;
    const QString document = Import(in, true, nullptr, &outcome);
    const int folders = FolderPaths(document, kTarget).size();
    // Fewer than all 20 levels can be read before the path grows too long.
    EXPECT_LT(folders, 20);
    // One b.url per imported folder, plus the one at the top.
    EXPECT_EQ(BookmarkTable(document, kTarget).size(), folders + 1);
    // The outcome carries the system's own text for a path that is too long.
    EXPECT_TRUE(outcome.contains(QStringLiteral("File name too long"))) << qPrintable(outcome);
    EXPECT_TRUE(outcome.contains(QStringLiteral("not added"))) << qPrintable(outcome);
}

TEST(SafeFileNameTest, CleansCutsAndNumbers)
{
    struct SCase
    {
        QString name;
        qsizetype reserved;
        QString expected;
    };
    // 100 characters of three UTF-8 bytes each: 300 bytes.
    const QString cjk = QString(100, QChar(0x4e2d));
    // The second value is the space kept for an extension, such as 4 for ".url". Separators,
    // reserved and control characters become "_". Dot names and blank names become empty, and
    // trailing dots and blanks are cut.
    const QList<SCase> cases = {
        {QStringLiteral("plain name"), 0, QStringLiteral("plain name")},
        {QStringLiteral("../../x"), 0, QStringLiteral(".._.._x")},
        {QStringLiteral("a/b\\c"), 0, QStringLiteral("a_b_c")},
        {QStringLiteral("a:b*?\"<>|"), 0, QStringLiteral("a_b______")},
        {QStringLiteral("tab\there") + QChar(0), 0, QStringLiteral("tab_here_")},
        {QStringLiteral("."), 0, QString()},
        {QStringLiteral(".."), 0, QString()},
        {QStringLiteral("  "), 0, QString()},
        {QStringLiteral("trailing. "), 0, QStringLiteral("trailing")},
        {cjk, 4, QString(83, QChar(0x4e2d))}, // 249 bytes: a fourth of a character does not fit
        {QString(300, u'a'), 4, QString(251, u'a')},
        {QStringLiteral("😀😀"), 250, QStringLiteral("😀")}, // never half a surrogate pair
    };
    // Each name is checked on its own, with its reserved space.
    for (const SCase& c : cases)
        EXPECT_EQ(kestro::SafeFileName(c.name, c.reserved), c.expected) << qPrintable(c.name);

    // Names are taken per folder. A name equal to one already taken, ignoring case, gets the next
    // free number.
    CUniqueFileNames names;
    EXPECT_EQ(names.Take(QStringLiteral("a"), QStringLiteral(".url")), QStringLiteral("a.url"));
    // "A" clashes with "a" when case is ignored, so it becomes "A (2)".
    EXPECT_EQ(names.Take(QStringLiteral("A"), QStringLiteral(".url")), QStringLiteral("A (2).url"));
    // The count for the name goes on, so a second "a" becomes "a (3)".
    EXPECT_EQ(names.Take(QStringLiteral("a"), QStringLiteral(".url")), QStringLiteral("a (3).url"));
    // 251 bytes plus ".url" fill the 255 bytes exactly.
    const QString full = QString(251, u'b');
    names.Take(full, QStringLiteral(".url"));
    const QString second = names.Take(full, QStringLiteral(".url"));
    // Room for " (2)" is made by cutting the name to 247 bytes, so the whole stays at 255.
    EXPECT_EQ(second, QString(247, u'b') + QStringLiteral(" (2).url"));
}

} // namespace

// A root that does not exist fails the whole import.
TEST_F(ShortcutTreeTest, ARootThatCantBeListedFailsTheImport)
{
    const QString missing = m_dir.FilePath(QStringLiteral("no-such-directory"));
    int result = -1;
    QString outcome;
    Import(missing, true, &result, &outcome);
    // Result 0, and the outcome names the directory that could not be listed.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(outcome.contains(QStringLiteral("Cannot list the directory %1").arg(missing)))
        << qPrintable(outcome);
}
