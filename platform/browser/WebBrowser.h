#pragma once
// The web browser embedded in the preview pane. Its engine is heavy, so the pane asks for one
// only when it is first shown; tests give the pane a fake.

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
