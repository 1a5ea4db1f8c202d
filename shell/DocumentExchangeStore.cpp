/*
 * Opens one document file and mirrors its folder tree in m_nodes, where a handle is the index plus
 * 1, the file root is handle 1 and its type id is -1. Folder queries answer from that vector
 * alone, while bookmark queries go to the database. Writes share one CUrlAddBatch on the same
 * connection: AddFolder, AddUrlRow and BatchConnection begin its transaction. Commit raises
 * kt_file.modify_times by the number of adds inside that transaction before committing it.
 * m_nNextTypeId caches folder keys within one batch and is cleared whenever a new batch opens or a
 * folder written elsewhere is shown.
 */
#include "shell/DocumentExchangeStore.h"

#include "exchange/DocumentQueries.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBRecord.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/db/TreeLevels.h"
#include "store/UrlStore.h"

#include <sqlite3.h>

#include <limits>

namespace {

// Parameters 1 to 3 are the new key, the folder name and the parent's type id; each folder is
// written with edit_flag 'A'.
const char* const kInsertFolder =
    "insert into kt_type (type_id, type_name, parent_id, edit_flag) values (?1, ?2, ?3, 'A')";

void BindText(sqlite3_stmt* statement, int index, const QString& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when
    // this returns. The byte length is passed instead of -1, so the whole buffer is bound.
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

CDocumentExchangeStore::CDocumentExchangeStore() = default;

CDocumentExchangeStore::~CDocumentExchangeStore()
{
    // Commit comes first because Finalize releases the batch that holds the open transaction; its
    // errors have nowhere to go here.
    Commit(nullptr);
    Finalize();
}

void CDocumentExchangeStore::Finalize()
{
    m_pAdds.reset();
    // Each pointer is nulled after finalising, so Open followed by the destructor never finalises
    // a statement twice; finalising a null statement does nothing in SQLite.
    for (sqlite3_stmt** statement : {&m_pMaxTypeId, &m_pInsertFolder}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
}

bool CDocumentExchangeStore::Open(const QString& path, QString* error)
{
    // Reopening commits the previous file's pending adds and drops its statements and tree first.
    // If the open then fails, m_pAdds stays empty, so every write reports an error.
    Commit(nullptr);
    Finalize();
    m_nodes.clear();
    if (!m_db.OpenJet(path, QString(), GetDocumentDatabasePassword())) {
        SetError(error, m_db.GetLastError());
        return false;
    }
    // Imports touch every index of kt_url; a larger page cache keeps them from being re-read.
    sqlite3_exec(m_db.GetHandle(), "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    QString title;
    CNXDBRecordset rs(&m_db);
    if (rs.Open(QStringLiteral("select file_title from kt_file")) && !rs.IsEOF())
        rs.GetFieldString(QStringLiteral("file_title"), title);
    // The root is added first so it becomes handle 1, which GetRootItem returns; with no title, or
    // an empty one, it reads "Untitled file".
    AddNode(-1, title.isEmpty() ? QStringLiteral("Untitled file") : title, kNoFolderItem);

    std::vector<NXDBTreeRow> rows;
    if (!ReadTreeLevels(&m_db, QStringLiteral("kt_type"), QStringLiteral("type_id"),
                        QStringLiteral("parent_id"), QStringLiteral("type_name"), QStringLiteral("edit_flag"),
                        0, rows)) {
        SetError(error, m_db.GetLastError());
        return false;
    }
    // Parents come before their children, so a row's parent item already exists.
    std::vector<TFolderItem> items(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const TFolderItem parent = rows[i].parentRow < 0 ? GetRootItem() : items[size_t(rows[i].parentRow)];
        items[i] = AddNode(rows[i].id, rows[i].name, parent);
    }
    m_pAdds = std::make_unique<CUrlAddBatch>(&m_db, CUrlDefaults());
    // The second statement is prepared only if the first succeeded; on a failure Open returns
    // false even though the tree is already loaded.
    return Prepare(m_pMaxTypeId, "select max(type_id) + 1 from kt_type", error) &&
           Prepare(m_pInsertFolder, kInsertFolder, error);
}

bool CDocumentExchangeStore::Prepare(sqlite3_stmt*& statement, const char* sql, QString* error)
{
    if (sqlite3_prepare_v2(m_db.GetHandle(), sql, -1, &statement, nullptr) == SQLITE_OK)
        return true;
    SetError(error, DbError());
    return false;
}

bool CDocumentExchangeStore::Step(sqlite3_stmt* insert, QString* error)
{
    const int rc = sqlite3_step(insert);
    // The reset happens whatever the result, so the statement can be bound again at once; rc was
    // taken before it.
    sqlite3_reset(insert);
    if (rc == SQLITE_DONE)
        return true;
    SetError(error, DbError());
    return false;
}

QString CDocumentExchangeStore::DbError() const
{
    return m_db.GetHandle() ? QString::fromUtf8(sqlite3_errmsg(m_db.GetHandle()))
                            : QStringLiteral("not open");
}

TFolderItem CDocumentExchangeStore::AddNode(int typeId, const QString& name, TFolderItem parent)
{
    // The new handle is the vector's size, so handles start at 1, and children keep the order in
    // which they were added.
    m_nodes.push_back({typeId, name, parent, {}});
    const TFolderItem item = m_nodes.size();
    if (parent != kNoFolderItem)
        m_nodes[parent - 1].m_children.append(item);
    return item;
}

const CDocumentExchangeStore::SNode* CDocumentExchangeStore::Node(TFolderItem item) const
{
    // Valid handles run from 1 to the node count; anything else gives null.
    return item == kNoFolderItem || item > m_nodes.size() ? nullptr : &m_nodes[item - 1];
}

TFolderItem CDocumentExchangeStore::FindFolder(int typeId) const
{
    // The search starts at index 1 to skip the root, whose -1 would otherwise match a lookup of
    // -1; the first match wins.
    for (size_t i = 1; i < m_nodes.size(); ++i) {
        if (m_nodes[i].m_nTypeId == typeId)
            return i + 1;
    }
    return kNoFolderItem;
}

TFolderItem CDocumentExchangeStore::GetParent(TFolderItem item) const
{
    const SNode* node = Node(item);
    return node ? node->m_hParent : kNoFolderItem;
}

QString CDocumentExchangeStore::GetItemText(TFolderItem item) const
{
    const SNode* node = Node(item);
    return node ? node->m_strName : QString();
}

int CDocumentExchangeStore::GetFolderId(TFolderItem item) const
{
    const SNode* node = Node(item);
    return node ? node->m_nTypeId : -1;
}

QString CDocumentExchangeStore::GetItemPath(TFolderItem item) const
{
    QString path;
    // Each name up to and including the root's is prepended with a trailing backslash: root
    // "Links" and folder "Work" give "Links\Work\". An unknown handle gives an empty path.
    for (const SNode* node = Node(item); node; node = Node(node->m_hParent))
        path.prepend(node->m_strName + u'\\');
    return path;
}

QList<TFolderItem> CDocumentExchangeStore::GetChildren(TFolderItem item) const
{
    const SNode* node = Node(item);
    return node ? node->m_children : QList<TFolderItem>();
}

bool CDocumentExchangeStore::ForEachUrl(int folderId, const std::function<bool(const SUrlRow&)>& visit,
                                        QString* error)
{
    return kestro::ForEachFolderUrl(m_db, folderId, visit, error);
}

bool CDocumentExchangeStore::GetUrlCounts(QHash<int, int>& counts, QString* error)
{
    return kestro::ReadFolderUrlCounts(m_db, counts, error);
}

int CDocumentExchangeStore::NewFolderKey(QString* error)
{
    // Inside a batch the write lock is held, so no other connection adds rows: the next key is
    // the last one plus one, and the maximum is read once a batch.
    if (m_nNextTypeId != -1 && m_nNextTypeId < std::numeric_limits<int>::max())
        return ++m_nNextTypeId;
    sqlite3_reset(m_pMaxTypeId);
    // On an empty table max(...) + 1 is NULL, which sqlite3_column_int64 reads as 0.
    if (sqlite3_step(m_pMaxTypeId) != SQLITE_ROW) {
        SetError(error, DbError());
        sqlite3_reset(m_pMaxTypeId);
        return -1;
    }
    const sqlite3_int64 next = sqlite3_column_int64(m_pMaxTypeId, 0);
    sqlite3_reset(m_pMaxTypeId);
    if (next > std::numeric_limits<int>::max()) {
        SetError(error, QStringLiteral("no key left"));
        return -1;
    }
    // The key given is what gets cached, so the next call in this batch returns one more.
    m_nNextTypeId = CNXDBRecord::KeyAfter(int(next)); // the record layer's own rule
    return m_nNextTypeId;
}

TFolderItem CDocumentExchangeStore::AddFolder(const QString& name, TFolderItem parent, QString* error)
{
    // The root's id is -1, so it is refused like an unknown handle: this store adds folders only
    // under folders.
    const int parentId = GetFolderId(parent);
    if (parentId == -1) {
        SetError(error, QStringLiteral("the parent is not a folder"));
        return kNoFolderItem;
    }
    if (!m_pAdds) {
        SetError(error, DbError());
        return kNoFolderItem;
    }
    // The folder belongs to the bookmarks' batch: one transaction holds both.
    const bool fresh = !m_pAdds->IsOpen();
    if (!m_pAdds->Begin(error))
        return kNoFolderItem;
    if (fresh)
        m_nNextTypeId = -1;
    const int key = NewFolderKey(error);
    if (key == -1)
        return kNoFolderItem;
    sqlite3_reset(m_pInsertFolder);
    sqlite3_bind_int(m_pInsertFolder, 1, key);
    BindText(m_pInsertFolder, 2, name);
    sqlite3_bind_int(m_pInsertFolder, 3, parentId);
    // When the insert fails, no node is added and no pending folder is counted.
    if (!Step(m_pInsertFolder, error)) {
        m_pAdds->Stands(error);
        return kNoFolderItem;
    }
    // Counted for the modify_times rise in Commit; the node is added only after its row is
    // written.
    ++m_nPendingFolders;
    return AddNode(key, name, parent);
}

bool CDocumentExchangeStore::AddUrl(const QString& name, const QString& address, int folderId,
                                    const QString* note, QString* error)
{
    // A null note means the notes column is not written.
    return AddUrlData(kestro::NewUrlData(CUrlDefaults(), name, address, folderId, note), note != nullptr,
                      error);
}

bool CDocumentExchangeStore::AddUrlData(const UrlPropData& data, bool withNotes, QString* error)
{
    return AddUrlRow(data, withNotes, error) >= 0;
}

CNXDBConnect* CDocumentExchangeStore::BatchConnection(QString* error)
{
    if (!m_pAdds) {
        SetError(error, DbError());
        return nullptr;
    }
    // Beginning the batch here means callers writing through this connection do so inside the
    // batch's transaction.
    return m_pAdds->Begin(error) ? &m_db : nullptr;
}

TFolderItem CDocumentExchangeStore::ShowFolder(const QString& name, int typeId, TFolderItem parent,
                                               QString* error)
{
    if (!Node(parent)) {
        SetError(error, QStringLiteral("the parent is not a folder"));
        return kNoFolderItem;
    }
    // Written by someone else: the next key of AddFolder is read from the file again.
    m_nNextTypeId = -1;
    ++m_nPendingFolders;
    return AddNode(typeId, name, parent);
}

long CDocumentExchangeStore::AddUrlRow(const UrlPropData& data, bool withNotes, QString* error)
{
    if (!m_pAdds) {
        SetError(error, DbError());
        return -1;
    }
    // Same rule as AddFolder, but checked around Add, which opens the transaction itself; the
    // result is the batch's key, negative on failure.
    const bool fresh = !m_pAdds->IsOpen();
    const long key = m_pAdds->Add(data, withNotes, error);
    if (fresh)
        m_nNextTypeId = -1;
    return key;
}

bool CDocumentExchangeStore::AddUrlColumns(const SUrlRow& row, const QList<EUrlColumn>& columns, int folderId,
                                           QString* error)
{
    bool withNotes = false;
    const UrlPropData data = kestro::UrlDataOfColumns(row, columns, folderId, &withNotes);
    return AddUrlData(data, withNotes, error);
}

bool CDocumentExchangeStore::Commit(QString* error)
{
    // Example: 2 folders and 3 bookmarks pending raise modify_times by 5 in the same transaction.
    // The folder count is cleared first so it is not carried into the next batch; on a failed
    // update the rollback discards rows and counter together.
    if (!m_pAdds || !m_pAdds->IsOpen())
        return true;
    // The modify counter rises by one per add, as the store's AddFolder and AddUrl raise it.
    const int adds = m_nPendingFolders + m_pAdds->Pending();
    m_nPendingFolders = 0;
    CNXDBRecordset rs(&m_db);
    if (adds > 0 &&
        !rs.Open(QStringLiteral("update kt_file set modify_times = modify_times + %1").arg(adds))) {
        SetError(error, rs.GetLastError());
        m_pAdds->Rollback();
        return false;
    }
    return m_pAdds->Commit(error);
}

namespace kestro {

UrlPropData UrlDataOfColumns(const SUrlRow& row, const QList<EUrlColumn>& columns, int folderId,
                             bool* withNotes)
{
    // Only listed columns are copied, and the rest keep UrlPropData's initial values; withNotes
    // becomes true only when Notes is listed.
    UrlPropData data;
    data.typeId = folderId;
    *withNotes = false;
    for (EUrlColumn column : columns) {
        switch (column) {
        case EUrlColumn::Name:
            data.name = row.m_strName;
            break;
        case EUrlColumn::Address:
            data.address = row.m_strAddress;
            break;
        case EUrlColumn::Level:
            data.level = row.m_nLevel;
            break;
        case EUrlColumn::Notes:
            data.notes = row.m_strNotes;
            *withNotes = true;
            break;
        case EUrlColumn::Keywords:
            data.keywords = row.m_strKeywords;
            break;
        case EUrlColumn::LastAccTime:
            data.lastAccTime = row.m_strLastAccTime;
            break;
        }
    }
    return data;
}

} // namespace kestro
