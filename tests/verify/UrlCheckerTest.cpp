// The checker against real servers on 127.0.0.1: outcomes, the request's shape, page data.
#include "verify/UrlChecker.h"
#include "platform/http/CurlHttpClient.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <zlib.h>

#include <thread>

using namespace testsupport;

namespace {

// Registers a GET route whose body never ends on its own. Each call of the chunk provider sleeps
// pauseMs, then writes piece bytes of 'x'. It returns false, ending the stream, only once the
// owning server reports Stopping(). "/endless" (0 ms, 16 KiB) grows the body as fast as the socket
// takes it. "/slow" (100 ms, 1 byte) trickles about ten bytes a second, so the client's limits end
// it mid-body.
void Endless(httplib::Server& routes, const char* path, int pauseMs, size_t piece,
             const CLocalHttpServer& owner)
{
    // Everything is copied into the handler except owner, which is held by reference; the server
    // passed in must outlive its own routes.
    routes.Get(path, [=, &owner](const httplib::Request&, httplib::Response& response) {
        // An event stream: text the server does not pack (a packed run of one letter would come out
        // only now and then).
        response.set_chunked_content_provider(
            "text/event-stream", [=, &owner](size_t, httplib::DataSink& sink) {
                // Without this test the provider would keep the connection busy and the server
                // could not finish its shutdown.
                if (owner.Stopping())
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                const std::string bytes(piece, 'x');
                return sink.write(bytes.data(), bytes.size());
            });
    });
}

// The bytes as a gzip stream.
std::string Gzip(const std::string& bytes)
{
    // Value-initialising leaves zalloc, zfree and opaque null, so zlib uses its default allocator.
    z_stream stream{};
    // A windowBits of 15 + 16 makes zlib write a gzip header and trailer instead of a bare zlib
    // stream. If initialisation fails, an empty string comes back.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the largest size the packed data can reach, so one deflate call with
    // Z_FINISH has room to finish in a single pass.
    std::string packed(deflateBound(&stream, uLong(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = uInt(packed.size());
    deflate(&stream, Z_FINISH);
    // Cuts the buffer down to what was written; 16 MiB of one letter comes out at a few kilobytes.
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

// Builds an Authorization or Proxy-Authorization value from "name:password" the way a client sends
// it, so routes can compare whole header values.
std::string Basic(const char* login)
{
    return "Basic " + QByteArray(login).toBase64().toStdString();
}

// Before each test, starts one server with every route the tests use and one forward proxy. All
// checkers share the single curl client.
class UrlCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& routes = server.Routes();
        routes.Get("/text", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<title>Text</title>\n", "text/html");
        });
        routes.Get("/bin", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT");
            response.set_content("0123456789", "application/octet-stream");
        });
        routes.Get("/fixture", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(ReadFile(DataPath("verify/page.html")).toStdString(), "text/html");
        });
        // Routes that only set a status and send no body; the checker is expected to treat each of
        // the three as a failure.
        for (const int status : {204, 404, 500}) {
            routes.Get(
                "/" + std::to_string(status),
                [status](const httplib::Request&, httplib::Response& response) { response.status = status; });
        }
        // An absolute redirect to "/text" on the same server: the checker follows it, and the
        // address-update test reads where it ended.
        routes.Get("/moved", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(server.Url("/text").toStdString());
        });
        // A relative redirect to itself, so only the client's redirect limit ends it; the expected
        // outcome is 604.
        routes.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/loop");
        });
        // Answers 401 with a challenge unless the exact Basic value for user:secret arrives.
        routes.Get("/login", [](const httplib::Request& request, httplib::Response& response) {
            if (request.get_header_value("Authorization") == Basic("user:secret")) {
                response.set_content("<title>in</title>", "text/html");
            } else {
                response.status = 401;
                response.set_header("WWW-Authenticate", "Basic realm=\"test\"");
            }
        });
        // A 7,200-byte page, packed whether it was asked for or not, or only when asked; and 16 MB
        // of text in a few kilobytes.
        routes.Get("/packed", [this](const httplib::Request&, httplib::Response& response) {
            // Packs the page even when the request never offered gzip; the checker must still
            // unpack it.
            response.set_header("Content-Encoding", "gzip");
            response.set_content(Gzip(packedPage), "text/html");
        });
        routes.Get("/packed-if-asked", [this](const httplib::Request& request, httplib::Response& response) {
            // get_header_value gives an empty string when the header is absent, so find fails and
            // the page goes out unpacked.
            const bool asked = request.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
            if (asked)
                response.set_header("Content-Encoding", "gzip");
            response.set_content(asked ? Gzip(packedPage) : packedPage, "text/html");
        });
        // The body is the prepacked bomb. The checker is expected to stop unpacking at its body
        // limit rather than expand all 16 MiB.
        routes.Get("/bomb", [this](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Encoding", "gzip");
            response.set_content(bomb, "text/html");
        });
        routes.Get("/nul", [](const httplib::Request&, httplib::Response& response) {
            // The title holds a NUL and a 0x01 byte; the meta values hold entities, CR LF and
            // indented line breaks; no space separates name from content. The expected results
            // show controls and folded lines becoming single spaces: "Nul Byte Title", "a & b, c".
            const char html[] = "<title>Nul\0Byte\x01Title</title>"
                                "<meta name=\"keywords\"content=\"a &amp; b,\r\n  c\">"
                                "<meta name=\"description\"content=\"&lt;Tags&gt;\r\n\tand\r\n lines\">";
            // The explicit length keeps the embedded NUL, which a plain C-string constructor would
            // stop at; the -1 drops only the terminator.
            response.set_content(std::string(html, sizeof html - 1), "text/html");
        });
        Endless(routes, "/endless", 0, 16 * 1024, server);
        Endless(routes, "/slow", 100, 1, server);
        ASSERT_TRUE(server.Start());

        // A forward proxy that wants its own login first.
        proxy.Routes().Get(".*", [](const httplib::Request& request, httplib::Response& response) {
            if (request.get_header_value("Proxy-Authorization") == Basic("puser:ppass")) {
                response.set_content("<title>via proxy</title>", "text/html");
            } else {
                response.status = 407;
                response.set_header("Proxy-Authenticate", "Basic realm=\"proxy\"");
            }
        });
        ASSERT_TRUE(proxy.Start());
    }

    // Only the address is set; every other input keeps its default.
    SUrlCheckInput Input(const QByteArray& url) const
    {
        SUrlCheckInput input;
        input.address = QString::fromUtf8(url);
        return input;
    }

    // "<title>Packed</title>" is 21 characters, so the page is exactly 7200 bytes; that is the
    // docLength expected once unpacked.
    const std::string packedPage = "<title>Packed</title>" + std::string(7200 - 21, 'p');
    // 16 << 20 is 16,777,216 letters after the 19-character title tag. This is packed again for
    // every test, since each test gets a fresh fixture.
    const std::string bomb = Gzip("<title>Bomb</title>" + std::string(16 << 20, 'b'));
    CLocalHttpServer server;
    CLocalHttpServer proxy;
    CCurlHttpClient client;
};

