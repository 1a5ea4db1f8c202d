#pragma once
// One URL check run over a document file: its bookmarks in url_id order, over a connection of
// the run's own, opened on the worker. The worker reads and marks rows ten at a time, well ahead;
// ten threads of the run, each with an HTTP client of its own, keep ten pages in flight, each
// page taking the next row as it ends. A page that takes several times as long as the run's
// pages do is stuck: another takes its place, so no slow or endless answer holds back another.
// No server, as the requests reach it (the address and port connected to, each hop of a
// redirect), has more of the run's requests under way than the run has connections, besides as
// many stuck ones again: a thread whose next row's server is full goes on with a row of another
// one, and a request that reaches a full server is held back and sent again once it has room.
// A server that refuses (429 or 503) while the run has other requests under way there takes
// fewer at once from then on, and the refused row is asked again later: only a refusal of a
// lone request is a row's verdict.
// The worker takes the results in the order the pages started (url_id order, but for rows that
// waited for a full server), passing over stuck pages: each row's actions run, then the rows
// that have come are written in one transaction (after at most 50 ms), with the next rows read
// and marked in it. The run object is shared by the UI thread, which stops it, and the worker.

#include "platform/http/HttpClient.h"
#include "verify/UrlChecker.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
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
    // A server as the requests reach it: the run's requests under way there (when each took its
    // place), how many it takes at once, and the rows read ahead whose host name leads to it.
    struct SServer
    {
        std::vector<Clock::time_point> started; // in that order
        size_t allowance = 0;                   // the run's connection count until it refuses
        size_t taken = 0;                       // places ever taken there
        size_t ahead = 0;
        bool turnedAway = false; // a row found no room: a place freed there wakes the threads
    };
    // A server's place a row holds: since when, the run's other requests there then, and the
    // server's places taken until this one.
    struct SPlace
    {
        int server = -1;
        Clock::time_point since;
        size_t others = 0;
        size_t taken = 0;
    };
    // A host name as the rows write it (see SCheckUrlItem::host): its rows read ahead or under
    // way, and the server its last request reached first.
    struct SName
    {
        size_t ahead = 0;
        size_t underWay = 0;
        int server = -1;
    };

    void RunChecks();
    void RunRequests(size_t index); // on a requests' thread
    // Reads and marks the next rows into out; end: no row is left after them.
    bool FetchBatch(std::vector<SCheckUrlItem>* out, bool* end);
    void NoteDuration(Clock::duration duration); // under m_mutex: how long a page took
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
    // The rest under m_mutex. A request may be sent to the server now; else it is marked as
    // having turned one away.
    bool HasRoom(int server, Clock::time_point now);
    const SPlace& TakePlace(SSlot& slot, int server, Clock::time_point now);
    // The slot's places are given back; true when that made room where a row found none.
    bool LeavePlaces(SSlot& slot);
    bool LeavePlace(const SPlace& place);
    int ServerId(const char* address, int port);
    // The server a client's requests reached last, kept by its requests' thread alone.
    struct SGateCache
    {
        QByteArray address;
        int port = -1;
        int server = -1;
    };
    // The clients' gate: the slot's request may go out to that server (its place taken).
    bool MayRequest(SSlot& slot, SGateCache& cache, const char* address, int port);
    // A 429 or 503 that came while other requests of the run were under way at its server: the
    // server takes fewer from now on, and the row is asked again later (true), within a bound.
    bool Refused(SSlot& slot, const SHttpResult& result, Clock::time_point now);
    // A row held back or refused waits in m_waiting until its time and its server's room.
    void Park(SSlot& slot, Clock::time_point notBefore);
    // A waiting row that may start now, its place taken; else null, with wake set earlier to
    // when one may.
    SSlot* TakeWaiting(Clock::time_point now, Clock::time_point* wake);
    // The server the row's host name led to last; -1 when not known.
    int GuessServer(size_t host) const;
    // The row is read ahead, started, or ended.
    void NoteAhead(const SCheckUrlItem& item);
    void NoteStarted(const SCheckUrlItem& item);
    void NoteEnded(const SCheckUrlItem& item);
    void SetNameServer(size_t host, int server);
    // Rows read ahead that may start soon: not those of a server that takes no more for a
    // while (its places held by stuck pages, or its allowance lowered).
    size_t RowsWaiting(Clock::time_point now);
    bool RowsWanted(Clock::time_point now); // more rows are to be read now
    // Under m_mutex: the age at which a host's stuck pages hold it, so that its rows read ahead
    // no longer count as waiting.
    Clock::duration HeldAge() const { return std::max<Clock::duration>(m_stuck, std::chrono::seconds(1)); }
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
    std::vector<SServer> m_servers;            // by id
    QHash<QByteArray, int> m_serverIds;        // "address:port" to id
    QHash<size_t, SName> m_names;              // of the rows read ahead or under way
    std::vector<int> m_turnedAway;             // the servers whose turnedAway is set
    std::vector<SSlot*> m_waiting;             // held back or refused, to be sent again
    std::vector<SGateCache> m_gateCaches;      // one a client
    int m_nRequesters = 0;                     // requests' threads still running
    // One a requests' thread; made and let go under m_mutex.
    std::vector<std::unique_ptr<CCurlHttpClient>> m_clients;
    // Under m_mutex: a page this old is stuck; a second until enough pages have ended to tell.
    Clock::duration m_stuck = std::chrono::seconds(1);
    std::vector<Clock::duration> m_durations; // under m_mutex: of the pages that ended last
    size_t m_nNextDuration = 0;
    size_t m_nWriterWants = 1;  // under m_mutex: finished rows until the writer is to look again
    std::vector<char> m_hungry; // under m_mutex: the requests' thread of that client waits for rows
    std::unique_ptr<CNXDBConnect> m_pConnection; // made, used and closed on the worker
    std::unique_ptr<SStatements> m_statements;   // on m_pConnection
    mutable std::mutex m_logMutex;
    QStringList m_runLog;
    SCheckProgress m_progress; // under m_logMutex
};

namespace kestro::verify {

// How long a page runs before it counts as stuck, from the times the run's recent pages took:
// several times their median, the median held within sane bounds.
std::chrono::steady_clock::duration StuckAge(std::vector<std::chrono::steady_clock::duration> durations);

// Rows left marked as under check (a run that did not end cleanly) are marked free again; for a
// file that no run is using.
bool ClearCheckingFlags(CNXDBConnect& connection, QString* error);

} // namespace kestro::verify
