#pragma once
// Compacting a document file. A fresh database made from the empty template, in the document's
// folder under a name of its own, receives every kt_file, kt_type and kt_url row of the document
// in one transaction read from one snapshot: keys and values kept, rows marked 'D' or 'X' and rows
// the record layer does not load left out, edit_flag 'A', file_id 1. Once committed, the copy is
// read back from its file through a connection of its own and checked (row counts, SQLite's
// structural check, an index entry for each row, the password row), given the document's mode,
// owner and times, flushed to disk and renamed over the document in one step, so the path always
// holds either the old file or the new one, whole. A document that another process holds open is
// not replaced, nor a file that took the document's name meanwhile. Until that rename the document is only
// read: any failure or a cancel leaves it as it was, removes the copy and says why.

#include "exchange/ImpExpTask.h"

#include <sys/stat.h>

struct sqlite3;

// Whoever holds the document open besides the task: told to let go before the rename, so that no
// connection goes on with the old file (or replays its WAL onto the new one), and to open the
// file again afterwards.
class IDocumentConnections
{
public:
    virtual ~IDocumentConnections() = default;
    // Closes every connection to the document.
    virtual void CloseDocument() = 0;
    // Opens them again on the file the path now names; false with the reason.
    virtual bool ReopenDocument(QString* error) = 0;
};

class CCompressTask : public CImpExpTask
{
public:
    // connections: not owned; none when nobody else holds the file.
    explicit CCompressTask(IDocumentConnections* connections = nullptr) : m_pConnections(connections) {}
    ~CCompressTask() override;

    // Compacts the file at the path: 1 when the compacted file took its place, 0 otherwise (the
    // outcome message says why, unless the user cancelled).
    int Run() override;
    // The copy and the replacement, once Run has made the copy's database and counted.
    int Compact();

    // Rows of each table in the document (every flag), and in the copy.
    int GetFolderCount() const { return m_nFolders; }
    int GetUrlCount() const { return m_nUrls; }
    // The copy's path while it exists; empty before and after.
    const QString& GetTempPath() const { return m_strTemp; }

    // Why a copy (main, with its document attached as src) is not sound; empty when it is whole:
    // SQLite's structural check, an index entry for each row, and the document's password row.
    static QString CopyDamage(sqlite3* copy);

protected:
    // Called on the copy's connection before anything is copied (the document is attached as
    // "src"); false ends the task with the reason.
    virtual bool PrepareCopy(sqlite3* copy, QString* error) { return true; }

private:
    bool Prepare();
    // Opens m_pCopy on the copy with the document attached as src; false ends the task.
    bool OpenCopy();
    bool CloseCopy();
    bool CopyTables();
    bool CopyTable(const char* table, const char* nameColumn, bool flagged);
    bool CheckCopy();
    bool Replace();
    // Ends with the reason (false): the copy goes, the document stays as it was.
    bool Fail(const QString& reason);
    void Discard();
    void ReleaseTemp();
    bool Exec(const QString& sql);
    // The first column of the first row of sql as an integer; -1 when it fails, with SQLite's
    // reason in *error unless an earlier failure is there already. Read at once: once a later
    // statement succeeds the connection says "not an error".
    qint64 Scalar(const QString& sql, QString* error);
    QString DbError() const;

    IDocumentConnections* m_pConnections = nullptr; // not owned
    sqlite3* m_pCopy = nullptr;                     // the copy's connection, owned
    QString m_strTemp;
    int m_nTempFd = -1;  // held open (and so locked) while the copy is made
    QString m_strTarget; // the document's own path, a link's target
    QString m_strDirectory;
    QString m_strFileName;
    struct stat m_original = {};
    struct timespec m_modified = {}; // the document's last change, its WAL's included
    int m_nFolders = 0;
    int m_nUrls = 0;
    int m_nFiles = 0;
};
