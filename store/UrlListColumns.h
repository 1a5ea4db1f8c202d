#pragma once
// The bookmark table's columns as the URL list knows them, by column id: the column name, the
// title and, for ids 1 to 16, the width and alignment of the list column. Also the list's cell
// texts, its query and its caption, as pure functions.

#include <QString>
#include <QStringList>

namespace kestro {

inline constexpr int kUrlColumnCount = 44;
inline constexpr int kFirstListColumn = 1;
inline constexpr int kLastListColumn = 16;
inline constexpr int kUrlNameColumn = 1;
inline constexpr int kUrlLevelColumn = 3;

struct SUrlColumn
{
    const char* name;
    const char* title; // UTF-8
    int width;         // list columns only
    int format;        // 0 left, 1 right; list columns only
};

// nullptr for an id outside the table.
const SUrlColumn* UrlColumn(int id);

// What a cell of the column shows for the stored text: the level as stars, flags as "Yes"/"No",
// anything else as stored.
QString FormatUrlCellText(int columnId, const QString& stored);
// Whether FormatUrlCellText changes the column's texts (the level and the flags).
bool IsFormattedUrlColumn(int columnId);

// The folder's rows that are not marked 'D' or 'X': url_id first, then the named columns.
QString BuildUrlSelectSql(const QStringList& columnNames, long folderId);
// The same for the rows whose ids are bound to its idCount parameters, whatever their folders; a
// parameter left unbound (null) matches no row.
QString BuildUrlRowsSql(const QStringList& columnNames, int idCount);

// The caption over the list: the tree item's path, with the count for a folder.
QString UrlListCaption(const QString& itemPath, long folderId, int count);

} // namespace kestro
