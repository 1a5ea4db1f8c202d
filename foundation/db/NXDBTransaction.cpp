/*
 * Scopes a transaction that either owns a SQLite transaction or joins one already open on the
 * connection. Begin records which in m_bJoined. Commit and Rollback touch the connection only when
 * it was not joined, and both clear m_bActive, so the destructor's Rollback does nothing after
 * either.
 */
#include "foundation/db/NXDBTransaction.h"

#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBError.h"

#include <sqlite3.h>

namespace {

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

CNXDBTransaction::~CNXDBTransaction()
{
    Rollback();
}

bool CNXDBTransaction::Begin(QString* error)
{
    // A second Begin on the same object opens nothing new; it only reports whether the current
    // transaction still stands.
    if (m_bActive)
        return Stands(error);
    if (!m_pConnection || !m_pConnection->IsOpen()) {
        SetError(error, nxdb::FormatError(nxdb::kMsgExecute, nullptr));
        return false;
    }
    if (!m_pConnection->MayRun(error))
        return false;
    m_bJoined = m_pConnection->InTransaction();
    if (!m_bJoined && !m_pConnection->BeginTrans()) {
        SetError(error, m_pConnection->GetLastError());
        return false;
    }
    m_bActive = true;
    return true;
}

bool CNXDBTransaction::Stands(QString* error) const
{
    if (m_bActive && m_pConnection->IsOpen() && m_pConnection->InTransaction())
        return true;
    SetError(error, nxdb::FormatError(nxdb::kMsgExecute, SQLITE_ABORT, nxdb::TransactionLostText()));
    return false;
}

bool CNXDBTransaction::Commit(QString* error)
{
    if (!m_bActive) {
        SetError(error,
                 nxdb::FormatError(nxdb::kMsgExecute, SQLITE_MISUSE, QStringLiteral("no transaction")));
        return false;
    }
    if (m_bJoined) {
        // The joined transaction is committed by whoever opened it, so here only whether it
        // survived is reported.
        const bool stands = Stands(error);
        m_bActive = false;
        return stands;
    }
    m_bActive = false;
    if (m_pConnection->CommitTrans())
        return true;
    SetError(error, m_pConnection->GetLastError());
    // A commit that could not finish must not leave its writes waiting for a later one.
    if (m_pConnection->InTransaction() || m_pConnection->IsTransactionLost())
        m_pConnection->RollbackTrans();
    return false;
}

void CNXDBTransaction::Rollback()
{
    if (!m_bActive)
        return;
    m_bActive = false;
    if (!m_bJoined)
        m_pConnection->RollbackTrans();
}

namespace kestro {

bool InOneTransaction(CNXDBConnect* connection, const std::function<bool()>& fn, QString* error)
{
    CNXDBTransaction transaction(connection);
    // A failed Begin has opened nothing, so there is nothing to roll back.
    if (!transaction.Begin(error))
        return false;
    if (!fn()) {
        // A step that failed because the transaction was lost says so, whatever it said itself.
        transaction.Stands(error);
        transaction.Rollback();
        return false;
    }
    return transaction.Commit(error);
}

} // namespace kestro