// Table-driven. Each case checks the return value, result.valid, errorCode and status text, and
// that the check ends within 2500 ms. A failed case's log must begin with the status text. No log
// may contain either password.
TEST_F(UrlCheckerTest, OutcomesOfRealRequests)
{
    CTempDir dir;
    QString cert, key;
    // The client is expected to refuse the self-signed certificate, giving 604.
    ASSERT_TRUE(MakeSelfSignedCertificate(dir.Path(), &cert, &key));
    CLocalHttpServer secure(cert, key);
    secure.Routes().Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("secure", "text/plain");
    });
    ASSERT_TRUE(secure.Start());
    CSilentListener silent;
    // Built from the port ClosedPort() returns; the case expects the connect failure code.
    const QByteArray closedUrl = "http://127.0.0.1:" + QByteArray::number(ClosedPort()) + "/";
    const QByteArray silentUrl = "http://127.0.0.1:" + QByteArray::number(silent.Port()) + "/";

    struct SCase
    {
        const char* name;
        QByteArray url;
        bool valid;
        int code;
        const char* statusText;
        bool needsAuth = false;
        bool viaProxy = false;
    };
    // Error codes: 0 on success; the HTTP status for 204, 401, 404 and 500; 604 for transport
    // failures; 601 for a scheme other than http or https. "endless body" is valid because the
    // checker stops reading at its limit. "slow body" fails because a time limit cuts the body
    // off.
    const SCase cases[] = {
        {"200 text", server.Url("/text"), true, 0, ""},
        {"200 not text", server.Url("/bin"), true, 0, ""},
        {"404", server.Url("/404"), false, 404, "object not found"},
        {"500", server.Url("/500"), false, 500, "internal server error"},
        {"204", server.Url("/204"), false, 204, "no info to return"},
        {"redirect", server.Url("/moved"), true, 0, ""},
        {"redirect loop", server.Url("/loop"), false, 604, "Connect to http server error"},
        {"closed port", closedUrl, false, 604, "Connect to http server error"},
        {"never answers", silentUrl, false, 604, "Connect to http server error"},
        {"slow body", server.Url("/slow"), false, 604, "Connect to http server error"},
        {"endless body", server.Url("/endless"), true, 0, ""},
        {"login refused", server.Url("/login"), false, 401, "access denied"},
        {"login", server.Url("/login"), true, 0, "", true},
        {"proxy 407 then 200", "http://example.invalid/page", true, 0, "", false, true},
        {"self-signed https", secure.Url("/"), false, 604, "Connect to http server error"},
        {"other scheme", "ftp://127.0.0.1/", false, 601, "URL format is not valid"},
    };
    CUrlChecker checker(client, nullptr);
    checker.SetLimits(ShortHttpLimits());
    for (const SCase& c : cases) {
        SUrlCheckInput input = Input(c.url);
        input.needsAuth = c.needsAuth;
        // The login is set for every case but sent only when needsAuth is set; otherwise "login
        // refused" would not get its 401.
        input.loginName = QStringLiteral("user");
        input.loginPassword = QStringLiteral("secret");
        // Fields in order: use the proxy, host, port, user, password.
        if (c.viaProxy)
            input.proxy = {true, QStringLiteral("127.0.0.1"), proxy.Port(), QStringLiteral("puser"),
                           QStringLiteral("ppass")};
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(checker.Check(input), c.valid) << c.name << checker.GetLogText().toStdString();
        const SUrlCheckResult& result = checker.GetResult();
        EXPECT_EQ(result.valid, c.valid) << c.name;
        EXPECT_EQ(result.errorCode, c.code) << c.name;
        EXPECT_EQ(checker.GetStatusText(), QString::fromUtf8(c.statusText)) << c.name;
        // Holds only because ShortHttpLimits end the silent, slow and endless cases quickly.
        EXPECT_LT(timer.elapsed(), 2500) << c.name;
        if (!c.valid) {
            EXPECT_TRUE(checker.GetLogText().startsWith(QString::fromUtf8(c.statusText))) << c.name;
        }
        EXPECT_FALSE(checker.GetLogText().contains(QLatin1String("secret"))) << c.name;
        EXPECT_FALSE(checker.GetLogText().contains(QLatin1String("ppass"))) << c.name;
    }

    // Through the proxy: first without its login, then once with it.
    const auto seen = proxy.Requests();
    // The proxy case sends a bare request first, then resends with the login after the 407; hence
    // at least two requests.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front().Header("Proxy-Authorization"), "");
    EXPECT_EQ(seen.back().Header("Proxy-Authorization"), Basic("puser:ppass"));
    EXPECT_EQ(seen.back().target, "http://example.invalid/page");
}

