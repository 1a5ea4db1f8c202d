#include "store/HtmlPreView.h"
#include "store/UrlInfoFrmView.h"

#include "foundation/ui/BMSmallControls.h"
#include "tests/store/MessageBoxRecorder.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Records what the pane asks of it; a navigation shows its page at once.
class CFakeBrowser final : public IWebBrowser
{
public:
    explicit CFakeBrowser(QWidget* parent) : m_widget(new QWidget(parent)) {}
    QWidget* Widget() override { return m_widget; }
    void Navigate(const QUrl& url) override
    {
        steps << url.toString();
        if (m_pShared)
            *m_pShared << url.toString();
        Show(url);
    }
    void GoHome() override { steps << "home"; }
    void GoBack() override { steps << "back"; }
    void GoForward() override { steps << "forward"; }
    void Stop() override { steps << "stop"; }
    void Refresh() override { steps << "refresh"; }
    QUrl CurrentUrl() const override { return m_url; }
    void SetUrlChanged(std::function<void(const QUrl&)> changed) override { m_changed = std::move(changed); }

    // The page changes without the pane: a link followed.
    void Show(const QUrl& url)
    {
        m_url = url;
        if (m_changed)
            m_changed(url);
    }

    // Navigations are also told to a list that outlives the browser.
    void SetSteps(QStringList* shared) { m_pShared = shared; }

    QStringList steps;

private:
    QStringList* m_pShared = nullptr;
    QWidget* m_widget;
    QUrl m_url;
    std::function<void(const QUrl&)> m_changed;
};

class HtmlPreViewTest : public ::testing::Test
{
protected:
    HtmlPreViewTest()
    {
        m_pane.SetBrowserFactory([this](QWidget* parent) {
            ++m_made;
            auto browser = std::make_unique<CFakeBrowser>(parent);
            m_browser = browser.get();
            return browser;
        });
    }
    QStringList Entries() const
    {
        QStringList entries;
        for (int i = 0; i < m_pane.AddressBox()->count(); ++i)
            entries << m_pane.AddressBox()->itemText(i);
        return entries;
    }
    QStringList Steps() const { return m_browser ? m_browser->steps : QStringList(); }

    CHtmlPreView m_pane;
    CFakeBrowser* m_browser = nullptr; // owned by the pane
    int m_made = 0;
    CMessageBoxRecorder m_boxes;
};

// The engine is loaded with the browser, so a pane shown, browsed with nothing to browse,
// refusing an address or showing the blank page, which it draws itself, leaves it unloaded.
TEST_F(HtmlPreViewTest, TheBrowserIsMadeWhenTheFirstPageIsPreviewed)
{
    EXPECT_EQ(m_pane.Browser(), nullptr);
    m_pane.show();
    QApplication::processEvents();
    for (int id : {CHtmlPreView::ID_HOME, CHtmlPreView::ID_BACK, CHtmlPreView::ID_FORWARD,
                   CHtmlPreView::ID_STOP, CHtmlPreView::ID_REFRESH})
        m_pane.Action(id)->trigger();
    m_pane.GoTo(QStringLiteral("file:///etc/os-release"));
    m_pane.GoTo(QStringLiteral("about:blank"));
    QApplication::processEvents();
    EXPECT_EQ(m_made, 0);
    EXPECT_EQ(m_pane.RefusalText(), QString());
    EXPECT_EQ(m_pane.Browser(), nullptr);

    m_pane.GoTo(QStringLiteral("http://first.test/"));
    EXPECT_EQ(m_made, 1);
    ASSERT_NE(m_pane.Browser(), nullptr);
    EXPECT_TRUE(m_pane.isAncestorOf(m_pane.Browser()->Widget()));
    EXPECT_TRUE(m_pane.Browser()->Widget()->isVisible());
    m_pane.hide();
    m_pane.show();
    m_pane.GoTo(QStringLiteral("http://second.test/"));
    QApplication::processEvents();
    EXPECT_EQ(m_made, 1);
    for (int id : {CHtmlPreView::ID_HOME, CHtmlPreView::ID_BACK, CHtmlPreView::ID_FORWARD,
                   CHtmlPreView::ID_STOP, CHtmlPreView::ID_REFRESH})
        m_pane.Action(id)->trigger();
    EXPECT_EQ(Steps(), (QStringList{"http://first.test/", "http://second.test/", "home", "back", "forward",
                                    "stop", "refresh"}));
}

TEST_F(HtmlPreViewTest, GoToAddsNewAddressesOnlyAndRefusesAllButWebPagesInThePane)
{
    const struct
    {
        const char* text;
        const char* entries;    // the box's list afterwards, joined by " "
        const char* navigation; // the address navigated to, "" for none
        bool refused;
    } steps[] = {
        {"example.test/a", "example.test/a", "http://example.test/a", false},
        {"example.test/a", "example.test/a", "http://example.test/a", false}, // again: navigates again
        {"EXAMPLE.test/A", "example.test/a", "http://example.test/A", false}, // case ignored
        {"example", "example.test/a", "http://example", false},               // a prefix of an entry
        {"https://b.test/", "example.test/a https://b.test/", "https://b.test/", false},
        {"javascript:alert(1)", "example.test/a https://b.test/", "", true},
        {"FILE:///etc/passwd", "example.test/a https://b.test/", "", true},
        {"/etc/passwd", "example.test/a https://b.test/", "", true},
        {"view-source:file:///etc/os-release", "example.test/a https://b.test/", "", true},
        {"view-source:http://b.test/", "example.test/a https://b.test/", "", true},
        {"data:text/html,<p>hi</p>", "example.test/a https://b.test/", "", true},
        {"ftp://b.test/", "example.test/a https://b.test/", "", true},
        {"", "example.test/a https://b.test/", "", false},
        {"http://b.test/c", "example.test/a https://b.test/ http://b.test/c", "http://b.test/c", false},
    };
    for (const auto& step : steps) {
        const int navigations = Steps().size();
        m_pane.GoTo(QString::fromUtf8(step.text));
        // The box shows the page the browser went to, or the text that went nowhere.
        EXPECT_EQ(m_pane.AddressBox()->currentText(), *step.navigation ? step.navigation : step.text);
        EXPECT_EQ(Entries().join(u' '), step.entries) << step.text;
        const QString navigated = Steps().size() > navigations ? Steps().last() : QString();
        EXPECT_EQ(navigated, step.navigation) << step.text;
        // A refusal is told in the pane, never in a box; a page shown takes the note away.
        if (step.refused) {
            EXPECT_TRUE(m_pane.RefusalText().contains(QString::fromUtf8(step.text))) << step.text;
        } else if (*step.navigation) {
            EXPECT_EQ(m_pane.RefusalText(), QString()) << step.text;
        }
    }
    EXPECT_EQ(m_boxes.boxes, QStringList());
}

