#pragma once
// The exchange tasks' view of the folder pane, on the file current when it is made: whatever opens
// or is selected meanwhile, it reads and writes that file only, and nothing once it has left the
// list. As a folder source it walks the folder tree and reads bookmarks on the file's connection;
// as a bookmark sink it adds folders through the folder commands and bookmarks through the
// store's one add path with the user's saved bookmark defaults. An import runs between
// BeginImport and EndImport: the defaults are read once, adds are grouped into transactions that
// the task commits, and the modify counter rises in each batch's own transaction by what the
// batch stored, so that an import killed half-way leaves a counter that matches the file.

#include "exchange/ExchangeInterfaces.h"
#include "store/DBTreeFile.h"

#include <QHash>

#include <memory>

#include <vector>

class CNXDBConnect;
class CSettingsStore;
class CUrlAddBatch;
class CTabClassView;
struct CBMFolderNode;

class CExchangeAdapter final : public IFolderSource, public IBookmarkSink, public IDocumentSink
{
public:
    // settings: where the saved bookmark defaults are read. Neither is owned. file: the file to
    // work on, the current one by default.
    CExchangeAdapter(CTabClassView& view, CSettingsStore& settings, const SFileRef& file);
    CExchangeAdapter(CTabClassView& view, CSettingsStore& settings);
    // Ends an import still running.
    ~CExchangeAdapter() override;
    CExchangeAdapter(const CExchangeAdapter&) = delete;
    CExchangeAdapter& operator=(const CExchangeAdapter&) = delete;

    // The tasks get handles of the adapter's own, not the tree's nodes: an item taken out of the
    // tree while a task still holds it (a batch that could not be committed) becomes none.
    TFolderItem ItemOf(CBMFolderNode* node) const;
    CBMFolderNode* NodeOf(TFolderItem item) const;

    // Starts an import into the adapter's file; the caller has passed the modify-password gate.
    void BeginImport();
    // Makes what is still pending stay. The counter has risen with each committed batch by one
    // for each folder and bookmark added through the store's add path (rows a document import
    // copies count nothing of their own), and by one for the import itself with its first
    // batch; an import that committed none counts that one here (also after a cancel or a
    // failure). False, with the reason, when the pending adds could not be committed.
    bool EndImport(QString* error);
    bool IsImporting() const { return m_bImporting; }
    const SFileRef& GetFile() const { return m_file; }
    int AddedFolders() const { return m_nAddedFolders; }
    int AddedUrls() const;

    // IFolderSource
    QString GetItemText(TFolderItem item) const override;
    int GetFolderId(TFolderItem item) const override;
    QString GetItemPath(TFolderItem item) const override;
    QList<TFolderItem> GetChildren(TFolderItem item) const override;
    bool ForEachUrl(int folderId, const std::function<bool(const SUrlRow&)>& visit, QString* error) override;
    bool GetUrlCounts(QHash<int, int>& counts, QString* error) override;

    // IBookmarkSink
    TFolderItem AddFolder(const QString& name, TFolderItem parent, QString* error) override;
    bool AddUrl(const QString& name, const QString& address, int folderId, const QString* note,
                QString* error) override;
    bool AddUrlColumns(const SUrlRow& row, const QList<EUrlColumn>& columns, int folderId,
                       QString* error) override;
    bool Commit(QString* error) override;

    // IDocumentSink
    QString GetFilePath() const override;
    CNXDBConnect* BatchConnection(QString* error) override;
    TFolderItem ShowFolder(const QString& name, int typeId, TFolderItem parent, QString* error) override;
    long AddUrlRow(const UrlPropData& data, bool withNotes, QString* error) override;

    // Asks for another file's open password as opening a file asks it.
    bool AskOpenPassword(const QString& storedDigest);

private:
    // Opens the transaction of a batch before its first add.
    bool EnsureBatch(QString* error);
    // The file's connection, opened; none, with the reason, once the file has left the list.
    CNXDBConnect* Connection(QString* error);
    // Raises the counter inside the open batch's transaction; false, with the reason.
    bool RaiseCounterInBatch(int rise, QString* error);

    CTabClassView& m_view;
    CSettingsStore& m_settings;
    const SFileRef m_file;                       // taken when the adapter is made
    std::shared_ptr<CNXDBConnect> m_pImportDb;   // held while an import runs
    std::unique_ptr<CUrlAddBatch> m_pAdds;       // the import's adds, on m_pImportDb
    mutable std::vector<CBMFolderNode*> m_nodes; // handle = index + 1; none once out of the tree
    mutable QHash<const CBMFolderNode*, TFolderItem> m_handles;
    bool m_bImporting = false;
    // The folders shown in the tree for the open batch: taken out again when it can't be committed.
    std::vector<TFolderItem> m_batchFolders;
    int m_nBatchAdds = 0;          // folders and bookmarks the store's add path wrote in the open batch
    bool m_bImportCounted = false; // the import's own rise is in a committed batch
    int m_nAddedFolders = 0;       // committed
    int m_nAddedUrls = 0;          // once the import has ended
};
