/*
 * Writes and reads bookmark rows of kt_url. CUrlInserter keeps two prepared INSERT statements, one
 * with url_notes and one without, and counts new keys up from one asked of the file. CUrlAddBatch
 * wraps those inserts in a single transaction and keeps the first failure as the batch's reason.
 * The free functions delete, move, copy, flag and read rows by url_id, splitting id lists into
 * slices of kIdsPerStatement, mostly inside InOneTransaction.
 */
#include "store/UrlStore.h"

#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBError.h"
#include "foundation/db/NXDBRecord.h"
#include "foundation/db/NXDBRecordset.h"
#include "store/RecordColumns.h"

#include <QHash>

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <sqlite3.h>

namespace {

// Ids go into SQL as numbers, a few hundred to a statement.
constexpr int kIdsPerStatement = 500;

// from and count must lie within ids. For example, ids {4, 8, 15} with from 1 and count 2 give
// "8,15".
QString IdList(const QList<qint64>& ids, qsizetype from, qsizetype count)
{
    QStringList texts;
    texts.reserve(count);
    for (qsizetype i = from; i < from + count; ++i)
        texts << QString::number(ids[i]);
    return texts.join(u',');
}

// Calls fn with each slice of ids as an SQL list and its size.
template <class Fn> void ForEachIdSlice(const QList<qint64>& ids, Fn fn)
{
    // 1200 ids make slices of 500, 500 and 200. An empty list never calls fn.
    for (qsizetype from = 0; from < ids.size(); from += kIdsPerStatement) {
        const qsizetype count = std::min<qsizetype>(kIdsPerStatement, ids.size() - from);
        fn(IdList(ids, from, count), int(count));
    }
}

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Returns true, with an error set, when the connection is null or not open.
bool NoConnection(CNXDBConnect* connection, QString* error)
{
    if (connection && connection->IsOpen())
        return false;
    SetError(error, nxdb::FormatError(nxdb::kMsgExecute));
    return true;
}

} // namespace

CUrlInserter::~CUrlInserter()
{
    Finalize();
}

void CUrlInserter::Finalize()
{
    for (sqlite3_stmt*& statement : m_statements) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    // Clearing the bound flags and the key makes the next insert rebind every parameter and ask
    // the file for a key again.
    m_hasBound[0] = m_hasBound[1] = false;
    m_pPreparedOn = nullptr;
    m_nNextKey = -1;
}

sqlite3_stmt* CUrlInserter::Statement(bool withNotes, QString* error)
{
    sqlite3* db = m_pConnection ? m_pConnection->GetHandle() : nullptr;
    if (!db) {
        SetError(error, nxdb::FormatError(nxdb::kMsgExecute));
        return nullptr;
    }
    // The connection was opened again (perhaps on another file) since the last insert.
    if (db != m_pPreparedOn)
        Finalize();
    m_pPreparedOn = db;
    // Slot 1 holds the statement with notes, slot 0 the one without.
    sqlite3_stmt*& statement = m_statements[withNotes ? 1 : 0];
    if (statement)
        return statement;
    // The column order is url_id, edit_flag, then the bindings in order. Insert binds parameters
    // in this same order, so the two loops must skip url_notes alike.
    QStringList names{QStringLiteral("url_id"), QStringLiteral("edit_flag")};
    for (const auto& b : kestro::UrlColumnBindings()) {
        if (withNotes || qstrcmp(b.column, "url_notes") != 0)
            names << QLatin1String(b.column);
    }
    const QString sql =
        QStringLiteral("insert into kt_url (%1) values (%2)")
            .arg(names.join(QStringLiteral(", ")), QStringList(names.size(), QStringLiteral("?")).join(u','));
    const QByteArray text = sql.toUtf8();
    // SQLITE_PREPARE_PERSISTENT hints that the statement is kept for many inserts.
    if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK) {
        SetError(error, nxdb::FormatError(nxdb::kMsgExecute, db));
        // A failed prepare leaves the slot null, so the next call tries again.
        statement = nullptr;
    }
    return statement;
}

