#pragma once
// A folder source and bookmark sink over one document file, for tests and benchmarks: the
// folder tree read once from kt_type, folders added with the columns of the store's AddFolder
// and bookmarks through the store's one add path (with the built-in bookmark defaults; the saved
// defaults are the program's business). Adds are grouped into one transaction until Commit. The
// program itself hands the tasks the folder view's adapter instead.

#include "exchange/ExchangeInterfaces.h"
#include "foundation/db/NXDBConnect.h"

#include <memory>
#include <vector>

class CUrlAddBatch;
struct UrlPropData;

struct sqlite3_stmt;

class CDocumentExchangeStore : public IFolderSource, public IBookmarkSink, public IDocumentSink
{
public:
    CDocumentExchangeStore();
    // Commits what is still pending.
    ~CDocumentExchangeStore() override;
    CDocumentExchangeStore(const CDocumentExchangeStore&) = delete;
    CDocumentExchangeStore& operator=(const CDocumentExchangeStore&) = delete;

    bool Open(const QString& path, QString* error);
    CNXDBConnect& GetConnection() { return m_db; }

    // The file's root item (not a folder) and the folder items.
    TFolderItem GetRootItem() const { return m_nodes.empty() ? kNoFolderItem : 1; }
    TFolderItem FindFolder(int typeId) const;
    TFolderItem GetParent(TFolderItem item) const;

    QString GetItemText(TFolderItem item) const override;
    int GetFolderId(TFolderItem item) const override;
    QString GetItemPath(TFolderItem item) const override;
    QList<TFolderItem> GetChildren(TFolderItem item) const override;
    bool ForEachUrl(int folderId, const std::function<bool(const SUrlRow&)>& visit, QString* error) override;
    bool GetUrlCounts(QHash<int, int>& counts, QString* error) override;

    TFolderItem AddFolder(const QString& name, TFolderItem parent, QString* error) override;
    bool AddUrl(const QString& name, const QString& address, int folderId, const QString* note,
                QString* error) override;
    bool AddUrlColumns(const SUrlRow& row, const QList<EUrlColumn>& columns, int folderId,
                       QString* error) override;
    bool Commit(QString* error) override;

    QString GetFilePath() const override { return m_db.GetPath(); }
    CNXDBConnect* BatchConnection(QString* error) override;
    TFolderItem ShowFolder(const QString& name, int typeId, TFolderItem parent, QString* error) override;
    long AddUrlRow(const UrlPropData& data, bool withNotes, QString* error) override;

private:
    struct SNode
    {
        int m_nTypeId = -1; // -1 for the file root
        QString m_strName;
        TFolderItem m_hParent = kNoFolderItem;
        QList<TFolderItem> m_children;
    };

    const SNode* Node(TFolderItem item) const;
    bool AddUrlData(const UrlPropData& data, bool withNotes, QString* error);
    TFolderItem AddNode(int typeId, const QString& name, TFolderItem parent);
    bool Prepare(sqlite3_stmt*& statement, const char* sql, QString* error);
    // Runs an insert once; false with the database's reason.
    bool Step(sqlite3_stmt* insert, QString* error);
    int NewFolderKey(QString* error);
    QString DbError() const;
    void Finalize();

    CNXDBConnect m_db;
    std::vector<SNode> m_nodes;            // item = index + 1
    std::unique_ptr<CUrlAddBatch> m_pAdds; // on m_db; its transaction is the batch's
    int m_nPendingFolders = 0;
    int m_nNextTypeId = -1;               // the last folder key given in this batch; -1 before the first
    sqlite3_stmt* m_pMaxTypeId = nullptr; // owned, finalised with the store
    sqlite3_stmt* m_pInsertFolder = nullptr;
};

namespace kestro {

// A new bookmark row of the folder with the given columns of row and the record's initial values
// (the table's defaults) elsewhere; withNotes tells whether url_notes is among them.
UrlPropData UrlDataOfColumns(const SUrlRow& row, const QList<EUrlColumn>& columns, int folderId,
                             bool* withNotes);

} // namespace kestro
