#pragma once
// The preview's browser on Qt WebEngine.

#include "platform/browser/WebBrowser.h"

#include <QPointer>

class QWebEngineView;

class CWebEngineBrowser final : public IWebBrowser
{
public:
    // The view is a child of parent, which owns it.
    explicit CWebEngineBrowser(QWidget* parent);
    ~CWebEngineBrowser() override;
    CWebEngineBrowser(const CWebEngineBrowser&) = delete;
    CWebEngineBrowser& operator=(const CWebEngineBrowser&) = delete;

    QWidget* Widget() override;
    void Navigate(const QUrl& url) override;
    // The engine has no home page of its own: home is the empty page.
    void GoHome() override;
    void GoBack() override;
    void GoForward() override;
    void Stop() override;
    void Refresh() override;
    QUrl CurrentUrl() const override;
    void SetUrlChanged(std::function<void(const QUrl&)> changed) override;

private:
    QPointer<QWebEngineView> m_pView;
    std::function<void(const QUrl&)> m_changed;
    QMetaObject::Connection m_urlChanged;
};
