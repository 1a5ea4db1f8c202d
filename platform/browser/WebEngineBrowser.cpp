#include "platform/browser/WebEngineBrowser.h"

#include <QWebEngineView>

CWebEngineBrowser::CWebEngineBrowser(QWidget* parent) : m_pView(new QWebEngineView(parent))
{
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

std::unique_ptr<IWebBrowser> CWebEngineBrowser::Create(QWidget* parent)
{
    return std::make_unique<CWebEngineBrowser>(parent);
}

QWidget* CWebEngineBrowser::Widget()
{
    return m_pView;
}

void CWebEngineBrowser::Navigate(const QUrl& url)
{
    if (m_pView)
        m_pView->load(url);
}

void CWebEngineBrowser::GoHome()
{
    Navigate(QUrl(QStringLiteral("about:blank")));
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
