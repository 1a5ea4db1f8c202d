#pragma once
// Finds and loads the browser plugin when the preview first needs its browser. Where the engine
// cannot start, or its plugin is missing or broken, a note says why in the browser's place and
// the rest of the program goes on without it.

#include "platform/browser/WebBrowser.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;

// In the engine's place where it cannot start: says why, and shows no page.
class CBrowserNote final : public IWebBrowser
{
public:
    CBrowserNote(QWidget* parent, const QString& why);
    QWidget* Widget() override;
    QString Text() const;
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

namespace kestro::browser {

// The plugin's file name without its suffix.
inline constexpr const char* kPluginName = "kestro_browser_webengine";

// Why the engine cannot start here; empty where it can.
QString WhyUnavailable();
// Beside the program, then its plugin folder.
QStringList PluginFolders();
// The engine's browser from the first folder that holds the plugin, or a note.
std::unique_ptr<IWebBrowser> LoadBrowser(QWidget* parent, const QStringList& folders = PluginFolders());

} // namespace kestro::browser