// Page data and docLength against servers that pack unasked, send a gzip bomb, hide control
// characters, or send conflicting Content-Length headers.
TEST_F(UrlCheckerTest, HostileServers)
{
    CSilentListener silent;
    const QByteArray silentUrl = "http://127.0.0.1:" + QByteArray::number(silent.Port()) + "/";
    // The Content-Length value is a list, "12, 13", with 12 body bytes; the case expects a valid
    // check with docLength 12.
    CRawHttpServer lengthList("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\n"
                              "Content-Length: 12, 13\r\n\r\n0123456789ab");
    // Two separate Content-Length headers (12 and 13) and 13 body bytes; the case expects
    // docLength 13.
    CRawHttpServer twoLengths("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\n"
                              "Content-Length: 12\r\nContent-Length: 13\r\n\r\n0123456789abc");

    struct SCase
    {
        const char* name;
        QByteArray url;
        bool valid;
        int docLength;
        const char* title;
        const char* keywords = "";
        const char* description = "";
        bool viaProxy = false;
    };
    // A docLength of -1 means the length is not compared.
    const SCase cases[] = {
        {"packed unasked", server.Url("/packed"), true, 7200, "Packed"},
        {"packed when asked", server.Url("/packed-if-asked"), true, 7200, "Packed"},
        {"packed bomb", server.Url("/bomb"), true, int(ShortHttpLimits().maxBodyBytes), "Bomb"},
        {"control characters", server.Url("/nul"), true, -1, "Nul Byte Title", "a & b, c",
         "<Tags> and lines"},
        {"silent server", silentUrl, false, 0, ""},
        {"proxy 407", "http://example.invalid/page", true, -1, "via proxy", "", "", true},
        {"length list", lengthList.Url("/"), true, 12, ""},
        {"two lengths", twoLengths.Url("/"), true, 13, ""},
    };
    SHttpLimits limits = ShortHttpLimits();
    // A connect limit well past the receive limit: the receive limit alone ends a silent server.
    limits.connectTimeoutMs = 3000;
    CUrlChecker checker(client, nullptr);
    checker.SetLimits(limits);
    for (const SCase& c : cases) {
        SUrlCheckInput input = Input(c.url);
        input.titleUpdate = true;
        if (c.viaProxy)
            input.proxy = {true, QStringLiteral("127.0.0.1"), proxy.Port(), QStringLiteral("puser"),
                           QStringLiteral("ppass")};
        const size_t proxyRequests = proxy.Requests().size();
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(checker.Check(input), c.valid) << c.name << ": " << checker.GetLogText().toStdString();
        const SUrlCheckResult& result = checker.GetResult();
        if (c.docLength >= 0) {
            EXPECT_EQ(result.docLength, c.docLength) << c.name;
        }
        EXPECT_EQ(result.pageTitle, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(result.newName, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(result.pageKeywords, QString::fromUtf8(c.keywords)) << c.name;
        EXPECT_EQ(result.pageDescription, QString::fromUtf8(c.description)) << c.name;
        EXPECT_LT(timer.elapsed(), 2500) << c.name;
        if (c.viaProxy) {
            EXPECT_EQ(proxy.Requests().size() - proxyRequests, 2u) << "one request, then one resend";
        }
    }
    // The last request this server saw (the "/nul" case) must still offer gzip in Accept-Encoding.
    EXPECT_TRUE(server.Requests().back().Header("Accept-Encoding").find("gzip") != std::string::npos);
}

// After the slow body the log must say the page could not be read whole, and no title is kept from
// the partial body. A closed port must give a log starting with the connect error prefix and a
// reason.
TEST_F(UrlCheckerTest, FailedChecksSayWhy)
{
    CUrlChecker checker(client, nullptr);
    checker.SetLimits(ShortHttpLimits());
    EXPECT_FALSE(checker.Check(Input(server.Url("/slow"))));
    EXPECT_TRUE(checker.GetLogText().contains(QLatin1String("could not be read whole")))
        << checker.GetLogText().toStdString();
    EXPECT_TRUE(checker.GetResult().pageTitle.isEmpty());

    EXPECT_FALSE(checker.Check(Input("http://127.0.0.1:" + QByteArray::number(ClosedPort()) + "/")));
    EXPECT_TRUE(checker.GetLogText().startsWith(QLatin1String("Connect to http server error: ")))
        << checker.GetLogText().toStdString();
}

// With addressUpdate set, result.address becomes the URL the redirects ended on, "/text". Without
// it, the address stays "/moved". pageAddress shows where the check landed.
TEST_F(UrlCheckerTest, AddressUpdateWritesWhereRedirectsEnded)
{
    CUrlChecker checker(client, nullptr);
    checker.SetLimits(ShortHttpLimits());
    SUrlCheckInput input = Input(server.Url("/moved"));
    input.addressUpdate = true;
    ASSERT_TRUE(checker.Check(input));
    EXPECT_EQ(checker.GetResult().address, QString::fromUtf8(server.Url("/text")));
    EXPECT_EQ(checker.GetResult().pageAddress, QString::fromUtf8(server.Url("/text")));

    input.addressUpdate = false;
    ASSERT_TRUE(checker.Check(input));
    EXPECT_EQ(checker.GetResult().address, QString::fromUtf8(server.Url("/moved")));
}

TEST_F(UrlCheckerTest, RequestHasTheExpectedShape)
{
    CUrlChecker checker(client, nullptr);
    checker.SetLimits(ShortHttpLimits());
    ASSERT_TRUE(checker.Check(Input(server.Url("/text"))));
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    const SSeenRequest& request = seen.front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.version, "HTTP/1.1");
    EXPECT_EQ(request.target, "/text");
    EXPECT_EQ(request.Header("User-Agent"), kCheckerUserAgent);
    EXPECT_EQ(request.Header("Accept"), "*/*");
    EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
    for (const char* absent : {"Referer", "Cookie", "Authorization", "Proxy-Authorization"})
        EXPECT_EQ(request.headers.count(absent), 0u) << absent;
}

TEST_F(UrlCheckerTest, PageDataFromAFixturePage)
{
    CUrlChecker checker(client, nullptr);
    checker.SetLimits(ShortHttpLimits());
    SUrlCheckInput input = Input(server.Url("/fixture"));
    input.titleUpdate = true;
    ASSERT_TRUE(checker.Check(input));
    const SUrlCheckResult& result = checker.GetResult();
    EXPECT_EQ(result.pageTitle, QString::fromUtf8("Kestro & Friends – News"));
    EXPECT_EQ(result.newName, result.pageTitle);
    EXPECT_EQ(result.pageKeywords, QStringLiteral("bookmarks, monitor"));
    EXPECT_EQ(result.pageDescription, QStringLiteral("Pages that change, watched."));
    EXPECT_TRUE(result.docType.startsWith(QLatin1String("text/html")));
    const QByteArray file = ReadFile(DataPath("verify/page.html"));
    // Counts every line end as CR LF whatever way the file is stored. For example, 100 bytes with
    // 3 bare LFs gives 100 - 0 + 3 = 103, and the same text stored with CR LF is 103 bytes and
    // gives 103 - 3 + 3 = 103.
    EXPECT_EQ(result.docLength, file.size() - file.count('\r') + file.count('\n'))
        << "CR LF line ends counted";

    // A document that is not text gives no name.
    input.address = QString::fromUtf8(server.Url("/bin"));
    ASSERT_TRUE(checker.Check(input));
    EXPECT_TRUE(checker.GetResult().newName.isEmpty());
    EXPECT_TRUE(checker.GetResult().pageText.isEmpty()) << "its body is not read";
}

// Limits are raised to 60 s, so only the abort flag can end the "/slow" check. A second thread
// sets the flag after 200 ms. The check must return within 1200 ms with kCheckErrorRequest.
TEST_F(UrlCheckerTest, AbortEndsACheckWithinASecond)
{
    std::atomic<bool> abort{false};
    CUrlChecker checker(client, nullptr);
    SHttpLimits limits = ShortHttpLimits();
    limits.receiveTimeoutMs = limits.totalTimeoutMs = 60000;
    checker.SetLimits(limits);
    checker.SetAbortFlag(&abort);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        abort = true;
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(checker.Check(Input(server.Url("/slow"))));
    EXPECT_LT(timer.elapsed(), 1200);
    // Joined before the flag goes out of scope. A std::thread destroyed while still joinable would
    // call std::terminate.
    stopper.join();
    EXPECT_EQ(checker.GetResult().errorCode, kCheckErrorRequest);
}

} // namespace
