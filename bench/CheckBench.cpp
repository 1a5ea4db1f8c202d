// A whole Check All of 2,000 bookmarks on a local server that answers each request after 20 ms,
// timed from the start to the last row written; beside it, the same 2,000 requests made by a plain
// client on 10 connections at once (the limit a run can reach).

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "platform/http/CurlHttpClient.h"
#include "resources/TemplateDatabase.h"
#include "tests/support/LocalHttpServer.h"
#include "verify/CheckUrlCommands.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kBookmarks = 2000;
constexpr int kConnections = 10;
constexpr int kAnswerMs = 20;

class CBenchHost final : public ICheckUrlHost
{
public:
    QString GetCurFilePath() const override { return path; }
    bool CheckModifyPassword() override { return true; }
    void IncrementModifyTimes() override {}
    QString path;
};

bool MakeDocument(const QString& path, const testsupport::CLocalHttpServer& server)
{
    if (!WriteTemplateDatabase(path))
        return false;
    CNXDBConnect db;
    if (!db.OpenJet(path, QString(), GetDocumentDatabasePassword()) || !db.BeginTrans())
        return false;
    CNXDBRecordset rs(&db);
    for (int i = 0; i < kBookmarks; ++i) {
        const QString sql = QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id) "
                                           "values (%1, 'Page %1', '%2', 1000000)")
                                .arg(1000001 + i)
                                .arg(QString::fromUtf8(server.Url("/p/" + QByteArray::number(i))));
        if (!rs.Open(sql))
            return false;
    }
    return db.CommitTrans();
}

int CheckedRows(const QString& path)
{
    CNXDBConnect db;
    CNXDBRecordset rs(&db);
    int count = 0;
    if (db.OpenJet(path, QString(), GetDocumentDatabasePassword()) &&
        rs.Open(QStringLiteral("select count(*) as n from kt_url where url_isvalid = 'Y' and "
                               "url_imp_title like 'Page %' and url_lastchktime is not null")))
        rs.GetFieldInt(QStringLiteral("n"), count);
    return count;
}

double PlainClient(const testsupport::CLocalHttpServer& server, int* ok)
{
    std::atomic<int> next{0}, good{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (int t = 0; t < kConnections; ++t) {
        threads.emplace_back([&] {
            CCurlHttpClient client;
            for (int i = next++; i < kBookmarks; i = next++) {
                SHttpRequest request;
                request.url = server.Url("/p/" + QByteArray::number(i));
                if (client.Perform(request).status == 200)
                    ++good;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    *ok = good;
    return timer.elapsed() / 1000.0;
}

// The same requests ten at a time, each ten waiting for the slowest of them: what the rule
// "each batch written before the next is read" leaves at best.
double LockStepClient(const testsupport::CLocalHttpServer& server)
{
    CCurlHttpClient client;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kBookmarks; i += kConnections) {
        std::vector<SHttpRequest> requests(kConnections);
        for (int k = 0; k < kConnections; ++k)
            requests[size_t(k)].url = server.Url("/p/" + QByteArray::number(i + k));
        client.PerformAll(requests);
    }
    return timer.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("KESTRO_SECRET_BACKEND", "file");
    QCoreApplication app(argc, argv);

    testsupport::CLocalHttpServer server;
    server.Routes().Get(R"(/p/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kAnswerMs));
        response.set_content("<html><title>Page " + request.matches[1].str() + "</title></html>\n",
                             "text/html");
    });
    if (!server.Start()) {
        std::fprintf(stderr, "the local server did not start\n");
        return 1;
    }

    CBenchHost host;
    host.path = home.filePath(QStringLiteral("bench.kt"));
    if (!MakeDocument(host.path, server)) {
        std::fprintf(stderr, "the document could not be made\n");
        return 1;
    }

    int plainOk = 0;
    const double plainSeconds = PlainClient(server, &plainOk);
    const double lockStepSeconds = LockStepClient(server);

    CCheckUrlCommands commands(host, nullptr, [](const QString& path) {
        SCheckRunSettings settings;
        settings.documentPath = path;
        settings.databasePassword = GetDocumentDatabasePassword();
        return settings;
    });
    QElapsedTimer timer;
    timer.start();
    QEventLoop wait;
    QObject::connect(&commands, &CCheckUrlCommands::checkFinished, &wait, &QEventLoop::quit);
    commands.CheckAll();
    if (commands.IsChecking())
        wait.exec();
    const double runSeconds = timer.elapsed() / 1000.0;
    const int written = CheckedRows(host.path);

    const double runRate = kBookmarks / runSeconds;
    const double plainRate = kBookmarks / plainSeconds;
    std::printf("URL check, %d bookmarks, server answers after %d ms\n", kBookmarks, kAnswerMs);
    std::printf("  Check All (start to last row written): %.2f s, %.0f links/s, %d rows written valid\n",
                runSeconds, runRate, written);
    std::printf("  plain client, %d connections:          %.2f s, %.0f links/s, %d answers 200\n",
                kConnections, plainSeconds, plainRate, plainOk);
    std::printf("  plain client, %d at a time in lock step: %.2f s, %.0f links/s\n", kConnections,
                lockStepSeconds, kBookmarks / lockStepSeconds);
    std::printf("  ratio: %.1f%% of the plain client (goal >= 90%%), %.1f%% of the lock-step client; "
                "goal >= 450 links/s: %s\n",
                100.0 * runRate / plainRate, 100.0 * lockStepSeconds / runSeconds,
                runRate >= 450 ? "met" : "NOT met");
    for (const QString& line : commands.GetLastRunLog())
        std::printf("  run log: %s\n", qPrintable(line));
    return written == kBookmarks ? 0 : 1;
}
