#pragma once
// The bookmark search, without any user interface: criteria, the folders to look in and a cancel
// flag in, the hit rows out. One query reads the rows of every folder searched; the text and the
// dates are matched here, so no search text ever reaches SQL.

#include "foundation/ui/BMListModel.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <ctime>
#include <functional>
#include <vector>

class CNXDBConnect;
struct sqlite3_stmt;
struct CBMFolderNode;

// A status flag must be 'Y', must be 'N', or may be either.
enum class EStatusFilter
{
    Any,
    Yes,
    No,
};

struct UrlSearchCriteria
{
    enum EScope
    {
        kSelectedFolder = 0,
        kEntireFile = 1,
    };
    enum EDateKind
    {
        kNoDate = 0,
        kLastAccess = 1,
        kLastVerify = 2,
        kLastUpdate = 3,
    };

    QString text; // looked for as one piece
    bool inName = false;
    bool inUrl = false;
    bool inNotes = false;
    bool inKeywords = false;
    int scope = kSelectedFolder;
    int dateKind = kNoDate; // any other value: no date filter
    QDate dateFrom = QDate::currentDate();
    QDate dateTo = QDate::currentDate();
    EStatusFilter valid = EStatusFilter::Any;
    EStatusFilter duplicated = EStatusFilter::Any;
    EStatusFilter updated = EStatusFilter::Any;
    bool includeSubfolders = true;
    bool caseSensitive = false;
};

struct SUrlSearchResult
{
    std::vector<CBMListRow> hits; // in the order found: folder by folder, each in stored order
    bool ok = true;
    bool cancelled = false;
    QString error; // why nothing could be searched
};

namespace kestro {

// The folder ids a search from this tree item reads, in the tree's order: a folder's own, and with
// subfolders those of its whole subtree. A file root holds no bookmarks of its own.
std::vector<int> SearchFolderIds(const CBMFolderNode* start, bool includeSubfolders);

// "Result of searching   Total %ld URLs".
QString SearchResultCaption(long count);

} // namespace kestro

class CUrlSearch
{
public:
    CUrlSearch() = default;
    virtual ~CUrlSearch() = default;
    CUrlSearch(const CUrlSearch&) = delete;
    CUrlSearch& operator=(const CUrlSearch&) = delete;

    void SetCriteria(const UrlSearchCriteria& criteria);
    const UrlSearchCriteria& GetCriteria() const { return m_criteria; }
    // The folders to read (kestro::SearchFolderIds); none finds nothing. wholeFile: they are all
    // the file's folders, so the table is read straight through rather than folder by folder.
    void SetFolderIds(std::vector<int> ids, bool wholeFile = false)
    {
        m_folderIds = std::move(ids);
        m_bWholeFile = wholeFile;
    }
    // What each hit carries, in order: the columns the list shows. Its item data is url_id. Each
    // text is read as a folder load reads it (CListRowReader); the formatter, when given, makes it
    // (by its column's place) the text the list shows, so that the hits go to the list as they
    // are; without one they stay as read. showsStored, when given, tells the columns (by place)
    // the formatter leaves as read: they are copied with no formatting call.
    using CellFormatter = std::function<QString(int column, const QString& stored)>;
    void SetOutputColumns(const QStringList& columns, CellFormatter formatter = {},
                          std::function<bool(int column)> showsStored = {})
    {
        m_outputColumns = columns;
        m_formatter = std::move(formatter);
        m_showsStored = std::move(showsStored);
    }
    // Called with each row's name before the row is matched; it may pump events and cancel.
    void SetRowObserver(std::function<void(const QString& name)> observer)
    {
        m_observer = std::move(observer);
    }

    // Stops the search at the next row; what was found so far is kept.
    void Cancel() { m_bCancel = true; }
    bool IsCancelled() const { return m_bCancel; }

    // Reads the folders' rows through the connection of the file searched.
    SUrlSearchResult Run(CNXDBConnect* connection);

    // The rows of the folders that pass the status filters, leaving out those marked deleted.
    QString BuildSql() const;
    // Whether a stored date falls on a day from the from-day to the to-day, both included.
    bool IsDateInRange(const QString& dateText) const;
    bool MatchText(const QString& name, const QString& address, const QString& notes,
                   const QString& keywords) const;

private:
    bool Found(const QString& field) const;
    // Found for the text of the statement's column, read as bytes where it is ASCII.
    bool FieldMatches(sqlite3_stmt* statement, int column) const;

    UrlSearchCriteria m_criteria;
    QString m_strLowerText;
    // The text sought as ASCII bytes (lower case unless the case counts); empty when it is not ASCII.
    QByteArray m_asciiText;
    std::time_t m_lower = 0;
    std::time_t m_upper = -1;
    std::vector<int> m_folderIds;
    QStringList m_outputColumns;
    CellFormatter m_formatter;
    std::function<bool(int column)> m_showsStored;
    std::function<void(const QString&)> m_observer;
    bool m_bWholeFile = false;
    bool m_bCancel = false;
};