// The usual state after a second preview: the box holds an entry that is not its current one.
TEST_F(HtmlPreViewTest, EnterNavigatesOnceAndLeavingTheBoxNavigatesNowhere)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* pane = new CHtmlPreView;
    auto* elsewhere = new QLineEdit;
    layout->addWidget(pane);
    layout->addWidget(elsewhere);
    QStringList steps;
    pane->SetBrowserFactory([&steps](QWidget* parent) {
        auto browser = std::make_unique<CFakeBrowser>(parent);
        browser->SetSteps(&steps);
        return browser;
    });
    window.resize(800, 400); // the whole toolbar, address box included, in sight
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    pane->ShowAddress(QStringLiteral("http://one.test/"));
    pane->ShowAddress(QStringLiteral("http://two.test/"));
    ASSERT_EQ(steps, (QStringList{"http://one.test/", "http://two.test/"}));
    ASSERT_NE(pane->AddressBox()->currentIndex(), 1);

    QLineEdit* edit = pane->AddressBox()->lineEdit();
    pane->AddressBox()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(steps.mid(2), QStringList{"http://two.test/"});

    // A text that is another entry, then the box loses the focus.
    edit->setText(QStringLiteral("http://one.test/"));
    elsewhere->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(elsewhere->hasFocus());
    EXPECT_EQ(steps.mid(2), QStringList{"http://two.test/"});

    pane->AddressBox()->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(steps.mid(2), (QStringList{"http://two.test/", "http://one.test/"}));
}

TEST_F(HtmlPreViewTest, EnterOpenAndAChosenEntryNavigateOnceEach)
{
    m_pane.show();
    QApplication::processEvents();
    QLineEdit* edit = m_pane.AddressBox()->lineEdit();
    QAction* open = m_pane.Action(CHtmlPreView::ID_OPEN);
    EXPECT_FALSE(open->isEnabled());

    edit->setText(QStringLiteral("http://one.test/"));
    EXPECT_TRUE(open->isEnabled());
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Steps(), QStringList{"http://one.test/"});
    EXPECT_EQ(Entries(), QStringList{"http://one.test/"});

    // Enter on a text the list holds: one navigation, no choice made of it.
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Steps().size(), 2);

    m_pane.GoTo(QStringLiteral("http://two.test/"));
    edit->setText(QStringLiteral("half typed"));
    emit m_pane.AddressBox()->activated(0);
    EXPECT_EQ(Steps().last(), "http://one.test/");
    EXPECT_EQ(m_pane.AddressBox()->currentText(), "http://one.test/");

    edit->setText(QStringLiteral("three.test"));
    open->trigger();
    EXPECT_EQ(Steps().last(), "http://three.test");
    EXPECT_EQ(Steps().size(), 5);
}

TEST_F(HtmlPreViewTest, AddAsBookmarkTakesThePageShownAndIsRefusedWithoutOne)
{
    QStringList added;
    bool folder = false;
    m_pane.SetBookmarkAdder([&] { return folder; }, [&](const QString& address) { added << address; });
    QAction* add = m_pane.Action(CHtmlPreView::ID_ADD_URL);
    EXPECT_FALSE(add->isEnabled());
    folder = true;
    m_pane.UpdateCommandStates();
    EXPECT_TRUE(add->isEnabled());

    // Nothing shown yet: refused with a message, never an empty bookmark.
    add->trigger();
    EXPECT_TRUE(added.isEmpty());
    EXPECT_EQ(m_boxes.boxes.size(), 1);

    m_pane.GoTo(QStringLiteral("http://typed.test/"));
    ASSERT_TRUE(m_browser);
    m_browser->Show(QUrl(QStringLiteral("http://typed.test/followed?q=1")));
    // The box follows the page; its list keeps what was typed.
    EXPECT_EQ(m_pane.AddressBox()->currentText(), "http://typed.test/followed?q=1");
    EXPECT_EQ(Entries(), QStringList{"http://typed.test/"});
    add->trigger();
    EXPECT_EQ(added, QStringList{"http://typed.test/followed?q=1"});

    folder = false;
    add->trigger();
    EXPECT_EQ(added.size(), 1);
}

TEST(UrlInfoFrmViewTest, TheCloseButtonHidesTheColumn)
{
    CUrlInfoFrmView view;
    int closed = 0;
    view.SetCloseHandler([&] { ++closed; });
    view.CloseAction()->trigger();
    EXPECT_EQ(closed, 1);
}

} // namespace
