#pragma once
// The web browser embedded in the preview pane. Its engine is heavy, so the pane asks for one
// only when it first shows a page; tests give the pane a fake.

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

class IWebBrowser
{
public:
    virtual ~IWebBrowser() = default;
    // The browser's window, a child of the parent it was made for.
    virtual QWidget* Widget() = 0;
    virtual void Navigate(const QUrl& url) = 0;
    virtual void GoHome() = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Stop() = 0;
    virtual void Refresh() = 0;
    // The address of the page shown; empty before the first one.
    virtual QUrl CurrentUrl() const = 0;
    // Told whenever the page shown changes its address: a link followed, Back, a redirect.
    virtual void SetUrlChanged(std::function<void(const QUrl&)> changed) = 0;
};

using WebBrowserFactory = std::function<std::unique_ptr<IWebBrowser>(QWidget* parent)>;

// What the browser plugin offers: the program loads the engine's plugin only when the preview
// first shows a page, so a program that never does never loads the engine (nor what it pulls in).
class IWebBrowserPlugin
{
public:
    virtual ~IWebBrowserPlugin() = default;
    virtual std::unique_ptr<IWebBrowser> CreateBrowser(QWidget* parent) = 0;
};

#define KESTRO_WEB_BROWSER_PLUGIN_IID "org.belmoro.kestro.WebBrowserPlugin/1.0"
Q_DECLARE_INTERFACE(IWebBrowserPlugin, KESTRO_WEB_BROWSER_PLUGIN_IID)

namespace kestro::browser {

// The preview's own empty page.
QUrl BlankPage();
// Whether the preview may go to url, however the navigation starts (typed, a bookmark, a link, a
// redirect, a script): only web pages and the blank page. Local files, and schemes that wrap or
// carry a document (view-source:, data:, javascript:), stay out of the pane.
bool MayNavigate(const QUrl& url);

} // namespace kestro::browser
