#include "platform/http/CurlHttpClient.h"
#include "platform/http/LibraryPages.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>
#include <tuple>

using namespace testsupport;

namespace {

QSet<QByteArray> MappedFiles()
{
    QSet<QByteArray> paths;
    for (const auto& [start, mapping] : KernelMappings())
        paths.insert(mapping.path);
    return paths;
}

SHttpRequest Get(const QByteArray& url)
{
    SHttpRequest request;
    request.url = url;
    request.limits = ShortHttpLimits();
    return request;
}

// Sends a byte, then another, for as long as the client listens.
void Trickle(httplib::Server& server, const char* path, int pauseMs, size_t piece,
             const CLocalHttpServer& owner)
{
    server.Get(path, [pauseMs, piece, &owner](const httplib::Request&, httplib::Response& response) {
        // Not a text type: the server would pack text for a client that takes packed answers, and
        // a packed run of one letter comes out only now and then.
        response.set_chunked_content_provider(
            "application/octet-stream", [pauseMs, piece, &owner](size_t, httplib::DataSink& sink) {
                if (owner.Stopping())
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                const std::string bytes(piece, 'x');
                return sink.write(bytes.data(), bytes.size());
            });
    });
}

// An HTTPS server on 127.0.0.1 with a self-signed certificate of its own; "/" answers "secure".
class CSecurePage final
{
public:
    bool Start()
    {
        if (!MakeSelfSignedCertificate(m_dir.Path(), &m_cert, &m_key))
            return false;
        m_server = std::make_unique<CLocalHttpServer>(m_cert, m_key);
        m_server->Routes().Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("secure", "text/plain");
        });
        return m_server->Start();
    }
    // Trusted names the certificate as the one to trust. No limit: handshakes may be slow on a
    // busy machine, and no limit is under test here.
    SHttpRequest Request(bool trusted) const
    {
        SHttpRequest request;
        request.url = m_server->Url("/");
        if (trusted)
            request.caFile = m_cert;
        return request;
    }

private:
    CTempDir m_dir;
    QString m_cert, m_key;
    std::unique_ptr<CLocalHttpServer> m_server;
};

class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& routes = server.Routes();
        routes.Get("/page", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT");
            response.set_content("<title>Page</title>", "text/html");
        });
        routes.Get("/moved", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(server.Url("/page").toStdString());
        });
        routes.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/loop");
        });
        routes.Get(R"(/wait/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            response.set_content(request.matches[1].str(), "text/plain");
        });
        Trickle(routes, "/endless", 0, 16 * 1024, server);
        Trickle(routes, "/slow", 100, 1, server);
        ASSERT_TRUE(server.Start());
    }

    CLocalHttpServer server;
    CCurlHttpClient client;
};

TEST_F(HttpClientTest, StartedRequestsEndOneByOneAndTimeAwayFromWaitIsNotCounted)
{
    // A quick page ends while a slow one goes on; each comes back once, with its tag.
    ASSERT_TRUE(client.Start(Get(server.Url("/slow")), 7));
    ASSERT_TRUE(client.Start(Get(server.Url("/page")), 8));
    std::vector<quint64> ended;
    QElapsedTimer timer;
    timer.start();
    while (ended.empty() && timer.elapsed() < 1000) {
        for (auto& [tag, result] : client.Wait(50))
            ended.push_back(tag);
    }
    EXPECT_EQ(ended, std::vector<quint64>{8});
    EXPECT_EQ(client.Running(), 1u);
    client.CancelAll();
    EXPECT_EQ(client.Running(), 0u);
    EXPECT_TRUE(client.Wait(0).empty()) << "a cancelled request never comes back";

    // The caller is away (an action's box) for longer than every limit: the page that answered
    // meanwhile is read as it stands, not timed out.
    ASSERT_TRUE(client.Start(Get(server.Url("/wait/5")), 9));
    std::this_thread::sleep_for(std::chrono::milliseconds(ShortHttpLimits().totalTimeoutMs + 300));
    std::vector<std::pair<quint64, SHttpResult>> results;
    timer.restart();
    while (results.empty() && timer.elapsed() < 1000)
        results = client.Wait(50);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, 9u);
    EXPECT_EQ(results[0].second.error, EHttpError::None) << results[0].second.errorText.toStdString();
    EXPECT_EQ(results[0].second.body, QByteArray("5"));
}

