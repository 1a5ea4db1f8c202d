/*
 * Tests the preview browser's loader and its web engine. The loader gives either the engine's view
 * or a QLabel note parented to the given widget. Which one depends on the effective user, the
 * sandbox variable and the plugin folders, searched in order. MayNavigate is checked against a
 * table of addresses. The fixture's local server serves pages that try to reach a local file,
 * view-source or data pages by link, script, refresh, redirect or frame. Each refused case first
 * shows the server page, then checks the current scheme, the page text's markers and the title.
 */
#include "platform/browser/WebEngineBrowser.h"
#include "platform/browser/BrowserLoader.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <map>

namespace {

// Started as root with its sandbox on, the engine would abort the whole program: its plugin is
// not even loaded.
TEST(BrowserLoaderTest, AsRootWithTheSandboxOnTheEngineIsNotStarted)
{
    // geteuid is the effective user, so a process running with root rights under another real user
    // also counts.
    if (geteuid() != 0)
        GTEST_SKIP() << "only as root";
    // The sandbox variable is given an empty value for this scope, so the engine would keep its
    // sandbox on.
    CScopedEnv sandbox("QTWEBENGINE_DISABLE_SANDBOX", QByteArray());
    QWidget parent;
    std::unique_ptr<IWebBrowser> browser = kestro::browser::LoadBrowser(&parent, {KESTRO_BROWSER_PLUGIN_DIR});
    auto* note = qobject_cast<QLabel*>(browser->Widget());
    ASSERT_TRUE(note);
    EXPECT_EQ(note->parent(), &parent);
    EXPECT_EQ(note->text(), kestro::browser::WhyUnavailable());
    // Port 1 on the loopback address: the note's browser must ignore the navigation and keep an
    // empty current address.
    browser->Navigate(QUrl(QStringLiteral("http://127.0.0.1:1/")));
    EXPECT_TRUE(browser->CurrentUrl().isEmpty());
}

// A missing or broken plugin leaves a note in the browser's place; the real one gives the engine.
TEST(BrowserLoaderTest, ThePluginIsFoundInTheFirstFolderThatHoldsIt)
{
    // With the sandbox off, the real plugin can start the engine even when the tests run as root.
    CScopedEnv sandbox("QTWEBENGINE_DISABLE_SANDBOX", "1");
    testsupport::CTempDir empty, broken;
    // A file with the plugin's name that is not a library, so a load from this folder fails.
    ASSERT_TRUE(testsupport::WriteFile(broken.FilePath(QStringLiteral("kestro_browser_webengine.so")),
                                       "not a library"));
    QWidget parent;
    // Gives an empty text when the widget is not a QLabel, as with the real engine, so failure
    // messages stay readable.
    const auto noteOf = [](IWebBrowser& browser) {
        auto* note = qobject_cast<QLabel*>(browser.Widget());
        return note ? note->text() : QString();
    };
    std::unique_ptr<IWebBrowser> missing = kestro::browser::LoadBrowser(&parent, {empty.Path()});
    EXPECT_TRUE(noteOf(*missing).contains(QLatin1String("is not installed beside the program")))
        << noteOf(*missing).toStdString();
    // The broken folder comes first and a note is still expected, although the real plugin is in
    // the second folder: the search stops at the first folder that holds the file.
    std::unique_ptr<IWebBrowser> failing =
        kestro::browser::LoadBrowser(&parent, {broken.Path(), KESTRO_BROWSER_PLUGIN_DIR});
    EXPECT_TRUE(noteOf(*failing).startsWith(QLatin1String("The preview is not available: ")))
        << noteOf(*failing).toStdString();
    EXPECT_EQ(failing->Widget()->parent(), &parent);

    // The empty folder holds no file, so the search goes on to the real plugin.
    std::unique_ptr<IWebBrowser> real =
        kestro::browser::LoadBrowser(&parent, {empty.Path(), KESTRO_BROWSER_PLUGIN_DIR});
    EXPECT_TRUE(qobject_cast<QWebEngineView*>(real->Widget())) << noteOf(*real).toStdString();
    EXPECT_EQ(real->Widget()->parent(), &parent);
}

TEST(WebBrowserRuleTest, OnlyWebPagesAndTheBlankPageAreNavigable)
{
    const struct
    {
        const char* url;
        bool navigable;
    } cases[] = {
        {"http://example.test/", true},
        {"HTTPS://example.test/a?b#c", true},
        {"about:blank", true},
        {"http:///no-host", false},
        {"about:version", false},
        {"file:///etc/os-release", false},
        {"view-source:file:///etc/os-release", false},
        {"view-source:http://example.test/", false},
        {"data:text/html,<p>x</p>", false},
        {"javascript:alert(1)", false},
        {"ftp://example.test/", false},
        {"blob:http://example.test/1", false},
        {"filesystem:http://example.test/temporary/x", false},
        {"chrome://settings", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kestro::browser::MayNavigate(QUrl(QString::fromUtf8(c.url))), c.navigable) << c.url;
}

// The preview's real engine, asked to show what the preview must not show: by the pane, by the
// engine directly (as a typed address would be), and by a page's own link, redirect, script or
// frame. Pages come from a local server; the local file and the data page carry markers.
class WebEngineNavigationTest : public ::testing::Test
{
protected:
    static constexpr const char* kFileMarker = "LOCAL-FILE-CONTENT";
    static constexpr const char* kDataMarker = "DATA-URL-CONTENT";

    void SetUp() override
    {
        // The engine's sandbox refuses to run as root, which the tests do.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // Started without the GPU, so the view can render where no GPU can be used.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        // The local file carries kFileMarker; its file: URL is the target of the "file" and
        // "viewsource" routes.
        const QString secret = m_dir.FilePath(QStringLiteral("secret.txt"));
        ASSERT_TRUE(testsupport::WriteFile(secret, kFileMarker));
        const std::string file = QUrl::fromLocalFile(secret).toString().toStdString();
        // The keys are the last path part of the routes below, e.g. "/redirect/data" sends the
        // browser to the data page.
        m_targets = {
            {"file", file},
            {"viewsource", "view-source:" + file},
            {"data", std::string("data:text/html,<p>") + kDataMarker + "</p>"},
            // Posts to its parent when it runs, which a frame of a page would do.
            {"dataframe", "data:text/html,<script>parent.postMessage('framed','*')</script>"},
        };
        auto& routes = m_server.Routes();
        routes.Get("/page", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><head><title>Web page</title></head><body>A web page</body></html>",
                                 "text/html");
        });
        routes.Get(R"(/redirect/(\w+))",
                   [this](const httplib::Request& request, httplib::Response& response) {
                       // at() throws for a key missing from the map; the map is read at request
                       // time, so keys added later in a test are found.
                       response.set_redirect(m_targets.at(request.matches[1].str()));
                   });
        const auto page = [this](const char* body) {
            return [this, body](const httplib::Request& request, httplib::Response& response) {
                std::string html =
                    std::string("<html><head><title>Start</title></head><body>") + body +
                    "<script>window.onmessage = e => document.title = e.data;</script></body></html>";
                // 6 is the length of "TARGET", the placeholder each body holds once.
                html.replace(html.find("TARGET"), 6, m_targets.at(request.matches[1].str()));
                response.set_content(html, "text/html");
            };
        };
        routes.Get(R"(/link/(\w+))", page("<a id=l href=\"TARGET\">go</a><script>l.click()</script>"));
        routes.Get(R"(/script/(\w+))", page("<script>location.href = 'TARGET'</script>"));
        routes.Get(R"(/refresh/(\w+))", page("<meta http-equiv=refresh content=\"0;url=TARGET\">"));
        routes.Get(R"(/frame/(\w+))", page("<iframe src=\"TARGET\"></iframe>"));
        ASSERT_TRUE(m_server.Start());

        m_parent.resize(400, 300);
        // Made after the environment is set, since the engine reads those variables when it
        // starts.
        m_browser = std::make_unique<CWebEngineBrowser>(&m_parent);
        m_view = qobject_cast<QWebEngineView*>(m_browser->Widget());
        ASSERT_TRUE(m_view);
        m_parent.show();
    }

