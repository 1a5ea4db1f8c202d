// Check runs over real document files against a local server.
#include "verify/CheckUrlThread.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/util/DateTimeText.h"
#include "resources/TemplateDatabase.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"
#include "verify/CheckActionRunner.h"
#include "verify/CheckUrlCommands.h"
#include "verify/ServerGate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/mount.h>

#include <algorithm>
#include <map>
#include <optional>
#include <thread>

using namespace testsupport;

namespace {

class CFakeHost final : public ICheckUrlHost
{
public:
    QString GetCurFilePath() const override { return path; }
    bool CheckModifyPassword() override { return gate; }
    void IncrementModifyTimes() override { ++counter; }

    QString path;
    bool gate = true;
    int counter = 0;
};

class CRecordingActions final : public ICheckActions
{
public:
    void ShowMessage(const QString& text, const std::atomic<bool>*) override
    {
        std::lock_guard lock(mutex);
        boxes << text;
    }
    void PlayWave(const QString&, const std::atomic<bool>*) override {}
    bool SendMail(const QString&, const QString&, const QString&, QString*, const std::atomic<bool>*) override
    {
        return true;
    }
    QStringList Boxes()
    {
        std::lock_guard lock(mutex);
        return boxes;
    }
    std::mutex mutex;
    QStringList boxes;
};

// The process's time zone for the life of the object.
class CLocalZone final
{
public:
    explicit CLocalZone(const char* zone) : m_env(std::in_place, "TZ", QByteArray(zone)) { tzset(); }
    ~CLocalZone()
    {
        m_env.reset();
        tzset();
    }

private:
    std::optional<CScopedEnv> m_env;
};

// A site that refuses a client with more than limit requests under way, as many do: 503, or 429
// with a Retry-After of retryAfter seconds, after refusalMs. It counts what it sees, whatever
// name it was reached by: the most requests at once, those that came while no other was under
// way, the requests and answered pages of each address, and the connections closed without a
// request. "/p/<n>" takes pageMs, "/f/<n>" comes at once, "/t/<n>" trickles a byte every 50 ms
// without end, "/r/<n>" sends to another site's "/p/<n>" (or "/r/<n>").
class CLimitedSite final
{
public:
    CLimitedSite(int pageMs, int limit, int refusal = 503, int retryAfter = 1, int refusalMs = 0)
    {
        m_server.SetThreads(64); // more than the limit, so that a flood reaches the count
        m_server.SetConnectionObserver([this](int requests) { m_nEmpty += requests == 0 ? 1 : 0; });
        m_server.Routes().Get(
            R"(/(p|f)/(\d+))", [=, this](const httplib::Request& request, httplib::Response& response) {
                const SCount count(*this);
                Ask(request.matches[1].str() + request.matches[2].str());
                if (count.now > limit) {
                    Wait(refusalMs);
                    response.status = refusal;
                    if (refusal == 429)
                        response.set_header("Retry-After", std::to_string(retryAfter));
                    return;
                }
                Wait(request.matches[1] == "p" ? pageMs : 0);
                response.set_content("<title>Page " + request.matches[2].str() + "</title>\n", "text/html");
                std::lock_guard lock(m_mutex);
                ++m_answered[request.matches[1].str() + request.matches[2].str()];
            });
        m_server.Routes().Get(R"(/t/(\d+))", [this](const httplib::Request&, httplib::Response& response) {
            Enter();
            response.set_chunked_content_provider(
                "text/html",
                [this](size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    return !m_server.Stopping() && sink.is_writable() && sink.write("x", 1);
                },
                [this](bool) { --m_nUnderWay; });
        });
        m_server.Routes().Get(R"(/r/(\d+))",
                              [this](const httplib::Request& request, httplib::Response& response) {
                                  Ask("r" + request.matches[1].str());
                                  response.set_redirect(m_redirect + request.matches[1].str());
                              });
    }
    // Its handlers count into the members below: they end before those go.
    ~CLimitedSite() { m_server.Stop(); }
    CLimitedSite(const CLimitedSite&) = delete;
    CLimitedSite& operator=(const CLimitedSite&) = delete;
    bool Start() { return m_server.Start(); }
    // Once stopped, every connection it had is counted.
    void Stop() { m_server.Stop(); }
    // "/r/<n>" sends to the site's page of that route.
    void RedirectTo(const CLimitedSite& site, char route = 'p')
    {
        m_redirect = site.m_server.Url("").toStdString() + '/' + route + '/';
    }
    // The page's address under the host name given.
    QString Url(int page, char route = 'p', const char* name = "127.0.0.1") const
    {
        return QStringLiteral("http://%1:%2/%3/%4")
            .arg(QLatin1String(name))
            .arg(m_server.Port())
            .arg(route)
            .arg(page);
    }
    int Most() const { return m_nMost; }
    int UnderWay() const { return m_nUnderWay; }
    // How often the page was answered in full.
    int Answered(int page, char route = 'p') const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_answered.find(route + std::to_string(page));
        return it == m_answered.end() ? 0 : it->second;
    }
    // How often the page was asked for, refused or not.
    int Asked(int page, char route = 'p') const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_asked.find(route + std::to_string(page));
        return it == m_asked.end() ? 0 : it->second;
    }
    // Requests that were under way beside another of the site's at some time.
    int Together() const { return m_nTogether; }
    int EmptyConnections() const { return m_nEmpty; }