TEST_F(HttpClientTest, FollowsRedirectsToTheFinalResponse)
{
    const SHttpResult result = client.Perform(Get(server.Url("/moved")));
    EXPECT_EQ(result.error, EHttpError::None) << result.errorText.toStdString();
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.finalUrl, server.Url("/page"));
    EXPECT_EQ(result.body, "<title>Page</title>");
    EXPECT_EQ(result.Header("content-type"), "text/html");
    EXPECT_EQ(result.Header("LAST-MODIFIED"), "Wed, 21 Oct 2015 07:28:00 GMT");
    EXPECT_FALSE(result.HasHeader("Location")) << "headers are those of the final response";

    const SHttpResult loop = client.Perform(Get(server.Url("/loop")));
    EXPECT_EQ(loop.error, EHttpError::Redirects);
    EXPECT_EQ(loop.status, 0);
    EXPECT_LE(server.Requests().size(), 2u + 6u) << "the redirect cap holds";
}

TEST_F(HttpClientTest, TheGateSeesEachHopsServerAndAHeldRequestIsNeverSent)
{
    // A redirect from a server of its own to the fixture's page: the gate is asked for each hop,
    // with the address and port, before it connects and once it has. Held at the second hop, the
    // page is never asked for; held before connecting there, no connection is made. The request
    // resumed from its result goes to that hop only.
    using SAsk = std::tuple<std::string, int, bool>;
    // The asks in order: the first server before connecting and once connected, then the second.
    const struct
    {
        const char* what;
        size_t holdAt; // the ask answered false; 0: none
        size_t asks;
        int pages, emptyConnections;
    } cases[] = {
        {"both hops let through", 0, 4, 1, 0},
        {"held before connecting to the second", 3, 3, 0, 0},
        {"held once connected to the second", 4, 4, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> empty{0};
        CLocalHttpServer page;
        page.SetConnectionObserver([&empty](int requests) { empty += requests == 0 ? 1 : 0; });
        page.Routes().Get("/page", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<title>Page</title>", "text/html");
        });
        ASSERT_TRUE(page.Start());
        CLocalHttpServer away;
        away.Routes().Get("/away", [&page](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(page.Url("/page").toStdString());
        });
        ASSERT_TRUE(away.Start());
        const std::vector<SAsk> hops{{"127.0.0.1", away.Port(), false},
                                     {"127.0.0.1", away.Port(), true},
                                     {"127.0.0.1", page.Port(), false},
                                     {"127.0.0.1", page.Port(), true}};
        const std::vector<SAsk> expected(hops.begin(), hops.begin() + std::ptrdiff_t(c.asks));
        {
            CCurlHttpClient gated;
            std::vector<SAsk> asked;
            gated.SetGate([&](quint64 tag, const char* address, int port, bool connected) {
                EXPECT_EQ(tag, 5u);
                asked.emplace_back(address, port, connected);
                return asked.size() != c.holdAt;
            });
            const SHttpRequest request = Get(away.Url("/away"));
            ASSERT_TRUE(gated.Start(request, 5));
            std::vector<std::pair<quint64, SHttpResult>> results;
            QElapsedTimer timer;
            timer.start();
            while (results.empty() && timer.elapsed() < 2000)
                results = gated.Wait(50);
            ASSERT_EQ(results.size(), 1u);
            const SHttpResult& result = results[0].second;
            EXPECT_EQ(asked, expected);
            EXPECT_EQ(result.error, c.holdAt ? EHttpError::Held : EHttpError::None);
            EXPECT_EQ(page.Requests().size(), size_t(c.pages));
            EXPECT_EQ(result.finalUrl, page.Url("/page"));
            EXPECT_EQ(result.redirects, 1);
            if (c.holdAt) {
                // Asked again from the hop it was held at, on a client of its own: the first
                // server sees it no more.
                CCurlHttpClient again;
                const SHttpResult resumed = again.Perform(kestro::http::ResumeRequest(request, result));
                EXPECT_EQ(resumed.status, 200);
                EXPECT_EQ(away.Requests().size(), 1u);
                EXPECT_EQ(page.Requests().size(), 1u);
            }
        }
        page.Stop();
        EXPECT_EQ(empty, c.emptyConnections);
    }
}

