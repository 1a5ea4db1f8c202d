#include "verify/CheckUrlThread.h"

#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/db/NXDBTransaction.h"
#include "foundation/db/NXDBValue.h"
#include "foundation/util/DateTimeText.h"
#include "platform/http/CurlHttpClient.h"
#include "verify/ServerGate.h"

#include <QElapsedTimer>
#include <QHash>
#include <QVariant>

#include <algorithm>
#include <array>
#include <climits>
#include <system_error>
#include <thread>

#include <sqlite3.h>

namespace {

constexpr int kMaxTextLength = 255;
constexpr std::chrono::milliseconds kWriteEvery{50}; // the longest a finished row waits for its write
// Bounds on what stuck pages, the rows waiting for their write and the rows read ahead (those
// of servers full of stuck pages among them) may hold.
constexpr size_t kMostInFlight = 256;
constexpr size_t kMostUnwritten = 2000;
constexpr size_t kMostAhead = 2000;
// A write holds what has come, up to this many batches; one commit is most of its cost.
constexpr size_t kWriteMost = 5;
// Rows are read and marked when fewer than kRowsLow batches wait to start, up to kRowsHigh.
constexpr size_t kRowsLow = 3;
constexpr size_t kRowsHigh = 5;
// A row refused under the run's load is asked again after the server's Retry-After, held
// within these bounds.
constexpr std::chrono::seconds kRetryDefault{1};
constexpr std::chrono::seconds kRetryMost{30};

QString Cut(const QString& text)
{
    return text.left(kMaxTextLength);
}

bool Yes(char flag)
{
    return flag == 'Y';
}

bool Bind(sqlite3_stmt* statement, int index, const QVariant& value)
{
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
    const QByteArray text = value.toString().toUtf8();
    return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

bool Step(sqlite3* db, sqlite3_stmt* statement, const QVariantList& values, QString* error)
{
    bool ok = statement != nullptr;
    for (int i = 0; ok && i < values.size(); ++i)
        ok = Bind(statement, i + 1, values[i]);
    ok = ok && sqlite3_step(statement) == SQLITE_DONE;
    if (!ok && error)
        *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no connection");
    return ok;
}

sqlite3_stmt* Prepare(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (!db || sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        return nullptr;
    return statement;
}

// One statement with bound values; false with SQLite's reason.
bool Run(sqlite3* db, const QString& sql, const QVariantList& values, QString* error)
{
    sqlite3_stmt* statement = Prepare(db, sql);
    const bool ok = Step(db, statement, values, error);
    sqlite3_finalize(statement);
    return ok;
}

// The address up to its path, lower-cased, as a hash: the host name as the row writes it. Only a
// hint of the server its request reaches first (two names that hash alike share a guess), so
// no more than a cheap look, and nothing kept.
size_t HostKey(const QString& address)
{
    const QStringView text = QStringView(address).trimmed();
    const qsizetype scheme = text.indexOf(u"://");
    qsizetype end = scheme < 0 ? 0 : scheme + 3;
    while (end < text.size() && text[end] == u'/')
        ++end;
    while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#')
        ++end;
    size_t hash = 14695981039346656037ull; // FNV-1a
    for (const QChar c : text.left(end)) {
        char16_t unit = c.unicode();
        if (unit >= u'A' && unit <= u'Z')
            unit = char16_t(unit + (u'a' - u'A'));
        else if (unit >= 0x80)
            unit = c.toLower().unicode();
        hash ^= unit;
        hash *= 1099511628211ull;
    }
    return hash;
}

// How long a refusal asks the client to wait: Retry-After as seconds or as a date.
std::chrono::steady_clock::duration RetryDelay(const SHttpResult& result)
{
    const QByteArray text = result.Header("Retry-After").trimmed();
    if (text.isEmpty())
        return kRetryDefault;
    bool isNumber = false;
    qint64 seconds = text.toLongLong(&isNumber);
    if (!isNumber) {
        const std::time_t when = kestro::http::ParseHttpDate(text);
        if (when == 0)
            return kRetryDefault;
        seconds = qint64(when - std::time(nullptr));
    }
    return std::chrono::seconds(std::clamp<qint64>(seconds, 0, kRetryMost.count()));
}

bool IsRefusal(const SHttpResult& result)
{
    return result.error == EHttpError::None && (result.status == 429 || result.status == 503);
}

} // namespace

// The few statement texts of a run come back for every row: each is prepared once.
struct CCheckUrlThread::SStatements
{
    explicit SStatements(sqlite3* db) : db(db) {}
    ~SStatements()
    {
        for (sqlite3_stmt* statement : std::as_const(prepared))
            sqlite3_finalize(statement);
        for (sqlite3_stmt* statement : results)
            sqlite3_finalize(statement);
        for (sqlite3_stmt* statement : marks)
            sqlite3_finalize(statement);
    }
    // A query to bind and step, reset by the caller; null when it does not prepare.
    sqlite3_stmt* Query(const QString& sql)
    {
        sqlite3_stmt*& statement = prepared[sql];
        if (!statement)
            statement = Prepare(db, sql);
        return statement;
    }
    bool Run(const QString& sql, const QVariantList& values, QString* error)
    {
        sqlite3_stmt*& statement = prepared[sql];
        if (!statement)
            statement = Prepare(db, sql);
        const bool ok = Step(db, statement, values, error);
        if (statement) {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
        return ok;
    }

    // Marks that many rows, their keys bound in order; null when it does not prepare.
    sqlite3_stmt* Mark(size_t count)
    {
        if (marks.size() < count)
            marks.resize(count, nullptr);
        sqlite3_stmt*& statement = marks[count - 1];
        if (!statement) {
            QString keys = QStringLiteral("?");
            for (size_t i = 1; i < count; ++i)
                keys += QStringLiteral(", ?");
            statement = Prepare(
                db, QStringLiteral("update kt_url set url_ischecking = 'Y' where url_id in (%1)").arg(keys));
        }
        return statement;
    }

    sqlite3* db = nullptr;
    QHash<QString, sqlite3_stmt*> prepared;
    std::vector<sqlite3_stmt*> marks;        // by the number of rows less one
    std::array<sqlite3_stmt*, 64> results{}; // a row's results, by the columns written
};

namespace kestro::verify {

bool ClearCheckingFlags(CNXDBConnect& connection, QString* error)
{
    return Run(connection.GetHandle(),
               QStringLiteral("update kt_url set url_ischecking = 'N' where url_ischecking = 'Y'"), {},
               error);
}

} // namespace kestro::verify

CCheckUrlThread::CCheckUrlThread(SCheckRunSettings settings, ICheckActions* actions)
    : m_settings(std::move(settings)), m_pActions(actions)
{
}

CCheckUrlThread::~CCheckUrlThread() = default;

QStringList CCheckUrlThread::GetRunLog() const
{
    std::lock_guard lock(m_logMutex);
    return m_runLog;
}

SCheckProgress CCheckUrlThread::GetProgress() const
{
    std::lock_guard lock(m_logMutex);
    return m_progress;
}

void CCheckUrlThread::CountRows()
{
    CNXDBRecordset rs(m_pConnection.get());
    int total = 0;
    // Only the progress shows this number: a failure leaves it at 0 and the run goes on.
    if (!rs.Open(QStringLiteral("select count(*) as n from kt_url where edit_flag not in ('D', 'X')")) ||
        !rs.GetFieldInt(QStringLiteral("n"), total))
        qWarning("kestro: URL check: the bookmarks could not be counted: %s", qPrintable(rs.GetLastError()));
    std::lock_guard lock(m_logMutex);
    m_progress.total = total;
}

void CCheckUrlThread::Log(const QString& line, bool endsRun)
{
    m_bFailed = m_bFailed || endsRun;
    qWarning("kestro: URL check: %s", qPrintable(line));
    std::lock_guard lock(m_logMutex);
    m_runLog << line;
}

// A row between the start of its request and its write.
struct CCheckUrlThread::SSlot
{
    SCheckUrlItem item;
    std::unique_ptr<CUrlChecker> checker; // made as the row first starts
    SUrlCheckInput input;
    SHttpRequest request;      // as it goes next: from the hop where it was held back or refused
    Clock::time_point started; // when it was taken to start
    Clock::time_point ended;   // under m_mutex, when done is set
    bool done = false;         // under m_mutex: checked, its actions and its write are left
    // The rest is the slot's requests' thread's while it runs (its place taken and let go under
    // m_mutex), and under m_mutex while it waits.
    CServerGate::SPlace place; // at the server its request is under way at
    int guess = -1;            // the server its host name led to when it started; -1: none known
    bool firstHop = true;      // the server its host name leads to is still to be told
    bool waiting = false;      // parked at the gate
    int waitFor = -1;          // held back: the server whose room it waits for
    int retries = 0;
};

void CCheckUrlThread::Stop()
{
    m_bAbort = true;
    m_bEndRequests = true;
    std::lock_guard lock(m_mutex);
    WakeRequests(true);
    m_changed.notify_all();
}

void CCheckUrlThread::WakeRequests(bool all)
{
    for (size_t i = 0; i < m_clients.size(); ++i) {
        if (all || m_hungry[i])
            m_clients[i]->Wakeup();
    }
}

bool CCheckUrlThread::MayRequest(SSlot& slot, SGateCache& cache, const char* address, int port,
                                 bool connected)
{
    // Most requests go where their row already holds a place: told without the lock.
    if (cache.server >= 0 && cache.server == slot.place.server && cache.port == port &&
        cache.address == address && (!slot.firstHop || slot.guess == cache.server)) {
        slot.firstHop = false;
        return true;
    }
    std::lock_guard lock(m_mutex);
    const int server = m_pGate->ServerId(QByteArray(address), port);
    cache = {QByteArray(address), port, server};
    bool may = true;
    if (slot.place.server != server) {
        // A row held back gives up the place it had: it waits for one there.
        may = m_pGate->HasRoom(server);
        if (may ? m_pGate->Take(slot.place, server) : m_pGate->Leave(slot.place))
            WakeRequests(false);
        if (!may)
            slot.waitFor = server;
    }
    // The server the row's host name leads to, once its first request is sent or held there.
    if (slot.firstHop && (connected || !may)) {
        slot.firstHop = false;
        if (slot.guess != server)
            m_pGate->SetNameServer(slot.item.host, server);
    }
    return may;
}

void CCheckUrlThread::Park(SSlot& slot, const SHttpResult& result, int server, Clock::time_point notBefore)
{
    slot.request = kestro::http::ResumeRequest(slot.request, result);
    slot.waiting = true;
    slot.waitFor = server;
    m_pGate->Park(quint64(quintptr(&slot)), server, notBefore);
}

size_t CCheckUrlThread::RowsWaiting()
{
    return m_ahead.size() - std::min(m_pGate->RowsHeld(), m_ahead.size());
}

bool CCheckUrlThread::RowsWanted()
{
    return !m_bRowsEnd && m_ahead.size() < kMostAhead && RowsWaiting() < kRowsLow * Width();
}

bool CCheckUrlThread::InitInstance()
{
    m_pConnection = std::make_unique<CNXDBConnect>();
    if (!m_pConnection->OpenJet(m_settings.documentPath, QString(), m_settings.databasePassword)) {
        Log(QStringLiteral("the document file could not be opened: ") + m_pConnection->GetLastError());
        m_pConnection.reset();
        return false;
    }
    m_statements = std::make_unique<SStatements>(m_pConnection->GetHandle());
    {
        // Each client keeps its connections alive from one request to the next; they share name
        // lookups and secure sessions.
        std::lock_guard lock(m_mutex);
        m_pGate = std::make_unique<CServerGate>(Width());
        const auto share = std::make_shared<CHttpShare>();
        for (size_t i = 0; i < Width(); ++i) {
            m_clients.push_back(std::make_unique<CCurlHttpClient>(share));
            m_clients.back()->SetGate([this, i](quint64 tag, const char* address, int port, bool connected) {
                return MayRequest(*reinterpret_cast<SSlot*>(quintptr(tag)), m_gateCaches[i], address, port,
                                  connected);
            });
        }
        m_hungry.assign(m_clients.size(), 0);
        m_gateCaches.assign(m_clients.size(), {});
    }

    CountRows();
    m_bRunning = true;
    RunChecks();
    m_order.clear();
    m_ahead.clear();
    {
        // The last client to go unloads libcurl, which takes a while: not under the lock, where
        // Stop() from the window would wait for it.
        std::vector<std::unique_ptr<CCurlHttpClient>> clients;
        {
            std::lock_guard lock(m_mutex);
            m_pGate.reset();
            clients.swap(m_clients);
        }
    }
    const bool ok = GetRunLog().isEmpty();
    m_bRunning = false;

    // However the run ended, no row stays marked as under check.
    ClearCheckingFlags();
    m_statements.reset();
    m_pConnection->Close();
    m_pConnection.reset();
    return ok;
}

void CCheckUrlThread::RunChecks()
{
    std::vector<std::thread> requests;
    try {
        for (size_t i = 0; i < m_clients.size(); ++i) {
            {
                std::lock_guard lock(m_mutex);
                ++m_nRequesters; // before the thread, which counts itself off at its end
            }
            requests.emplace_back([this, i] { RunRequests(i); });
        }
    } catch (const std::system_error& error) {
        std::lock_guard lock(m_mutex);
        --m_nRequesters;
        m_bHalt = true;
        Log(QStringLiteral("the check could not be started: ") + QString::fromLocal8Bit(error.what()));
    }
    while (!m_bAbort && !m_bFailed) {
        std::vector<std::unique_ptr<SSlot>> rows;
        bool fetch = false, over = false;
        {
            std::unique_lock lock(m_mutex);
            for (;;) {
                if (m_bAbort)
                    break;
                fetch = RowsWanted();
                Clock::time_point wake;
                if (TakeReady(&rows, &wake) || fetch)
                    break;
                if (m_nRequesters == 0) {
                    over = true;
                    break;
                }
                // Until a row ends, one turns stuck, the oldest finished row has waited long
                // enough or rows are wanted; no wake-ups meanwhile.
                if (wake == Clock::time_point::max())
                    m_changed.wait(lock);
                else
                    m_changed.wait_until(lock, wake);
            }
        }
        if (over || !WriteReady(rows, fetch))
            break;
    }
    {
        std::lock_guard lock(m_mutex);
        m_bHalt = true;
        m_bEndRequests = true;
        WakeRequests(true);
    }
    for (std::thread& thread : requests)
        thread.join();
}

bool CCheckUrlThread::TakeReady(std::vector<std::unique_ptr<SSlot>>* rows, Clock::time_point* wake)
{
    const size_t width = Width();
    const Clock::time_point now = Clock::now();
    *wake = Clock::time_point::max();
    // The finished rows before the first page still under way, passing over stuck ones.
    size_t ready = 0;
    Clock::time_point oldest = Clock::time_point::max();
    for (const auto& slot : m_order) {
        if (slot->done) {
            oldest = std::min(oldest, slot->ended);
            if (++ready == kWriteMost * width)
                break;
        } else if (!slot->waiting && now < m_pGate->StuckAt(slot->started)) {
            *wake = m_pGate->StuckAt(slot->started);
            break;
        }
    }
    // Until then the writer is woken by the first finished row, or by enough of them to fill a
    // batch; its timer covers rows that finish behind a page still under way.
    m_nWriterWants = ready == 0 || ready >= width ? 1 : width - ready;
    if (ready == 0)
        return false;
    if (ready < width && m_nRequesters > 0 && now - oldest < kWriteEvery) {
        *wake = std::min(*wake, oldest + kWriteEvery);
        return false;
    }
    for (auto it = m_order.begin(); it != m_order.end() && rows->size() < ready;) {
        if ((*it)->done) {
            rows->push_back(std::move(*it));
            it = m_order.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

void CCheckUrlThread::RunRequests(size_t index)
{
    CCurlHttpClient& client = *m_clients[index];
    // One page flowing on this thread, and those of its pages that are stuck.
    const size_t mostInFlight = std::max<size_t>(4, kMostInFlight / Width());
    std::vector<SSlot*> running; // in the order they started
    std::vector<SSlot*> ended, starting;
    // Answers taken in but not yet read: the next page is sent first, so the server is not left
    // idle while this thread reads a page. Their places are given back before that.
    std::vector<std::pair<SSlot*, SHttpResult>> answered, toRead;
    Clock::time_point nextStuck; // when the first page at the last look turns stuck, or its host held
    for (;;) {
        bool over = false;
        starting.clear();
        {
            // The pages that ended are handed over, the next taken.
            std::lock_guard lock(m_mutex);
            const Clock::time_point now = Clock::now();
            bool freed = false; // a full server has room again: the threads waiting for it look
            bool timed = false; // the run's pages have times now: those under way may be stuck
            for (auto& [slot, result] : answered) {
                // A run that ends reads no more answers: the loop ends just below.
                if (!m_bHalt && !m_bAbort) {
                    if (result.error == EHttpError::Held) {
                        Park(*slot, result, slot->waitFor, now);
                    } else if (IsRefusal(result) &&
                               m_pGate->Refused(slot->place, result.status, slot->retries)) {
                        Park(*slot, result, slot->place.server, now + RetryDelay(result));
                    } else {
                        const auto answer = !result.Ok()        ? CServerGate::EAnswer::Failure
                                            : IsRefusal(result) ? CServerGate::EAnswer::Refusal
                                                                : CServerGate::EAnswer::Page;
                        timed = m_pGate->Answered(slot->place, now - slot->started, answer) || timed;
                        toRead.emplace_back(slot, std::move(result));
                    }
                }
                freed = m_pGate->Leave(slot->place) || freed;
            }
            answered.clear();
            for (SSlot* slot : ended) {
                slot->done = true;
                slot->ended = now;
                freed = m_pGate->Leave(slot->place) || freed;
                m_pGate->NoteEnded(slot->item.host);
            }
            if (freed || timed)
                WakeRequests(timed);
            bool tell = timed;
            for (size_t i = 0; i < ended.size(); ++i)
                tell = tell || (m_nWriterWants > 0 && --m_nWriterWants == 0);
            ended.clear();
            if (m_bHalt || m_bAbort)
                break;
            size_t flowing = 0;
            nextStuck = Clock::time_point::max();
            const Clock::duration heldAge = m_pGate->HeldAge();
            for (const SSlot* slot : running) {
                const Clock::time_point stuckAt = m_pGate->StuckAt(slot->started);
                if (now < stuckAt) {
                    ++flowing;
                    nextStuck = std::min(nextStuck, stuckAt);
                } else if (now - slot->started < heldAge) {
                    // A look again when its host may count as held, and rows be read past it.
                    nextStuck = std::min(nextStuck, slot->started + heldAge);
                }
            }
            while (flowing < 1 && running.size() + starting.size() < mostInFlight) {
                // A row held back or refused before, once it may go on; else the first row whose
                // server has room: the rows of full servers wait for theirs.
                SSlot* slot = nullptr;
                quint64 parked = 0;
                CServerGate::SPlace place;
                if (m_pGate->TakeParked(&parked, place, &nextStuck)) {
                    slot = reinterpret_cast<SSlot*>(quintptr(parked));
                    slot->place = place;
                    slot->waiting = false;
                    slot->waitFor = -1;
                } else {
                    if (m_order.size() >= kMostUnwritten)
                        break;
                    int server = -1;
                    const auto next =
                        std::find_if(m_ahead.begin(), m_ahead.end(), [&](const SCheckUrlItem& item) {
                            server = m_pGate->GuessServer(item.host);
                            return server < 0 || m_pGate->HasRoom(server);
                        });
                    if (next == m_ahead.end())
                        break;
                    auto made = std::make_unique<SSlot>();
                    made->item = std::move(*next);
                    m_ahead.erase(next);
                    m_pGate->NoteStarted(made->item.host);
                    made->guess = server;
                    if (server >= 0)
                        m_pGate->Take(made->place, server);
                    slot = made.get();
                    m_order.push_back(std::move(made));
                }
                slot->started = now;
                starting.push_back(slot);
                ++flowing;
                nextStuck = std::min(nextStuck, m_pGate->StuckAt(now));
            }
            // More rows to read: told once, until the worker has brought some.
            if (!m_bRowsAsked && RowsWanted()) {
                m_bRowsAsked = true;
                tell = true;
            }
            if (tell)
                m_changed.notify_all();
            // Told when rows come, or room for them, only while this thread could start one; and
            // looks again when a page turning stuck may make room at a full server.
            m_hungry[index] = flowing < 1;
            if (flowing < 1)
                nextStuck = std::min(nextStuck, m_pGate->NextRoom());
            over = m_bRowsEnd && m_ahead.empty() && !m_pGate->HasParked() && running.empty() &&
                   starting.empty() && toRead.empty();
        }
        if (over)
            break;
        for (SSlot* slot : starting) {
            // A check that fails before its request has its reason in the checker's result. A row
            // that waited goes on with the request it has.
            if (!slot->checker) {
                PrepareSlot(*slot, client);
                if (!slot->checker->BeginFetch(slot->input, &slot->request)) {
                    ended.push_back(slot);
                    continue;
                }
            }
            if (client.Start(slot->request, quint64(quintptr(slot)))) {
                running.push_back(slot);
            } else {
                SHttpResult failed;
                failed.error = EHttpError::Session;
                failed.errorText = QStringLiteral("the HTTP library could not be set up");
                slot->checker->EndFetch(std::move(failed));
                ended.push_back(slot);
            }
        }
        for (auto& [slot, result] : toRead) {
            slot->checker->EndFetch(std::move(result));
            ended.push_back(slot);
        }
        toRead.clear();
        if (ended.empty()) {
            // Until a page ends, rows come, the run stops, a page turns stuck and its place
            // is free, or a refused row may be asked again.
            qint64 waitMs = 60000;
            if (nextStuck != Clock::time_point::max()) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(nextStuck - Clock::now()).count();
                waitMs = std::clamp<qint64>(left + 1, 1, waitMs);
            }
            for (auto& [tag, result] : client.Wait(int(waitMs))) {
                SSlot* slot = reinterpret_cast<SSlot*>(quintptr(tag));
                running.erase(std::find(running.begin(), running.end(), slot));
                answered.emplace_back(slot, std::move(result));
            }
        }
        for (SSlot* slot : ended) {
            // The rows waiting for their write keep only what they write, unless a download
            // needs the page itself.
            if (slot->input.actions.download != 'Y')
                slot->checker->ReleasePageText();
        }
    }
    client.CancelAll();
    std::lock_guard lock(m_mutex);
    --m_nRequesters;
    m_changed.notify_all();
}

void CCheckUrlThread::PrepareSlot(SSlot& slot, IHttpClient& client)
{
    const SCheckUrlItem& item = slot.item;
    slot.checker = std::make_unique<CUrlChecker>(client, m_pActions);
    slot.checker->SetLimits(m_settings.limits);
    slot.checker->SetAbortFlag(&m_bEndRequests);
    SUrlCheckInput& input = slot.input;
    input.address = item.address;
    input.addressUpdate = Yes(item.updateAddress);
    input.titleUpdate = Yes(item.updateTitle);
    input.needsAuth = Yes(item.needsAuth);
    input.loginName = item.loginName;
    input.loginPassword = item.loginPassword;
    input.docLength = item.docLength;
    // Each row compares with its own stored time; an empty one was never seen.
    const std::time_t stored = item.lastModified.isEmpty() ? 0 : UtcStringToTime(item.lastModified);
    input.lastModified = stored == kInvalidTime ? 0 : stored;
    input.actions = item.actions;
    input.proxy = m_settings.proxy;
}

bool CCheckUrlThread::FetchBatch(std::vector<SCheckUrlItem>* out, bool* end)
{
    enum EColumn
    {
        kId,
        kName,
        kAddress,
        kAuthName,
        kAuthPwd,
        kLastMfy,
        kUpdateTtl,
        kUpdateAddr,
        kNeedAuth,
        kDoUpdate,
        kDoFailed,
        kShowMsg,
        kPlayWave,
        kSendMail,
        kMailWhys,
        kDownload,
        kWavePath,
        kMailTo,
        kDownloadPath,
        kDocLen,
        kIsValid,
        kIsUpdated
    };
    sqlite3_stmt* rs = m_statements->Query(QStringLiteral(
        "select url_id, url_name, url_address, url_authname, url_authpwd, "
        "url_lastmfytime, url_updatettl, url_updateaddr, url_needauth, url_do_update, "
        "url_do_failed, url_show_msgbox, url_play_wave, url_send_mail, url_mail_whys, "
        "url_downld_file, url_wave_path, url_mailto, url_downld_path, url_doclen, "
        "url_isvalid, url_isupdated from kt_url where (edit_flag not in ('D', 'X')) and (url_id > ?) "
        "order by url_id asc limit ?"));
    if (!rs || sqlite3_bind_int64(rs, 1, m_nLastId) != SQLITE_OK ||
        sqlite3_bind_int(rs, 2, qMax(1, m_settings.batchSize)) != SQLITE_OK) {
        Log(QStringLiteral("the bookmarks could not be read: ") +
            QString::fromUtf8(sqlite3_errmsg(m_pConnection->GetHandle())));
        return false;
    }
    const auto text = [rs](int column) { return nxdb::ColumnText(rs, column); };
    const auto flag = [rs](int column) {
        const auto* first = sqlite3_column_text(rs, column);
        return first && *first ? char(*first) : 'N';
    };
    // The text exactly as stored, when it is a lone 'Y' or 'N'.
    const auto stored = [rs](int column) {
        const auto* first = sqlite3_column_text(rs, column);
        return sqlite3_column_type(rs, column) == SQLITE_TEXT && sqlite3_column_bytes(rs, column) == 1 &&
                       (*first == 'Y' || *first == 'N')
                   ? char(*first)
                   : char(0);
    };
    std::vector<SCheckUrlItem> batch;
    bool last = false;
    int step = SQLITE_ROW;
    while (!m_bAbort && (step = sqlite3_step(rs)) == SQLITE_ROW) {
        SCheckUrlItem item;
        item.address = text(kAddress);
        item.name = text(kName);
        item.loginName = text(kAuthName);
        item.loginPassword = text(kAuthPwd);
        item.lastModified = text(kLastMfy);
        item.updateTitle = flag(kUpdateTtl);
        item.updateAddress = flag(kUpdateAddr);
        item.needsAuth = flag(kNeedAuth);
        item.storedValid = stored(kIsValid);
        item.storedUpdated = stored(kIsUpdated);
        SCheckActionSettings& actions = item.actions;
        actions.onUpdate = flag(kDoUpdate);
        actions.onFailure = flag(kDoFailed);
        actions.showMessage = flag(kShowMsg);
        actions.playWave = flag(kPlayWave);
        actions.sendMail = flag(kSendMail);
        actions.mailReason = flag(kMailWhys);
        actions.download = flag(kDownload);
        actions.waveFile = text(kWavePath);
        actions.mailTo = text(kMailTo);
        actions.downloadDir = text(kDownloadPath);
        if (sqlite3_column_type(rs, kDocLen) == SQLITE_INTEGER)
            item.docLength =
                int(std::clamp<sqlite3_int64>(sqlite3_column_int64(rs, kDocLen), INT_MIN, INT_MAX));
        else
            item.docLength = text(kDocLen).trimmed().toInt();
        // Keys are read whole (they may pass 32 bits); one that does not grow would bring the
        // same rows back for ever, so the run ends before it.
        const QString key = text(kId);
        bool isNumber = false;
        item.id = key.toLongLong(&isNumber);
        if (!isNumber || item.id <= m_nLastId) {
            Log(QStringLiteral("the check ends early: the bookmark key \"%1\" after %2 does not grow")
                    .arg(key)
                    .arg(m_nLastId),
                false);
            last = true;
            break;
        }
        m_nLastId = item.id;
        item.host = HostKey(item.address);
        batch.push_back(std::move(item));
    }
    const QString readError = QString::fromUtf8(sqlite3_errmsg(m_pConnection->GetHandle()));
    sqlite3_reset(rs);
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        Log(QStringLiteral("the bookmarks could not be read: ") + readError);
        return false;
    }
    *end = last || (batch.empty() && !m_bAbort);
    if (batch.empty() || m_bAbort)
        return false;
    // One statement marks the whole batch.
    sqlite3_stmt* mark = m_statements->Mark(batch.size());
    bool marked = mark != nullptr;
    for (size_t i = 0; marked && i < batch.size(); ++i)
        marked = sqlite3_bind_int64(mark, int(i + 1), batch[i].id) == SQLITE_OK;
    marked = marked && sqlite3_step(mark) == SQLITE_DONE;
    const QString error = marked ? QString() : QString::fromUtf8(sqlite3_errmsg(m_pConnection->GetHandle()));
    if (mark)
        sqlite3_reset(mark);
    if (!marked) {
        Log(QStringLiteral("the bookmarks could not be marked as under check: ") + error);
        return false;
    }
    for (SCheckUrlItem& item : batch)
        out->push_back(std::move(item));
    return true;
}

bool CCheckUrlThread::WriteReady(std::vector<std::unique_ptr<SSlot>>& rows, bool fetch)
{
    // In url_id order, each row's actions; a stop leaves the rest alone, and a row whose actions
    // it cut short is left for the next run.
    size_t done = 0;
    for (; done < rows.size() && !m_bAbort; ++done) {
        SSlot& slot = *rows[done];
        slot.checker->RunActions();
        if (m_bAbort)
            break;
        slot.item.result = slot.checker->GetResult();
        slot.item.log = slot.checker->GetLogText();
    }
    if (m_bAbort)
        fetch = false;
    {
        std::lock_guard lock(m_mutex);
        WakeRequests(false); // room for more requests
    }
    // The transaction is begun only now, so a box left open never holds the file's write lock.
    return SaveBatch(rows, done, fetch) && !m_bAbort;
}

bool CCheckUrlThread::SaveBatch(const std::vector<std::unique_ptr<SSlot>>& rows, size_t count, bool fetch)
{
    if (count == 0 && !fetch)
        return true;
    QString error;
    CNXDBTransaction transaction(m_pConnection.get());
    if (!transaction.Begin(&error)) {
        Log(QStringLiteral("the results could not be written: ") + error);
        return false;
    }
    bool ok = true;
    size_t written = 0;
    for (size_t i = 0; i < count && ok; ++i) {
        ok = SaveItem(rows[i]->item);
        written += ok ? 1 : 0;
        // A row that failed was undone by itself and the rows before it stay, unless the file
        // ended the whole transaction: then none of them is stored, and the run stops here.
        if (!transaction.Stands(&error)) {
            Log(QStringLiteral("the results could not be written: ") + error);
            return false;
        }
    }
    // The next rows are read and marked in the same transaction: one commit for both.
    std::vector<SCheckUrlItem> fetched;
    bool end = false;
    while (ok && fetch && !end && !m_bAbort) {
        if (!FetchBatch(&fetched, &end)) {
            ok = !m_bFailed;
            break;
        }
        std::lock_guard lock(m_mutex);
        fetch = RowsWaiting() + fetched.size() < kRowsHigh * Width() &&
                m_ahead.size() + fetched.size() < kMostAhead;
    }
    {
        // The rows may start before the commit (a checkpoint can make it long): should it fail,
        // the run ends and their marks go with it.
        std::lock_guard lock(m_mutex);
        // The end is told with the last rows, so no requests' thread stops before them.
        for (SCheckUrlItem& item : fetched) {
            m_pGate->NoteAhead(item.host);
            m_ahead.push_back(std::move(item));
        }
        m_bRowsEnd = m_bRowsEnd || end;
        m_bRowsAsked = false;
        WakeRequests(false); // rows to start, or the end of them
    }
    if (!transaction.Stands(&error) || !transaction.Commit(&error)) {
        Log(QStringLiteral("the results could not be written: ") + error);
        return false;
    }
    std::lock_guard lock(m_logMutex);
    for (size_t i = 0; i < written; ++i) {
        const SUrlCheckResult& result = rows[i]->item.result;
        ++m_progress.checked;
        ++(result.valid ? m_progress.valid : m_progress.failed);
        if (result.valid && result.changed)
            ++m_progress.changed;
    }
    return ok;
}

bool CCheckUrlThread::SaveItem(const SCheckUrlItem& item)
{
    // One statement a row, so its results are written whole or not at all; only the result
    // columns, so an edit of the bookmark meanwhile keeps its other columns. A name or address
    // the user changed meanwhile is kept too. Which columns are written picks one of a few
    // statements, each prepared once.
    const SUrlCheckResult& result = item.result;
    const bool address = result.valid && Yes(item.updateAddress);
    const bool modified = result.valid && result.lastModified != 0;
    const bool name = result.valid && Yes(item.updateTitle) && !result.newName.isEmpty();
    const char valid = result.valid ? 'Y' : 'N';
    const char updated = result.valid && result.changed ? 'Y' : 'N';
    // A flag that already holds its new value is left out, so its index is not rewritten; the
    // row is written so only while the flag still holds it, else with the flag.
    const bool keepValid = item.storedValid == valid;
    const bool keepUpdated = item.storedUpdated == updated;
    const unsigned columns =
        (result.valid ? 1u : 0u) | (address ? 2u : 0u) | (modified ? 4u : 0u) | (name ? 8u : 0u);
    const unsigned form = columns | (keepValid ? 16u : 0u) | (keepUpdated ? 32u : 0u);
    int changes = 0;
    if (!WriteResults(item, form, &changes))
        return false;
    if (changes > 0 || (!keepValid && !keepUpdated))
        return true;
    return WriteResults(item, columns, &changes);
}

bool CCheckUrlThread::WriteResults(const SCheckUrlItem& item, unsigned form, int* changes)
{
    const SUrlCheckResult& result = item.result;
    const bool address = (form & 2u) != 0, modified = (form & 4u) != 0, name = (form & 8u) != 0;
    const bool keepValid = (form & 16u) != 0, keepUpdated = (form & 32u) != 0;
    sqlite3_stmt*& statement = m_statements->results[form];
    if (!statement) {
        QStringList sets;
        const auto unlessEdited = [](const char* column) {
            return QStringLiteral("%1 = case when %1 is ? then ? else %1 end").arg(QLatin1String(column));
        };
        if (result.valid) {
            if (address)
                sets << unlessEdited("url_address");
            sets << QStringLiteral("url_doctype = ?, url_imp_addr = ?, url_imp_desc = ?, url_imp_keywds = ?, "
                                   "url_imp_title = ?");
            // In UTC, so that the text names one instant and the next run compares it exactly.
            if (modified)
                sets << QStringLiteral("url_lastmfytime = ?");
            if (name)
                sets << unlessEdited("url_name");
            sets << QStringLiteral("url_doclen = ?");
        }
        sets << QStringLiteral("url_dologs = ?");
        QString where = QStringLiteral("url_id = ?");
        if (keepValid)
            where += QStringLiteral(" and url_isvalid = ? collate binary");
        else
            sets << QStringLiteral("url_isvalid = ?");
        if (keepUpdated)
            where += QStringLiteral(" and url_isupdated = ? collate binary");
        else
            sets << QStringLiteral("url_isupdated = ?");
        sets << QStringLiteral("url_lastchktime = ?, url_ischecking = 'N'");
        statement = Prepare(
            m_pConnection->GetHandle(),
            QStringLiteral("update kt_url set %1 where %2").arg(sets.join(QStringLiteral(", ")), where));
    }
    int index = 0;
    bool ok = statement != nullptr;
    const auto text = [&](const QString& value) {
        // Most of a page's texts are empty: bound as they are, with nothing to convert.
        ok = ok &&
             (value.isEmpty() ? sqlite3_bind_text(statement, ++index, "", 0, SQLITE_STATIC)
                              : sqlite3_bind_text16(statement, ++index, value.utf16(), int(value.size() * 2),
                                                    SQLITE_TRANSIENT)) == SQLITE_OK;
    };
    const auto flag = [&](const char* value) {
        ok = ok && sqlite3_bind_text(statement, ++index, value, 1, SQLITE_STATIC) == SQLITE_OK;
    };
    const char* valid = result.valid ? "Y" : "N";
    const char* updated = result.valid && result.changed ? "Y" : "N";
    if (result.valid) {
        if (address) {
            text(item.address);
            text(Cut(result.address));
        }
        text(Cut(result.docType));
        text(Cut(result.pageAddress));
        text(Cut(result.pageDescription));
        text(Cut(result.pageKeywords));
        text(Cut(result.pageTitle));
        if (modified)
            text(UtcTimeToString(result.lastModified));
        if (name) {
            text(item.name);
            text(Cut(result.newName));
        }
        ok = ok && sqlite3_bind_int64(statement, ++index, result.docLength) == SQLITE_OK;
    }
    text(Cut(item.log));
    if (!keepValid)
        flag(valid);
    if (!keepUpdated)
        flag(updated);
    text(TimeToString(std::time(nullptr)));
    ok = ok && sqlite3_bind_int64(statement, ++index, item.id) == SQLITE_OK;
    if (keepValid)
        flag(valid);
    if (keepUpdated)
        flag(updated);
    ok = ok && sqlite3_step(statement) == SQLITE_DONE;
    sqlite3* db = m_pConnection->GetHandle();
    *changes = ok ? sqlite3_changes(db) : 0;
    const QString error = ok ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
    // Every value is bound anew for each row, so the bindings are left as they are.
    if (statement)
        sqlite3_reset(statement);
    if (!ok) {
        Log(QStringLiteral("the results of bookmark %1 could not be written: %2").arg(item.id).arg(error));
        return false;
    }
    return true;
}

void CCheckUrlThread::ClearCheckingFlags()
{
    QString error;
    if (kestro::verify::ClearCheckingFlags(*m_pConnection, &error))
        return;
    // A full disk: whoever holds the file clears them once it can be written again.
    m_bLeftMarks = true;
    Log(QStringLiteral("the bookmarks under check could not be marked free: ") + error);
}
