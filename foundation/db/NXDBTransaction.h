#pragma once
// One batch of writes that is stored whole or not at all. Begin opens a transaction, or joins the
// one the caller has open; Commit makes it stay. SQLite may end a transaction on its own (a full
// disk, an I/O error): then Stands() answers false and every statement on the connection is
// refused until the batch ends, so a batch stops where it is and never goes on in autocommit.
// What a batch reports as stored is what Commit says.

#include <QString>

#include <functional>

class CNXDBConnect;

class CNXDBTransaction final
{
public:
    // The connection is not owned and must outlive the transaction.
    explicit CNXDBTransaction(CNXDBConnect* connection) : m_pConnection(connection) {}
    // Rolls back what was neither committed nor rolled back.
    ~CNXDBTransaction();
    CNXDBTransaction(const CNXDBTransaction&) = delete;
    CNXDBTransaction& operator=(const CNXDBTransaction&) = delete;

    bool Begin(QString* error);
    // After a step: whether what the batch wrote since Begin is still to be stored.
    bool Stands(QString* error = nullptr) const;
    // True when everything since Begin is stored (joined: still stands, for its owner to commit).
    // False, with the reason, when nothing of it is stored; the transaction is over either way.
    bool Commit(QString* error);
    void Rollback();
    bool IsActive() const { return m_bActive; }

private:
    CNXDBConnect* m_pConnection = nullptr; // not owned
    bool m_bActive = false;
    bool m_bJoined = false; // inside a transaction the caller opened, which the caller commits
};

namespace kestro {

// Runs fn inside a transaction of its own, or inside the caller's when one is open; commits when
// fn succeeds and otherwise undoes what fn did. False when fn, the transaction or the commit
// failed; then nothing fn wrote is stored (inside a caller's transaction: fn's failure is the
// caller's to undo).
bool InOneTransaction(CNXDBConnect* connection, const std::function<bool()>& fn, QString* error);

} // namespace kestro
