/*
 * Each call makes a new WebEngine browser whose view is a child of parent.
 */
#include "platform/browser/WebEnginePlugin.h"

#include "platform/browser/WebEngineBrowser.h"

std::unique_ptr<IWebBrowser> CWebEngineBrowserPlugin::CreateBrowser(QWidget* parent)
{
    return std::make_unique<CWebEngineBrowser>(parent);
}
