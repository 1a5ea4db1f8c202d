/*
 * Writes imported folders and bookmarks into a document database and shows its folder tree as
 * items. Open reads the file title and the kt_type tree into m_nodes: item n is m_nodes[n-1], and
 * item 1 is the root, with folder id -1. It then prepares five statements. AddFolder and AddUrl
 * start one transaction on first use (a batch), take keys from a cached max plus one, insert
 * through the prepared statements and count the adds. Commit adds that count to
 * kt_file.modify_times and commits. Open and the destructor commit any open batch and finalize the
 * statements first.
 */
#include "exchange/DocumentExchangeStore.h"

#include "exchange/DocumentQueries.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBRecord.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/db/TreeLevels.h"

#include <sqlite3.h>

#include <limits>

namespace {

// The 43 columns a new bookmark is written with, the built-in bookmark defaults in place of the
// saved ones; ?1 name, ?2 address, ?3 folder, ?4 key, ?5 note.
#define KESTRO_URL_COLUMNS                                                                                   \
    "url_id, edit_flag, url_name, url_address, url_level, url_keywords, url_needauth, url_authname, "        \
    "url_isvalid, url_isduplicated, url_ischecking, url_isupdated, url_lastacctime, url_lastchktime, "       \
    "url_lastmfytime, url_doctype, url_doclen, url_auto_check, url_chk_interval, url_interval_value, "       \
    "url_star_datetime, url_type_id, url_authpwd, url_updatettl, url_updateaddr, url_chk_method, "           \
    "url_chk_ignore, url_imp_title, url_imp_addr, url_imp_desc, url_imp_keywds, url_imp_others, "            \
    "url_do_update, url_do_failed, url_show_msgbox, url_play_wave, url_wave_path, url_send_mail, "           \
    "url_mailto, url_mail_whys, url_mail_visited, url_downld_file, url_downld_path, url_downld_visited"
// Each value sits at the same position as its column in KESTRO_URL_COLUMNS: ?4 goes into url_id
// and ?3 into url_type_id. url_notes is absent here, so kInsertUrl leaves it to the table's own
// default.
#define KESTRO_URL_VALUES                                                                                    \
    "?4, 'A', ?1, ?2, 0, '', 'N', '', 'Y', 'N', 'N', 'N', '1971-01-01 00:00:00', '1971-01-01 00:00:00', "    \
    "'1971-01-01 00:00:00', '', 0, 'N', 1, 'D', '1971-01-01 00:00:00', ?3, '', 'N', 'N', 0, '', '', '', "    \
    "'', '', '', 'N', 'N', 'N', 'N', '', 'N', '', 'N', 'N', 'N', '', 'N'"

const char* const kInsertUrl = "insert into kt_url (" KESTRO_URL_COLUMNS ") values (" KESTRO_URL_VALUES ")";
const char* const kInsertUrlWithNote =
    "insert into kt_url (" KESTRO_URL_COLUMNS ", url_notes) values (" KESTRO_URL_VALUES ", ?5)";
const char* const kInsertFolder =
    "insert into kt_type (type_id, type_name, parent_id, edit_flag) values (?1, ?2, ?3, 'A')";

// SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed when the
// function returns.
void BindText(sqlite3_stmt* statement, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

// An open batch is committed before the statements are finalized. A commit failure here is not
// reported.
CDocumentExchangeStore::~CDocumentExchangeStore()
{
    Commit(nullptr);
    Finalize();
}

void CDocumentExchangeStore::Finalize()
{
    // sqlite3_finalize accepts null, so this also works before Open has prepared anything. Setting
    // each pointer to null lets it run again.
    for (sqlite3_stmt** statement :
         {&m_pMaxUrlId, &m_pMaxTypeId, &m_pInsertUrl, &m_pInsertUrlWithNote, &m_pInsertFolder}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
}

const char* CDocumentExchangeStore::InsertUrlStatement(bool withNote)
{
    return withNote ? kInsertUrlWithNote : kInsertUrl;
}

bool CDocumentExchangeStore::Open(const QString& path, QString* error)
{
    // Reopening commits any batch on the old connection and drops statements prepared on it before
    // the connection changes.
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
    // The root is always item 1 with folder id -1. FindFolder starts past it, and AddFolder
    // refuses it as a parent.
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
        // For example, rows A (parentRow -1) and B (parentRow 0) become item 2 under the root and
        // item 3 under item 2.
        const TFolderItem parent = rows[i].parentRow < 0 ? GetRootItem() : items[size_t(rows[i].parentRow)];
        items[i] = AddNode(rows[i].id, rows[i].name, parent);
    }
    // The chain stops at the first statement that fails to prepare. Statements prepared before it
    // stay until the next Open or the destructor finalizes them.
    return Prepare(m_pMaxUrlId, "select max(url_id) + 1 from kt_url", error) &&
           Prepare(m_pMaxTypeId, "select max(type_id) + 1 from kt_type", error) &&
           Prepare(m_pInsertUrl, kInsertUrl, error) &&
           Prepare(m_pInsertUrlWithNote, kInsertUrlWithNote, error) &&
           Prepare(m_pInsertFolder, kInsertFolder, error);
}

bool CDocumentExchangeStore::Prepare(sqlite3_stmt*& statement, const char* sql, QString* error)
{
    if (sqlite3_prepare_v2(m_db.GetHandle(), sql, -1, &statement, nullptr) == SQLITE_OK)
        return true;
    SetError(error, DbError());
    return false;
}

// An insert ends with SQLITE_DONE. The statement is reset at once, so it is ready for the next
// bindings.
bool CDocumentExchangeStore::Step(sqlite3_stmt* insert, QString* error)
{
    const int rc = sqlite3_step(insert);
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

// A handle is the node's 1-based position in m_nodes. Children are stored as handles, not
// pointers, so growing the vector does not invalidate them. Handles stay valid until Open clears
// the list.
TFolderItem CDocumentExchangeStore::AddNode(int typeId, const QString& name, TFolderItem parent)
{
    m_nodes.push_back({typeId, name, parent, {}});
    const TFolderItem item = m_nodes.size();
    if (parent != kNoFolderItem)
        m_nodes[parent - 1].m_children.append(item);
    return item;
}

const CDocumentExchangeStore::SNode* CDocumentExchangeStore::Node(TFolderItem item) const
{
    return item == kNoFolderItem || item > m_nodes.size() ? nullptr : &m_nodes[item - 1];
}

TFolderItem CDocumentExchangeStore::FindFolder(int typeId) const
{
    // Index 0 is the root and is skipped. The scan is linear and returns the first node with the
    // id.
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

// Walks up to the root, prepending each name. A root "Doc" with folder "A" and its child "B" gives
// "Doc\A\B\", with a trailing backslash.
QString CDocumentExchangeStore::GetItemPath(TFolderItem item) const
{
    QString path;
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

// The key caches go back to -1 so that the first key of each batch is read from the table again.
bool CDocumentExchangeStore::EnsureBatch(QString* error)
{
    if (m_bInBatch)
        return true;
    if (!m_db.BeginTrans()) {
        SetError(error, m_db.GetLastError());
        return false;
    }
    m_bInBatch = true;
    m_nNextUrlId = m_nNextTypeId = -1;
    return true;
}

// cached holds the last key handed out in this batch. When it reaches INT_MAX, the maximum is read
// again instead of overflowing.
int CDocumentExchangeStore::NewKey(sqlite3_stmt* maxStatement, int& cached, QString* error)
{
    // Inside a batch the write lock is held, so no other connection adds rows: the next key is
    // the last one plus one, and the maximum is read once a batch.
    if (cached != -1 && cached < std::numeric_limits<int>::max())
        return ++cached;
    sqlite3_reset(maxStatement);
    if (sqlite3_step(maxStatement) != SQLITE_ROW) {
        SetError(error, DbError());
        sqlite3_reset(maxStatement);
        return -1;
    }
    // On an empty table max(...) + 1 is NULL, which column_int64 reads as 0. With max(url_id) 41,
    // next is 42. The key comes from CNXDBRecord::KeyAfter(42), and each later call in the batch
    // adds one to it.
    const sqlite3_int64 next = sqlite3_column_int64(maxStatement, 0);
    sqlite3_reset(maxStatement);
    if (next > std::numeric_limits<int>::max()) {
        SetError(error, QStringLiteral("no key left"));
        return -1;
    }
    cached = CNXDBRecord::KeyAfter(int(next)); // the record layer's own rule
    return cached;
}

TFolderItem CDocumentExchangeStore::AddFolder(const QString& name, TFolderItem parent, QString* error)
{
    // Both the root (id -1) and an unknown item give -1, so neither can take a new folder.
    const int parentId = GetFolderId(parent);
    if (parentId == -1) {
        SetError(error, QStringLiteral("the parent is not a folder"));
        return kNoFolderItem;
    }
    if (!EnsureBatch(error))
        return kNoFolderItem;
    const int key = NewKey(m_pMaxTypeId, m_nNextTypeId, error);
    if (key == -1)
        return kNoFolderItem;
    sqlite3_reset(m_pInsertFolder);
    sqlite3_bind_int(m_pInsertFolder, 1, key);
    BindText(m_pInsertFolder, 2, name);
    sqlite3_bind_int(m_pInsertFolder, 3, parentId);
    if (!Step(m_pInsertFolder, error))
        return kNoFolderItem;
    // Counted only after a successful insert. Commit adds the total to modify_times.
    ++m_nPendingModifyTimes;
    return AddNode(key, name, parent);
}

bool CDocumentExchangeStore::AddUrl(const QString& name, const QString& address, int folderId,
                                    const QString* note, QString* error)
{
    if (!EnsureBatch(error))
        return false;
    const int key = NewKey(m_pMaxUrlId, m_nNextUrlId, error);
    if (key == -1)
        return false;
    // A null note selects the statement without url_notes, so an absent note is not the same as an
    // empty one.
    sqlite3_stmt* insert = note ? m_pInsertUrlWithNote : m_pInsertUrl;
    sqlite3_reset(insert);
    BindText(insert, 1, name);
    BindText(insert, 2, address);
    sqlite3_bind_int(insert, 3, folderId);
    sqlite3_bind_int(insert, 4, key);
    if (note)
        BindText(insert, 5, *note);
    if (!Step(insert, error))
        return false;
    ++m_nPendingModifyTimes;
    return true;
}

bool CDocumentExchangeStore::Commit(QString* error)
{
    if (!m_bInBatch)
        return true;
    // The flag is cleared first, so a failure below does not leave a batch marked open. The next
    // add starts a new transaction.
    m_bInBatch = false;
    // The modify counter rises by one per add, as the store's AddFolder and AddUrl raise it.
    CNXDBRecordset rs(&m_db);
    // For example, 3 folders and 10 bookmarks in one batch raise modify_times by 13. If the update
    // fails, the whole batch is rolled back.
    if (m_nPendingModifyTimes > 0 &&
        !rs.Open(QStringLiteral("update kt_file set modify_times = modify_times + %1")
                     .arg(m_nPendingModifyTimes))) {
        SetError(error, rs.GetLastError());
        m_db.RollbackTrans();
        m_nPendingModifyTimes = 0;
        return false;
    }
    m_nPendingModifyTimes = 0;
    // The pending count is already zero, so a failed commit does not carry the count into the next
    // batch.
    if (!m_db.CommitTrans()) {
        SetError(error, m_db.GetLastError());
        m_db.RollbackTrans();
        return false;
    }
    return true;
}
