#pragma once
// The kt_url statements of the URL list's commands, on one document connection and without any
// user interface. Commands over many rows run in one transaction (or inside the caller's).

#include "foundation/db/NXDBTransaction.h"
#include "store/UrlPropData.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;
class CNXDBConnect;

// Inserts new bookmark rows through one prepared statement, allocating keys the way the table
// record does (the next after the largest, counted from 1,000,000) once and then counting up.
// Meant to live for one batch of adds inside one transaction.
class CUrlInserter final
{
public:
    // The connection is not owned and must outlive the inserter.
    explicit CUrlInserter(CNXDBConnect* connection) : m_pConnection(connection) {}
    ~CUrlInserter();
    CUrlInserter(const CUrlInserter&) = delete;
    CUrlInserter& operator=(const CUrlInserter&) = delete;

    // The 43 columns of data with edit_flag 'A'; without withNotes url_notes is left to the
    // table. Returns the new url_id, or -1.
    long Insert(const UrlPropData& data, bool withNotes, QString* error);
    // The next insert asks the file for its largest key again (a batch was rolled back).
    void ForgetKey() { m_nNextKey = -1; }

private:
    sqlite3_stmt* Statement(bool withNotes, QString* error);

    void Finalize();

    CNXDBConnect* m_pConnection = nullptr; // not owned
    sqlite3* m_pPreparedOn = nullptr;      // the handle the statements belong to
    sqlite3_stmt* m_statements[2] = {nullptr, nullptr};
    // What each statement has bound: a statement keeps its values from one row to the next, so
    // only the columns that differ (the name, the address, the folder) are bound again.
    UrlPropData m_bound[2];
    bool m_hasBound[2] = {false, false};
    long m_nNextKey = -1;
};

// The one way bookmarks are added, by the commands and by every import: through one prepared
// insert, in batches of one transaction each (or inside the caller's). What the batch reports as
// stored is what the file holds: adds count only once their batch is committed.
class CUrlAddBatch final
{
public:
    // The connection is not owned and must outlive the batch.
    CUrlAddBatch(CNXDBConnect* connection, CUrlDefaults defaults);
    // What is still pending is rolled back: only Commit keeps it.
    ~CUrlAddBatch() = default;
    CUrlAddBatch(const CUrlAddBatch&) = delete;
    CUrlAddBatch& operator=(const CUrlAddBatch&) = delete;

    // Opens the batch's transaction unless it is open: the first add does so itself, a caller
    // whose own writes belong to the batch (its folders) calls it first.
    bool Begin(QString* error);
    // A new bookmark with the batch's defaults; the new url_id, or -1 with the reason. Once the
    // transaction is lost, every add fails until Commit or Rollback.
    long Add(const QString& name, const QString& address, int folderId, const QString* note, QString* error);
    long Add(const UrlPropData& data, bool withNotes, QString* error);
    // The pending adds stay; false, with the reason, when none of them is stored.
    bool Commit(QString* error);
    void Rollback();
    bool IsOpen() const { return m_transaction.IsActive(); }
    // After a step: whether the open transaction still holds what the batch wrote since Begin.
    // When a failed step ended it, that step's reason (given in error) is what the batch tells
    // from then on, at its commit too.
    bool Stands(QString* error = nullptr);
    int Pending() const { return m_nPending; }
    int Stored() const { return m_nStored; }

private:
    // Why the batch's transaction is over: the reason of the step that ended it, else the layer's.
    void Ended(QString* error) const;

    CUrlDefaults m_defaults;
    CUrlInserter m_inserter;
    CNXDBTransaction m_transaction;
    QString m_strEndedBy; // the reason of the failed step that ended the transaction
    int m_nPending = 0;
    int m_nStored = 0;
};

namespace kestro {

// A new bookmark's columns: the saved defaults (never a login), then the name, the address, the
// folder and, when one is given, the note. What every add writes through CUrlInserter.
UrlPropData NewUrlData(const CUrlDefaults& defaults, const QString& name, const QString& address,
                       int folderId, const QString* note);

// Deletes the rows (not flagging them); failed is the number of ids whose statement failed.
bool DeleteUrls(CNXDBConnect* connection, const QList<qint64>& ids, int* failed, QString* error);
// Deletes every bookmark of a folder.
bool DeleteFolderUrls(CNXDBConnect* connection, long folderId, QString* error);
// Gives each row url_type_id folderId (and edit_flag 'E'), and nothing else: check results
// written meanwhile stay. moved is the number of rows moved.
bool MoveUrls(CNXDBConnect* connection, const QList<qint64>& ids, long folderId, int* moved, QString* error);
// Copies each row whole as a new row of folderId with a new key; copied counts the new rows.
bool CopyUrls(CNXDBConnect* connection, const QList<qint64>& ids, long folderId, int* copied, QString* error);
// Sets url_isvalid, url_isduplicated and url_isupdated of every row to 'Y' or 'N' (and edit_flag
// 'E'); the other columns stay. False when a statement failed or a row is gone.
bool SetUrlStatus(CNXDBConnect* connection, const QList<qint64>& ids, bool valid, bool duplicated,
                  bool updated, QString* error);
// Sets url_lastacctime of the row to when ("%Y-%m-%d %H:%M:%S"); it never adds a row. False when
// no row has the id.
bool StampAccessTime(CNXDBConnect* connection, long urlId, const QDateTime& when, QString* error);
// Deletes every bookmark of the file whose url_isvalid is 'N', whatever its folder, and raises the
// file's modify counter by one in the same transaction; deleted counts them.
bool DeleteInvalidUrls(CNXDBConnect* connection, int* deleted, QString* error);
// One pass over the listed rows (edit_flag not 'D' or 'X'), in one transaction: each gets
// url_isduplicated 'Y' when a listed row with a smaller url_id has the same address under the
// column's comparison (ASCII letter case ignored), else 'N'. Deleted rows take no part and keep
// their mark. changed counts the rows whose mark changed.
bool MarkDuplicateUrls(CNXDBConnect* connection, int* changed, QString* error);
// url_address of each id, in the order of ids; an id without a row gives "".
QStringList UrlAddresses(CNXDBConnect* connection, const QList<qint64>& ids, QString* error);

} // namespace kestro