// Returns the new url_id, or -1 with error set.
long CUrlInserter::Insert(const UrlPropData& data, bool withNotes, QString* error)
{
    // The statement is the inserter's own, past the connection's refusal once a batch is lost.
    if (m_pConnection && !m_pConnection->MayRun(error))
        return -1;
    sqlite3_stmt* statement = Statement(withNotes, error);
    if (!statement)
        return -1;
    if (m_nNextKey < 0) {
        // The record's own rule for the first key; later ones count up from it.
        CNXDBRecord probe;
        if (!probe.Open(QStringLiteral("kt_url"), QStringLiteral("url_id"), -1, m_pConnection) ||
            (m_nNextKey = probe.GetNewKey()) < 0) {
            SetError(error, probe.GetLastError());
            m_nNextKey = -1;
            return -1;
        }
    }
    const long key = m_nNextKey;
    // As UTF-8: SQLite takes a leading U+FEFF of UTF-16 text for a byte-order mark and drops it.
    auto bindText = [statement](int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };
    const int slot = withNotes ? 1 : 0;
    // SQLite keeps bindings across a reset. So the first insert on a slot binds every parameter,
    // and later inserts rebind only values that differ from the last row bound. For example, 100
    // bookmarks in one folder bind url_type_id once.
    const bool all = !m_hasBound[slot];
    UrlPropData& bound = m_bound[slot];
    int index = 1;
    sqlite3_bind_int64(statement, index++, key);
    // edit_flag is always 'A' and bound only once, but its index is still passed over on every
    // call.
    if (all)
        bindText(index, QStringLiteral("A"));
    ++index;
    for (const auto& b : kestro::UrlColumnBindings()) {
        if (!withNotes && qstrcmp(b.column, "url_notes") == 0)
            continue;
        if (b.number) {
            if (all || bound.*b.number != data.*b.number)
                sqlite3_bind_int(statement, index, data.*b.number);
        } else if (b.text) {
            if (all || bound.*b.text != data.*b.text)
                bindText(index, data.*b.text);
        } else if (all || bound.*b.flag != data.*b.flag) {
            bindText(index, QString(data.*b.flag));
        }
        ++index;
    }
    bound = data;
    m_hasBound[slot] = true;
    const int rc = sqlite3_step(statement);
    // The statement is reset before the result is checked, so it stays usable after a failure.
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) {
        SetError(error, nxdb::FormatError(nxdb::kMsgExecute, m_pPreparedOn));
        // The next insert asks the file again rather than trusting the count.
        m_nNextKey = -1;
        return -1;
    }
    // The key counts up only after a successful insert.
    ++m_nNextKey;
    return key;
}

namespace {

// One UPDATE for each slice of ids, all in one transaction; changed counts the rows updated.
bool UpdateUrls(CNXDBConnect* connection, const QList<qint64>& ids, const QString& assignments, int* changed,
                QString* error)
{
    // A failed slice stops the later ones and makes the transaction's body return false. count
    // sums sqlite3_changes over the slices.
    int count = 0;
    const bool ok = kestro::InOneTransaction(
        connection,
        [&] {
            CNXDBRecordset recordset(connection);
            bool all = true;
            ForEachIdSlice(ids, [&](const QString& list, int) {
                if (!all)
                    return;
                if (!recordset.Open(
                        QStringLiteral("update kt_url set %1 where url_id in (%2)").arg(assignments, list))) {
                    SetError(error, recordset.GetLastError());
                    all = false;
                    return;
                }
                count += sqlite3_changes(connection->GetHandle());
            });
            return all;
        },
        error);
    if (changed)
        *changed = ok ? count : 0;
    // A row that is gone cannot be changed.
    if (ok && count < ids.size()) {
        SetError(error, QStringLiteral("no such row"));
        return false;
    }
    return ok;
}

} // namespace

// The inserter and the transaction share the one connection.
CUrlAddBatch::CUrlAddBatch(CNXDBConnect* connection, CUrlDefaults defaults)
    : m_defaults(std::move(defaults)), m_inserter(connection), m_transaction(connection)
{
}

bool CUrlAddBatch::Begin(QString* error)
{
    // An active transaction that still stands goes on. One ended by a failure reports its reason
    // and refuses further adds until Commit or Rollback.
    if (m_transaction.IsActive()) {
        if (m_transaction.Stands())
            return true;
        Ended(error);
        return false;
    }
    // A fresh transaction makes the inserter ask the file for its first key again.
    m_inserter.ForgetKey();
    m_strEndedBy.clear();
    return m_transaction.Begin(error);
}

