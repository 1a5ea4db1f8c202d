#include "verify/CheckUrlThread.h"

#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/db/NXDBTransaction.h"
#include "foundation/util/DateTimeText.h"
#include "platform/http/CurlHttpClient.h"

#include <QElapsedTimer>
#include <QHash>
#include <QVariant>

#include <algorithm>
#include <system_error>
#include <thread>

#include <sqlite3.h>

namespace {

constexpr int kMaxTextLength = 255;
constexpr int kWriteEveryMs = 50; // the longest a finished row waits for its write
// How many rows may be started past the oldest unwritten one: a page that hangs holds the rows
// after it (they are written in url_id order), and this bounds what they keep in memory.
constexpr size_t kAheadBatches = 5;

QString Cut(const QString& text)
{
    return text.left(kMaxTextLength);
}

char FlagOf(CNXDBRecordset& rs, const char* column)
{
    QString text;
    rs.GetFieldString(QString::fromLatin1(column), text);
    return text.isEmpty() ? 'N' : text.at(0).toLatin1();
}

QString TextOf(CNXDBRecordset& rs, const char* column)
{
    QString text;
    rs.GetFieldString(QString::fromLatin1(column), text);
    return text;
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

} // namespace

// The few statement texts of a run come back for every row: each is prepared once.
struct CCheckUrlThread::SStatements
{
    explicit SStatements(sqlite3* db) : db(db) {}
    ~SStatements()
    {
        for (sqlite3_stmt* statement : std::as_const(prepared))
            sqlite3_finalize(statement);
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

    sqlite3* db = nullptr;
    QHash<QString, sqlite3_stmt*> prepared;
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
    std::unique_ptr<CUrlChecker> checker;
    bool ended = false; // under m_mutex: checked, its actions and its write are left
    SUrlCheckInput input;
};

bool CCheckUrlThread::InitInstance()
{
    m_pConnection = std::make_unique<CNXDBConnect>();
    if (!m_pConnection->OpenJet(m_settings.documentPath, QString(), m_settings.databasePassword)) {
        Log(QStringLiteral("the document file could not be opened: ") + m_pConnection->GetLastError());
        m_pConnection.reset();
        return false;
    }
    m_statements = std::make_unique<SStatements>(m_pConnection->GetHandle());
    // A client a connection, each keeping its connection alive from one request to the next;
    // they share name lookups and secure sessions.
    const auto share = std::make_shared<CHttpShare>();
    for (int i = 0; i < qMax(1, m_settings.batchSize); ++i)
        m_clients.push_back(std::make_unique<CCurlHttpClient>(share));

    CountRows();
    m_bRunning = true;
    RunChecks();
    m_order.clear();
    m_ahead.clear();
    m_clients.clear();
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
    const size_t width = size_t(qMax(1, m_settings.batchSize));
    std::vector<std::thread> connections;
    try {
        for (size_t i = 0; i < width; ++i) {
            {
                std::lock_guard lock(m_mutex);
                ++m_nConnections; // before the thread, which counts itself off at its end
            }
            connections.emplace_back([this, client = m_clients[i].get()] { RunRequests(*client); });
        }
    } catch (const std::system_error& error) {
        std::lock_guard lock(m_mutex);
        --m_nConnections;
        m_bHalt = true;
        Log(QStringLiteral("the check could not be started: ") + QString::fromLocal8Bit(error.what()));
    }
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    while (!m_bAbort && !m_bFailed) {
        bool needRows = false;
        {
            std::lock_guard lock(m_mutex);
            needRows = !m_bRowsEnd && m_ahead.size() < 2 * width;
        }
        if (needRows) {
            const bool fetched = FetchBatch();
            m_rowsReady.notify_all(); // rows to start, or the end of them
            if (!fetched)
                continue; // the end of the rows, a stop or a failure: the loop's test tells
            continue;
        }
        size_t ready = 0;
        {
            std::unique_lock lock(m_mutex);
            ready = ReadyRows();
            const bool connectionsDone = m_nConnections == 0;
            if (ready < width && !connectionsDone && (ready == 0 || sinceWrite.elapsed() < kWriteEveryMs)) {
                // Until there is a write to make or rows to read.
                const qint64 wait = ready > 0 ? kWriteEveryMs - sinceWrite.elapsed() : kWriteEveryMs;
                m_changed.wait_for(lock, std::chrono::milliseconds(qMax<qint64>(1, wait)));
                continue;
            }
        }
        // With the connections' threads gone, nothing is left once these are written.
        if (ready == 0 || !WriteReady(qMin(ready, width)))
            break;
        m_rowsReady.notify_all(); // room for more requests
        sinceWrite.restart();
    }
    m_bHalt = true;
    m_bEndRequests = true;
    m_rowsReady.notify_all();
    for (std::thread& connection : connections)
        connection.join();
}

void CCheckUrlThread::RunRequests(CCurlHttpClient& client)
{
    const size_t width = size_t(qMax(1, m_settings.batchSize));
    for (;;) {
        SSlot* slot = nullptr;
        {
            std::unique_lock lock(m_mutex);
            // A stop is set without the lock: it is seen within a tenth of a second.
            const auto canGo = [&] {
                return m_bHalt || m_bAbort || (m_ahead.empty() && m_bRowsEnd) ||
                       (!m_ahead.empty() && m_order.size() < width * kAheadBatches);
            };
            while (!canGo())
                m_rowsReady.wait_for(lock, std::chrono::milliseconds(kWriteEveryMs));
            if (m_bHalt || m_bAbort || m_ahead.empty())
                break;
            m_order.push_back(MakeSlot(std::move(m_ahead.front()), client));
            m_ahead.pop_front();
            slot = m_order.back().get();
            if (m_ahead.size() < width)
                m_changed.notify_one(); // more rows to read
        }
        SHttpRequest request;
        // A check that fails before its request has its reason in the checker's result.
        if (slot->checker->BeginFetch(slot->input, &request))
            slot->checker->EndFetch(client.Perform(request));
        // The rows waiting for their write keep only what they write, unless a download needs
        // the page itself.
        if (slot->input.actions.download != 'Y')
            slot->checker->ReleasePageText();
        std::lock_guard lock(m_mutex);
        slot->ended = true;
        m_changed.notify_one();
    }
    std::lock_guard lock(m_mutex);
    --m_nConnections;
    m_changed.notify_one();
}

std::unique_ptr<CCheckUrlThread::SSlot> CCheckUrlThread::MakeSlot(SCheckUrlItem item, IHttpClient& client)
{
    auto slot = std::make_unique<SSlot>();
    slot->checker = std::make_unique<CUrlChecker>(client, m_pActions);
    slot->checker->SetLimits(m_settings.limits);
    slot->checker->SetAbortFlag(&m_bEndRequests);
    SUrlCheckInput& input = slot->input;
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
    slot->item = std::move(item);
    return slot;
}

bool CCheckUrlThread::FetchBatch()
{
    CNXDBRecordset rs(m_pConnection.get());
    const QString sql =
        QStringLiteral("select url_id, url_name, url_address, url_authname, url_authpwd, "
                       "url_lastmfytime, url_updatettl, url_updateaddr, url_needauth, url_do_update, "
                       "url_do_failed, url_show_msgbox, url_play_wave, url_send_mail, url_mail_whys, "
                       "url_downld_file, url_wave_path, url_mailto, url_downld_path, url_doclen "
                       "from kt_url where (edit_flag not in ('D', 'X')) and (url_id > %1) "
                       "order by url_id asc limit %2")
            .arg(m_nLastId)
            .arg(qMax(1, m_settings.batchSize));
    if (!rs.Open(sql)) {
        Log(QStringLiteral("the bookmarks could not be read: ") + rs.GetLastError());
        return false;
    }
    std::vector<SCheckUrlItem> batch;
    QStringList ids;
    bool last = false;
    for (rs.MoveFirst(); !rs.IsEOF() && !m_bAbort; rs.MoveNext()) {
        SCheckUrlItem item;
        item.address = TextOf(rs, "url_address");
        item.name = TextOf(rs, "url_name");
        item.loginName = TextOf(rs, "url_authname");
        item.loginPassword = TextOf(rs, "url_authpwd");
        item.lastModified = TextOf(rs, "url_lastmfytime");
        item.updateTitle = FlagOf(rs, "url_updatettl");
        item.updateAddress = FlagOf(rs, "url_updateaddr");
        item.needsAuth = FlagOf(rs, "url_needauth");
        SCheckActionSettings& actions = item.actions;
        actions.onUpdate = FlagOf(rs, "url_do_update");
        actions.onFailure = FlagOf(rs, "url_do_failed");
        actions.showMessage = FlagOf(rs, "url_show_msgbox");
        actions.playWave = FlagOf(rs, "url_play_wave");
        actions.sendMail = FlagOf(rs, "url_send_mail");
        actions.mailReason = FlagOf(rs, "url_mail_whys");
        actions.download = FlagOf(rs, "url_downld_file");
        actions.waveFile = TextOf(rs, "url_wave_path");
        actions.mailTo = TextOf(rs, "url_mailto");
        actions.downloadDir = TextOf(rs, "url_downld_path");
        rs.GetFieldInt(QStringLiteral("url_doclen"), item.docLength);
        // Keys are read whole (they may pass 32 bits); one that does not grow would bring the
        // same rows back for ever, so the run ends before it.
        const QString key = TextOf(rs, "url_id");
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
        ids << QString::number(item.id);
        batch.push_back(std::move(item));
    }
    if (batch.empty() || m_bAbort) {
        std::lock_guard lock(m_mutex);
        m_bRowsEnd = m_bRowsEnd || last || batch.empty();
        return false;
    }
    QString error;
    if (!Run(
            m_pConnection->GetHandle(),
            QStringLiteral("update kt_url set url_ischecking = 'Y' where url_id in (%1)").arg(ids.join(u',')),
            {}, &error)) {
        Log(QStringLiteral("the bookmarks could not be marked as under check: ") + error);
        return false;
    }
    // The end is told with the last rows, so no connection stops before them.
    std::lock_guard lock(m_mutex);
    for (SCheckUrlItem& item : batch)
        m_ahead.push_back(std::move(item));
    m_bRowsEnd = last;
    return true;
}

size_t CCheckUrlThread::ReadyRows() const
{
    size_t ready = 0;
    while (ready < m_order.size() && m_order[ready]->ended)
        ++ready;
    return ready;
}

bool CCheckUrlThread::WriteReady(size_t count)
{
    std::vector<std::unique_ptr<SSlot>> rows;
    {
        std::lock_guard lock(m_mutex);
        for (size_t i = 0; i < count; ++i) {
            rows.push_back(std::move(m_order.front()));
            m_order.pop_front();
        }
    }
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
    // The transaction is begun only now, so a box left open never holds the file's write lock.
    return SaveBatch(rows, done) && !m_bAbort;
}

bool CCheckUrlThread::SaveBatch(const std::vector<std::unique_ptr<SSlot>>& rows, size_t count)
{
    if (count == 0)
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
    if (!transaction.Commit(&error)) {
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
    // the user changed meanwhile is kept too.
    const SUrlCheckResult& result = item.result;
    QStringList sets;
    QVariantList values;
    auto set = [&](const char* column, const QVariant& value) {
        sets << QString::fromLatin1(column) + QStringLiteral(" = ?");
        values << value;
    };
    auto setUnlessEdited = [&](const char* column, const QString& stored, const QString& value) {
        const QString name = QString::fromLatin1(column);
        sets << QStringLiteral("%1 = case when %1 is ? then ? else %1 end").arg(name);
        values << stored << Cut(value);
    };
    if (result.valid) {
        if (Yes(item.updateAddress))
            setUnlessEdited("url_address", item.address, result.address);
        set("url_doctype", Cut(result.docType));
        set("url_imp_addr", Cut(result.pageAddress));
        set("url_imp_desc", Cut(result.pageDescription));
        set("url_imp_keywds", Cut(result.pageKeywords));
        set("url_imp_title", Cut(result.pageTitle));
        // In UTC, so that the text names one instant and the next run compares it exactly.
        if (result.lastModified != 0)
            set("url_lastmfytime", UtcTimeToString(result.lastModified));
        if (Yes(item.updateTitle) && !result.newName.isEmpty())
            setUnlessEdited("url_name", item.name, result.newName);
        set("url_doclen", result.docLength);
    }
    set("url_dologs", Cut(item.log));
    set("url_isvalid", QString(QChar(result.valid ? u'Y' : u'N')));
    set("url_isupdated", QString(QChar(result.valid && result.changed ? u'Y' : u'N')));
    set("url_lastchktime", TimeToString(std::time(nullptr)));
    set("url_ischecking", QStringLiteral("N"));
    values << item.id;
    QString error;
    if (!m_statements->Run(
            QStringLiteral("update kt_url set %1 where url_id = ?").arg(sets.join(QStringLiteral(", "))),
            values, &error)) {
        Log(QStringLiteral("the results of bookmark %1 could not be written: %2").arg(item.id).arg(error));
        return false;
    }
    return true;
}

void CCheckUrlThread::ClearCheckingFlags()
{
    QString error;
    if (!kestro::verify::ClearCheckingFlags(*m_pConnection, &error))
        Log(QStringLiteral("the bookmarks under check could not be marked free: ") + error);
}
