#pragma once
// Copies the folders and bookmarks of another document file under a folder, or a file root, of
// the current one. The source is read on a connection of its own, after its open password was
// asked as opening the file asks it; the current file under another name is refused. Each table
// is read in one pass and rows marked 'D' or 'X' (deleted, hidden), or that a record does not
// load, are left out with what lies below them. A folder keeps all its columns under a new key
// with its parent mapped to the copy; a bookmark keeps all its columns under a new key in its
// folder's copy. Writes are grouped into batches; what was copied before a cancel or a failure
// stays. A folder that can't be written is reported once, with the folders and bookmarks below
// it that were not copied because of it; a batch that can't be saved is counted whole, and the
// copy goes on with the next row.

#include "exchange/ImpExpTask.h"
#include "foundation/db/NXDBConnect.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>

class CImportDocFile final : public CImpExpTask
{
public:
    // The sink is not owned.
    explicit CImportDocFile(IDocumentSink* sink);
    ~CImportDocFile() override;

    // 0 when the source can't be opened or read, its open password is not given, or it is the
    // file written into; else 1. A failure to read the rows ends the copy early.
    int Run() override;

    // Asks for the open password of the source until it matches the stored digest; false when
    // the user gave none. Without it a source with an open password is not read.
    std::function<bool(const QString& storedDigest)> m_askOpenPassword;

private:
    // Copies kt_type rows from the source to the target through statements prepared once.
    class CFolderRowCopy;

    struct SFolder
    {
        int m_nId = 0;
        int m_nParent = 0;
    };

    bool PassOpenPassword();
    bool ReadFolders(QList<SFolder>& folders, QString* error);
    // The number of bookmarks to copy; -1 with the reason.
    int CountUrls(QString* error);
    void CopyFolders(const QList<SFolder>& folders);
    // Copies one folder row under the target item; the copy's item, or none with the reason.
    TFolderItem CopyFolderRow(int sourceId, TFolderItem parent, QString* error);
    // Marks the folder and everything below it as not copied, and counts them.
    void FailSubtree(int sourceId, const QString& reason);
    bool CopyUrls(QString* error);
    // The folder id rows below the item get, 0 for the start when it is a file root; -1 when the
    // item is no longer a folder.
    int ParentId(TFolderItem item) const;
    bool Stopped() const { return IsCancelled(); }
    // Writes are grouped as the other imports group their adds (kCommitEvery, the interval); the
    // rows of a batch that could not be saved are counted as not added.
    void RowWritten(bool folder);
    void CommitBatch();

    IDocumentSink* m_pSink = nullptr; // not owned
    CNXDBConnect m_source;
    QString m_strCurrentPath;
    std::unique_ptr<CFolderRowCopy> m_pFolderCopy; // while the folders are copied
    QHash<int, QList<int>> m_children;             // source parent id -> child folder ids, in file order
    QHash<int, TFolderItem> m_targetItems;         // source folder id (0 the top) -> the copy's item
    QSet<int> m_failedFolders;                     // source ids not copied because of a failed folder
    QString m_strBatchEndedBy;                     // why a folder's write ended the batch's transaction
    int m_nFoldersSinceCommit = 0;
    int m_nUrlsSinceCommit = 0;
    QElapsedTimer m_commitTimer;
};