private:
    void Ask(const std::string& page)
    {
        std::lock_guard lock(m_mutex);
        ++m_asked[page];
    }
    void Wait(int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!m_server.Stopping() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                std::chrono::milliseconds(10), until - std::chrono::steady_clock::now()));
    }
    // A request more under way; how many now.
    int Enter()
    {
        const int now = ++m_nUnderWay;
        ++m_nEntries;
        for (int most = m_nMost; now > most && !m_nMost.compare_exchange_weak(most, now);) {
        }
        return now;
    }
    // A request under way, for as long as the object lives; counted off before the answer goes
    // out, so a client that has it finds the count lower.
    struct SCount
    {
        explicit SCount(CLimitedSite& site) : site(site), now(site.Enter()), entry(site.m_nEntries) {}
        ~SCount()
        {
            site.m_nTogether += now > 1 || site.m_nEntries != entry ? 1 : 0;
            --site.m_nUnderWay;
        }
        CLimitedSite& site;
        const int now;
        const int entry; // the site's entries with this one's
    };

    CLocalHttpServer m_server;
    std::string m_redirect;
    std::atomic<int> m_nUnderWay{0};
    std::atomic<int> m_nMost{0};
    std::atomic<int> m_nEntries{0};
    std::atomic<int> m_nTogether{0};
    std::atomic<int> m_nEmpty{0};
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_answered;
    std::map<std::string, int> m_asked;
};

bool PumpUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

class CheckUrlThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& routes = server.Routes();
        routes.Get(R"(/page/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("<title>Page " + request.matches[1].str() + "</title>\n", "text/html");
        });
        routes.Get("/missing",
                   [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
        routes.Get("/bin", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT");
            response.set_content("0123456789", "application/octet-stream");
        });
        // Two instants that read alike in Berlin's local time: the hour the clock falls back.
        for (const char* at : {"00:30", "01:30"}) {
            routes.Get(
                std::string("/fold/") + at, [at](const httplib::Request&, httplib::Response& response) {
                    response.set_header("Last-Modified", std::string("Sun, 25 Oct 2026 ") + at + ":00 GMT");
                    response.set_content("0123456789", "application/octet-stream");
                });
        }
        RouteSlow(server);
        ASSERT_TRUE(server.Start());
    }

    // "/slow" answers after three seconds.
    void RouteSlow(CLocalHttpServer& to)
    {
        to.Routes().Get("/slow", [this, &to](const httplib::Request&, httplib::Response& response) {
            slowSeen = true;
            for (int i = 0; i < 100 && !to.Stopping(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            response.set_content("late", "text/plain");
        });
    }

    // A document file whose bookmarks have the addresses given (paths on the server or whole
    // addresses, with "D:"/"X:" in front for a row so flagged); ids count from 1000001.
    QString MakeDocument(const QString& name, const QStringList& addresses, const QStringList& extraSql = {})
    {
        const QString path = dir.FilePath(name);
        QString error;
        EXPECT_TRUE(WriteTemplateDatabase(path, &error)) << qPrintable(error);
        QStringList sql;
        for (int i = 0; i < addresses.size(); ++i) {
            QString address = addresses[i];
            QString flag = QStringLiteral("A");
            if (address.startsWith(QLatin1String("D:")) || address.startsWith(QLatin1String("X:"))) {
                flag = address.left(1);
                address = address.mid(2);
            }
            sql << QStringLiteral(
                       "insert into kt_url (url_id, url_name, url_address, url_type_id, edit_flag, "
                       "url_do_update, url_do_failed, url_show_msgbox) values (%1, 'row %1', '%2', "
                       "1000000, '%3', 'Y', 'Y', 'Y')")
                       .arg(1000001 + i)
                       .arg(address.startsWith(QLatin1String("http:"))
                                ? address
                                : QString::fromUtf8(server.Url(address.toUtf8())),
                            flag);
        }
        Exec(path, sql + extraSql);
        return path;
    }

    void Exec(const QString& path, const QStringList& sql)
    {
        CNXDBConnect db;
        ASSERT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()))
            << qPrintable(db.GetLastError());
        CNXDBRecordset rs(&db);
        for (const QString& statement : sql)
            ASSERT_TRUE(rs.Open(statement)) << qPrintable(statement) << qPrintable(rs.GetLastError());
    }

    // One text a row, in url_id order: the columns given, joined by '|'.
    QStringList Rows(const QString& path, const QString& columns)
    {
        CNXDBConnect db;
        EXPECT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()));
        CNXDBRecordset rs(&db);
        QString expression = columns;
        expression.replace(u',', QStringLiteral(", '') || '|' || coalesce("));
        EXPECT_TRUE(rs.Open(
            QStringLiteral("select coalesce(%1, '') as r from kt_url order by url_id").arg(expression)));
        QStringList rows;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
            QString row;
            rs.GetFieldString(QStringLiteral("r"), row);
            rows << row;
        }
        return rows;
    }

    std::unique_ptr<CCheckUrlCommands> MakeCommands(ICheckActions* actions)
    {
        return std::make_unique<CCheckUrlCommands>(host, actions, [](const QString& path) {
            SCheckRunSettings settings;
            settings.documentPath = path;
            settings.databasePassword = GetDocumentDatabasePassword();
            settings.limits.connectTimeoutMs = 500;
            settings.limits.receiveTimeoutMs = 5000;
            settings.limits.totalTimeoutMs = 10000;
            return settings;
        });
    }
    // Endless pages go on for as long as a test looks at them.
    std::unique_ptr<CCheckUrlCommands> MakeCommandsForEndlessPages()
    {
        return std::make_unique<CCheckUrlCommands>(host, nullptr, [](const QString& path) {
            SCheckRunSettings settings;
            settings.documentPath = path;
            settings.databasePassword = GetDocumentDatabasePassword();
            settings.limits.totalTimeoutMs = 60000;
            return settings;
        });
    }

    CTempDir dir;
    CLocalHttpServer server;
    CFakeHost host;
    CRecordingActions actions;
    std::atomic<bool> slowSeen{false};
};

