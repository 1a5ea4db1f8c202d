/*
 * Runs a bookmark search as one SELECT over kt_url, limited to the chosen folder ids and status
 * flags, then filters each row here by date and text. SetCriteria works out the lowered text, its
 * ASCII bytes and the day bounds once, so it must come before Run. SetFolderIds, SetOutputColumns
 * and the whole-file flag shape the SQL that BuildSql writes. Run steps the statement and hands
 * each name to the observer, which may cancel. It reads each hit through CListRowReader, then
 * orders the hits by their folder's place in m_folderIds and then by rowid.
 */
#include "store/UrlSearch.h"

#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBError.h"
#include "foundation/db/NXDBStatement.h"
#include "foundation/util/DateTimeText.h"
#include "store/BMFolderTree.h"
#include "store/DBTreeFile.h"
#include "store/ListRowReader.h"
#include "store/UrlListColumns.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

namespace {

// Result columns of the query before the list's own.
enum
{
    kRowId,
    kId,
    kFolder,
    kName,
    kAddress,
    kNotes,
    kKeywords,
    kLastAccess,
    kLastVerify,
    kLastUpdate,
    // The count of fixed columns, here 10. They must keep the order of the select list in
    // BuildSql, because output column i is read from result column kFixedColumns + i.
    kFixedColumns
};

// A NULL column gives an empty string. A multi-byte value is decoded from UTF-8 using
// sqlite3_column_bytes, so embedded text of any length is taken whole.
QString Text(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text)
        return {};
    const int bytes = sqlite3_column_bytes(statement, column);
    // Flags and levels are one character: shared copies spare tens of thousands of allocations.
    static const std::array<QString, 128> kOneChar = [] {
        std::array<QString, 128> texts;
        for (int c = 0; c < 128; ++c)
            texts[size_t(c)] = QString(QChar(c));
        return texts;
    }();
    // A single byte below 128, such as a stored 'Y', returns the table's shared QString for that
    // character instead of building a new one.
    if (bytes == 1 && static_cast<unsigned char>(text[0]) < 128)
        return kOneChar[size_t(static_cast<unsigned char>(text[0]))];
    return QString::fromUtf8(text, bytes);
}

