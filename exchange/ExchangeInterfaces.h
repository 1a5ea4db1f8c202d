#pragma once
// What the exchange tasks need of the bookmark store, as three small interfaces: a folder source
// that exports read, a bookmark sink that imports write into, and (ImpExpTask.h) the task
// context that shows progress. The store's views implement the first two with their AddFolder
// and AddUrl; tests and benchmarks use the document-file versions in DocumentExchangeStore.h.

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// An item of the folder tree (a folder or a file root) as its owner hands it out; 0 is none.
using TFolderItem = quintptr;
inline constexpr TFolderItem kNoFolderItem = 0;

// One kt_url row as the exports write it.
struct SUrlRow
{
    QString m_strName;
    QString m_strAddress;
    QString m_strNotes;
    int m_nLevel = 0;
    QString m_strKeywords;
    QString m_strLastAccTime;
};

// The kt_url columns a row of SUrlRow carries, by name, for imports that fill only some of them.
enum class EUrlColumn
{
    Name,
    Address,
    Level,
    Notes,
    Keywords,
    LastAccTime
};

class IFolderSource
{
public:
    virtual ~IFolderSource() = default;

    // The item's text in the tree (the folder name).
    virtual QString GetItemText(TFolderItem item) const = 0;
    // The folder's type_id; -1 when the item is not a folder.
    virtual int GetFolderId(TFolderItem item) const = 0;
    // The tree path shown in progress texts, each folder followed by a backslash.
    virtual QString GetItemPath(TFolderItem item) const = 0;
    // The child folders in tree order (hidden rows are not in the tree).
    virtual QList<TFolderItem> GetChildren(TFolderItem item) const = 0;
    // Every kt_url row of the folder whatever its edit_flag, in the order the database gives;
    // visit returns false to stop early. False with the reason when the rows can't be read.
    virtual bool ForEachUrl(int folderId, const std::function<bool(const SUrlRow&)>& visit,
                            QString* error) = 0;
    // The number of kt_url rows of every folder of the file, by type_id, from one grouped query.
    virtual bool GetUrlCounts(QHash<int, int>& counts, QString* error) = 0;
};

class IBookmarkSink
{
public:
    virtual ~IBookmarkSink() = default;

    virtual int GetFolderId(TFolderItem item) const = 0;
    virtual QString GetItemPath(TFolderItem item) const = 0;
    // A new folder under a folder item (its other columns take their defaults), shown in the
    // tree; raises the modify counter. None, with the reason, on failure; never a message box.
    virtual TFolderItem AddFolder(const QString& name, TFolderItem parent, QString* error) = 0;
    // A new bookmark in the folder with the saved bookmark defaults; a null note leaves the
    // column out. Raises the modify counter. False, with the reason, on failure; never a box.
    virtual bool AddUrl(const QString& name, const QString& address, int folderId, const QString* note,
                        QString* error) = 0;
    // A new bookmark in the folder holding the row's given columns; the others keep the table's
    // own defaults, not the saved bookmark defaults. Otherwise as AddUrl.
    virtual bool AddUrlColumns(const SUrlRow& row, const QList<EUrlColumn>& columns, int folderId,
                               QString* error);
    // Makes what was added so far stay, whatever happens later; adds are grouped between calls.
    virtual bool Commit(QString* error) = 0;
};

struct UrlPropData;
class CNXDBConnect;

// What the document import writes whole rows through: the file's own connection inside the open
// batch, the tree that shows the folders it wrote, and the store's one bookmark add path.
class IDocumentSink
{
public:
    virtual ~IDocumentSink() = default;

    // -1 when the item is a file root.
    virtual int GetFolderId(TFolderItem item) const = 0;
    virtual QString GetItemPath(TFolderItem item) const = 0;
    // The path of the file written into.
    virtual QString GetFilePath() const = 0;
    // The file's connection with the batch's transaction open; none, with the reason.
    virtual CNXDBConnect* BatchConnection(QString* error) = 0;
    // Shows a folder row just written through that connection; none, with the reason.
    virtual TFolderItem ShowFolder(const QString& name, int typeId, TFolderItem parent, QString* error) = 0;
    // A new bookmark with every column of data (a new key, edit_flag 'A'); without withNotes the
    // note is left to the table. The new url_id, or -1 with the reason.
    virtual long AddUrlRow(const UrlPropData& data, bool withNotes, QString* error) = 0;
    // Makes what was written so far stay; writes are grouped between calls.
    virtual bool Commit(QString* error) = 0;
};

namespace kestro {

// The number of kt_url rows of the item's folder and of every folder below it, from the counts
// of IFolderSource::GetUrlCounts.
int CountFolderUrls(const IFolderSource& source, TFolderItem item, const QHash<int, int>& counts);

// Makes the sink's adds stay after the caller added pending of them since its last commit; when
// that fails they are lost with the batch. The number lost (0 when nothing was pending or the
// commit held), with the reason.
int CommitCountingLost(IBookmarkSink& sink, int pending, QString* error);

} // namespace kestro