    QUrl Server(const char* path) const { return QUrl(QString::fromUtf8(m_server.Url(path))); }

    // Starts a load, waits for it (a refused one may never finish) and for what the page may start
    // on its own; false when no load finished.
    bool Settle(const std::function<void()>& start, int waitMs = 3000)
    {
        // The spy exists before the load starts, so a load that finishes at once is still counted.
        QSignalSpy loaded(m_view, &QWebEngineView::loadFinished);
        start();
        const bool finished = loaded.wait(waitMs);
        // The extra half second lets a page's own script, refresh or frame act before the caller
        // checks.
        QTest::qWait(500);
        // True also when the signal came during that half second after the first wait timed out.
        return finished || !loaded.isEmpty();
    }
    bool ShowServerPage()
    {
        // The first page also starts the engine.
        bool finished = Settle([this] { m_browser->Navigate(Server("/page")); }, 30000);
        return finished && m_view->title() == QLatin1String("Web page");
    }
    QString PlainText()
    {
        QString text;
        bool done = false;
        // toPlainText answers through a callback; after ten seconds without it the text stays
        // empty.
        m_view->page()->toPlainText([&](const QString& t) {
            text = t;
            done = true;
        });
        (void)QTest::qWaitFor([&] { return done; }, 10000);
        return text;
    }