// A resumed request goes where its result ended, with the redirects it has left, and its login
// only to the server it was made for.
TEST(ResumeRequestTest, GoesOnFromTheHopWithTheLoginForItsOwnServerOnly)
{
    const struct
    {
        const char* from;
        const char* to;
        int redirects;
        bool keepsLogin;
    } cases[] = {
        {"http://host.test/a", "http://HOST.test:80/b", 2, true},
        {"http://host.test/a", "http://host.test:8080/b", 1, false},
        {"http://host.test/a", "http://other.test/b", 3, false},
        {"http://host.test/a", "https://host.test/b", 1, false},
        {"https://host.test/a", "https://host.test:443/b", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        SHttpRequest request = Get(c.from);
        request.user = QStringLiteral("me");
        request.password = QStringLiteral("secret");
        SHttpResult result;
        result.finalUrl = c.to;
        result.redirects = c.redirects;
        const SHttpRequest resumed = kestro::http::ResumeRequest(request, result);
        EXPECT_EQ(resumed.url, QByteArray(c.to));
        EXPECT_EQ(resumed.limits.maxRedirects, request.limits.maxRedirects - c.redirects);
        EXPECT_EQ(resumed.user.isEmpty(), !c.keepsLogin);
        EXPECT_EQ(resumed.password.isEmpty(), !c.keepsLogin);
    }
}

TEST_F(HttpClientTest, KeepsTheConnectionFromOneRequestToTheNext)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(client.Perform(Get(server.Url("/page"))).status, 200);
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].remotePort, seen[2].remotePort);
}

TEST_F(HttpClientTest, LimitsEndEveryTransferInTime)
{
    CSilentListener silent;
    const struct
    {
        const char* name;
        QByteArray url;
        EHttpError error;
        bool capped;
    } cases[] = {
        {"endless body", server.Url("/endless"), EHttpError::None, true},
        {"one byte every 100 ms", server.Url("/slow"), EHttpError::Timeout, false},
        {"accepts, never answers", "http://127.0.0.1:" + QByteArray::number(silent.Port()) + "/",
         EHttpError::Timeout, false},
        {"closed port", "http://127.0.0.1:" + QByteArray::number(ClosedPort()) + "/", EHttpError::Connect,
         false},
    };
    for (const auto& c : cases) {
        QElapsedTimer timer;
        timer.start();
        const SHttpResult result = client.Perform(Get(c.url));
        EXPECT_EQ(result.error, c.error) << c.name << ": " << result.errorText.toStdString();
        EXPECT_EQ(result.bodyCapped, c.capped) << c.name;
        EXPECT_LE(result.body.size(), ShortHttpLimits().maxBodyBytes) << c.name;
        EXPECT_LT(timer.elapsed(), 2500) << c.name;
    }
}

TEST_F(HttpClientTest, SeveralRequestsRunSideBySide)
{
    CSilentListener silent;
    std::vector<SHttpRequest> requests;
    for (int i = 0; i < 10; ++i) {
        requests.push_back(Get(server.Url("/wait/" + QByteArray::number(i))));
        // The server answers with fewer threads than ten on most machines: a request it queues
        // waits one answer's time before its own, which the short receive limit would not allow.
        requests.back().limits.receiveTimeoutMs = requests.back().limits.totalTimeoutMs;
    }
    requests.push_back(Get("http://127.0.0.1:" + QByteArray::number(silent.Port()) + "/"));
    QElapsedTimer timer;
    timer.start();
    const std::vector<SHttpResult> results = client.PerformAll(requests);
    ASSERT_EQ(results.size(), requests.size());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(results[size_t(i)].body, QByteArray::number(i)) << "in the order asked";
    EXPECT_EQ(results.back().error, EHttpError::Timeout) << "one that hangs ends alone";
    EXPECT_LT(timer.elapsed(), 1500);
    // Again, on the connections kept from the first round.
    const size_t before = server.Requests().size();
    requests.pop_back();
    timer.restart();
    client.PerformAll(requests);
    EXPECT_LT(timer.elapsed(), 1000) << "not one after the other";
    EXPECT_EQ(server.Requests().size(), before + 10);
}

