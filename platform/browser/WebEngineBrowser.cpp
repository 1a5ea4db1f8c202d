#include "platform/browser/WebEngineBrowser.h"

#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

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
