#pragma once
// One URL check run over a document file: its bookmarks in url_id order, over a connection of
// the run's own, opened on the worker. The worker reads and marks rows ten at a time, well ahead;
// ten threads of the run, each with an HTTP client of its own, keep ten pages in flight, each
// page taking the next row as it ends. A page that takes several times as long as the run's
// pages do is stuck: another takes its place, so no slow or endless answer holds back another.
// Each request asks the run's gate (CServerGate) before it connects to a server and before it
// is sent there: a server, as the requests reach it, has no more of the run's requests under
// way than its rules allow. A thread whose next row's server is full goes on with a row of
// another one; a request held back, or refused under the run's own load, waits at that hop and
// is sent from there once it may.
// The worker takes the results in the order the pages started (url_id order, but for rows that
// waited for a full server), passing over stuck pages: each row's actions run, then the rows
// that have come are written in one transaction (after at most 50 ms), with the next rows read
// and marked in it. The run object is shared by the UI thread, which stops it, and the worker.

#include "platform/http/HttpClient.h"
#include "verify/UrlChecker.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

class CNXDBConnect;
class CCurlHttpClient;
class CServerGate;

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
    // The address up to its path, lower-cased, as a hash: a hint of the server its request
    // reaches first.
    size_t host = 0;
    // url_isvalid and url_isupdated as read: 'Y' or 'N' when the text is exactly that, else 0.
    char storedValid = 0;
    char storedUpdated = 0;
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

    void Stop();
    bool IsAborted() const { return m_bAbort; }
    // True from the moment the connection is open until the batch loop ends.
    bool IsRunning() const { return m_bRunning; }
    const QString& GetDocumentPath() const { return m_settings.documentPath; }
    // Why the run ended early; safe to read once the run has ended.
    QStringList GetRunLog() const;
    // Rows of this run are still marked as under check: the file could not take the write that
    // frees them (a full disk). Safe to read once the run has ended.
    bool LeftMarks() const { return m_bLeftMarks; }
    // From any thread, while the run goes on.
    SCheckProgress GetProgress() const;

private:
    using Clock = std::chrono::steady_clock;
    struct SSlot;
    struct SStatements;
    // The server a client's requests reached last, kept by its requests' thread alone.
    struct SGateCache
    {
        QByteArray address;
        int port = -1;
        int server = -1;
    };

    void RunChecks();
    void RunRequests(size_t index); // on a requests' thread
    // Reads and marks the next rows into out; end: no row is left after them.
    bool FetchBatch(std::vector<SCheckUrlItem>* out, bool* end);
    // Outside m_mutex: the slot is the requests' thread's until it is done.
    void PrepareSlot(SSlot& slot, IHttpClient& client);
    // Under m_mutex: the rows to write now, in url_id order; else when to look again (max: when
    // told).
    bool TakeReady(std::vector<std::unique_ptr<SSlot>>* rows, Clock::time_point* wake);
    // The rows' actions, then their results written and, with fetch, the next rows read and
    // marked, in one transaction.
    bool WriteReady(std::vector<std::unique_ptr<SSlot>>& rows, bool fetch);
    bool SaveBatch(const std::vector<std::unique_ptr<SSlot>>& rows, size_t count, bool fetch);
    bool SaveItem(const SCheckUrlItem& item);
    // One of the statements that write a row's results, by its form (see SaveItem).
    bool WriteResults(const SCheckUrlItem& item, unsigned form, int* changes);
    void ClearCheckingFlags();
    void CountRows();
    void WakeRequests(bool all); // under m_mutex; all: not only those waiting for rows
    // The clients' gate: the slot's request may go to that server now (its place taken there).
    bool MayRequest(SSlot& slot, SGateCache& cache, const char* address, int port, bool connected);
    // Under m_mutex: the row waits, from the hop where its result ended, until notBefore and
    // the server's room.
    void Park(SSlot& slot, const SHttpResult& result, int server, Clock::time_point notBefore);
    // Under m_mutex: rows read ahead that may start soon, and whether more are to be read now.
    size_t RowsWaiting();
    bool RowsWanted();
    size_t Width() const { return size_t(qMax(1, m_settings.batchSize)); }
    // endsRun false: the rows already read are still checked.
    void Log(const QString& line, bool endsRun = true);

    SCheckRunSettings m_settings;
    ICheckActions* m_pActions = nullptr;
    std::atomic<bool> m_bAbort{false};
    std::atomic<bool> m_bRunning{false};
    qint64 m_nLastId = -1;
    bool m_bFailed = false;                  // the run ends on a failure
    bool m_bLeftMarks = false;               // see LeftMarks
    std::atomic<bool> m_bHalt{false};        // the worker ends the run: the requests' thread stops
    std::atomic<bool> m_bEndRequests{false}; // a stop or the end of the run: requests under way end
    // Between the worker and the requests' thread.
    std::mutex m_mutex;
    std::condition_variable m_changed;         // a request ended, rows are wanted, or the requests ended
    std::deque<SCheckUrlItem> m_ahead;         // read and marked, not started yet
    std::list<std::unique_ptr<SSlot>> m_order; // started, in that order, until taken to write
    bool m_bRowsEnd = false;                   // no row is left to read (or a key did not grow)
    bool m_bRowsAsked = false;                 // a requests' thread has told the worker rows are wanted
    std::unique_ptr<CServerGate> m_pGate;      // under m_mutex, for the run
    std::vector<SGateCache> m_gateCaches;      // one a client
    int m_nRequesters = 0;                     // requests' threads still running
    // One a requests' thread; made and taken out under m_mutex, let go after it.
    std::vector<std::unique_ptr<CCurlHttpClient>> m_clients;
    size_t m_nWriterWants = 1;  // under m_mutex: finished rows until the writer is to look again
    std::vector<char> m_hungry; // under m_mutex: the requests' thread of that client waits for rows
    std::unique_ptr<CNXDBConnect> m_pConnection; // made, used and closed on the worker
    std::unique_ptr<SStatements> m_statements;   // on m_pConnection
    mutable std::mutex m_logMutex;
    QStringList m_runLog;
    SCheckProgress m_progress; // under m_logMutex
};

namespace kestro::verify {

// Rows left marked as under check (a run that did not end cleanly) are marked free again; for a
// file that no run is using.
bool ClearCheckingFlags(CNXDBConnect& connection, QString* error);

} // namespace kestro::verify
