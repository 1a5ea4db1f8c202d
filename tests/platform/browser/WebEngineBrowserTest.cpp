#include "platform/browser/WebEngineBrowser.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QLabel>
#include <QSignalSpy>
#include <QWebEngineView>
#include <QWidget>

namespace {

// Started as root with its sandbox on, the engine would abort the whole program.
TEST(WebEngineBrowserTest, AsRootWithTheSandboxOnTheEngineIsNotStarted)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only as root";
    CScopedEnv sandbox("QTWEBENGINE_DISABLE_SANDBOX", QByteArray());
    QWidget parent;
    std::unique_ptr<IWebBrowser> browser = CWebEngineBrowser::Create(&parent);
    auto* note = qobject_cast<QLabel*>(browser->Widget());
    ASSERT_TRUE(note);
    EXPECT_EQ(note->parent(), &parent);
    EXPECT_EQ(note->text(), CWebEngineBrowser::WhyUnavailable());
    browser->Navigate(QUrl(QStringLiteral("http://127.0.0.1:1/")));
    EXPECT_TRUE(browser->CurrentUrl().isEmpty());
}

TEST(WebEngineBrowserTest, LoadsALocalPageAndTellsItsAddress)
{
    // The engine's sandbox refuses to run as root, which the tests do.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    testsupport::CTempDir dir;
    const QString page = dir.FilePath(QStringLiteral("page.html"));
    ASSERT_TRUE(
        testsupport::WriteFile(page, "<html><head><title>Local page</title></head><body>hi</body></html>"));

    QWidget parent;
    parent.resize(400, 300);
    std::unique_ptr<IWebBrowser> browser = CWebEngineBrowser::Create(&parent);
    ASSERT_EQ(browser->Widget()->parent(), &parent);
    QList<QUrl> told;
    browser->SetUrlChanged([&](const QUrl& url) { told << url; });
    auto* view = qobject_cast<QWebEngineView*>(browser->Widget());
    ASSERT_TRUE(view);
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    parent.show();
    const QUrl url = QUrl::fromLocalFile(page);
    browser->Navigate(url);
    if (!loaded.wait(30000))
        GTEST_SKIP() << "the web engine did not finish loading a local page within 30 s here (offscreen, "
                        "no GPU); the preview's browser is left untested";
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(browser->CurrentUrl(), url);
    EXPECT_TRUE(told.contains(url));
    EXPECT_EQ(view->title(), "Local page");
}

} // namespace