bool CUrlAddBatch::Stands(QString* error)
{
    if (m_transaction.Stands())
        return true;
    // The first failed step told here is the one that ended the transaction: its reason is
    // SQLite's own (a full disk, say), and the batch's from now on.
    if (m_strEndedBy.isEmpty() && error)
        m_strEndedBy = *error;
    Ended(error);
    return false;
}

void CUrlAddBatch::Ended(QString* error) const
{
    // The reason kept by Stands wins over whatever the transaction reports now.
    if (error && !m_strEndedBy.isEmpty())
        *error = m_strEndedBy;
    else
        m_transaction.Stands(error);
}

long CUrlAddBatch::Add(const QString& name, const QString& address, int folderId, const QString* note,
                       QString* error)
{
    // A null note means the row is inserted without the url_notes column.
    return Add(kestro::NewUrlData(m_defaults, name, address, folderId, note), note != nullptr, error);
}

long CUrlAddBatch::Add(const UrlPropData& data, bool withNotes, QString* error)
{
    if (!Begin(error))
        return -1;
    const long id = m_inserter.Insert(data, withNotes, error);
    if (id < 0) {
        // Called for its side effect of recording the failure as the batch's reason if the
        // transaction fell.
        Stands(error);
        return -1;
    }
    ++m_nPending;
    return id;
}

bool CUrlAddBatch::Commit(QString* error)
{
    // With no active transaction there is nothing to commit, and the call succeeds.
    if (!m_transaction.IsActive())
        return true;
    const bool ok = m_transaction.Commit(error);
    // Pending rows count as stored only once the commit succeeds. After a failed commit, the keys
    // counted inside it are not in the file, so the next key is asked for again.
    if (ok)
        m_nStored += m_nPending;
    else
        m_inserter.ForgetKey();
    if (!ok && error && !m_strEndedBy.isEmpty())
        *error = m_strEndedBy;
    m_strEndedBy.clear();
    m_nPending = 0;
    return ok;
}

void CUrlAddBatch::Rollback()
{
    m_transaction.Rollback();
    m_inserter.ForgetKey();
    m_strEndedBy.clear();
    m_nPending = 0;
}