TEST_F(CheckUrlThreadTest, RunWritesEveryRowInOrderAndSkipsDeletedOnes)
{
    QStringList addresses;
    for (int i = 1; i <= 25; ++i)
        addresses << (i == 7 ? QStringLiteral("/missing") : QStringLiteral("/page/%1").arg(i));
    addresses.insert(3, QStringLiteral("D:/page/98"));
    addresses.insert(12, QStringLiteral("X:/page/99"));
    host.path = MakeDocument(QStringLiteral("a.kt"), addresses);
    auto commands = MakeCommands(&actions);

    ASSERT_TRUE(commands->CheckAll());
    EXPECT_TRUE(commands->IsChecking());
    EXPECT_TRUE(commands->IsCheckingFile(host.path));
    ASSERT_TRUE(PumpUntil([&] { return !commands->IsChecking(); }));
    EXPECT_TRUE(commands->GetLastRunLog().isEmpty()) << commands->GetLastRunLog().join(u'\n').toStdString();
    EXPECT_EQ(host.counter, 1);

    const QStringList rows =
        Rows(host.path, QStringLiteral("edit_flag,url_isvalid,url_isupdated,url_ischecking,"
                                       "url_imp_title,url_dologs,length(url_lastchktime)"));
    ASSERT_EQ(rows.size(), 27);
    QStringList expectedBoxes;
    int page = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const QString address = QString::fromUtf8(server.Url(addresses[i].toUtf8()));
        if (addresses[i].startsWith(QLatin1String("D:")) || addresses[i].startsWith(QLatin1String("X:"))) {
            EXPECT_EQ(rows[i], addresses[i].left(1) + QStringLiteral("|Y|N|N|||")) << "untouched";
            continue;
        }
        ++page;
        if (page == 7) {
            EXPECT_EQ(rows[i], QStringLiteral("A|N|N|N||object not found|19"));
            expectedBoxes << QStringLiteral("Verification: %1 is invalid!").arg(address);
        } else {
            EXPECT_EQ(rows[i], QStringLiteral("A|Y|Y|N|Page %1||19").arg(page));
            expectedBoxes << QString::fromUtf8("网址: %1 已经更新!").arg(address);
        }
    }
    EXPECT_EQ(actions.Boxes(), expectedBoxes) << "actions run in url_id order";
    for (const SSeenRequest& request : server.Requests())
        EXPECT_TRUE(request.target != "/page/98" && request.target != "/page/99") << request.target;
    EXPECT_EQ(server.Requests().size(), 25u);
}

namespace {

// The files mapped into this process now, with the kilobytes of pages it holds of each that are
// the file's own (mappings it never wrote to).
std::map<QByteArray, long> MappedFilesUnwrittenKb()
{
    std::map<QByteArray, long> files;
    for (const auto& [start, mapping] : KernelMappings())
        files[mapping.path] += mapping.Unwritten() ? mapping.residentKb : 0;
    return files;
}

bool Mapped(const std::map<QByteArray, long>& files, const char* name)
{
    return std::any_of(files.begin(), files.end(),
                       [name](const auto& file) { return file.first.contains(name); });
}

} // namespace

// libcurl is there for the run only, and what it brought that stays loaded holds no page of its
// own files once the run's threads have ended.
TEST_F(CheckUrlThreadTest, LibcurlIsLoadedForTheRunAndWhatStaysKeepsNoPageOfItsFiles)
{
    QStringList addresses;
    for (int i = 1; i <= 20; ++i)
        addresses << QStringLiteral("/page/%1").arg(i);
    host.path = MakeDocument(QStringLiteral("a.kt"), addresses);
    auto commands = MakeCommands(&actions);
    const std::map<QByteArray, long> before = MappedFilesUnwrittenKb();
    ASSERT_FALSE(Mapped(before, "/libcurl")) << "a client of an earlier test is still alive";

    ASSERT_TRUE(commands->CheckAll());
    EXPECT_TRUE(Mapped(MappedFilesUnwrittenKb(), "/libcurl"));
    ASSERT_TRUE(PumpUntil([&] { return !commands->IsChecking(); }));
    EXPECT_EQ(server.Requests().size(), 20u);

    const std::map<QByteArray, long> after = MappedFilesUnwrittenKb();
    EXPECT_FALSE(Mapped(after, "/libcurl"));
    for (const auto& [path, kb] : after) {
        if (path.startsWith('/') && !before.count(path))
            EXPECT_EQ(kb, 0) << path.constData();
    }
}

TEST_F(CheckUrlThreadTest, EachRowComparesWithItsOwnStoredTime)
{
    // Both pages answer the time the first row has stored; the second row never saw the page.
    const QString stored = UtcTimeToString(kestro::http::ParseHttpDate("Wed, 21 Oct 2015 07:28:00 GMT"));
    host.path = MakeDocument(
        QStringLiteral("a.kt"), {QStringLiteral("/bin"), QStringLiteral("/bin")},
        {QStringLiteral("update kt_url set url_doclen = 10"),
         QStringLiteral("update kt_url set url_lastmfytime = '%1' where url_id = 1000001").arg(stored)});
    auto commands = MakeCommands(&actions);
    ASSERT_TRUE(commands->CheckAll());
    ASSERT_TRUE(PumpUntil([&] { return !commands->IsChecking(); }));
    EXPECT_EQ(Rows(host.path, QStringLiteral("url_isupdated,url_lastmfytime")),
              (QStringList{QStringLiteral("N|") + stored, QStringLiteral("Y|") + stored}));
}

TEST_F(CheckUrlThreadTest, TheFlagsReadBackAsTheCheckFoundThemWhateverTheyHeldBefore)
{
    // Each row's url_isvalid and url_isupdated before the run; the last row's are changed by a
    // trigger right as the run marks it, after it was read.
    const QStringList before{"'Y', 'Y'", "'y', 'y'",  "null, null", "'N', 'N'",
                             "'Y', 'Y'", "'n', null", "'Y', 'Y'"};
    QStringList sql;
    for (int i = 0; i < before.size(); ++i)
        sql << QStringLiteral("update kt_url set (url_isvalid, url_isupdated) = (%1) where url_id = %2")
                   .arg(before[i])
                   .arg(1000001 + i);
    sql << QStringLiteral(
        "create trigger meanwhile after update of url_ischecking on kt_url "
        "when new.url_id = 1000007 and new.url_ischecking = 'Y' begin "
        "update kt_url set url_isvalid = 'x', url_isupdated = 'x' where url_id = new.url_id; end");
    host.path =
        MakeDocument(QStringLiteral("a.kt"),
                     {"/page/1", "/page/2", "/page/3", "/missing", "/missing", "/missing", "/page/7"}, sql);
    auto commands = MakeCommands(&actions);
    ASSERT_TRUE(commands->CheckAll());
    ASSERT_TRUE(PumpUntil([&] { return !commands->IsChecking(); }));
    EXPECT_TRUE(commands->GetLastRunLog().isEmpty()) << commands->GetLastRunLog().join(u'\n').toStdString();
    const QString page = QStringLiteral("Y|Y|text|text|19"), missing = QStringLiteral("N|N|text|text|19");
    EXPECT_EQ(Rows(host.path, QStringLiteral("url_isvalid,url_isupdated,typeof(url_isvalid),"
                                             "typeof(url_isupdated),length(url_lastchktime)")),
              (QStringList{page, page, page, missing, missing, missing, page}));
}

