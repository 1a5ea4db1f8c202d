#pragma once
// One URL check run over a document file: its bookmarks in url_id order, over a connection of
// the run's own, opened on the worker. The worker reads and marks rows ten at a time; ten
// threads of the run, one an HTTP connection, keep up to ten pages in flight, each taking the
// next row as its page ends.
// The worker takes the results in url_id order: each row's actions run, then up to ten rows are
// written in one transaction (sooner when 50 ms have passed). The run object is shared by the UI
// thread, which stops it, and the worker.

#include "platform/http/HttpClient.h"
#include "verify/UrlChecker.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class CNXDBConnect;
class CCurlHttpClient;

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
    int batchSize = 10; // rows read at once, requests in flight at once and rows a write holds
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

    void Stop()
    {
        m_bAbort = true;
        m_bEndRequests = true;
    }
    bool IsAborted() const { return m_bAbort; }
    // True from the moment the connection is open until the batch loop ends.
    bool IsRunning() const { return m_bRunning; }
    const QString& GetDocumentPath() const { return m_settings.documentPath; }
    // Why the run ended early; safe to read once the run has ended.
    QStringList GetRunLog() const;
    // From any thread, while the run goes on.
    SCheckProgress GetProgress() const;

private:
    struct SSlot;

    void RunChecks();
    void RunRequests(CCurlHttpClient& client); // on a connection's thread
    bool FetchBatch();
    std::unique_ptr<SSlot> MakeSlot(SCheckUrlItem item, IHttpClient& client);
    size_t ReadyRows() const; // under m_mutex
    bool WriteReady(size_t count);
    bool SaveBatch(const std::vector<std::unique_ptr<SSlot>>& rows, size_t count);
    bool SaveItem(const SCheckUrlItem& item);
    void ClearCheckingFlags();
    void CountRows();
    // endsRun false: the rows already read are still checked.
    void Log(const QString& line, bool endsRun = true);

    SCheckRunSettings m_settings;
    ICheckActions* m_pActions = nullptr;
    std::atomic<bool> m_bAbort{false};
    std::atomic<bool> m_bRunning{false};
    qint64 m_nLastId = -1;
    bool m_bFailed = false;                  // the run ends on a failure
    std::atomic<bool> m_bHalt{false};        // the worker ends the run: the connections' threads stop
    std::atomic<bool> m_bEndRequests{false}; // a stop or the end of the run: requests under way end
    // Between the worker and the connections' threads.
    std::mutex m_mutex;
    std::condition_variable m_changed; // a request ended, rows were taken, or a connection's thread ended
    std::deque<SCheckUrlItem> m_ahead; // read and marked, not started yet
    std::deque<std::unique_ptr<SSlot>> m_order; // started, in url_id order, until taken to write
    bool m_bRowsEnd = false;                    // no row is left to read (or a key did not grow)
    std::condition_variable m_rowsReady;        // rows to start, room for them, or the end
    int m_nConnections = 0;                     // threads of connections still running
    struct SStatements;
    std::unique_ptr<CNXDBConnect> m_pConnection;             // made, used and closed on the worker
    std::unique_ptr<SStatements> m_statements;               // on m_pConnection
    std::vector<std::unique_ptr<CCurlHttpClient>> m_clients; // one a connection's thread
    mutable std::mutex m_logMutex;
    QStringList m_runLog;
    SCheckProgress m_progress; // under m_logMutex
};

namespace kestro::verify {

// Rows left marked as under check (a run that did not end cleanly) are marked free again; for a
// file that no run is using.
bool ClearCheckingFlags(CNXDBConnect& connection, QString* error);

} // namespace kestro::verify
