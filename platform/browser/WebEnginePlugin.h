#pragma once
// The plugin that the program loads the web engine's browser through.

#include "platform/browser/WebBrowser.h"

class CWebEngineBrowserPlugin final : public QObject, public IWebBrowserPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KESTRO_WEB_BROWSER_PLUGIN_IID)
    Q_INTERFACES(IWebBrowserPlugin)
public:
    std::unique_ptr<IWebBrowser> CreateBrowser(QWidget* parent) override;
};