TEST_F(CheckUrlThreadTest, TheHourTheClockFallsBackIsUnchangedOnTheNextRun)
{
    CLocalZone zone("Europe/Berlin");
    host.path =
        MakeDocument(QStringLiteral("a.kt"), {QStringLiteral("/fold/00:30"), QStringLiteral("/fold/01:30")},
                     {QStringLiteral("update kt_url set url_doclen = 10")});
    auto commands = MakeCommands(&actions);
    for (const char* expected : {"Y", "N"}) {
        ASSERT_TRUE(commands->CheckAll());
        ASSERT_TRUE(PumpUntil([&] { return !commands->IsChecking(); }));
        EXPECT_EQ(Rows(host.path, QStringLiteral("url_isupdated")),
                  (QStringList{QString::fromLatin1(expected), QString::fromLatin1(expected)}));
    }
    EXPECT_EQ(Rows(host.path, QStringLiteral("url_lastmfytime")),
              (QStringList{QStringLiteral("2026-10-25 00:30:00"), QStringLiteral("2026-10-25 01:30:00")}))
        << "stored in UTC";
}

TEST_F(CheckUrlThreadTest, KeysPastThirtyTwoBitsOrNotGrowingEndTheRun)
{
    const struct
    {
        const char* name;
        QStringList sql;
        int boxes;
        bool endsEarly;
    } cases[] = {
        {"keys past 32 bits",
         {QStringLiteral("update kt_url set url_id = 5000000001 where url_id = 1000002"),
          QStringLiteral("update kt_url set url_id = 5000000002 where url_id = 1000003")},
         3,
         false},
        {"a key that is no number",
         {QStringLiteral("update kt_url set url_id = 'k' where url_id = 1000002")},
         2,
         true},
    };
    for (const auto& c : cases) {
        host.path = MakeDocument(
            QStringLiteral("%1.kt").arg(c.name),
            {QStringLiteral("/page/1"), QStringLiteral("/page/2"), QStringLiteral("/page/3")}, c.sql);
        actions.boxes.clear();
        auto commands = MakeCommands(&actions);
        ASSERT_TRUE(commands->CheckAll());
        EXPECT_TRUE(PumpUntil([&] { return !commands->IsChecking(); })) << c.name << ": the run never ends";
        commands->StopAndWait();
        EXPECT_EQ(actions.Boxes().size(), c.boxes) << c.name << ": each action once";
        EXPECT_EQ(commands->GetLastRunLog().size(), c.endsEarly ? 1 : 0) << c.name;
        if (c.endsEarly) {
            EXPECT_TRUE(commands->GetLastRunLog().value(0).contains(QLatin1String("does not grow")))
                << c.name;
        }
    }
}

TEST_F(CheckUrlThreadTest, SlowPagesHoldBackNoOtherAndStopEndsTheRun)
{
    // More slow pages than connections, on a server of their own: each is passed over once it
    // is stuck against the run's other pages, and its place goes to a page of the other server;
    // the slow server never has more of them under way than the run has connections.
    CLocalHttpServer slowServer;
    RouteSlow(slowServer);
    ASSERT_TRUE(slowServer.Start());
    const QString slow = QString::fromUtf8(slowServer.Url("/slow"));
    // Enough quick pages first for the run's pages to be timed before the slow ones fill every
    // connection.
    QStringList addresses;
    for (int i = 1; i <= 60; ++i)
        addresses << (i >= 35 && i < 47 ? slow : QStringLiteral("/page/%1").arg(i));
    host.path = MakeDocument(QStringLiteral("a.kt"), addresses);
    auto commands = MakeCommands(&actions);
    ASSERT_TRUE(commands->CheckAll());
    ASSERT_TRUE(PumpUntil([&] { return commands->GetProgress().checked == 48; }, 2500))
        << commands->GetProgress().checked << " rows written while the slow pages are under way";
    EXPECT_EQ(server.Requests().size(), 48u);
    const size_t connections = size_t(SCheckRunSettings().batchSize);
    EXPECT_TRUE(PumpUntil([&] { return slowServer.Requests().size() >= connections; }, 500));
    // Its pages all take as long: none is stuck against the others of its server, which never
    // has more than the bound, so the last two wait for a place there.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(slowServer.Requests().size(), connections) << "the slow server's bound";

    EXPECT_FALSE(commands->CheckAll()) << "one run at a time";
    EXPECT_EQ(host.counter, 1);
    QElapsedTimer timer;
    timer.start();
    commands->StopCheck();
    ASSERT_TRUE(PumpUntil([&] { return !commands->IsChecking(); }, 3000));
    EXPECT_LT(timer.elapsed(), 1000);

    const QStringList rows = Rows(host.path, QStringLiteral("url_ischecking,length(url_lastchktime)"));
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], addresses[i] == slow ? QStringLiteral("N|") : QStringLiteral("N|19")) << i;
    EXPECT_EQ(actions.Boxes().size(), 48) << "no action for the rows not written";

    ASSERT_TRUE(commands->CheckAll()) << "a new run once the last one ended";
    EXPECT_EQ(host.counter, 2);
    commands->StopAndWait();
}