    testsupport::CTempDir m_dir;
    std::map<std::string, std::string> m_targets;
    testsupport::CLocalHttpServer m_server;
    QWidget m_parent;
    std::unique_ptr<IWebBrowser> m_browser;
    QWebEngineView* m_view = nullptr;
};

TEST_F(WebEngineNavigationTest, OnlyWebPagesAreShownHoweverTheNavigationStarts)
{
    // Skipped, not failed, where the engine cannot show even the server's page.
    if (!ShowServerPage())
        GTEST_SKIP() << "the web engine does not show a page of the local server here";
    const std::string file = m_targets.at("file");
    const struct
    {
        const char* how; // "pane": Navigate; "engine": the view's own load; "page": a page of the server
        std::string address;
    } refused[] = {
        {"pane", "view-source:" + file},
        {"pane", m_targets.at("data")},
        {"pane", file},
        {"pane", "javascript:document.title='script ran'"},
        {"engine", "view-source:" + file},
        {"engine", m_targets.at("data")},
        {"engine", file},
        {"page", "/link/file"},
        {"page", "/link/viewsource"},
        {"page", "/script/file"},
        {"page", "/script/data"},
        {"page", "/refresh/file"},
        {"page", "/redirect/file"},
        {"page", "/redirect/viewsource"},
        {"page", "/redirect/data"},
        {"page", "/frame/dataframe"},
    };
    for (const auto& c : refused) {
        const QString how = QString::fromLatin1(c.how);
        // Server routes are relative paths made absolute on the local server; the other addresses
        // are used as written.
        const QUrl address = how == QLatin1String("page") ? Server(c.address.c_str())
                                                          : QUrl(QString::fromStdString(c.address));
        // Each case starts from the server page, so a refused navigation must leave an http
        // address behind.
        ASSERT_TRUE(ShowServerPage()) << c.address;
        Settle([&] {
            if (how == QLatin1String("engine"))
                m_view->load(address);
            else
                m_browser->Navigate(address);
        });
        const QString scheme = m_browser->CurrentUrl().scheme();
        // about is allowed as well, since a refused load may leave the blank page.
        EXPECT_TRUE(scheme == QLatin1String("http") || scheme == QLatin1String("about"))
            << c.how << " " << c.address << ": " << m_browser->CurrentUrl().toString().toStdString();
        const QString text = PlainText();
        EXPECT_FALSE(text.contains(QLatin1String(kFileMarker))) << c.how << " " << c.address;
        EXPECT_FALSE(text.contains(QLatin1String(kDataMarker))) << c.how << " " << c.address;
        EXPECT_NE(m_view->title(), "framed") << c.address;
        // The javascript: case would set this title if its script ran.
        EXPECT_NE(m_view->title(), "script ran") << c.address;
    }
}

TEST_F(WebEngineNavigationTest, WebPagesAndTheBlankPagePass)
{
    if (!ShowServerPage())
        GTEST_SKIP() << "the web engine does not show a page of the local server here";
    EXPECT_EQ(m_browser->CurrentUrl(), Server("/page"));
    EXPECT_TRUE(PlainText().contains(QLatin1String("A web page")));

    // A page that sends the browser on to another web page.
    m_targets["web"] = m_server.Url("/page").toStdString();
    Settle([this] { m_browser->Navigate(Server("/redirect/web")); });
    EXPECT_EQ(m_browser->CurrentUrl(), Server("/page"));

    m_browser->GoHome();
    (void)QTest::qWaitFor([this] { return m_browser->CurrentUrl() == kestro::browser::BlankPage(); }, 10000);
    EXPECT_EQ(m_browser->CurrentUrl(), kestro::browser::BlankPage());

    // A secure page goes ahead too: the engine turns to it (and refuses the test's own
    // certificate there, which is not the preview's doing).
    QString cert, key;
    // The certificate is the test's own and not trusted by the engine, so only the address reached
    // is checked, not the page.
    ASSERT_TRUE(testsupport::MakeSelfSignedCertificate(m_dir.Path(), &cert, &key));
    testsupport::CLocalHttpServer secure(cert, key);
    secure.Routes().Get("/page", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body>secure</body></html>", "text/html");
    });
    ASSERT_TRUE(secure.Start());
    const QUrl https(QString::fromUtf8(secure.Url("/page")));
    Settle([&] { m_browser->Navigate(https); });
    EXPECT_EQ(m_browser->CurrentUrl(), https);
}

} // namespace
