// Check All timed from the start to the last row written, beside the limit measured in the same
// run: the same requests made by a plain client on 10 connections at once.
//  - 2,000 bookmarks on a server that answers after 20 ms, first on the machine as it is, then
//    with every core kept busy by child processes this program starts (and kills at the end);
//  - 2,000 and 50,000 bookmarks on a server that answers at once: the time a link must not grow
//    with the file, and the 50,000 beside the plain client; the peak memory of the process;
//  - 1,000 bookmarks on the 20 ms server of which one in a hundred trickles (a byte every half
//    second, without end) from the same server, as many as the run has connections: the other
//    pages' rate beside their rate in a file without the trickling ones;
//  - servers that refuse: a site of uniformly slow pages that answers 503 above the bound (the
//    run beside a plain client at the bound, the most at once), a down site that answers 503
//    slowly to everything (beside a pass at the bound), and a chain of redirecting servers into
//    a full site (their requests beside their hops, the full site's connections without a
//    request).
// Beside each run, the most requests the server had under way at once, and the run's bound.
// A name on the command line runs only that part: "pace", "quick", "trickle" or "refusals".
// The server answers uncompressed, so that its own work stays small beside the check's, and the
// bench runs under the program's allocator settings.

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/util/AllocatorSettings.h"
#include "platform/http/CurlHttpClient.h"
#include "resources/TemplateDatabase.h"
#include "tests/support/LocalHttpServer.h"
#include "verify/CheckUrlCommands.h"
#include "verify/UrlChecker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kConnections = 10;
constexpr int kAnswerMs = 20;
constexpr int kSmall = 2000;
constexpr int kLarge = 50000;
constexpr int kTrickleEvery = 100;
// As many trickling pages as the run has connections: past that, the bound holds the rest.
constexpr int kTrickleRows = kConnections * kTrickleEvery;
// The refusing sites.
constexpr int kLimitRows = 100;
constexpr int kLimitPageMs = 2000;
constexpr int kDownSmall = 100;
constexpr int kDownLarge = 2000;
constexpr int kDownMs = 500;
constexpr int kChainRows = 150;
constexpr int kChainServers = 5;
constexpr int kFullPageMs = 500;

// The requests the bench's server has under way, and the most at once since the last look; in
// memory shared with the server's process.
class CLoadCount final
{
public:
    // How many are under way now, this one included.
    int Enter()
    {
        const int now = ++m_nUnderWay;
        for (int most = m_nMost; now > most && !m_nMost.compare_exchange_weak(most, now);) {
        }
        return now;
    }
    void Leave() { --m_nUnderWay; }
    // The most since the last call.
    int TakeMost() { return m_nMost.exchange(m_nUnderWay); }

private:
    std::atomic<int> m_nUnderWay{0};
    std::atomic<int> m_nMost{0};
};

// Its pages go out as they are: the server library packs a type that starts with "text/" for
// a client that takes packed answers, at far more cost than the check's own. The blank in front
// is white space every reader of the header drops.
constexpr const char* kPageType = " text/html";

class CBenchHost final : public ICheckUrlHost
{
public:
    QString GetCurFilePath() const override { return path; }
    bool CheckModifyPassword() override { return true; }
    void IncrementModifyTimes() override {}
    QString path;
};

// count bookmarks whose addresses are <prefix><n>; with other, every every-th is <other><n>
// instead.
bool MakeDocument(const QString& path, int count, const QByteArray& prefix, const QByteArray& other = {},
                  int every = kTrickleEvery)
{
    if (!WriteTemplateDatabase(path))
        return false;
    CNXDBConnect db;
    CNXDBRecordset rs(&db);
    return db.OpenJet(path, QString(), GetDocumentDatabasePassword()) &&
           rs.Open(
               QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id) "
                              "with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
                              "select 1000001 + i, 'Page ' || i, case when %3 and i % %4 = %4 - 1 "
                              "then '%5' else '%2' end || i, 1000000 from n")
                   .arg(count - 1)
                   .arg(QString::fromUtf8(prefix),
                        other.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"))
                   .arg(every)
                   .arg(QString::fromUtf8(other)));
}