TEST_F(HttpClientTest, DeclinedBodyIsNotRead)
{
    SHttpRequest request = Get(server.Url("/endless"));
    // Only the body is declined here: the short limits could end the transfer first on a loaded
    // machine, between the head and the first piece of the body.
    request.limits = SHttpLimits();
    int askedStatus = 0;
    request.wantBody = [&](int status, const HttpHeaders&) {
        askedStatus = status;
        return false;
    };
    const SHttpResult result = client.Perform(request);
    EXPECT_TRUE(result.Ok()) << result.errorText.toStdString();
    EXPECT_TRUE(result.bodySkipped);
    EXPECT_TRUE(result.body.isEmpty());
    EXPECT_EQ(askedStatus, 200);
}

TEST_F(HttpClientTest, AbortEndsARunningRequestWithinASecond)
{
    std::atomic<bool> abort{false};
    SHttpRequest request = Get(server.Url("/slow"));
    request.limits.totalTimeoutMs = 60000;
    request.limits.receiveTimeoutMs = 60000;
    request.abort = &abort;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        abort = true;
    });
    QElapsedTimer timer;
    timer.start();
    const SHttpResult result = client.Perform(request);
    const qint64 afterAbort = timer.elapsed() - 200;
    stopper.join();
    EXPECT_EQ(result.error, EHttpError::Aborted);
    EXPECT_LT(afterAbort, 1000);
}

TEST_F(HttpClientTest, ProxyComesOnlyFromTheRequest)
{
    // A proxy in the environment that does not exist would fail every request.
    CScopedEnv httpProxy("http_proxy", "http://127.0.0.1:" + QByteArray::number(ClosedPort()));
    CScopedEnv allProxy("ALL_PROXY", "http://127.0.0.1:" + QByteArray::number(ClosedPort()));
    CCurlHttpClient fresh;
    EXPECT_EQ(fresh.Perform(Get(server.Url("/page"))).status, 200);
}

TEST(HttpsTest, CertificatesAreVerified)
{
    CSecurePage secure;
    ASSERT_TRUE(secure.Start());
    CCurlHttpClient client(std::make_shared<CHttpShare>());
    const SHttpResult refused = client.Perform(secure.Request(false));
    EXPECT_EQ(refused.error, EHttpError::Tls);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.errorText.isEmpty());

    const SHttpResult result = client.Perform(secure.Request(true));
    EXPECT_EQ(result.error, EHttpError::None) << result.errorText.toStdString();
    EXPECT_EQ(result.body, "secure");
}

// libcurl, with the TLS and other libraries it brings, stays loaded only while a client or a
// share needs it, and comes back for the next one, on any thread.
TEST(CurlLibraryTest, IsUnloadedWhenTheLastHolderGoesAndLoadedAgainForTheNext)
{
    CLocalHttpServer server;
    server.Routes().Get("/page", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("page", "text/plain");
    });
    ASSERT_TRUE(server.Start());
    const QByteArray url = server.Url("/page");
    ASSERT_FALSE(LoadedInThisProcess("libcurl")) << "a client of an earlier test is still alive";
    {
        auto share = std::make_shared<CHttpShare>();
        {
            CCurlHttpClient client(share);
            EXPECT_EQ(client.Perform(Get(url)).body, "page");
            EXPECT_TRUE(LoadedInThisProcess("libcurl"));
        }
        // The share still holds it.
        EXPECT_TRUE(LoadedInThisProcess("libcurl"));
        EXPECT_EQ(CCurlHttpClient(share).Perform(Get(url)).body, "page");
    }
    EXPECT_FALSE(LoadedInThisProcess("libcurl"));
    EXPECT_EQ(kestro::http::ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    EXPECT_FALSE(LoadedInThisProcess("libcurl"));

    // Clients made and let go side by side: every one finds the library set up.
    std::atomic<int> pages = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                CCurlHttpClient client;
                pages += client.Perform(Get(url)).body == "page" ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(pages, 40);
    EXPECT_FALSE(LoadedInThisProcess("libcurl"));
}

} // namespace

