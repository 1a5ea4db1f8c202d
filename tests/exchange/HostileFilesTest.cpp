// Files that once broke the Netscape exchange, each imported through the real task into a real
// document. The files live in tests/data/exchange/hostile (seeds for fuzzing); a case with a source
// document exports it first, compares the export with its file there, and imports the export.
#include "tests/exchange/ExchangeFixture.h"

#include "exchange/ExportNetscape.h"
#include "exchange/ImportNetscape.h"

#include <algorithm>

namespace {

constexpr int kTarget = 1000000;
// Depth of the chain in the deep case. The import rebuilds the exported start folder below Target,
// so the expected tree shape is "20001|20001" (20000 chain folders plus Top, each one level
// deeper) and the total is kDeepLevels + 3 (those 20001 folders and the two bookmarks).
constexpr int kDeepLevels = 20000;

// The export folder of a source document is 1000000.
QStringList LineBreakSource()
{
    // Line breaks sit in a folder name, a bookmark name, an address and a note, and a CR LF pair
    // sits in an address. The import puts Breaks and "Sub\nfolder" below Target, giving the shape
    // "2|2", and its total of 6 counts those 2 folders and 4 bookmarks.
    return {FolderSql(1000000, QStringLiteral("Breaks"), 0),
            FolderSql(1000001, QStringLiteral("Sub\nfolder"), 1000000),
            UrlSql(1000000, QStringLiteral("two\nlines"), QStringLiteral("http://a.test/\npath"), 1000000,
                   "kept note"),
            UrlSql(1000001, QStringLiteral("After"), QStringLiteral("http://after.test/"), 1000000,
                   "line one\nline two"),
            UrlSql(1000002, QStringLiteral("cr"), QStringLiteral("http://cr.test/\r\nx"), 1000000),
            UrlSql(1000003, QStringLiteral("inner"), QStringLiteral("http://inner.test/"), 1000001)};
}

// A chain of folders kDeepLevels deep below the export folder, a bookmark at each end.
QStringList DeepSource()
{
    // The recursive statement makes folders 1000001 to 1000000 + kDeepLevels, each the child of
    // the one before. 1000001 therefore hangs under Top, and the last one is the deepest, which is
    // where "bottom" is placed.
    return {FolderSql(1000000, QStringLiteral("Top"), 0),
            QStringLiteral("insert into kt_type (type_id, type_name, parent_id) with recursive "
                           "chain(id) as (select 1000001 union all select id + 1 from chain where id < %1) "
                           "select id, 'd', id - 1 from chain")
                .arg(1000000 + kDeepLevels),
            UrlSql(1000000, QStringLiteral("top"), QStringLiteral("http://top.test/"), 1000000),
            UrlSql(1000001, QStringLiteral("bottom"), QStringLiteral("http://bottom.test/"),
                   1000000 + kDeepLevels, "the deepest note")};
}

// Counts the names and notes the import hands over with a leading U+FEFF.
class CMarkCountingSink final : public CTestSink
{
public:
    using CTestSink::CTestSink;

    // Counts 0, 1 or 2 per bookmark (name, note) before it hands the call to CTestSink unchanged.
    // A null note adds nothing.
    bool AddUrl(const QString& name, const QString& address, int folderId, const QString* note,
                QString* error) override
    {
        marked += int(name.startsWith(QChar(0xFEFF))) + int(note && note->startsWith(QChar(0xFEFF)));
        return CTestSink::AddUrl(name, address, folderId, note, error);
    }

