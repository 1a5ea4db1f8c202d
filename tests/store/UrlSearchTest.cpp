/*
 * Tests bookmark search against a small document file. The fixture writes a four-folder tree and
 * the url rows from kRows into a new file with SQL, then opens a folder tree over it. The Search
 * helper turns criteria and a starting folder into folder ids, runs a CUrlSearch through the
 * tree's connection and returns the names found, in order. Other tests call MatchText and
 * IsDateInRange directly, check that Run finds exactly what MatchText accepts, and cover
 * cancelling, column checks and errors from a missing, closed or broken file.
 */
#include "store/UrlSearch.h"

#include "foundation/db/DocumentPassword.h"
#include "store/DBTreeFile.h"
#include "tests/store/StoreFixture.h"

#include <QSet>

namespace {

using F = EStatusFilter;

// One row to insert; the defaults fill the fields a case does not care about, and each flags
// character is 'Y' or 'N'.
struct SRow
{
    int id;
    int folder;
    const char* name;
    const char* flags = "YNN"; // valid, duplicated, updated
    const char* accessed = "1971-01-01 00:00:00";
    const char* edit = "A";
    const char* address = "http://h/";
    const char* notes = "";
    const char* keywords = "";
};

// Three levels (1 > 2 > 3) and a sibling (4); folder 1 holds the eight flag combinations.
// Folder 99 does not exist.
const SRow kRows[] = {
    {1, 1, "YYY", "YYY"},
    {2, 1, "YYN", "YYN"},
    {3, 1, "YNY", "YNY"},
    {4, 1, "YNN", "YNN"},
    {5, 1, "NYY", "NYY"},
    {6, 1, "NYN", "NYN"},
    {7, 1, "NNY", "NNY"},
    {8, 1, "NNN", "NNN"},
    {9, 1, "Gone", "YNY", "2003-03-06 12:00:00", "D"},
    {10, 1, "Wiped", "YNY", "2003-03-06 12:00:00", "X"},
    {11, 2, "Kestro Search Page", "YNN", "2003-03-06 00:00:00", "A", "http://Example.test/Path",
     "Some NOTE here", "Alpha,Beta"},
    {12, 2, "50% off_sale", "YNN", "2003-03-06 23:59:59"},
    {13, 2, "O'Neil", "YNN", "2003-03-05 23:59:59"},
    {14, 3, "Deep page", "YNN", "2003-03-07 00:00:00", "A", "http://deep.test/", "", "KESTRO,gamma"},
    {15, 3, "5 percent offsale", "YNN", "2003-03- 6 10:00:00"},
    {16, 4, "Other page", "YNN"},
    {17, 99, "Orphan page", "YNN"}, // its folder is not in the tree
};

class UrlSearchTest : public StoreTest
{
protected:
    void SetUp() override
    {
        // Folders 1 and 4 sit under the root (0), folder 2 under 1 and folder 3 under 2.
        QStringList sql{FolderSql(1, "Top", 0), FolderSql(2, "Mid", 1), FolderSql(3, "Low", 2),
                        FolderSql(4, "Other", 0)};
        for (const SRow& r : kRows) {
            QString name = QString::fromUtf8(r.name);
            // Names such as O'Neil are escaped before being placed inside a quoted literal; the
            // other fields are inserted as written, so they must hold no quotes.
            CNXDBRecordset::EscapeQuotes(name);
            // The chained arg calls fill %1, then %2 and %3, then %4, then %5 through %11, each
            // call taking the lowest-numbered placeholders left.
            sql << QStringLiteral(
                       "insert into kt_url (url_id, url_name, url_address, url_type_id, edit_flag, "
                       "url_isvalid, url_isduplicated, url_isupdated, url_lastacctime, url_notes, "
                       "url_keywords) values (%1, '%2', '%3', %4, '%5', '%6', '%7', '%8', '%9', '%10', "
                       "'%11')")
                       .arg(r.id)
                       .arg(name, QLatin1String(r.address))
                       .arg(r.folder)
                       .arg(QLatin1String(r.edit), QString(QLatin1Char(r.flags[0])),
                            QString(QLatin1Char(r.flags[1])), QString(QLatin1Char(r.flags[2])),
                            QLatin1String(r.accessed), QLatin1String(r.notes), QLatin1String(r.keywords));
        }
        m_path = MakeDocument(QStringLiteral("search.kt"), sql);
        // The tree keeps the connection that Search and the later tests run on.
        ASSERT_TRUE(m_tree.OpenFile(m_path));
    }