// A page is stuck only once it has run several times as long as the run's pages take: never
// after a fixed second on a slow site, nor at once where pages fail in no time.
TEST(StuckAgeTest, SeveralTimesTheMedianWithinBounds)
{
    using namespace std::chrono_literals;
    using Duration = std::chrono::steady_clock::duration;
    const auto times = [](std::initializer_list<std::pair<int, Duration>> runs) {
        std::vector<Duration> durations;
        for (const auto& [count, duration] : runs)
            durations.insert(durations.end(), size_t(count), duration);
        return durations;
    };
    const struct
    {
        const char* what;
        std::vector<Duration> durations;
        Duration age;
    } cases[] = {
        {"pages of 1.2 s", times({{64, 1200ms}}), 4800ms},
        {"pages of 5 s, a few endless among them", times({{56, 5s}, {8, 10min}}), 20s},
        {"pages that fail at once", times({{64, 1ms}}), 80ms},
        {"pages of a minute", times({{64, 60s}}), 120s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kestro::verify::StuckAge(c.durations), c.age);
    }
}

TEST_F(CheckUrlThreadTest, ASlowSiteNeverHasMoreRequestsUnderWayThanTheRunHasConnections)
{
    // A site whose every page takes more than a second and which refuses a client with more
    // requests under way than the run has connections; twice as many rows as connections, so
    // that pages are still under way when the first ones would count as stuck. A run for each
    // page time, all at once.
    const int connections = SCheckRunSettings().batchSize;
    const int pageMs[] = {1200, 2100};
    struct SRun
    {
        std::unique_ptr<CLimitedSite> site;
        std::unique_ptr<CCheckUrlThread> run;
        std::thread thread;
    };
    std::vector<SRun> runs(std::size(pageMs));
    for (size_t c = 0; c < runs.size(); ++c) {
        runs[c].site = std::make_unique<CLimitedSite>(pageMs[c], connections);
        ASSERT_TRUE(runs[c].site->Start());
        QStringList addresses;
        for (int i = 0; i < 2 * connections; ++i)
            addresses << runs[c].site->Url(i);
        SCheckRunSettings settings;
        settings.documentPath = MakeDocument(QStringLiteral("%1.kt").arg(c), addresses);
        settings.databasePassword = GetDocumentDatabasePassword();
        settings.limits.receiveTimeoutMs = 5000;
        settings.limits.totalTimeoutMs = 10000;
        runs[c].run = std::make_unique<CCheckUrlThread>(settings, nullptr);
    }
    for (SRun& run : runs)
        run.thread = std::thread([&run] { run.run->InitInstance(); });
    for (SRun& run : runs)
        run.thread.join();

    for (size_t c = 0; c < runs.size(); ++c) {
        EXPECT_TRUE(runs[c].run->GetRunLog().isEmpty()) << pageMs[c] << " ms";
        const QStringList rows = Rows(runs[c].run->GetDocumentPath(),
                                      QStringLiteral("url_isvalid,url_dologs,length(url_lastchktime)"));
        EXPECT_EQ(rows.count(QStringLiteral("Y||19")), 2 * connections)
            << pageMs[c] << " ms: " << rows.filter(QStringLiteral("N|")).join(u' ').toStdString();
        EXPECT_LE(runs[c].site->Most(), 2 * connections)
            << pageMs[c] << " ms: stuck pages beside the others, at most as many again";
    }
}

TEST_F(CheckUrlThreadTest, FailingActionsOpenOneBoxAtATime)
{
    QStringList addresses;
    for (int i = 0; i < 30; ++i)
        addresses << QStringLiteral("/missing");
    host.path =
        MakeDocument(QStringLiteral("a.kt"), addresses,
                     {QStringLiteral("update kt_url set url_play_wave = 'Y', url_wave_path = '/no/such.wav', "
                                     "url_send_mail = 'Y', url_mailto = 'me@example.test'")});
    int open = 0, mostOpen = 0, shown = 0;
    SCheckActionHandlers handlers;
    handlers.showMessage = [&](const QString&) {
        ++shown;
        mostOpen = std::max(mostOpen, ++open);
        // A modal box runs its own event loop: whatever is queued meanwhile runs inside it.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        --open;
    };
    handlers.playWave = [](const QString&) { return QStringLiteral("The file can not be opened"); };
    handlers.sendMail = [](const QString&, const QString&, const QString&, QString* error, QString* report) {
        *error = *report = QStringLiteral("Mail sending failed");
        return false;
    };
    CCheckActionRunner runner(handlers);
    auto commands = MakeCommands(&runner);
    ASSERT_TRUE(commands->CheckAll());
    ASSERT_TRUE(PumpUntil([&] { return !commands->IsChecking(); }, 30000));
    EXPECT_EQ(shown, 90) << "the failure, its sound and its mail, for each bookmark";
    EXPECT_EQ(mostOpen, 1);
}

TEST_F(CheckUrlThreadTest, ClosingTheProgramDuringARunWaitsForItBriefly)
{
    host.path = MakeDocument(QStringLiteral("a.kt"), {QStringLiteral("/page/1"), QStringLiteral("/slow")});
    std::atomic<int> shown{0};
    SCheckActionHandlers handlers;
    handlers.showMessage = [&](const QString&) { ++shown; };
    CCheckActionRunner runner(handlers);
    auto commands = MakeCommands(&runner);
    ASSERT_TRUE(commands->CheckAll());
    ASSERT_TRUE(PumpUntil([&] { return slowSeen.load(); }));
    // Row 1's box waits for the UI thread, which is busy closing and does not pump.
    QElapsedTimer timer;
    timer.start();
    commands.reset();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(Rows(host.path, QStringLiteral("url_ischecking,length(url_lastchktime)")),
              (QStringList{QStringLiteral("N|"), QStringLiteral("N|")}));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 0);
}

