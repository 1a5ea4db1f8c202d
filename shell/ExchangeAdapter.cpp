#include "shell/ExchangeAdapter.h"

#include "exchange/DocumentQueries.h"
#include "foundation/db/NXDBConnect.h"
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

CExchangeAdapter::CExchangeAdapter(CTabClassView& view, CSettingsStore& settings)
    : m_view(view), m_settings(settings)
{
}

CExchangeAdapter::~CExchangeAdapter()
{
    if (m_bImporting)
        EndImport(nullptr);
}

void CExchangeAdapter::BeginImport()
{
    m_defaults = CUrlDefaults::Load(m_settings);
    m_pInserter = std::make_unique<CUrlInserter>(&m_view.GetTree().GetConnection());
    m_bImporting = true;
    m_nAddedFolders = m_nAddedUrls = 0;
}

bool CExchangeAdapter::EndImport(QString* error)
{
    if (!m_bImporting)
        return true;
    const bool committed = Commit(error);
    m_bImporting = false;
    m_pInserter.reset();
    m_view.GetGuards().IncrementModifyTimes(m_nAddedFolders + m_nAddedUrls + 1);
    return committed;
}

TFolderItem CExchangeAdapter::ItemOf(CBMFolderNode* node) const
{
    if (!node)
        return kNoFolderItem;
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
        for (const auto& child : node->children)
            children.append(ItemOf(child.get()));
    }
    return children;
}

bool CExchangeAdapter::EnsureConnection(QString* error)
{
    CBMDBTree& tree = m_view.GetTree();
    if (tree.EnsureCurrentConnection())
        return true;
    SetError(error, tree.GetConnection().GetLastError().isEmpty() ? QStringLiteral("no file is open")
                                                                  : tree.GetConnection().GetLastError());
    return false;
}

bool CExchangeAdapter::ForEachUrl(int folderId, const std::function<bool(const SUrlRow&)>& visit,
                                  QString* error)
{
    return EnsureConnection(error) &&
           kestro::ForEachFolderUrl(m_view.GetTree().GetConnection(), folderId, visit, error);
}

bool CExchangeAdapter::GetUrlCounts(QHash<int, int>& counts, QString* error)
{
    return EnsureConnection(error) &&
           kestro::ReadFolderUrlCounts(m_view.GetTree().GetConnection(), counts, error);
}

bool CExchangeAdapter::EnsureBatch(QString* error)
{
    if (!m_bImporting) {
        SetError(error, QStringLiteral("no import is running"));
        return false;
    }
    if (m_bInBatch)
        return true;
    if (!EnsureConnection(error))
        return false;
    CNXDBConnect& db = m_view.GetTree().GetConnection();
    if (!db.BeginTrans()) {
        SetError(error, db.GetLastError());
        return false;
    }
    m_bInBatch = true;
    return true;
}

TFolderItem CExchangeAdapter::AddFolder(const QString& name, TFolderItem parent, QString* error)
{
    if (!EnsureBatch(error))
        return kNoFolderItem;
    QString reason;
    CBMFolderNode* node = m_view.GetFolderCommands().AddFolder(name, NodeOf(parent), &reason);
    if (!node) {
        SetError(error, reason);
        return kNoFolderItem;
    }
    const TFolderItem item = ItemOf(node);
    m_batchFolders.push_back(item);
    return item;
}

bool CExchangeAdapter::AddUrl(const QString& name, const QString& address, int folderId, const QString* note,
                              QString* error)
{
    if (!EnsureBatch(error))
        return false;
    // The row the URL list's AddUrl writes, but the modify counter is left to EndImport.
    if (m_pInserter->Insert(kestro::NewUrlData(m_defaults, name, address, folderId, note), note != nullptr,
                            error) < 0)
        return false;
    ++m_nBatchUrls;
    return true;
}

bool CExchangeAdapter::Commit(QString* error)
{
    if (!m_bInBatch)
        return true;
    m_bInBatch = false;
    CNXDBConnect& db = m_view.GetTree().GetConnection();
    const bool committed = db.CommitTrans();
    if (committed) {
        m_nAddedFolders += int(m_batchFolders.size());
        m_nAddedUrls += m_nBatchUrls;
    } else {
        SetError(error, db.GetLastError());
        if (db.InTransaction())
            db.RollbackTrans();
        // Their rows are gone: so are their items, the deepest first, and their handles.
        for (auto it = m_batchFolders.rbegin(); it != m_batchFolders.rend(); ++it) {
            CBMFolderNode* node = NodeOf(*it);
            m_handles.remove(node);
            m_nodes[*it - 1] = nullptr;
            m_view.GetTree().DeleteItemTree(node);
        }
    }
    m_batchFolders.clear();
    m_nBatchUrls = 0;
    return committed;
}
