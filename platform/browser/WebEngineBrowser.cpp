#include "platform/browser/WebEngineBrowser.h"

#include <QLabel>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

namespace {

// In the engine's place where it cannot start: says why, and shows no page.
class CNoEngineBrowser final : public IWebBrowser
{
public:
    CNoEngineBrowser(QWidget* parent, const QString& why) : m_pLabel(new QLabel(why, parent))
    {
        m_pLabel->setAlignment(Qt::AlignCenter);
        m_pLabel->setWordWrap(true);
    }
    QWidget* Widget() override { return m_pLabel; }
    void Navigate(const QUrl&) override {}
    void GoHome() override {}
    void GoBack() override {}
    void GoForward() override {}
    void Stop() override {}
    void Refresh() override {}
    QUrl CurrentUrl() const override { return {}; }
    void SetUrlChanged(std::function<void(const QUrl&)>) override {}

private:
    QPointer<QLabel> m_pLabel;
};

// Asked by the engine before every navigation of every frame, whoever starts it: the page's own
// links, redirects and scripts as well as the pane.
class CPreviewPage final : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return kestro::browser::MayNavigate(url);
    }
};

} // namespace

CWebEngineBrowser::CWebEngineBrowser(QWidget* parent) : m_pView(new QWebEngineView(parent))
{
    m_pView->setPage(new CPreviewPage(m_pView));
    m_urlChanged = QObject::connect(m_pView, &QWebEngineView::urlChanged, m_pView, [this](const QUrl& url) {
        if (m_changed)
            m_changed(url);
    });
}

CWebEngineBrowser::~CWebEngineBrowser()
{
    // The view may outlive this object for a moment (its parent deletes it).
    QObject::disconnect(m_urlChanged);
}

QString CWebEngineBrowser::WhyUnavailable()
{
    // The engine aborts the whole program when started as root with its sandbox on.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        return QStringLiteral("The preview is not available while Kestro runs as root.");
    return {};
}

std::unique_ptr<IWebBrowser> CWebEngineBrowser::Create(QWidget* parent)
{
    const QString why = WhyUnavailable();
    if (!why.isEmpty())
        return std::make_unique<CNoEngineBrowser>(parent, why);
    return std::make_unique<CWebEngineBrowser>(parent);
}

QWidget* CWebEngineBrowser::Widget()
{
    return m_pView;
}

void CWebEngineBrowser::Navigate(const QUrl& url)
{
    // The engine runs a javascript: address in the page shown without asking the page first.
    if (m_pView && kestro::browser::MayNavigate(url))
        m_pView->load(url);
}

void CWebEngineBrowser::GoHome()
{
    Navigate(kestro::browser::BlankPage());
}

void CWebEngineBrowser::GoBack()
{
    if (m_pView)
        m_pView->back();
}

void CWebEngineBrowser::GoForward()
{
    if (m_pView)
        m_pView->forward();
}

void CWebEngineBrowser::Stop()
{
    if (m_pView)
        m_pView->stop();
}

void CWebEngineBrowser::Refresh()
{
    if (m_pView)
        m_pView->reload();
}

QUrl CWebEngineBrowser::CurrentUrl() const
{
    return m_pView ? m_pView->url() : QUrl();
}

void CWebEngineBrowser::SetUrlChanged(std::function<void(const QUrl&)> changed)
{
    m_changed = std::move(changed);
}