// What libcurl brought that can't be unloaded stays mapped once it has gone, but without the
// pages it ran: only the copies the program wrote to (relocations) stay; the next load finds the
// libraries whole, for http and https alike. In a fresh process of this test binary, where no
// earlier test has loaded libcurl yet.
TEST(CurlLibraryTest, WhatStaysLoadedAfterItKeepsOnlyThePagesTheProgramWrote)
{
    QProcess fresh;
    fresh.setProcessChannelMode(QProcess::ForwardedChannels);
    fresh.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=CurlLibraryTest.DISABLED_WhatStaysLoadedInAFreshProcess")});
    ASSERT_TRUE(fresh.waitForFinished(120000));
    EXPECT_EQ(fresh.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fresh.exitCode(), 0);
}

TEST(CurlLibraryTest, DISABLED_WhatStaysLoadedInAFreshProcess)
{
    CLocalHttpServer server;
    server.Routes().Get("/page", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("page", "text/plain");
    });
    ASSERT_TRUE(server.Start());
    CSecurePage secure;
    ASSERT_TRUE(secure.Start());
    ASSERT_FALSE(LoadedInThisProcess("libcurl")) << "a client of an earlier test is still alive";
    const QSet<QByteArray> before = MappedFiles();

    for (int round = 0; round < 3; ++round) {
        std::map<quint64, SKernelMapping> loaded;
        {
            CCurlHttpClient client;
            EXPECT_EQ(client.Perform(Get(server.Url("/page"))).body, "page");
            EXPECT_EQ(client.Perform(secure.Request(false)).error, EHttpError::Tls);
            const SHttpResult trusted = client.Perform(secure.Request(true));
            EXPECT_EQ(trusted.error, EHttpError::None) << trusted.errorText.toStdString();
            EXPECT_EQ(trusted.body, "secure");
            loaded = KernelMappings();
        }
        ASSERT_FALSE(LoadedInThisProcess("libcurl"));
        int stayed = 0;
        long unwrittenKb = 0;
        for (const auto& [start, mapping] : KernelMappings()) {
            if (before.contains(mapping.path) || !mapping.path.startsWith('/'))
                continue;
            ++stayed;
            if (mapping.Unwritten())
                unwrittenKb += mapping.residentKb;
            // Every page the program wrote is still its own.
            const auto was = loaded.find(start);
            ASSERT_NE(was, loaded.end()) << mapping.path.constData();
            EXPECT_EQ(mapping.anonymousKb, was->second.anonymousKb) << mapping.path.constData();
        }
        // Here p11-kit and libffi, which GnuTLS brings and which can't be unloaded.
        EXPECT_GT(stayed, 0) << "nothing libcurl brought stayed: the test proves nothing here";
        EXPECT_EQ(unwrittenKb, 0);
    }
}

// The pages let go of are the file's own: a library in use (OpenSSL's, under the test's TLS
// server and the client alike) goes on working while they are let go of again and again.
TEST(LibraryPagesTest, ALibraryInUseWorksOnWhileItsUnwrittenPagesAreLetGo)
{
    CSecurePage secure;
    ASSERT_TRUE(secure.Start());
    std::vector<kestro::http::SLoadedObject> crypto;
    for (kestro::http::SLoadedObject& object : kestro::http::LoadedObjects()) {
        if (object.path.find("/libcrypto.so") != std::string::npos)
            crypto.push_back(std::move(object));
    }
    ASSERT_EQ(crypto.size(), 1u);
    const auto cryptoKb = [](bool unwritten, long SKernelMapping::*field) {
        long kb = 0;
        for (const auto& [start, mapping] : KernelMappings()) {
            if (mapping.path.contains("/libcrypto.so") && mapping.Unwritten() == unwritten)
                kb += mapping.*field;
        }
        return kb;
    };

    CCurlHttpClient client;
    ASSERT_EQ(client.Perform(secure.Request(true)).body, "secure");
    const long writtenKb = cryptoKb(false, &SKernelMapping::anonymousKb);
    const long residentKb = cryptoKb(true, &SKernelMapping::residentKb);
    kestro::http::DropUnmodifiedPages(crypto);
    EXPECT_LT(cryptoKb(true, &SKernelMapping::residentKb), residentKb / 2);
    EXPECT_EQ(cryptoKb(false, &SKernelMapping::anonymousKb), writtenKb);

    std::atomic<bool> done = false;
    std::thread dropping([&] {
        while (!done)
            kestro::http::DropUnmodifiedPages(crypto);
    });
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(client.Perform(secure.Request(false)).error, EHttpError::Tls);
        const SHttpResult trusted = client.Perform(secure.Request(true));
        EXPECT_EQ(trusted.error, EHttpError::None) << trusted.errorText.toStdString();
        EXPECT_EQ(trusted.body, "secure");
    }
    done = true;
    dropping.join();
    EXPECT_EQ(cryptoKb(false, &SKernelMapping::anonymousKb), writtenKb);
}