namespace kestro {

UrlPropData NewUrlData(const CUrlDefaults& defaults, const QString& name, const QString& address,
                       int folderId, const QString* note)
{
    UrlPropData data;
    // Defaults go first, so the name, address and folder given here override them. The notes
    // change only when a note is passed.
    defaults.ApplyTo(data);
    data.name = name;
    data.address = address;
    data.typeId = folderId;
    if (note)
        data.notes = *note;
    return data;
}

bool DeleteUrls(CNXDBConnect* connection, const QList<qint64>& ids, int* failed, QString* error)
{
    int failures = 0;
    const bool ok = InOneTransaction(
        connection,
        [&] {
            // A failed slice fails alone; the other rows are still deleted.
            CNXDBRecordset recordset(connection);
            ForEachIdSlice(ids, [&](const QString& list, int count) {
                if (!recordset.Open(QStringLiteral("delete from kt_url where url_id in (%1)").arg(list))) {
                    // Failures are counted in ids by slice size. For example, 1200 ids with the
                    // second slice failing give failed = 500 and a false result.
                    failures += count;
                    SetError(error, recordset.GetLastError());
                }
            });
            return true;
        },
        error);
    if (failed)
        *failed = ok ? failures : int(ids.size());
    return ok && failures == 0;
}

bool DeleteFolderUrls(CNXDBConnect* connection, long folderId, QString* error)
{
    // A single statement with no transaction. Deleting zero rows still succeeds.
    if (NoConnection(connection, error))
        return false;
    CNXDBRecordset recordset(connection);
    if (recordset.Open(QStringLiteral("delete from kt_url where url_type_id = %1").arg(folderId)))
        return true;
    SetError(error, recordset.GetLastError());
    return false;
}

bool MoveUrls(CNXDBConnect* connection, const QList<qint64>& ids, long folderId, int* moved, QString* error)
{
    // Moved rows get edit_flag 'E'. Fewer rows changed than ids makes UpdateUrls fail.
    return UpdateUrls(connection, ids, QStringLiteral("url_type_id = %1, edit_flag = 'E'").arg(folderId),
                      moved, error);
}

bool SetUrlStatus(CNXDBConnect* connection, const QList<qint64>& ids, bool valid, bool duplicated,
                  bool updated, QString* error)
{
    // Each flag becomes a quoted 'Y' or 'N' literal in the SET clause.
    auto flag = [](bool on) { return on ? QStringLiteral("'Y'") : QStringLiteral("'N'"); };
    return UpdateUrls(
        connection, ids,
        QStringLiteral("url_isvalid = %1, url_isduplicated = %2, url_isupdated = %3, edit_flag = 'E'")
            .arg(flag(valid), flag(duplicated), flag(updated)),
        nullptr, error);
}

bool CopyUrls(CNXDBConnect* connection, const QList<qint64>& ids, long folderId, int* copied, QString* error)
{
    int count = 0;
    const bool ok = InOneTransaction(
        connection,
        [&] {
            // The record's save-as-new: every column of the row, a new key and edit_flag 'A'. A copy
            // is not under check, whatever its original is.
            CNXDBRecord record;
            for (qint64 id : ids) {
                if (!record.Open(QStringLiteral("kt_url"), QStringLiteral("url_id"), int(id), connection) ||
                    !record.SetInt(QStringLiteral("url_type_id"), int(folderId)) ||
                    !record.SetString(QStringLiteral("url_ischecking"), QStringLiteral("N")) ||
                    !record.SaveAsNew()) {
                    // A failing id is skipped and its error kept. The remaining ids are still
                    // copied.
                    SetError(error, record.GetLastError().isEmpty() ? QStringLiteral("no such row")
                                                                    : record.GetLastError());
                    continue;
                }
                ++count;
            }
            return true;
        },
        error);
    if (copied)
        *copied = ok ? count : 0;
    // Succeeds only when every id was copied.
    return ok && count == ids.size();
}

QStringList UrlAddresses(CNXDBConnect* connection, const QList<qint64>& ids, QString* error)
{
    // The result always has one entry per id, in ids order. Missing ids, failed slices and a
    // missing connection leave empty strings.
    QStringList addresses(ids.size());
    if (ids.isEmpty() || NoConnection(connection, error))
        return addresses;
    QHash<qint64, QString> found;
    CNXDBRecordset recordset(connection);
    ForEachIdSlice(ids, [&](const QString& list, int) {
        if (!recordset.Open(
                QStringLiteral("select url_id, url_address from kt_url where url_id in (%1)").arg(list))) {
            SetError(error, recordset.GetLastError());
            return;
        }
        for (; !recordset.IsEOF(); recordset.MoveNext()) {
            int id = 0;
            QString address;
            if (recordset.GetFieldInt(QStringLiteral("url_id"), id) &&
                recordset.GetFieldString(QStringLiteral("url_address"), address))
                found.insert(id, address);
        }
    });
    for (qsizetype i = 0; i < ids.size(); ++i)
        addresses[i] = found.value(ids[i]);
    return addresses;
}

bool StampAccessTime(CNXDBConnect* connection, long urlId, const QDateTime& when, QString* error)
{
    if (NoConnection(connection, error))
        return false;
    // Non-positive ids are rejected without running a query.
    if (urlId <= 0) {
        SetError(error, QStringLiteral("no such row"));
        return false;
    }
    CNXDBRecordset recordset(connection);
    // Writes the access time as "yyyy-MM-dd HH:mm:ss", the 19-character form that IsDateInRange
    // reads.
    if (!recordset.Open(QStringLiteral("update kt_url set url_lastacctime = '%1' where url_id = %2")
                            .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                            .arg(urlId))) {
        SetError(error, recordset.GetLastError());
        return false;
    }
    if (sqlite3_changes(connection->GetHandle()) == 0) {
        SetError(error, QStringLiteral("no such row"));
        return false;
    }
    return true;
}

bool DeleteInvalidUrls(CNXDBConnect* connection, int* deleted, QString* error)
{
    // *deleted stays 0 on any failure.
    if (deleted)
        *deleted = 0;
    if (NoConnection(connection, error))
        return false;
    int count = 0;
    // The counter rises in the deletion's own transaction: the file never holds one without the other.
    const bool ok = InOneTransaction(
        connection,
        [&] {
            CNXDBRecordset recordset(connection);
            if (!recordset.Open(QStringLiteral("delete from kt_url where url_isvalid = 'N'"))) {
                SetError(error, recordset.GetLastError());
                return false;
            }
            // Read before the counter update, because sqlite3_changes reports only the most recent
            // statement.
            count = sqlite3_changes(connection->GetHandle());
            if (!recordset.Open(
                    QStringLiteral("update kt_file set modify_times = modify_times + 1 where file_id = 1"))) {
                SetError(error, recordset.GetLastError());
                return false;
            }
            return true;
        },
        error);
    if (ok && deleted)
        *deleted = count;
    return ok;
}

bool MarkDuplicateUrls(CNXDBConnect* connection, int* changed, QString* error)
{
    if (changed)
        *changed = 0;
    if (NoConnection(connection, error))
        return false;
    sqlite3* db = connection->GetHandle();
    // The rows whose mark must change, by rowid: one lookup fewer for each write than by url_id.
    std::vector<std::pair<sqlite3_int64, bool>> marks;
    const bool ok = InOneTransaction(
        connection,
        [&] {
            sqlite3_stmt* select = nullptr;
            if (sqlite3_prepare_v2(db,
                                   "select rowid, url_address, url_isduplicated from kt_url "
                                   "where edit_flag not in ('D', 'X') order by url_id",
                                   -1, &select, nullptr) != SQLITE_OK) {
                SetError(error, nxdb::FormatError(nxdb::kMsgExecute, db));
                return false;
            }
            // The column compares with NOCASE, which folds ASCII letters only.
            std::unordered_set<std::string> seen;
            int rc;
            while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
                bool duplicate = false;
                if (sqlite3_column_type(select, 1) != SQLITE_NULL) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
                    std::string key(text, size_t(sqlite3_column_bytes(select, 1)));
                    // Lowers ASCII letters only, matching NOCASE, so non-ASCII letters in
                    // different cases stay distinct.
                    for (char& c : key) {
                        if (c >= 'A' && c <= 'Z')
                            c = char(c - 'A' + 'a');
                    }
                    duplicate = !seen.insert(std::move(key)).second;
                }
                const auto* mark = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
                const bool markedNow = mark && qstrcmp(mark, "Y") == 0;
                const bool clearNow = mark && qstrcmp(mark, "N") == 0;
                // Only rows whose mark must change are written. A mark that is neither 'Y' nor
                // 'N', including NULL, is always rewritten.
                if (duplicate ? !markedNow : !clearNow)
                    marks.emplace_back(sqlite3_column_int64(select, 0), duplicate);
            }
            sqlite3_finalize(select);
            // The select is already finalized here, so an error path leaks no statement.
            if (rc != SQLITE_DONE) {
                SetError(error, nxdb::FormatError(nxdb::kMsgExecute, db));
                return false;
            }
            sqlite3_stmt* update = nullptr;
            if (sqlite3_prepare_v2(db, "update kt_url set url_isduplicated = ? where rowid = ?", -1, &update,
                                   nullptr) != SQLITE_OK) {
                SetError(error, nxdb::FormatError(nxdb::kMsgExecute, db));
                return false;
            }
            bool all = true;
            // Updates by rowid. The first failing write stops the loop and fails the transaction.
            for (const auto& [id, duplicate] : marks) {
                sqlite3_bind_text(update, 1, duplicate ? "Y" : "N", 1, SQLITE_STATIC);
                sqlite3_bind_int64(update, 2, id);
                const int step = sqlite3_step(update);
                sqlite3_reset(update);
                if (step != SQLITE_DONE) {
                    SetError(error, nxdb::FormatError(nxdb::kMsgExecute, db));
                    all = false;
                    break;
                }
            }
            sqlite3_finalize(update);
            return all;
        },
        error);
    if (ok && changed)
        *changed = int(marks.size());
    return ok;
}

} // namespace kestro