    // Returns the folder with this typeId in the file root's subtree; 0 gives the root itself, and
    // an id with no folder, such as 99, gives nullptr.
    CBMFolderNode* Node(int typeId)
    {
        std::vector<CBMFolderNode*> nodes;
        CBMFolderTree::CollectSubtree(FileRoot(0), nodes);
        for (CBMFolderNode* node : nodes) {
            if (node->IsFolder() && node->typeId == typeId)
                return node;
        }
        return typeId == 0 ? FileRoot(0) : nullptr;
    }

    // The names found, in the order found.
    QStringList Search(const UrlSearchCriteria& criteria, int start = 1, SUrlSearchResult* out = nullptr)
    {
        CUrlSearch search;
        search.SetCriteria(criteria);
        // From the file root with subfolders the table is scanned whole: the same rows come back.
        search.SetFolderIds(kestro::SearchFolderIds(Node(start), criteria.includeSubfolders),
                            start == 0 && criteria.includeSubfolders);
        // Column 0 is url_name, which is read back below as the names.
        search.SetOutputColumns({QStringLiteral("url_name"), QStringLiteral("url_isvalid")});
        const SUrlSearchResult result = search.Run(m_tree.GetConnection());
        EXPECT_TRUE(result.ok) << qPrintable(result.error);
        QStringList names;
        for (const CBMListRow& row : result.hits)
            names << row.Value(0);
        if (out)
            *out = result;
        return names;
    }