TEST_F(CheckUrlThreadTest, AFailedWriteStopsTheRunWithItsReason)
{
    QStringList addresses;
    for (int i = 1; i <= 6; ++i)
        addresses << QStringLiteral("/page/%1").arg(i);
    addresses << QStringLiteral("/slow"); // still under way when the write fails
    host.path = MakeDocument(
        QStringLiteral("a.kt"), addresses,
        {QStringLiteral("create trigger refuse before update of url_lastchktime on kt_url "
                        "when new.url_id = 1000003 begin select raise(abort, 'disk says no'); end")});
    auto commands = MakeCommands(&actions);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(commands->CheckAll());
    ASSERT_TRUE(PumpUntil([&] { return !commands->IsChecking(); }));
    EXPECT_LT(timer.elapsed(), 1500) << "the slow page's request ends with the run";
    ASSERT_EQ(commands->GetLastRunLog().size(), 1);
    EXPECT_TRUE(commands->GetLastRunLog()[0].contains(QLatin1String("1000003")));
    EXPECT_TRUE(commands->GetLastRunLog()[0].contains(QLatin1String("disk says no")));
    EXPECT_EQ(Rows(host.path, QStringLiteral("url_isvalid,url_ischecking,length(url_lastchktime)")),
              (QStringList{"Y|N|19", "Y|N|19", "Y|N|", "Y|N|", "Y|N|", "Y|N|", "Y|N|"}));
}

TEST_F(CheckUrlThreadTest, TheRunWritesOnlyItsFile)
{
    const QString other = MakeDocument(QStringLiteral("b.kt"), {QStringLiteral("/page/1")});
    host.path = MakeDocument(QStringLiteral("a.kt"), {QStringLiteral("/page/2")});
    const QStringList before = Rows(other, QStringLiteral("url_ischecking,url_lastchktime,url_imp_title"));
    auto commands = MakeCommands(&actions);
    ASSERT_TRUE(commands->CheckAll());
    host.path = other; // another file selected meanwhile
    ASSERT_TRUE(PumpUntil([&] { return !commands->IsChecking(); }));
    EXPECT_EQ(Rows(other, QStringLiteral("url_ischecking,url_lastchktime,url_imp_title")), before);
    EXPECT_EQ(Rows(dir.FilePath(QStringLiteral("a.kt")), QStringLiteral("url_imp_title")),
              QStringList{QStringLiteral("Page 2")});
}

TEST_F(CheckUrlThreadTest, AnEditDuringTheCheckIsKept)
{
    host.path = MakeDocument(QStringLiteral("a.kt"), {QStringLiteral("/page/1")},
                             {QStringLiteral("update kt_url set url_updatettl = 'Y', url_notes = 'old'")});
    SCheckActionHandlers handlers;
    // While the box is open the user renames the bookmark and edits its notes.
    handlers.showMessage = [&](const QString&) {
        Exec(host.path, {QStringLiteral("update kt_url set url_name = 'Mine', url_notes = 'new'")});
    };
    CCheckActionRunner runner(handlers);
    auto commands = MakeCommands(&runner);
    ASSERT_TRUE(commands->CheckAll());
    ASSERT_TRUE(PumpUntil([&] { return !commands->IsChecking(); }));
    EXPECT_EQ(Rows(host.path, QStringLiteral("url_name,url_notes,url_imp_title,url_isvalid")),
              QStringList{QStringLiteral("Mine|new|Page 1|Y")});
}

