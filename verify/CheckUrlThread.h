#pragma once
// One URL check run over a document file: its bookmarks in batches of ten, in url_id order, over
// a connection of the run's own, opened on the worker. The pages of a batch are fetched at once;
// their actions run and their rows are written one after the other, in order, before the next
// batch is read. The run object is shared by the UI thread, which stops it, and the worker.

#include "platform/http/HttpClient.h"
#include "verify/UrlChecker.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CNXDBConnect;

// One row under check: what was read, then what the check found.
struct SCheckUrlItem
{
    qint64 id = -1;
    QString name;
    QString address;
    char updateTitle = 'N';
    char updateAddress = 'N';
    char needsAuth = 'N';
    QString loginName;
    QString loginPassword;
    QString lastModified; // as stored, in UTC; empty when never seen
    int docLength = 0;
    SCheckActionSettings actions;
    SUrlCheckResult result;
    QString log;
};

// How far a run got: bookmarks to check, and those whose results are written.
struct SCheckProgress
{
    int total = 0;
    int checked = 0;
    int valid = 0;
    int failed = 0;
    int changed = 0;
};

// What a run is given when it starts; read on the UI thread, so the worker reads no settings.
struct SCheckRunSettings
{
    QString documentPath;
    QString databasePassword;
    SProxySettings proxy;
    SHttpLimits limits;
    int batchSize = 10;
};

class CCheckUrlThread final
{
public:
    // actions may be null: no box, sound or mail.
    CCheckUrlThread(SCheckRunSettings settings, ICheckActions* actions);
    ~CCheckUrlThread();
    CCheckUrlThread(const CCheckUrlThread&) = delete;
    CCheckUrlThread& operator=(const CCheckUrlThread&) = delete;

    // The whole run, on the worker; false when it ended on a failure (see GetRunLog).
    bool InitInstance();

    void Stop() { m_bAbort = true; }
    bool IsAborted() const { return m_bAbort; }
    // True from the moment the connection is open until the batch loop ends.
    bool IsRunning() const { return m_bRunning; }
    const QString& GetDocumentPath() const { return m_settings.documentPath; }
    // Why the run ended early; safe to read once the run has ended.
    QStringList GetRunLog() const;
    // From any thread, while the run goes on.
    SCheckProgress GetProgress() const;

private:
    bool ProcessBatch();
    bool FetchBatch();
    bool CheckBatch();
    bool SaveBatch(size_t count);
    bool SaveItem(const SCheckUrlItem& item);
    void ClearCheckingFlags();
    void CountRows();
    void Log(const QString& line);

    SCheckRunSettings m_settings;
    ICheckActions* m_pActions = nullptr;
    std::atomic<bool> m_bAbort{false};
    std::atomic<bool> m_bRunning{false};
    qint64 m_nLastId = -1;
    bool m_bKeysEnd = false; // a key did not grow: the rows read before it are the last
    std::vector<SCheckUrlItem> m_batch;
    struct SStatements;
    std::unique_ptr<CNXDBConnect> m_pConnection; // made, used and closed on the worker
    std::unique_ptr<SStatements> m_statements;   // on m_pConnection
    std::unique_ptr<IHttpClient> m_client;
    std::vector<std::unique_ptr<CUrlChecker>> m_checkers; // one a row of the batch
    mutable std::mutex m_logMutex;
    QStringList m_runLog;
    SCheckProgress m_progress; // under m_logMutex
};

namespace kestro::verify {

// Rows left marked as under check (a run that did not end cleanly) are marked free again; for a
// file that no run is using.
bool ClearCheckingFlags(CNXDBConnect& connection, QString* error);

} // namespace kestro::verify