void RouteTrickle(testsupport::CLocalHttpServer& server, CLoadCount& load);

// What a refusing site of the bench saw, in memory shared with the server's process.
struct SSiteCount
{
    CLoadCount load;
    std::atomic<int> port{0};
    std::atomic<int> requests{0};
    std::atomic<int> refused{0};
    std::atomic<int> empty{0}; // connections closed without a request
    void Reset()
    {
        load.TakeMost();
        requests = 0;
        refused = 0;
        empty = 0;
    }
};

// The refusing sites, all in the server's process: [0] the limiting site, [1] the down site,
// [2] the full site, then the redirecting servers in chain order.
constexpr int kLimitSite = 0, kDownSite = 1, kFullSite = 2, kFirstRedirect = 3;
constexpr int kSites = kFirstRedirect + kChainServers;

// The bench's server in a child process of its own, so that its threads, allocations and CPU
// are not the check's: made before this process starts a thread (a child gets only the calling
// one), under the allocator's own defaults, and ended with the object (or with this process).
class CServerProcess final
{
public:
    CServerProcess()
    {
        void* memory =
            ::mmap(nullptr, sizeof(SShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return;
        m_pShared = new (memory) SShared;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            Serve(*m_pShared);
        }
        for (int i = 0; m_pid > 0 && m_pShared->port == 0 && i < 10000; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CServerProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_pShared) {
            m_pShared->~SShared();
            ::munmap(m_pShared, sizeof(SShared));
        }
    }
    CServerProcess(const CServerProcess&) = delete;
    CServerProcess& operator=(const CServerProcess&) = delete;

    // 0 when it did not start.
    int Port() const { return m_pShared && m_pShared->port > 0 ? m_pShared->port.load() : 0; }
    QByteArray Url(const QByteArray& path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(Port()) + path;
    }
    CLoadCount& Load() { return m_pShared->load; }
    SSiteCount& Site(int site) { return m_pShared->sites[site]; }
    QByteArray SiteUrl(int site, const QByteArray& path) const
    {
        return "http://127.0.0.1:" + QByteArray::number(m_pShared->sites[site].port.load()) + path;
    }

private:
    struct SShared
    {
        std::atomic<int> port{0}; // -1: the server did not start
        CLoadCount load;
        SSiteCount sites[kSites];
    };

    // "/p/<n>" answers after kAnswerMs, "/q/<n>" at once, "/t/<n>" trickles without end.
    [[noreturn]] static void Serve(SShared& shared)
    {
        testsupport::CLocalHttpServer server;
        CLoadCount& load = shared.load;
        server.SetThreads(400); // a thread an answer, and the trickling ones hold theirs
        server.Routes().Get(
            R"(/(p|q)/(\d+))", [&load](const httplib::Request& request, httplib::Response& response) {
                load.Enter();
                if (request.matches[1] == "p")
                    std::this_thread::sleep_for(std::chrono::milliseconds(kAnswerMs));
                response.set_content("<html><title>Page " + request.matches[2].str() + "</title></html>\n",
                                     kPageType);
                load.Leave();
            });
        RouteTrickle(server, load);
        server.SetRecording(false);
        std::vector<std::unique_ptr<testsupport::CLocalHttpServer>> sites;
        bool started = server.Start();
        for (int i = 0; i < kSites; ++i)
            sites.push_back(std::make_unique<testsupport::CLocalHttpServer>());
        // From the last redirecting server back, so each knows the port of the next.
        for (int i = kSites - 1; i >= 0; --i) {
            started = started && ServeSite(*sites[size_t(i)], i, shared);
            shared.sites[i].port = started ? sites[size_t(i)]->Port() : -1;
        }
        shared.port = started ? server.Port() : -1;
        for (;;)
            ::pause();
    }

    // "/p/<n>": the limiting site's page after kLimitPageMs, the full site's after kFullPageMs,
    // each 503 at once above kConnections under way; the down site's 503 after kDownMs; a
    // redirecting server's "/r/<n>" to the next one's, the last one's to the full site's "/p/<n>".
    static bool ServeSite(testsupport::CLocalHttpServer& server, int site, SShared& shared)
    {
        SSiteCount& count = shared.sites[site];
        server.SetThreads(64);
        server.SetRecording(false);
        server.SetConnectionObserver([&count](int requests) {
            if (requests == 0)
                ++count.empty;
        });
        if (site >= kFirstRedirect) {
            const int next = site + 1 < kSites ? site + 1 : kFullSite;
            const std::string route = site + 1 < kSites ? "/r/" : "/p/";
            server.Routes().Get(R"(/r/(\d+))", [&shared, &count, next, route](const httplib::Request& request,
                                                                              httplib::Response& response) {
                ++count.requests;
                response.set_redirect("http://127.0.0.1:" + std::to_string(shared.sites[next].port.load()) +
                                      route + request.matches[1].str());
            });
            return server.Start();
        }
        const int pageMs = site == kLimitSite ? kLimitPageMs : site == kFullSite ? kFullPageMs : kDownMs;
        server.Routes().Get(R"(/p/(\d+))", [&count, site, pageMs](const httplib::Request& request,
                                                                  httplib::Response& response) {
            ++count.requests;
            const bool refuse = count.load.Enter() > kConnections || site == kDownSite;
            if (!refuse || site == kDownSite)
                std::this_thread::sleep_for(std::chrono::milliseconds(pageMs));
            if (refuse) {
                ++count.refused;
                response.status = 503;
            } else {
                response.set_content("<html><title>Page " + request.matches[1].str() + "</title></html>\n",
                                     kPageType);
            }
            count.load.Leave();
        });
        return server.Start();
    }

    SShared* m_pShared = nullptr;
    pid_t m_pid = -1;
};

// "/t/<n>" sends a byte every half second, without end.
void RouteTrickle(testsupport::CLocalHttpServer& server, CLoadCount& load)
{
    server.Routes().Get(R"(/t/(\d+))",
                        [&server, &load](const httplib::Request&, httplib::Response& response) {
                            load.Enter();
                            response.set_chunked_content_provider(
                                kPageType,
                                [&server](size_t, httplib::DataSink& sink) {
                                    for (int i = 0; i < 50 && !server.Stopping(); ++i)
                                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                    return !server.Stopping() && sink.is_writable() && sink.write("x", 1);
                                },
                                [&load](bool) { load.Leave(); });
                        });
}

// The rows of the file that meet the condition.
int CountRows(const QString& path, const QString& condition)
{
    CNXDBConnect db;
    CNXDBRecordset rs(&db);
    int count = 0;
    if (db.OpenJet(path, QString(), GetDocumentDatabasePassword()) &&
        rs.Open(QStringLiteral("select count(*) as n from kt_url where ") + condition))
        rs.GetFieldInt(QStringLiteral("n"), count);
    return count;
}

int CheckedRows(const QString& path)
{
    return CountRows(path, QStringLiteral("url_isvalid = 'Y' and url_imp_title like 'Page %' and "
                                          "url_lastchktime is not null"));
}

// Seconds for count requests to <prefix><n> on kConnections connections at once, each the
// request the check sends: its agent and Accept header, the body read.
double PlainClient(const QByteArray& prefix, int count)
{
    std::atomic<int> next{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (int t = 0; t < kConnections; ++t) {
        threads.emplace_back([&] {
            CCurlHttpClient client;
            for (int i = next++; i < count; i = next++) {
                SHttpRequest request;
                request.url = prefix + QByteArray::number(i);
                request.userAgent = kCheckerUserAgent;
                request.headers.append(qMakePair(QByteArray("Accept"), QByteArray("*/*")));
                client.Perform(request);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return timer.elapsed() / 1000.0;
}

// The settings of a run on the bench's document, as the program makes them.
SCheckRunSettings RunSettings(const QString& documentPath)
{
    SCheckRunSettings settings;
    settings.documentPath = documentPath;
    settings.databasePassword = GetDocumentDatabasePassword();
    return settings;
}

// Seconds for a whole Check All of the file; -1 when a row was not written.
double CheckAll(const QString& path, int count)
{
    CBenchHost host;
    host.path = path;
    CCheckUrlCommands commands(host, nullptr, RunSettings);
    QElapsedTimer timer;
    timer.start();
    QEventLoop wait;
    QObject::connect(&commands, &CCheckUrlCommands::checkFinished, &wait, &QEventLoop::quit);
    commands.CheckAll();
    if (commands.IsChecking())
        wait.exec();
    const double seconds = timer.elapsed() / 1000.0;
    for (const QString& line : commands.GetLastRunLog())
        std::printf("  run log: %s\n", qPrintable(line));
    return CheckedRows(path) == count ? seconds : -1;
}

// How a run went: its time, the rows it wrote, and whether it ended by itself.
struct SRunOutcome
{
    double seconds = 0;
    int written = 0;
    bool finished = false;
};

// A Check All of the file until it ends, has written count rows or has run capSeconds; then it
// is stopped.
SRunOutcome CheckUntil(const QString& path, int count, double capSeconds)
{
    CBenchHost host;
    host.path = path;
    CCheckUrlCommands commands(host, nullptr, RunSettings);
    QElapsedTimer timer;
    timer.start();
    commands.CheckAll();
    while (commands.IsChecking() && commands.GetProgress().checked < count &&
           timer.elapsed() < capSeconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SRunOutcome outcome;
    outcome.finished = !commands.IsChecking();
    outcome.seconds = timer.elapsed() / 1000.0;
    commands.StopAndWait();
    outcome.written = commands.GetProgress().checked;
    for (const QString& line : commands.GetLastRunLog())
        std::printf("  run log: %s\n", qPrintable(line));
    return outcome;
}

// One busy-looping child a core, for at most maxSeconds even if this program dies first.
class CBusyCores final
{
public:
    explicit CBusyCores(unsigned maxSeconds)
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::alarm(maxSeconds);
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                m_children.push_back(pid);
        }
    }
    ~CBusyCores()
    {
        for (const pid_t pid : m_children)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : m_children)
            ::waitpid(pid, nullptr, 0);
    }
    CBusyCores(const CBusyCores&) = delete;
    CBusyCores& operator=(const CBusyCores&) = delete;
    size_t Count() const { return m_children.size(); }

private:
    std::vector<pid_t> m_children;
};

// The CPU time this process has used (the server's is its own process's).
double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Microseconds of CPU a link, Check All's beside the plain client's.
void PrintCpu(const char* label, double run, double plain, int count)
{
    std::printf("  %s: CPU a link: Check All %.0f us, plain client %.0f us, ratio %.2f\n", label,
                1e6 * run / count, 1e6 * plain / count, run / plain);
}

// The most requests the server had at once since the last look, beside the run's bound.
void PrintMost(const char* label, CLoadCount& load)
{
    std::printf("  %s: the server's most requests at once %d (bound: %d, and as many stuck pages again)\n",
                label, load.TakeMost(), kConnections);
}

// Check All beside the plain client, plain before and after so that a drift of the machine's load
// meets both alike; false when a run lost rows.
bool CompareWithPlain(const char* label, const QString& path, const QByteArray& prefix, double goal,
                      CLoadCount& load)
{
    double cpu = CpuSeconds();
    const double plainBefore = PlainClient(prefix, kSmall);
    double plainCpu = CpuSeconds() - cpu;
    load.TakeMost();
    cpu = CpuSeconds();
    const double run = CheckAll(path, kSmall);
    const double runCpu = CpuSeconds() - cpu;
    PrintMost(label, load);
    cpu = CpuSeconds();
    const double plainAfter = PlainClient(prefix, kSmall);
    plainCpu = (plainCpu + CpuSeconds() - cpu) / 2;
    if (run < 0) {
        std::printf("  %s: the run did not write every row\n", label);
        return false;
    }
    const double plain = (plainBefore + plainAfter) / 2;
    const double ratio = plain / run;
    std::printf(
        "  %s: Check All %.2f s (%.0f links/s); plain client, %d connections, %.2f s (%.0f links/s)\n", label,
        run, kSmall / run, kConnections, plain, kSmall / plain);
    std::printf("  %s: ratio %.1f%% of the plain client (goal >= %.0f%%): %s\n", label, 100 * ratio,
                100 * goal, ratio >= goal ? "met" : "MISSED");
    PrintCpu(label, runCpu, plainCpu, kSmall);
    return true;
}

long PeakRssKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// The run's time, or where its cap stopped it.
void PrintOutcome(const char* label, const SRunOutcome& run, int rows)
{
    if (run.finished)
        std::printf("  %s: Check All %.2f s, %d of %d rows written\n", label, run.seconds, run.written, rows);
    else
        std::printf("  %s: Check All stopped after %.2f s, %d of %d rows written\n", label, run.seconds,
                    run.written, rows);
}

// A site of uniformly slow pages that refuses above the bound: the run beside a plain client
// that keeps to the bound, the site's most at once, and no row stored invalid.
bool SlowLimitingSite(CServerProcess& server, const QString& path)
{
    SSiteCount& site = server.Site(kLimitSite);
    const QByteArray prefix = server.SiteUrl(kLimitSite, "/p/");
    std::printf("URL check, %d bookmarks on a site of %d ms pages that answers 503 above %d at once\n",
                kLimitRows, kLimitPageMs, kConnections);
    site.Reset();
    const double floor = PlainClient(prefix, kLimitRows);
    const int plainMost = site.load.TakeMost();
    const int plainRefused = site.refused;
    site.Reset();
    const SRunOutcome run = CheckUntil(path, INT_MAX, 3 * 1.3 * floor);
    const int most = site.load.TakeMost();
    const int invalid = CountRows(path, QStringLiteral("url_isvalid <> 'Y' or url_lastchktime is null"));
    PrintOutcome("slow limiting site", run, kLimitRows);
    const double ratio = run.seconds / floor;
    std::printf(
        "  slow limiting site: a run at the bound (plain client, %d connections) %.2f s, most at once %d, "
        "refused %d\n",
        kConnections, floor, plainMost, plainRefused);
    std::printf("  slow limiting site: time against the run at the bound %.2f (goal <= 1.30): %s\n", ratio,
                Verdict(run.finished && ratio <= 1.3));
    std::printf("  slow limiting site: the site's most requests at once %d (goal <= %d): %s; refused %d; "
                "rows not stored valid %d (goal 0): %s\n",
                most, kConnections, Verdict(most <= kConnections), int(site.refused), invalid,
                Verdict(invalid == 0));
    return run.finished && run.written == kLimitRows;
}

// A down site that answers 503 slowly to every request: the run beside a pass at the bound.
bool DownSite(CServerProcess& server, const QString& path, int rows, double goalSeconds, double goalRatio)
{
    SSiteCount& site = server.Site(kDownSite);
    const QByteArray prefix = server.SiteUrl(kDownSite, "/p/");
    site.Reset();
    const double floor = PlainClient(prefix, rows);
    site.Reset();
    const double cap = 3 * std::max(goalSeconds, goalRatio * floor);
    const SRunOutcome run = CheckUntil(path, INT_MAX, cap);
    const int most = site.load.TakeMost();
    const int stored =
        CountRows(path, QStringLiteral("url_isvalid = 'N' and url_dologs = 'temporarily overloaded' "
                                       "and url_lastchktime is not null"));
    char label[64];
    std::snprintf(label, sizeof label, "down site, %d bookmarks", rows);
    PrintOutcome(label, run, rows);
    const double ratio = run.seconds / floor;
    const bool met = run.finished && (goalSeconds > 0 ? run.seconds <= goalSeconds : ratio <= goalRatio);
    if (goalSeconds > 0)
        std::printf("  %s: %.2f s (goal <= %.0f s): %s; a pass at the bound %.2f s, ratio %.2f\n", label,
                    run.seconds, goalSeconds, Verdict(met), floor, ratio);
    else
        std::printf("  %s: a pass at the bound %.2f s, ratio %.2f (goal <= %.2f): %s\n", label, floor, ratio,
                    goalRatio, Verdict(met));
    std::printf("  %s: the site's requests %d for %d rows, most at once %d; rows stored refused %d\n", label,
                int(site.requests), rows, most, stored);
    return run.finished && stored == rows;
}

// Rows through a chain of redirecting servers into a full site, beside as many quick ones: the
// redirecting servers' requests against the hops, the full site's connections without a request.
bool RedirectChain(CServerProcess& server, const QString& path)
{
    std::printf(
        "URL check, %d bookmarks through %d redirecting servers into a full site (%d ms pages, 503 above "
        "%d), beside %d quick ones\n",
        kChainRows, kChainServers, kFullPageMs, kConnections, kChainRows);
    for (int i = 0; i < kSites; ++i)
        server.Site(i).Reset();
    const SRunOutcome run = CheckUntil(path, INT_MAX, 120);
    PrintOutcome("redirect chain", run, 2 * kChainRows);
    int requests = 0;
    for (int i = kFirstRedirect; i < kSites; ++i)
        requests += server.Site(i).requests;
    const int hops = kChainRows * kChainServers;
    SSiteCount& full = server.Site(kFullSite);
    const int invalid = CountRows(path, QStringLiteral("url_isvalid <> 'Y' or url_lastchktime is null"));
    std::printf(
        "  redirect chain: the redirecting servers' requests %d for %d hops, ratio %.2f (goal <= 1.50): "
        "%s\n",
        requests, hops, double(requests) / hops, Verdict(double(requests) <= 1.5 * hops));
    std::printf(
        "  redirect chain: the full site's connections without a request %d (goal <= 20): %s; its requests "
        "%d for %d rows, most at once %d, refused %d; rows not stored valid %d\n",
        int(full.empty), Verdict(full.empty <= 20), int(full.requests), kChainRows, full.load.TakeMost(),
        int(full.refused), invalid);
    return run.finished && run.written == 2 * kChainRows;
}

} // namespace

int main(int argc, char* argv[])
{
    CServerProcess server;
    if (server.Port() <= 0) {
        std::fprintf(stderr, "the local server did not start\n");
        return 1;
    }
    CLoadCount& load = server.Load();
    kestro::ApplyAllocatorSettings();
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("KESTRO_SECRET_BACKEND", "file");
    QCoreApplication app(argc, argv);
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const auto runs = [&only](const char* part) { return only.isEmpty() || only == part; };

    const QByteArray trickle = server.Url("/t/");
    const QByteArray slow = server.Url("/p/"), quick = server.Url("/q/");
    const QString small = home.filePath(QStringLiteral("small.kt"));
    const QString quickSmall = home.filePath(QStringLiteral("quick-small.kt"));
    const QString quickLarge = home.filePath(QStringLiteral("quick-large.kt"));
    const QString trickling = home.filePath(QStringLiteral("trickling.kt"));
    const QString others = home.filePath(QStringLiteral("others.kt"));
    const QString limiting = home.filePath(QStringLiteral("limiting.kt"));
    const QString downSmall = home.filePath(QStringLiteral("down-small.kt"));
    const QString downLarge = home.filePath(QStringLiteral("down-large.kt"));
    const QString chain = home.filePath(QStringLiteral("chain.kt"));
    const int otherCount = kTrickleRows - kTrickleRows / kTrickleEvery;
    if (!MakeDocument(small, kSmall, slow) || !MakeDocument(quickSmall, kSmall, quick) ||
        !MakeDocument(quickLarge, kLarge, quick) || !MakeDocument(trickling, kTrickleRows, slow, trickle) ||
        !MakeDocument(others, otherCount, slow) ||
        !MakeDocument(limiting, kLimitRows, server.SiteUrl(kLimitSite, "/p/")) ||
        !MakeDocument(downSmall, kDownSmall, server.SiteUrl(kDownSite, "/p/")) ||
        !MakeDocument(downLarge, kDownLarge, server.SiteUrl(kDownSite, "/p/")) ||
        !MakeDocument(chain, 2 * kChainRows, quick, server.SiteUrl(kFirstRedirect, "/r/"), 2)) {
        std::fprintf(stderr, "the documents could not be made\n");
        return 1;
    }

    bool ok = true;
    if (runs("pace")) {
        std::printf("URL check, %d bookmarks, server answers after %d ms\n", kSmall, kAnswerMs);
        ok = CompareWithPlain("as the machine is", small, slow, 0.95, load) && ok;
        const CBusyCores busy(120);
        std::printf("  (%zu busy-looping processes started)\n", busy.Count());
        ok = CompareWithPlain("every core busy", small, slow, 0.85, load) && ok;
    }
    if (runs("quick")) {
        std::printf("URL check, server answers at once\n");
        const long rssBefore = PeakRssKb();
        const double smallRun = CheckAll(quickSmall, kSmall);
        // The plain client before and after, so that a drift of the machine's load meets both alike.
        double cpu = CpuSeconds();
        const double plainBefore = PlainClient(quick, kLarge);
        double plainCpu = CpuSeconds() - cpu;
        load.TakeMost();
        cpu = CpuSeconds();
        const double largeRun = CheckAll(quickLarge, kLarge);
        const double largeCpu = CpuSeconds() - cpu;
        PrintMost("50,000 bookmarks", load);
        const long rssAfter = PeakRssKb();
        cpu = CpuSeconds();
        const double plainLarge = (plainBefore + PlainClient(quick, kLarge)) / 2;
        plainCpu = (plainCpu + CpuSeconds() - cpu) / 2;
        if (smallRun < 0 || largeRun < 0) {
            std::printf("  a run did not write every row\n");
            return 1;
        }
        const double perLinkSmall = 1e6 * smallRun / kSmall, perLinkLarge = 1e6 * largeRun / kLarge;
        const double perLinkPlain = 1e6 * plainLarge / kLarge;
        std::printf("  %d bookmarks: %.2f s, %.0f us a link\n", kSmall, smallRun, perLinkSmall);
        std::printf("  time a link, %d against %d: ratio %.2f (goal: flat, <= 1.25): %s\n", kLarge, kSmall,
                    perLinkLarge / perLinkSmall, perLinkLarge / perLinkSmall <= 1.25 ? "met" : "MISSED");
        std::printf(
            "  %d bookmarks: Check All %.0f us a link   plain client, %d connections, %.0f us a link   "
            "ratio %.2f (goal <= 1.30): %s\n",
            kLarge, perLinkLarge, kConnections, perLinkPlain, perLinkLarge / perLinkPlain,
            perLinkLarge / perLinkPlain <= 1.3 ? "met" : "MISSED");
        PrintCpu("50,000 bookmarks", largeCpu, plainCpu, kLarge);
        std::printf("  peak RSS: %ld kB before the runs, %ld kB after the %d-bookmark run\n", rssBefore,
                    rssAfter, kLarge);
    }
    if (runs("trickle")) {
        std::printf("URL check, %d bookmarks on the %d ms server, one in %d trickling without end\n",
                    kTrickleRows, kAnswerMs, kTrickleEvery);
        load.TakeMost();
        const SRunOutcome trickled = CheckUntil(trickling, otherCount, 600);
        const double withTrickle = trickled.written >= otherCount ? trickled.seconds : -1;
        PrintMost("with the trickling pages", load);
        const double without = CheckAll(others, otherCount);
        if (withTrickle < 0 || without < 0) {
            std::printf("  a run did not write every row\n");
            return 1;
        }
        const double rate = otherCount / withTrickle, floorRate = otherCount / without;
        std::printf("  the other %d pages: %.0f links/s   without the trickling ones: %.0f links/s   "
                    "ratio %.1f%% (goal >= 80%%): %s\n",
                    otherCount, rate, floorRate, 100 * rate / floorRate,
                    rate >= 0.8 * floorRate ? "met" : "MISSED");
    }
    if (runs("refusals")) {
        ok = SlowLimitingSite(server, limiting) && ok;
        std::printf("URL check, a down site that answers 503 after %d ms to every request\n", kDownMs);
        ok = DownSite(server, downSmall, kDownSmall, 10, 0) && ok;
        ok = DownSite(server, downLarge, kDownLarge, 0, 2) && ok;
        ok = RedirectChain(server, chain) && ok;
    }
    return ok ? 0 : 1;
}