// The OR of all bytes stays below 0x80 only if no byte has its high bit set. An empty text counts
// as ASCII.
bool IsAscii(std::string_view text)
{
    unsigned char any = 0;
    for (char c : text)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// The same test on UTF-16 units: any unit of 0x80 or more sets a bit at or above 0x80 in the OR.
bool IsAscii(const QString& text)
{
    char16_t any = 0;
    for (QChar c : text)
        any |= c.unicode();
    return any < 0x80;
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether the ASCII text, lowered, holds the lower-case ASCII needle.
bool ContainsLowered(std::string_view text, std::string_view needle)
{
    if (needle.size() > text.size())
        return false;
    const size_t last = text.size() - needle.size();
    for (size_t i = 0; i <= last; ++i) {
        size_t j = 0;
        while (j < needle.size() && LowerAscii(text[i + j]) == needle[j])
            ++j;
        if (j == needle.size())
            return true;
    }
    return false;
}

// Any adds nothing. Yes on url_isvalid appends " and url_isvalid = 'Y'". The column name always
// comes from a literal in BuildSql.
QString FlagCondition(const char* column, EStatusFilter filter)
{
    if (filter == EStatusFilter::Any)
        return {};
    return QStringLiteral(" and %1 = '%2'")
        .arg(QLatin1String(column), filter == EStatusFilter::Yes ? QStringLiteral("Y") : QStringLiteral("N"));
}

// Output column names are pasted into the SQL, so Run accepts only names found in the column
// table.
bool IsUrlColumn(const QString& name)
{
    for (int id = 0; id < kestro::kUrlColumnCount; ++id) {
        if (name == QLatin1String(kestro::UrlColumn(id)->name))
            return true;
    }
    return false;
}

// The start of the from-day and the end of the to-day, written and read back the way stored
// dates are, so that the three compare alike.
std::time_t DayBound(const QDate& date, bool end)
{
    // An invalid date yields kInvalidTime, and IsDateInRange then rejects every row.
    if (!date.isValid())
        return kInvalidTime;
    const QString text =
        end ? QString::asprintf("%4d-%2d-%2d %d:%d:%d", date.year(), date.month(), date.day(), 23, 59, 59)
            : QString::asprintf("%4d-%2d-%2d %s:%s:%s", date.year(), date.month(), date.day(), "00", "00",
                                "00");
    return StringToTime(text);
}

} // namespace

namespace kestro {

// The top root yields no ids. A start that is not a folder adds no id of its own, only those of
// its subtree. The start is skipped inside the subtree, so its id is never listed twice.
std::vector<int> SearchFolderIds(const CBMFolderNode* start, bool includeSubfolders)
{
    std::vector<int> ids;
    if (!start || start->IsTopRoot())
        return ids;
    if (start->IsFolder())
        ids.push_back(start->typeId);
    if (!includeSubfolders)
        return ids;
    std::vector<CBMFolderNode*> subtree;
    CBMFolderTree::CollectSubtree(const_cast<CBMFolderNode*>(start), subtree);
    for (const CBMFolderNode* node : subtree) {
        if (node != start && node->IsFolder())
            ids.push_back(node->typeId);
    }
    return ids;
}

QString SearchResultCaption(long count)
{
    return QStringLiteral("Result of searching   Total %1 URLs").arg(count);
}

} // namespace kestro

// Must be called before Run. BuildSql, FieldMatches and IsDateInRange all read the values derived
// here.
void CUrlSearch::SetCriteria(const UrlSearchCriteria& criteria)
{
    m_criteria = criteria;
    m_strLowerText = criteria.text.toLower();
    const QString& sought = criteria.caseSensitive ? criteria.text : m_strLowerText;
    // When case counts, the bytes are the text as typed; otherwise they are the lowered text. An
    // empty result means a match is possible only in fields that are not ASCII.
    m_asciiText = IsAscii(sought) ? sought.toLatin1() : QByteArray();
    // The bounds are computed once here, not for each row.
    m_lower = DayBound(criteria.dateFrom, false);
    m_upper = DayBound(criteria.dateTo, true);
}

QString CUrlSearch::BuildSql() const
{
    // The ids are the tree's own numbers, written by this program, never text from outside.
    QStringList ids;
    // Ids become decimal numbers joined by commas, for example {3, 7} gives "3,7".
    ids.reserve(qsizetype(m_folderIds.size()));
    for (int id : m_folderIds)
        ids << QString::number(id);
    QString sql =
        QStringLiteral("select rowid, url_id, url_type_id, url_name, url_address, url_notes, url_keywords, "
                       "url_lastacctime, url_lastchktime, url_lastmfytime");
    for (const QString& column : m_outputColumns)
        sql += QStringLiteral(", ") + column;
    // "+" keeps the folder index out: row by row through it costs more than the whole table.
    sql += QStringLiteral(" from kt_url where %1url_type_id in (%2) and edit_flag not in ('D', 'X')")
               .arg(m_bWholeFile ? QStringLiteral("+") : QString(), ids.join(u','));
    sql += FlagCondition("url_isvalid", m_criteria.valid);
    sql += FlagCondition("url_isduplicated", m_criteria.duplicated);
    sql += FlagCondition("url_isupdated", m_criteria.updated);
    return sql;
}

// A text shorter than the 19 characters of "yyyy-MM-dd HH:mm:ss" never matches, so NULL or empty
// dates fall outside. Both bounds are inclusive.
bool CUrlSearch::IsDateInRange(const QString& dateText) const
{
    if (dateText.size() < 19 || m_lower == kInvalidTime || m_upper == kInvalidTime)
        return false;
    const std::time_t value = StringToTime(dateText);
    return value != kInvalidTime && m_lower <= value && value <= m_upper;
}

bool CUrlSearch::Found(const QString& field) const
{
    const UrlSearchCriteria& c = m_criteria;
    // The case-blind branch lowers the whole field on every call.
    return c.caseSensitive ? field.contains(c.text) : field.toLower().contains(m_strLowerText);
}

// Tests the column's raw UTF-8 bytes without making a QString, unless the field is not ASCII. A
// NULL column is treated as an empty ASCII field.
bool CUrlSearch::FieldMatches(sqlite3_stmt* statement, int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const std::string_view field(text ? text : "",
                                 text ? size_t(sqlite3_column_bytes(statement, column)) : 0);
    if (!IsAscii(field))
        return Found(Text(statement, column));
    // An ASCII text lowers to ASCII, so a text sought that is not ASCII is not in it.
    if (m_asciiText.isEmpty())
        return false;
    const std::string_view sought(m_asciiText.constData(), size_t(m_asciiText.size()));
    if (m_criteria.caseSensitive)
        return field.find(sought) != std::string_view::npos;
    return ContainsLowered(field, sought);
}

bool CUrlSearch::MatchText(const QString& name, const QString& address, const QString& notes,
                           const QString& keywords) const
{
    const UrlSearchCriteria& c = m_criteria;
    // With no text, or with no field chosen, every row passes.
    if (c.text.isEmpty() || !(c.inName || c.inUrl || c.inNotes || c.inKeywords))
        return true;
    return (c.inName && Found(name)) || (c.inUrl && Found(address)) || (c.inNotes && Found(notes)) ||
           (c.inKeywords && Found(keywords));
}

SUrlSearchResult CUrlSearch::Run(CNXDBConnect* connection)
{
    SUrlSearchResult result;
    // With no folders the result is empty and ok, and the connection is never touched.
    if (m_folderIds.empty())
        return result;
    for (const QString& column : m_outputColumns) {
        // Every output column is checked before BuildSql concatenates it into the query.
        if (!IsUrlColumn(column)) {
            result.ok = false;
            result.error = nxdb::FormatError(nxdb::kMsgFieldStringUnknown);
            return result;
        }
    }
    sqlite3* db = connection ? connection->GetHandle() : nullptr;
    if (!db) {
        result.ok = false;
        result.error = kestro::FileClosedText();
        return result;
    }
    // MayRun fills result.error itself when it refuses.
    if (!connection->MayRun(&result.error)) {
        result.ok = false;
        return result;
    }
    sqlite3_stmt* statement = nullptr;
    if (!nxdb::PrepareOne(db, BuildSql().toUtf8(), 0, &statement, &result.error)) {
        result.ok = false;
        return result;
    }

    int dateColumn = -1;
    // kNoDate or any unknown value leaves dateColumn at -1, so no date filter is applied.
    switch (m_criteria.dateKind) {
    case UrlSearchCriteria::kLastAccess:
        dateColumn = kLastAccess;
        break;
    case UrlSearchCriteria::kLastVerify:
        dateColumn = kLastVerify;
        break;
    case UrlSearchCriteria::kLastUpdate:
        dateColumn = kLastUpdate;
        break;
    default:
        break;
    }
    // Where each hit stands: its folder's place in the tree, then its place in the table.
    std::unordered_map<int, size_t> folderOrder;
    for (size_t i = 0; i < m_folderIds.size(); ++i)
        folderOrder.emplace(m_folderIds[i], i);
    // One (folder position, rowid) pair per hit, kept at the same index as result.hits.
    std::vector<std::pair<size_t, qint64>> order;
    int rc = SQLITE_ROW;
    const UrlSearchCriteria& c = m_criteria;
    const bool anyText = !c.text.isEmpty() && (c.inName || c.inUrl || c.inNotes || c.inKeywords);
    // Each hit read as a folder load reads the same row.
    std::vector<int> positions(size_t(m_outputColumns.size()));
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = kFixedColumns + int(i);
    CListRowReader reader(std::move(positions), m_formatter, m_showsStored);
    // Cancellation is checked before each step. After a cancel, rc still holds SQLITE_ROW, which
    // the error check below treats as no error.
    while (!m_bCancel && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QString name;
        if (m_observer) {
            // The name is read for every row when there is an observer. The name match below then
            // reuses it through Found instead of reading the column again.
            name = Text(statement, kName);
            m_observer(name);
            // The observer may have let the file go: its connection is then no longer ours to read.
            if (connection->GetHandle() != db) {
                result.ok = false;
                result.error = kestro::FileClosedText();
                result.hits.clear();         // rows of a file no longer shown
                sqlite3_finalize(statement); // a closed connection lingers until its statements go
                return result;
            }
            if (m_bCancel)
                break;
        }
        // The date filter runs before the text, so rows out of range never have their text read.
        if (dateColumn >= 0 && !IsDateInRange(Text(statement, dateColumn)))
            continue;
        // A text is read from its column only when something looks at it.
        if (anyText && !((c.inName && (m_observer ? Found(name) : FieldMatches(statement, kName))) ||
                         (c.inUrl && FieldMatches(statement, kAddress)) ||
                         (c.inNotes && FieldMatches(statement, kNotes)) ||
                         (c.inKeywords && FieldMatches(statement, kKeywords))))
            continue;
        // Each hit's item data is url_id.
        result.hits.push_back(reader.Read(statement, sqlite3_column_int64(statement, kId)));
        // The query returns only rows of listed folders, so the lookup finds them. Position 0 is
        // only a fallback.
        const auto folder = folderOrder.find(sqlite3_column_int(statement, kFolder));
        order.emplace_back(folder != folderOrder.end() ? folder->second : 0,
                           sqlite3_column_int64(statement, kRowId));
    }
    // Only an end other than a row or done counts as a failure. The hits found up to that point
    // are kept.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        result.ok = false;
        result.error = nxdb::FormatError(nxdb::kMsgMove, db);
    }
    sqlite3_finalize(statement);
    // Called only after the statement is finalized.
    connection->ReleaseCacheMemory();
    result.cancelled = m_bCancel;

    // Folder by folder in the tree's order, each folder's rows as stored.
    std::vector<size_t> index(result.hits.size());
    for (size_t i = 0; i < index.size(); ++i)
        index[i] = i;
    // Pairs compare by folder position and then by rowid. For example, (1,5), (0,9), (0,2) become
    // (0,2), (0,9), (1,5). Rowids are unique, so the lack of stability in std::sort never matters.
    std::sort(index.begin(), index.end(), [&order](size_t a, size_t b) { return order[a] < order[b]; });
    std::vector<CBMListRow> sorted;
    sorted.reserve(index.size());
    for (size_t i : index)
        sorted.push_back(std::move(result.hits[i]));
    result.hits = std::move(sorted);
    return result;
}
