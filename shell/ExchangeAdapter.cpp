/*
 * Lets exchange tasks read and write one file shown in the folder view. ItemOf issues handles
 * lazily: a tree node gets its index plus 1 in m_nodes and a reverse entry in m_handles, so it
 * keeps the same handle. Adds need an import: BeginImport locks the file and creates the batch,
 * and adds group in the batch's transaction until Commit. Commit raises modify_times inside that
 * transaction; on failure it rolls back and deletes the tree items of the batch's folders.
 * EndImport commits, keeps the stored count, releases the lock and ensures the counter rose at
 * least once.
 */
#include "shell/ExchangeAdapter.h"

#include "exchange/DocumentQueries.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "shell/DocumentExchangeStore.h"
#include "store/BMDBTree.h"
#include "store/FileGuards.h"
#include "store/FolderCommands.h"
#include "store/TabClassView.h"
#include "store/UrlStore.h"

namespace {

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

CExchangeAdapter::CExchangeAdapter(CTabClassView& view, CSettingsStore& settings, const SFileRef& file)
    : m_view(view), m_settings(settings), m_file(file)
{
}

// The tree's current file is the one imported into.
CExchangeAdapter::CExchangeAdapter(CTabClassView& view, CSettingsStore& settings)
    : CExchangeAdapter(view, settings, view.GetTree().GetCurFileRef())
{
}

CExchangeAdapter::~CExchangeAdapter()
{
    // An import still running is ended, with its commit errors ignored.
    if (m_bImporting)
        EndImport(nullptr);
}

void CExchangeAdapter::BeginImport()
{
    // The bulk write cache is switched on only if the lock succeeded. The counters start from zero
    // for each import.
    m_pImportDb = m_file.Lock();
    if (m_pImportDb)
        m_pImportDb->SetBulkWriteCache(true);
    m_pAdds = std::make_unique<CUrlAddBatch>(m_pImportDb.get(), CUrlDefaults::Load(m_settings));
    m_bImporting = true;
    m_bImportCounted = false;
    m_nBatchAdds = m_nAddedFolders = m_nAddedUrls = 0;
}

bool CExchangeAdapter::EndImport(QString* error)
{
    if (!m_bImporting)
        return true;
    // Commit runs while the batch and lock still exist. Stored is read before the batch is
    // released, so AddedUrls can answer after the import.
    const bool committed = Commit(error);
    m_bImporting = false;
    m_nAddedUrls = m_pAdds->Stored();
    m_pAdds.reset();
    if (m_pImportDb)
        m_pImportDb->SetBulkWriteCache(false);
    m_pImportDb.reset();
    // If no commit raised the counter, because nothing was pending or the commits failed, it is
    // raised by one through the guards after the lock is released.
    if (!m_bImportCounted)
        m_view.GetGuards().IncrementModifyTimes(m_file, 1);
    return committed;
}

int CExchangeAdapter::AddedUrls() const
{
    // During an import the count is live from the batch; afterwards it is the count EndImport
    // kept.
    return m_pAdds ? m_pAdds->Stored() : m_nAddedUrls;
}

TFolderItem CExchangeAdapter::ItemOf(CBMFolderNode* node) const
{
    if (!node)
        return kNoFolderItem;
    // A known node returns its old handle; handles are never reused, and a rolled-back folder's
    // slot is nulled.
    if (const auto found = m_handles.constFind(node); found != m_handles.constEnd())
        return *found;
    m_nodes.push_back(node);
    const TFolderItem item = m_nodes.size();
    m_handles.insert(node, item);
    return item;
}

CBMFolderNode* CExchangeAdapter::NodeOf(TFolderItem item) const
{
    return item == kNoFolderItem || item > m_nodes.size() ? nullptr : m_nodes[item - 1];
}

QString CExchangeAdapter::GetItemText(TFolderItem item) const
{
    const CBMFolderNode* node = NodeOf(item);
    return node ? node->name : QString();
}

int CExchangeAdapter::GetFolderId(TFolderItem item) const
{
    const CBMFolderNode* node = NodeOf(item);
    // A node that is not a folder gives -1, like an unknown handle.
    return node && node->IsFolder() ? node->typeId : -1;
}

QString CExchangeAdapter::GetItemPath(TFolderItem item) const
{
    // The tree gives the selection's path for no item; a stale handle has none.
    CBMFolderNode* node = NodeOf(item);
    return node ? m_view.GetTree().GetItemPath(node) : QString();
}

QList<TFolderItem> CExchangeAdapter::GetChildren(TFolderItem item) const
{
    QList<TFolderItem> children;
    if (const CBMFolderNode* node = NodeOf(item)) {
        children.reserve(qsizetype(node->children.size()));
        // Children get handles as they are listed, so walking the tree registers each node it
        // visits.
        for (const auto& child : node->children)
            children.append(ItemOf(child.get()));
    }
    return children;
}

CNXDBConnect* CExchangeAdapter::Connection(QString* error)
{
    // The file must still be in the tree; the error tells a missing file from one that has been
    // closed.
    if (!m_view.GetTree().FindFile(m_file.handle)) {
        SetError(error, m_file.IsNone() ? QStringLiteral("no file is open") : kestro::FileClosedText());
        return nullptr;
    }
    CNXDBConnect* connection = m_view.GetTree().EnsureConnection(m_file.handle);
    if (!connection)
        SetError(error, m_file.Lock()->GetLastError());
    return connection;
}

bool CExchangeAdapter::ForEachUrl(int folderId, const std::function<bool(const SUrlRow&)>& visit,
                                  QString* error)
{
    CNXDBConnect* connection = Connection(error);
    return connection && kestro::ForEachFolderUrl(*connection, folderId, visit, error);
}

bool CExchangeAdapter::GetUrlCounts(QHash<int, int>& counts, QString* error)
{
    CNXDBConnect* connection = Connection(error);
    return connection && kestro::ReadFolderUrlCounts(*connection, counts, error);
}

bool CExchangeAdapter::EnsureBatch(QString* error)
{
    if (!m_bImporting) {
        SetError(error, QStringLiteral("no import is running"));
        return false;
    }
    // The batch is begun only when an import is running and the file's connection is available.
    return Connection(error) && m_pAdds->Begin(error);
}

TFolderItem CExchangeAdapter::AddFolder(const QString& name, TFolderItem parent, QString* error)
{
    if (!EnsureBatch(error))
        return kNoFolderItem;
    CBMFolderNode* parentNode = NodeOf(parent);
    // A parent outside the file being imported into is refused.
    if (m_view.GetTree().FileRefOf(parentNode) != m_file) {
        SetError(error, QStringLiteral("the parent is not a folder of the file being imported into"));
        return kNoFolderItem;
    }
    QString reason;
    // Each new folder is recorded in m_batchFolders, so a failed commit can remove its tree item,
    // and it counts toward the rise.
    CBMFolderNode* node = m_view.GetFolderCommands().AddFolder(name, parentNode, &reason);
    if (!node) {
        m_pAdds->Stands(&reason);
        SetError(error, reason);
        return kNoFolderItem;
    }
    const TFolderItem item = ItemOf(node);
    m_batchFolders.push_back(item);
    ++m_nBatchAdds;
    return item;
}

bool CExchangeAdapter::AddUrl(const QString& name, const QString& address, int folderId, const QString* note,
                              QString* error)
{
    // The row the URL list's AddUrl writes; the counter rises with the batch.
    const bool added = EnsureBatch(error) && m_pAdds->Add(name, address, folderId, note, error) >= 0;
    // Only a successful add raises the count.
    m_nBatchAdds += int(added);
    return added;
}

bool CExchangeAdapter::AddUrlColumns(const SUrlRow& row, const QList<EUrlColumn>& columns, int folderId,
                                     QString* error)
{
    bool withNotes = false;
    const UrlPropData data = kestro::UrlDataOfColumns(row, columns, folderId, &withNotes);
    const bool added = EnsureBatch(error) && m_pAdds->Add(data, withNotes, error) >= 0;
    m_nBatchAdds += int(added);
    return added;
}

bool CExchangeAdapter::RaiseCounterInBatch(int rise, QString* error)
{
    // A batch already lost fails at its commit, with its own reason.
    if (rise <= 0 || !m_pAdds->Stands())
        return true;
    CNXDBRecordset update(m_pImportDb.get());
    if (update.Open(QStringLiteral("update kt_file set modify_times = modify_times + %1 where file_id = 1")
                        .arg(rise)))
        return true;
    SetError(error, update.GetLastError());
    return false;
}

bool CExchangeAdapter::Commit(QString* error)
{
    if (!m_pAdds || !m_pAdds->IsOpen())
        return true;
    // The counter rises with the rows, in their transaction: a killed import leaves both or neither.
    const int rise = m_nBatchAdds + (m_bImportCounted ? 0 : 1);
    m_nBatchAdds = 0;
    const bool committed = RaiseCounterInBatch(rise, error) && m_pAdds->Commit(error);
    if (committed) {
        m_bImportCounted = true;
        // The tree's copy of the counter is kept in step with the file.
        if (DBTreeFile* entry = m_view.GetTree().FindFile(m_file.handle))
            entry->modifyTimes += rise;
        // Folders from ShowFolder count here too, because they are also in m_batchFolders.
        m_nAddedFolders += int(m_batchFolders.size());
    } else {
        m_pAdds->Rollback();
        // Their rows are gone: so are their items, the deepest first, and their handles.
        for (auto it = m_batchFolders.rbegin(); it != m_batchFolders.rend(); ++it) {
            CBMFolderNode* node = NodeOf(*it);
            m_handles.remove(node);
            m_nodes[*it - 1] = nullptr;
            m_view.GetTree().DeleteItemTree(node);
        }
    }
    m_batchFolders.clear();
    return committed;
}

QString CExchangeAdapter::GetFilePath() const
{
    const DBTreeFile* entry = m_view.GetTree().FindFile(m_file.handle);
    return entry ? entry->path : QString();
}

CNXDBConnect* CExchangeAdapter::BatchConnection(QString* error)
{
    // EnsureBatch has already checked the connection, so this second call returns it.
    return EnsureBatch(error) ? Connection(error) : nullptr;
}

TFolderItem CExchangeAdapter::ShowFolder(const QString& name, int typeId, TFolderItem parent, QString* error)
{
    CBMFolderNode* parentNode = NodeOf(parent);
    // ShowFolder needs a running import but neither begins the batch nor counts toward the rise.
    // It only inserts the tree item for a folder already written and tracks it, so a failed commit
    // can remove it.
    if (!m_bImporting || m_view.GetTree().FileRefOf(parentNode) != m_file) {
        SetError(error, QStringLiteral("the parent is not a folder of the file being imported into"));
        return kNoFolderItem;
    }
    CBMFolderNode* node = m_view.GetTree().InsertFolderItem(name, typeId, parentNode);
    if (!node) {
        SetError(error, QStringLiteral("the folder could not be shown in the tree"));
        return kNoFolderItem;
    }
    const TFolderItem item = ItemOf(node);
    m_batchFolders.push_back(item);
    return item;
}

long CExchangeAdapter::AddUrlRow(const UrlPropData& data, bool withNotes, QString* error)
{
    // Without a batch the result is -1, as for a failed add.
    return EnsureBatch(error) ? m_pAdds->Add(data, withNotes, error) : -1;
}

bool CExchangeAdapter::AskOpenPassword(const QString& storedDigest)
{
    return m_view.AskOpenPassword(storedDigest);
}