    QString m_path;
};

// Folder 1 holds all eight flag combinations, so each case's list follows from the filters; rows 9
// and 10 carry edit flags "D" and "X" and must never appear, even though their YNY flags match the
// second case.
TEST_F(UrlSearchTest, StatusFiltersFindExactlyTheirRowsAndNeverDeletedOnes)
{
    struct SCase
    {
        F valid, duplicated, updated;
        QStringList names;
    };
    const SCase cases[] = {
        {F::Any, F::Any, F::Any, {"YYY", "YYN", "YNY", "YNN", "NYY", "NYN", "NNY", "NNN"}},
        {F::Yes, F::No, F::Yes, {"YNY"}},
        {F::No, F::No, F::No, {"NNN"}},
        {F::Yes, F::Yes, F::Yes, {"YYY"}},
        {F::Yes, F::Any, F::Any, {"YYY", "YYN", "YNY", "YNN"}},
        {F::Any, F::Yes, F::No, {"YYN", "NYN"}},
        {F::Any, F::Any, F::Yes, {"YYY", "YNY", "NYY", "NNY"}},
    };
    for (const SCase& c : cases) {
        UrlSearchCriteria criteria;
        // Subfolders are off, so only folder 1's own rows are searched.
        criteria.includeSubfolders = false;
        criteria.valid = c.valid;
        criteria.duplicated = c.duplicated;
        criteria.updated = c.updated;
        EXPECT_EQ(Search(criteria), c.names) << int(c.valid) << int(c.duplicated) << int(c.updated);
    }
}

TEST_F(UrlSearchTest, TheStartValuesFindABookmarkByName)
{
    UrlSearchCriteria criteria;
    criteria.text = QStringLiteral("other");
    criteria.inName = true;
    // Starting from the file root, lowercase "other" finds "Other page" in folder 4.
    EXPECT_EQ(Search(criteria, 0), QStringList{"Other page"});
}

TEST_F(UrlSearchTest, ScopeAndSubfoldersInTreeOrder)
{
    const QStringList top{"YYY", "YYN", "YNY", "YNN", "NYY", "NYN", "NNY", "NNN"};
    const QStringList mid{"Kestro Search Page", "50% off_sale", "O'Neil"};
    const QStringList low{"Deep page", "5 percent offsale"};
    struct SCase
    {
        int start; // 0: the file root
        bool subfolders;
        QStringList names;
    };
    // Hits come in tree order: a folder's own rows before its subfolders', top before mid before
    // low. The root with subfolders adds folder 4 but not orphan row 17, and the root alone finds
    // nothing.
    const SCase cases[] = {
        {1, true, top + mid + low},
        {1, false, top},
        {2, true, mid + low},
        {3, false, low},
        {0, true, top + mid + low + QStringList{"Other page"}},
        {0, false, {}},
    };
    for (const SCase& c : cases) {
        UrlSearchCriteria criteria;
        criteria.includeSubfolders = c.subfolders;
        EXPECT_EQ(Search(criteria, c.start), c.names) << c.start << c.subfolders;
    }
}

TEST_F(UrlSearchTest, MatchTextTable)
{
    struct SCase
    {
        const char* text;
        const char* fields; // n u o k: name, URL, notes, keywords
        bool caseSensitive;
        bool match;
    };
    // The row: "Kestro Search Page", "http://Example.test/Path", "Some NOTE here", "Alpha,Beta".
    const SCase cases[] = {
        {"", "nuok", true, true},           {"nothing like it", "", false, true},
        {"search", "n", false, true},       {"SEARCH", "n", false, true},
        {"search", "n", true, false},       {"Search", "n", true, true},
        {"example.test", "u", false, true}, {"example.test", "n", false, false},
        {"note", "o", false, true},         {"note", "o", true, false},
        {"beta", "k", false, true},         {"beta", "k", true, false},
        {"Beta", "k", true, true},          {"Kestro Search", "n", false, true},
        {"Kestro Page", "n", false, false}, {"alpha", "nuo", false, false},
        {"alpha", "nuok", false, true},     {"ÉTÉ", "n", false, false},
    };
    // Each letter in fields turns on one searched field; with no field on, any text matches, and
    // an empty text matches too.
    for (const SCase& c : cases) {
        UrlSearchCriteria criteria;
        criteria.text = QString::fromUtf8(c.text);
        const QString fields = QString::fromLatin1(c.fields);
        criteria.inName = fields.contains(u'n');
        criteria.inUrl = fields.contains(u'u');
        criteria.inNotes = fields.contains(u'o');
        criteria.inKeywords = fields.contains(u'k');
        criteria.caseSensitive = c.caseSensitive;
        CUrlSearch search;
        search.SetCriteria(criteria);
        EXPECT_EQ(search.MatchText("Kestro Search Page", "http://Example.test/Path", "Some NOTE here",
                                   "Alpha,Beta"),
                  c.match)
            << c.text << " in " << c.fields;
    }
    // Letters beyond ASCII are lowered too.
    UrlSearchCriteria criteria;
    // A case-insensitive "ÉTÉ" finds "été", so accented letters are lowered as well.
    criteria.text = QString::fromUtf8("ÉTÉ");
    criteria.inName = true;
    CUrlSearch search;
    search.SetCriteria(criteria);
    EXPECT_TRUE(search.MatchText(QString::fromUtf8("un été chaud"), {}, {}, {}));
}

TEST_F(UrlSearchTest, TheFileIsSearchedAsMatchTextMatches)
{
    // Names in and beyond ASCII, with a leading mark, and none at all; sought in any case.
    const char* const names[] = {"Plain ascii Name",
                                 "un ÉTÉ chaud",
                                 "un été chaud",
                                 "\xEF\xBB\xBFmark ahead",
                                 "KELVIN \xE2\x84\xAA",
                                 "tab\there",
                                 "",
                                 "NAME"};
    // A second file whose folder 1 holds eight names; the test asks that, for every sought text,
    // case mode and field, Run returns exactly the ids MatchText accepts, in id order.
    QStringList sql{FolderSql(1, "Top", 0)};
    for (int i = 0; i < int(std::size(names)); ++i) {
        QString name = QString::fromUtf8(names[i]);
        CNXDBRecordset::EscapeQuotes(name);
        // Address and notes carry the row number, so "Note 3" belongs to one row only.
        sql << QStringLiteral("insert into kt_url (url_id, url_name, url_type_id, url_address, url_notes) "
                              "values (%1, %2, 1, 'http://h/%1', 'Note %1')")
                   .arg(i + 1)
                   .arg(i == 6 ? QStringLiteral("null") : u'\'' + name + u'\'');
    }
    CNXDBConnect connection;
    // Opened directly on the new file with the document password, not through the folder tree.
    ASSERT_TRUE(connection.OpenJet(MakeDocument(QStringLiteral("texts.kt"), sql), QString(),
                                   GetDocumentDatabasePassword()));
    const char* const sought[] = {"name", "NAME",         "été", "ÉTÉ",    "k",          "\xE2\x84\xAA",
                                  "mark", "\xEF\xBB\xBF", "\t",  "note 3", "ascii name", "e"};
    for (const char* text : sought) {
        for (const bool caseSensitive : {false, true}) {
            for (const bool inNotes : {false, true}) {
                UrlSearchCriteria criteria;
                criteria.text = QString::fromUtf8(text);
                criteria.caseSensitive = caseSensitive;
                criteria.inName = !inNotes;
                criteria.inNotes = inNotes;
                CUrlSearch search;
                search.SetCriteria(criteria);
                search.SetFolderIds({1});
                search.SetOutputColumns({QStringLiteral("url_id")});
                QList<qint64> expected;
                for (int i = 0; i < int(std::size(names)); ++i) {
                    const QString name = i == 6 ? QString() : QString::fromUtf8(names[i]);
                    if (search.MatchText(name, {}, QStringLiteral("Note %1").arg(i + 1), {}))
                        expected << i + 1;
                }
                QList<qint64> found;
                for (const CBMListRow& row : search.Run(&connection).hits)
                    found << row.ItemData();
                EXPECT_EQ(found, expected) << text << caseSensitive << inNotes;
            }
        }
    }
}

TEST_F(UrlSearchTest, DateRangeTakesWholeDays)
{
    struct SCase
    {
        QDate from, to;
        const char* value;
        bool in;
    };
    const QDate day(2003, 3, 6);
    // A range takes whole days, from 00:00:00 on the first to 23:59:59 on the last; padded fields
    // such as "2003- 3- 6" still parse, while a date without time, a bad digit, an empty value or
    // a reversed range never match.
    const SCase cases[] = {
        {day, day, "2003-03-06 00:00:00", true},
        {day, day, "2003-03-06 23:59:59", true},
        {day, day, "2003- 3- 6 12:00:00", true},
        {day, day, "2003-03-05 23:59:59", false},
        {day, day, "2003-03-07 00:00:00", false},
        {day.addDays(-1), day.addDays(1), "2003-03-07 00:00:00", true},
        {day, day.addDays(-1), "2003-03-06 12:00:00", false},
        {day, day, "2003-03-06", false},
        {day, day, "2003-03-06 1x:00:00", false},
        {day, day, "", false},
        {day, day, "1971-01-01 00:00:00", false},
        {QDate(1971, 1, 1), day, "1971-01-01 00:00:00", true},
    };
    for (const SCase& c : cases) {
        UrlSearchCriteria criteria;
        criteria.dateFrom = c.from;
        criteria.dateTo = c.to;
        CUrlSearch search;
        search.SetCriteria(criteria);
        EXPECT_EQ(search.IsDateInRange(QString::fromLatin1(c.value)), c.in)
            << qPrintable(c.from.toString()) << ".." << qPrintable(c.to.toString()) << " " << c.value;
    }

    // Applied by the search, on the chosen date column only.
    UrlSearchCriteria criteria;
    criteria.dateKind = UrlSearchCriteria::kLastAccess;
    criteria.dateFrom = criteria.dateTo = day;
    // Three rows were last accessed on 2003-03-06, including row 15 with its padded date; deleted
    // rows 9 and 10 share the day but stay out, and row 13 on the day before misses.
    EXPECT_EQ(Search(criteria), (QStringList{"Kestro Search Page", "50% off_sale", "5 percent offsale"}));
    criteria.dateKind = UrlSearchCriteria::kLastVerify; // never set on any row
    EXPECT_EQ(Search(criteria), QStringList());
    // A dateKind of -1 applies no date filter: 13 rows, the live rows of folders 1, 2 and 3 (8 + 3
    // + 2).
    criteria.dateKind = -1;
    EXPECT_EQ(Search(criteria).size(), 13);
}

TEST_F(UrlSearchTest, QuotesAndWildcardsAreFoundLiterally)
{
    struct SCase
    {
        const char* text;
        QStringList names;
    };
    const SCase cases[] = {
        {"%", {"50% off_sale"}}, {"_", {"50% off_sale"}}, {"'", {"O'Neil"}},
        {"o'n", {"O'Neil"}},     {"') or 1=1 --", {}},
    };
    for (const SCase& c : cases) {
        UrlSearchCriteria criteria;
        criteria.text = QString::fromLatin1(c.text);
        criteria.inName = true;
        // From folder 2, so the folder-3 name "5 percent offsale" is in reach and must not match
        // "%" or "_".
        EXPECT_EQ(Search(criteria, 2), c.names) << c.text;
    }
}

TEST_F(UrlSearchTest, CancelKeepsTheHitsFoundSoFar)
{
    UrlSearchCriteria criteria;
    CUrlSearch search;
    search.SetCriteria(criteria);
    search.SetFolderIds(kestro::SearchFolderIds(Node(1), true));
    search.SetOutputColumns({QStringLiteral("url_name")});
    QStringList seen;
    // The observer sees each row before it is kept; cancelling on the fourth drops that row, so
    // three hits remain.
    search.SetRowObserver([&](const QString& name) {
        seen << name;
        if (seen.size() == 4)
            search.Cancel();
    });
    const SUrlSearchResult result = search.Run(m_tree.GetConnection());
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(seen.size(), 4);
    ASSERT_EQ(result.hits.size(), 3u);
    QSet<QString> found;
    for (const CBMListRow& row : result.hits)
        found << row.Value(0);
    // The kept hits are exactly the first three names seen, compared as sets.
    EXPECT_EQ(found, QSet<QString>(seen.begin(), seen.begin() + 3));
}

TEST_F(UrlSearchTest, HitsCarryTheListColumnsAndTheirId)
{
    UrlSearchCriteria criteria;
    criteria.text = QStringLiteral("deep");
    criteria.inName = true;
    CUrlSearch search;
    search.SetCriteria(criteria);
    search.SetFolderIds({3});
    search.SetOutputColumns({QStringLiteral("url_address"), QStringLiteral("url_keywords")});
    const SUrlSearchResult result = search.Run(m_tree.GetConnection());
    ASSERT_EQ(result.hits.size(), 1u);
    // The hit's ItemData is url_id 14, and its values follow the order of the output columns.
    EXPECT_EQ(result.hits[0].ItemData(), 14);
    EXPECT_EQ(result.hits[0].Values(), (std::vector<QString>{"http://deep.test/", "KESTRO,gamma"}));

    // A column the table does not have is refused before anything runs.
    search.SetOutputColumns({QStringLiteral("url_name from kt_url; --")});
    // The run fails with ok false.
    EXPECT_FALSE(search.Run(m_tree.GetConnection()).ok);
}

TEST_F(UrlSearchTest, AFileThatCannotBeReadIsAnErrorNotAnEmptyResult)
{
    CUrlSearch search;
    search.SetFolderIds({1});
    // A null connection fails with an error text instead of an empty hit list.
    SUrlSearchResult result = search.Run(nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());

    CNXDBConnect closed;
    result = search.Run(&closed);
    EXPECT_FALSE(result.ok);

    // The file closes while the search waits on the window between rows.
    CNXDBConnect own;
    ASSERT_TRUE(own.OpenJet(m_path, QString(), GetDocumentDatabasePassword()));
    int rows = 0;
    // Closing the connection on the second row ends the run with the closed-file text and no hits
    // kept, not the rows read so far.
    search.SetRowObserver([&](const QString&) {
        if (++rows == 2)
            own.Close();
    });
    result = search.Run(&own);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, kestro::FileClosedText());
    EXPECT_TRUE(result.hits.empty());
    EXPECT_EQ(rows, 2);
    // Cleared so the runs below do not touch the closed connection.
    search.SetRowObserver({});

    // With kt_url dropped, the run through the tree's connection fails with a message rather than
    // returning nothing.
    ExecOn(m_path, {QStringLiteral("drop table kt_url")});
    result = search.Run(m_tree.GetConnection());
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
}

TEST(UrlSearchCaptionTest, CountText)
{
    // The count appears in full after three spaces, from 0 up to 50000 with no separators.
    EXPECT_EQ(kestro::SearchResultCaption(0), QStringLiteral("Result of searching   Total 0 URLs"));
    EXPECT_EQ(kestro::SearchResultCaption(50000), QStringLiteral("Result of searching   Total 50000 URLs"));
}

} // namespace