TEST_F(CheckUrlThreadTest, MarksLeftByAFullDiskAreClearedWhenTheFileIsReleased)
{
    QStringList addresses;
    for (int i = 1; i <= 1000; ++i)
        addresses << QStringLiteral("/page/%1").arg(i);
    const QString made = MakeDocument(QStringLiteral("a.kt"), addresses);
    // A file system with little room left beside the document: a full disk.
    const QString mountPoint = dir.FilePath(QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QByteArray size = "size=" + QByteArray::number(QFileInfo(made).size() / 1024 + 240) + "k";
    if (::mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, size.constData()) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    struct SUnmount
    {
        QString point;
        ~SUnmount() { ::umount2(point.toLocal8Bit().constData(), MNT_DETACH); }
    } unmount{mountPoint};
    host.path = QDir(mountPoint).filePath(QStringLiteral("a.kt"));
    ASSERT_TRUE(QFile::copy(made, host.path));
    auto commands = MakeCommands(nullptr);
    ASSERT_TRUE(commands->CheckAll());
    ASSERT_TRUE(PumpUntil([&] { return !commands->IsChecking(); }, 20000));
    ASSERT_FALSE(commands->GetLastRunLog().isEmpty()) << "the disk filled up";
    const QStringList before = Rows(host.path, QStringLiteral("url_ischecking,length(url_lastchktime)"));
    EXPECT_GT(before.count(QStringLiteral("N|19")), 0) << "some results were written";
    const qsizetype left = before.count(QStringLiteral("Y|"));

    // Room again; the file is closed (or copied) next.
    ASSERT_EQ(::mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", MS_REMOUNT, "size=16m"), 0);
    commands->ReleaseFile(host.path);
    const QStringList after = Rows(host.path, QStringLiteral("url_ischecking"));
    EXPECT_EQ(after.count(QStringLiteral("Y")), 0) << left << " rows were left marked";
    EXPECT_EQ(after.size(), 1000);
}

TEST_F(CheckUrlThreadTest, RowsLeftUnderCheckAreFreedOnOpen)
{
    host.path = MakeDocument(QStringLiteral("a.kt"), {QStringLiteral("/page/1"), QStringLiteral("/page/2")},
                             {QStringLiteral("update kt_url set url_ischecking = 'Y'")});
    CNXDBConnect db;
    ASSERT_TRUE(db.OpenJet(host.path, QString(), GetDocumentDatabasePassword()));
    QString error;
    EXPECT_TRUE(kestro::verify::ClearCheckingFlags(db, &error)) << error.toStdString();
    EXPECT_EQ(Rows(host.path, QStringLiteral("url_ischecking")), (QStringList{"N", "N"}));
}

} // namespace

namespace {

TEST_F(CheckUrlThreadTest, OnlyTheRowWithADownloadHasItsPageSaved)
{
    const QString downloads = dir.FilePath(QStringLiteral("downloads"));
    ASSERT_TRUE(QDir().mkpath(downloads));
    QStringList addresses;
    for (int i = 1; i <= 12; ++i)
        addresses << QStringLiteral("/page/%1").arg(i);
    host.path =
        MakeDocument(QStringLiteral("a.kt"), addresses,
                     {QStringLiteral("update kt_url set url_downld_file = 'Y', url_downld_path = '%1' "
                                     "where url_id = 1000011")
                          .arg(downloads)});
    auto commands = MakeCommands(&actions);
    ASSERT_TRUE(commands->CheckAll());
    ASSERT_TRUE(PumpUntil([&] { return !commands->IsChecking(); }));
    const QStringList files = QDir(downloads).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    QFile file(QDir(downloads).filePath(files[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("<title>Page 11</title>\r\n"));
}

} // namespace

// Servers that refuse above a limit, reached under several names, through redirects or refusing
// early: no row is stored as refused because of the run's own load, each page is answered once,
// a lone request's refusal is its verdict, and a stop ends a run whose rows wait for a retry.
TEST_F(CheckUrlThreadTest, ARefusalUnderTheRunsOwnLoadIsNoRowsVerdict)
{
    const struct
    {
        const char* what;
        int pageMs, limit, refusal, retryAfter;
        int rows;
        int slowEvery;   // every slowEvery-th row is a slow page, the others come at once
        int oldNames;    // > 0: the rows go through that many servers that redirect to the site
        int stopAfterMs; // > 0: the run is stopped then
    } cases[] = {
        {"one server under two names", 1200, 10, 503, 0, 60, 3, 0, 0},
        {"old names redirecting into one full site", 1200, 10, 503, 0, 30, 1, 5, 0},
        {"a site that refuses above five", 200, 5, 429, 1, 30, 1, 0, 0},
        {"a stop while rows wait for their retry", 300, 1, 429, 30, 10, 1, 0, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLimitedSite site(c.pageMs, c.limit, c.refusal, c.retryAfter);
        ASSERT_TRUE(site.Start());
        std::vector<std::unique_ptr<CLimitedSite>> oldSites;
        for (int i = 0; i < c.oldNames; ++i) {
            oldSites.push_back(std::make_unique<CLimitedSite>(0, 1000));
            oldSites.back()->RedirectTo(site);
            ASSERT_TRUE(oldSites.back()->Start());
        }
        // A server of its own that refuses every request: a lone refusal is stored as it is.
        CLimitedSite refusing(0, 0);
        ASSERT_TRUE(refusing.Start());
        QStringList addresses;
        for (int i = 0; i < c.rows; ++i) {
            const char route = i % c.slowEvery == 0 ? 'p' : 'f';
            if (c.oldNames > 0)
                addresses << oldSites[size_t(i % c.oldNames)]->Url(i, 'r');
            else
                addresses << site.Url(i, route, i % 2 ? "localhost" : "127.0.0.1");
        }
        addresses << refusing.Url(0);
        host.path = MakeDocument(QStringLiteral("load.kt"), addresses);
        auto commands = MakeCommands(nullptr);
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(commands->CheckAll());
        if (c.stopAfterMs > 0) {
            PumpUntil([] { return false; }, c.stopAfterMs);
            timer.restart();
            commands->StopCheck();
            ASSERT_TRUE(PumpUntil([&] { return !commands->IsChecking(); }, 3000));
            EXPECT_LT(timer.elapsed(), 1000) << "a stop ends the run at once";
        } else {
            ASSERT_TRUE(PumpUntil([&] { return !commands->IsChecking(); }, 30000));
        }
        const QStringList rows =
            Rows(host.path, QStringLiteral("url_isvalid,url_dologs,length(url_lastchktime),url_ischecking"));
        ASSERT_EQ(rows.size(), c.rows + 1);
        int written = 0;
        for (int i = 0; i < c.rows; ++i) {
            const char route = c.oldNames > 0 || i % c.slowEvery == 0 ? 'p' : 'f';
            if (c.stopAfterMs > 0 && rows[i].section(u'|', 2, 2).isEmpty()) {
                EXPECT_LE(site.Answered(i, route), 1) << i;
                continue;
            }
            ++written;
            EXPECT_EQ(rows[i], QStringLiteral("Y||19|N")) << i;
            EXPECT_EQ(site.Answered(i, route), 1) << i;
        }
        if (c.stopAfterMs > 0) {
            EXPECT_GT(written, 0);
            EXPECT_LT(written, c.rows) << "rows were still waiting for their retry";
        } else {
            EXPECT_EQ(rows.last(), QStringLiteral("N|temporarily overloaded|19|N"));
        }
    }
}

// Sites that count what they see, each in a file with two quick rows of another server before
// each of its rows, so that the run's pages are timed by the quick ones: a site of uniformly
// slow pages that refuses above the bound, a down site that refuses every request slowly, and a
// chain of five redirecting servers into a full site. No server has more than the bound at once
// or a connection without a request, every server along a chain sees each row once, a down
// site's rows go side by side once it is known down, and every row is written once.
TEST_F(CheckUrlThreadTest, CountingServersSeeEachRowOnceAndNeverMoreThanTheBound)
{
    const int connections = SCheckRunSettings().batchSize;
    const struct
    {
        const char* what;
        int rows, pageMs, limit, refusalMs;
        int redirects; // servers in front of the site, each sending to the next
    } cases[] = {
        {"a site of uniformly slow pages that refuses above the bound", 30, 300, connections, 0, 0},
        {"a down site that refuses every request slowly", 40, 0, 0, 200, 0},
        {"a chain of five redirecting servers into a full site", 30, 300, connections, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool down = c.limit == 0;
        CLimitedSite site(c.pageMs, c.limit, 503, 1, c.refusalMs);
        ASSERT_TRUE(site.Start());
        std::vector<std::unique_ptr<CLimitedSite>> chain(size_t(c.redirects));
        for (int i = c.redirects - 1; i >= 0; --i) {
            chain[size_t(i)] = std::make_unique<CLimitedSite>(0, 1000);
            if (i + 1 < c.redirects)
                chain[size_t(i)]->RedirectTo(*chain[size_t(i) + 1], 'r');
            else
                chain[size_t(i)]->RedirectTo(site);
            ASSERT_TRUE(chain[size_t(i)]->Start());
        }
        QStringList addresses;
        for (int i = 0; i < c.rows; ++i) {
            addresses << QStringLiteral("/page/%1").arg(2 * i) << QStringLiteral("/page/%1").arg(2 * i + 1);
            addresses << (chain.empty() ? site.Url(i) : chain.front()->Url(i, 'r'));
        }
        host.path =
            MakeDocument(QStringLiteral("counting.kt"), addresses,
                         {QStringLiteral("create table row_writes (id integer)"),
                          QStringLiteral("create trigger count_writes after update of url_lastchktime on "
                                         "kt_url begin insert into row_writes values (new.url_id); end")});
        const size_t quickBefore = server.Requests().size();
        auto commands = MakeCommands(nullptr);
        ASSERT_TRUE(commands->CheckAll());
        ASSERT_TRUE(PumpUntil([&] { return !commands->IsChecking(); }, 30000));
        EXPECT_TRUE(commands->GetLastRunLog().isEmpty())
            << commands->GetLastRunLog().join(u'\n').toStdString();

        const QStringList rows =
            Rows(host.path, QStringLiteral("url_isvalid,url_dologs,length(url_lastchktime),url_ischecking,"
                                           "(select count(*) from row_writes where id = url_id)"));
        ASSERT_EQ(rows.size(), addresses.size());
        for (int i = 0; i < rows.size(); ++i) {
            const bool quick = i % 3 != 2;
            EXPECT_EQ(rows[i], !quick && down ? QStringLiteral("N|temporarily overloaded|19|N|1")
                                              : QStringLiteral("Y||19|N|1"))
                << i;
        }
        EXPECT_EQ(server.Requests().size() - quickBefore, size_t(2 * c.rows)) << "each quick row once";
        EXPECT_LE(site.Most(), connections) << "the site's most at once";
        for (int i = 0; i < c.rows; ++i) {
            if (down) {
                EXPECT_GE(site.Asked(i), 1) << i;
                EXPECT_LE(site.Asked(i), 2) << i << ": its refusal stored as it came, at most one retry";
            } else {
                EXPECT_EQ(site.Asked(i), 1) << i;
                EXPECT_EQ(site.Answered(i), 1) << i;
            }
            for (size_t hop = 0; hop < chain.size(); ++hop)
                EXPECT_EQ(chain[hop]->Asked(i, 'r'), 1) << i << " at redirecting server " << hop;
        }
        if (down) {
            EXPECT_GE(site.Together(), c.rows / 2) << "its rows went side by side, not one at a time";
        }
        commands.reset();
        site.Stop();
        EXPECT_EQ(site.EmptyConnections(), 0);
        for (size_t hop = 0; hop < chain.size(); ++hop) {
            chain[hop]->Stop();
            EXPECT_EQ(chain[hop]->EmptyConnections(), 0) << "redirecting server " << hop;
        }
    }
}

// A few endless pages among fast ones on one server: the fast ones are all written while the
// endless ones still go on beside them.
TEST_F(CheckUrlThreadTest, EndlessPagesHoldBackNoOtherPageOfTheirServer)
{
    const int connections = SCheckRunSettings().batchSize;
    CLimitedSite site(0, 1000);
    ASSERT_TRUE(site.Start());
    QStringList addresses;
    int fast = 0;
    for (int i = 0; i < 200; ++i) {
        const bool endless = i % 20 == 5;
        addresses << site.Url(i, endless ? 't' : 'f');
        fast += endless ? 0 : 1;
    }
    host.path = MakeDocument(QStringLiteral("endless.kt"), addresses);
    auto commands = MakeCommandsForEndlessPages();
    ASSERT_TRUE(commands->CheckAll());
    EXPECT_TRUE(PumpUntil([&] { return commands->GetProgress().checked >= fast; }, 30000))
        << commands->GetProgress().checked << " of " << fast;
    EXPECT_EQ(site.UnderWay(), connections) << "the endless pages are still under way";
    EXPECT_LE(site.Most(), 2 * connections);
    commands->StopAndWait();
    for (int i = 0; i < 200; ++i) {
        if (i % 20 != 5) {
            EXPECT_EQ(site.Answered(i, 'f'), 1) << i;
        }
    }
}

// More endless pages on one server, reached under two names and through another server's
// redirect, than it may have under way: it
// never has more than the run's connections and as many stuck pages again, and the rows of
// another server are all written meanwhile.
TEST_F(CheckUrlThreadTest, AServerFullOfEndlessPagesIsHeldToItsBound)
{
    const int connections = SCheckRunSettings().batchSize;
    CLimitedSite endless(600000, 1000), quick(0, 1000), old(0, 1000);
    old.RedirectTo(endless);
    ASSERT_TRUE(endless.Start());
    ASSERT_TRUE(quick.Start());
    ASSERT_TRUE(old.Start());
    QStringList addresses;
    int fast = 0;
    for (int i = 0; i < 150; ++i) {
        if (i % 9 == 0) {
            addresses << old.Url(i, 'r');
        } else if (i % 3 == 0) {
            addresses << endless.Url(i, 'p', i % 2 ? "localhost" : "127.0.0.1");
        } else {
            addresses << quick.Url(i, 'f');
            ++fast;
        }
    }
    host.path = MakeDocument(QStringLiteral("full.kt"), addresses);
    auto commands = MakeCommandsForEndlessPages();
    ASSERT_TRUE(commands->CheckAll());
    EXPECT_TRUE(PumpUntil([&] { return commands->GetProgress().checked >= fast; }, 30000))
        << commands->GetProgress().checked << " of " << fast;
    // Long enough past the stuck age for every place the server may give to be taken.
    PumpUntil([] { return false; }, 1500);
    EXPECT_LE(endless.Most(), 2 * connections) << "the endless server's most at once";
    EXPECT_GE(endless.UnderWay(), connections) << "its pages still go on";
    commands->StopAndWait();
    for (int i = 0; i < 150; ++i) {
        if (i % 3 != 0) {
            EXPECT_EQ(quick.Answered(i, 'f'), 1) << i;
        }
    }
}