// Only the pages mapped since a moment go, as the kernel counts them: of a large read-only part of
// a library read half before the moment and half after it, the later half is let go of, and both
// halves still read as the file does.
TEST(LibraryPagesTest, OnlyThePagesMappedSinceAreLetGoAndAllReadAsTheFile)
{
    // ICU's data, which Qt brings: megabytes of read-only bytes that nothing here reads.
    std::vector<kestro::http::SLoadedObject> icu;
    for (kestro::http::SLoadedObject& object : kestro::http::LoadedObjects()) {
        if (object.path.find("/libicudata.so") != std::string::npos)
            icu.push_back(std::move(object));
    }
    ASSERT_EQ(icu.size(), 1u);
    quint64 start = 0, end = 0, offset = 0;
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[1] != "r--p" || !fields[5].contains("/libicudata.so"))
            continue;
        const QList<QByteArray> bounds = fields[0].split('-');
        const quint64 b = bounds[0].toULongLong(nullptr, 16), e = bounds[1].toULongLong(nullptr, 16);
        if (e - b > end - start)
            std::tie(start, end, offset) = std::tuple(b, e, fields[2].toULongLong(nullptr, 16));
    }
    constexpr quint64 kHalf = 4 << 20;
    ASSERT_GE(end - start, 2 * kHalf);
    const auto residentKb = [start] { return KernelMappings()[start].residentKb; };
    const auto read = [](quint64 from, quint64 to) {
        for (quint64 at = from; at < to; at += 4096)
            (void)*reinterpret_cast<const volatile char*>(at);
    };

    kestro::http::DropUnmodifiedPages(icu);
    ASSERT_LT(residentKb(), 128);
    read(start, start + kHalf);
    const kestro::http::SMappedPages before = kestro::http::MappedUnmodifiedPages(icu);
    ASSERT_TRUE(before.known);
    const long halfKb = residentKb();
    EXPECT_GE(halfKb, long(kHalf / 1024));
    read(start + kHalf, start + 2 * kHalf);
    EXPECT_GE(residentKb(), long(2 * kHalf / 1024));

    kestro::http::DropUnmodifiedPagesMappedSince(before, icu);
    EXPECT_EQ(residentKb(), halfKb);

    QFile file(QString::fromStdString(icu.front().path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(qint64(offset)));
    const QByteArray bytes = file.read(qint64(2 * kHalf));
    ASSERT_EQ(bytes.size(), qint64(2 * kHalf));
    EXPECT_EQ(std::memcmp(bytes.constData(), reinterpret_cast<const void*>(start), bytes.size()), 0);
}

TEST(HttpDateTest, TheThreeFormsReadAlikeAndDatesOutsideTheStoredRangeReadAsNone)
{
    const struct
    {
        const char* text;
        std::time_t time;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
        {"Sun Nov  6 08:49:37 1994", 784111777},
        {"Fri, 31 Dec 9999 23:59:59 GMT", 253402300799},
        {"Sat, 01 Jan 10000 00:00:00 GMT", 0},
        {"Fri, 31]Dec 999999999 23:59 GMT", 0}, // once read as a year past 9999
        {"Mon, 01 Jan 1800 00:00:00 GMT", 0},
        {"", 0},
        {"no date at all", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kestro::http::ParseHttpDate(c.text), c.time) << c.text;
}
