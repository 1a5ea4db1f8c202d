/*
 * Runs the two reads through the record layer: a select filtered by folder, walked row by row into
 * one reused SUrlRow, and a grouped count collected into a hash.
 */
#include "exchange/DocumentQueries.h"

#include "foundation/db/NXDBRecordset.h"

namespace kestro {

bool ForEachFolderUrl(CNXDBConnect& db, int folderId, const std::function<bool(const SUrlRow&)>& visit,
                      QString* error)
{
    CNXDBRecordset rs(&db);
    // The folder id goes into the SQL through arg(int) as a plain decimal number.
    if (!rs.Open(QStringLiteral("select url_name, url_address, url_notes, url_level, url_keywords, "
                                "url_lastacctime from kt_url "
                                "where url_type_id = %1")
                     .arg(folderId))) {
        if (error)
            *error = rs.GetLastError();
        return false;
    }
    // Every member of the reused row is overwritten for each record, so nothing carries over from
    // the row before.
    SUrlRow row;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        rs.GetFieldString(0, row.m_strName);
        rs.GetFieldString(1, row.m_strAddress);
        rs.GetFieldString(2, row.m_strNotes);
        QString level;
        rs.GetFieldString(3, level);
        // The level is read as text. toInt gives 0 for text that is not a whole number.
        row.m_nLevel = level.toInt();
        rs.GetFieldString(4, row.m_strKeywords);
        rs.GetFieldString(5, row.m_strLastAccTime);
        // Stopping early is not a failure: the function still returns true.
        if (!visit(row))
            break;
    }
    return true;
}

bool ReadFolderUrlCounts(CNXDBConnect& db, QHash<int, int>& counts, QString* error)
{
    counts.clear();
    CNXDBRecordset rs(&db);
    if (!rs.Open(
            QStringLiteral("select url_type_id, count(*) as UrlCount from kt_url group by url_type_id"))) {
        if (error)
            *error = rs.GetLastError();
        return false;
    }
    for (; !rs.IsEOF(); rs.MoveNext()) {
        int folder = 0, count = 0;
        // A group is stored only when both its id and its count read as integers.
        if (rs.GetFieldInt(QStringLiteral("url_type_id"), folder) &&
            rs.GetFieldInt(QStringLiteral("UrlCount"), count))
            counts.insert(folder, count);
    }
    return true;
}

} // namespace kestro