    // Compared with the case's marked field after the run.
    int marked = 0;
};

class HostileFilesTest : public ExchangeTest
{
protected:
    // "folders below the folder|its deepest level".
    QString TreeShape(const QString& path, int below)
    {
        // Walks every folder below the given one, with direct children at level 1, and returns
        // "count|deepest level". Two siblings give "2|1", a chain of three gives "3|3", and no
        // folders give "0|0" through coalesce.
        return ScalarOn(path,
                        QStringLiteral("with recursive below(id, level) as (select type_id, 1 from kt_type "
                                       "where parent_id = %1 union all select t.type_id, level + 1 from "
                                       "kt_type t join below on t.parent_id = below.id) "
                                       "select count(*) || '|' || coalesce(max(level), 0) from below")
                            .arg(below));
    }
};

TEST_F(HostileFilesTest, EachFileImportsWhatItHoldsAndSaysWhatItSkipped)
{
    // Builds the skipped-entries message with its singular or plural words, so skipped(1) reads "1
    // entry of the file could not be read and was skipped.".
    const auto skipped = [](int n) {
        return QStringLiteral("%1 %2 of the file could not be read and %3 skipped.")
            .arg(n)
            .arg(QLatin1String(n == 1 ? "entry" : "entries"), QLatin1String(n == 1 ? "was" : "were"));
    };
    // Its %1 is filled with the path of the imported file at the check on the outcome.
    const QString noList =
        QStringLiteral("No bookmarks were found in the file \"%1\": it holds no bookmark list.");
    const struct
    {
        const char* file; // under exchange/hostile; null for an export too large to keep
        QStringList source;
        QStringList rows; // for a source, the source's own rows
        // TreeShape's "count|level" below Target after the import.
        const char* tree;
        // Both the progress context's total and the task's counter must equal it: folders plus
        // bookmarks read.
        int total;
        // The value Run returns: 1 where a list was found, 0 where the file holds none.
        int result;
        QString outcome; // %1 is the file
        int marked = 0;  // names and notes handed over with a leading U+FEFF
    } cases[] = {
        {"line-break-export.html", LineBreakSource(), {}, "2|2", 6, 1, {}},
        {nullptr, DeepSource(), {}, "20001|20001", kDeepLevels + 3, 1, {}},
        {"stray-byte-declared-utf8.html",
         {},
         {QStringLiteral("|Café 中文|http://cafe.test/|<null>"),
          QStringLiteral("|one \uFFFD stray byte|http://stray.test/|<null>")},
         "0|0",
         2,
         1,
         {}},
        {"cr-only-broken-quote.html",
         {},
         {QStringLiteral("|B|http://b.test/|first line\nsecond line"),
          QStringLiteral("|C|http://c.test/|<null>")},
         "0|0",
         3,
         1,
         skipped(1)},
        {"no-list-web-page.html", {}, {}, "0|0", 0, 0, noList},
        {"no-list-empty.html", {}, {}, "0|0", 0, 0, noList},
        {"no-list-binary.bin",
         {},
         {},
         "0|0",
         0,
         0,
         noList + QStringLiteral("\nKestro read \"no-list-binary.bin\" as windows-1252.")},
        {"no-list-unclosed-comment.html", {}, {}, "0|0", 0, 0, noList},
        {"blank-reference-address.html",
         {},
         {QStringLiteral("|Kept|http://kept.test/|<null>")},
         "0|0",
         3,
         1,
         skipped(2)},
        {"control-characters-in-names.html",
         {},
         {QStringLiteral("Folder|abcde|http://nul.test/|<null>"),
          QStringLiteral("Folder|\uFEFFmarked|http://bom.test/|\uFEFFmarked note")},
         "1|1",
         3,
         1,
         QStringLiteral("2 titles or addresses in \"control-characters-in-names.html\" were not read right: "
                        "the control characters in them were left out."),
         2},
        {"mixed-case-tags.html",
         {},
         {QStringLiteral("|M|http://m.test/|<null>"), QStringLiteral("F|N|http://n.test/|<null>")},
         "1|1",
         4,
         1,
         skipped(1)},
    };
    // Numbers each case so that its source, export and target files get names of their own.
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        // Labels every failure with the file name, or "deep tree" for the case without one.
        const QString what = QString::fromLatin1(c.file ? c.file : "deep tree");
        QString file =
            c.file ? testsupport::DataPath(QStringLiteral("exchange/hostile/") + QLatin1String(c.file))
                   : QString();
        QStringList expected = c.rows;
        // A source case exports first and then imports its own export. Reading the source from its
        // root gives paths that begin at the export folder, which is what the import rebuilds
        // below Target, so those rows become the expected ones.
        if (!c.source.isEmpty()) {
            const QString source = MakeDocument(QStringLiteral("source%1.kt").arg(n), c.source);
            CDocumentExchangeStore store;
            ASSERT_TRUE(store.Open(source, nullptr)) << qPrintable(what);
            CExportNetscape exporter(&store);
            exporter.m_hStartItem = store.FindFolder(1000000);
            exporter.m_strPath = m_dir.FilePath(QStringLiteral("export%1.html").arg(n));
            ASSERT_EQ(exporter.Run(), 1) << qPrintable(what);
            // The deep case keeps no file, so only its import is checked.
            if (c.file) {
                EXPECT_EQ(testsupport::ReadFile(exporter.m_strPath), testsupport::ReadFile(file))
                    << qPrintable(what);
            }
            file = exporter.m_strPath;
            expected = BookmarkTable(source, 0);
        }

        // Each case imports into a fresh document holding only the Target folder.
        const QString target = MakeDocument(QStringLiteral("target%1.kt").arg(n),
                                            {FolderSql(kTarget, QStringLiteral("Target"), 0)});
        CDocumentExchangeStore store;
        ASSERT_TRUE(store.Open(target, nullptr)) << qPrintable(what);
        CMarkCountingSink sink(store);
        CRecordingContext context;
        CImportNetscape task(&sink);
        // The context records the total that the task reports as progress.
        task.m_pProgressDlg = &context;
        task.m_hStartItem = store.FindFolder(kTarget);
        task.m_strPath = file;
        EXPECT_EQ(task.Run(), c.result) << qPrintable(what);
        // Commits so that the checks below, which open the target on their own connections, see
        // the imported rows.
        store.Commit(nullptr);
        // Outcomes with a %1 get the imported file's path. The empty outcome and the fixed message
        // in the control-character case are compared as they stand.
        EXPECT_EQ(task.GetOutcomeMessage(), c.outcome.contains(u'%') ? c.outcome.arg(file) : c.outcome)
            << qPrintable(what);
        EXPECT_EQ(context.total, c.total) << qPrintable(what);
        EXPECT_EQ(task.GetCounter(), c.total) << qPrintable(what);

        QStringList rows = BookmarkTable(target, kTarget);
        // Sorted on both sides, so the order in which the import adds rows does not matter.
        std::sort(rows.begin(), rows.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rows, expected) << qPrintable(what);
        EXPECT_EQ(TreeShape(target, kTarget), QLatin1String(c.tree)) << qPrintable(what);
        EXPECT_EQ(sink.marked, c.marked) << qPrintable(what);
    }
}

} // namespace
