#pragma once
// Opens an address in the user's browser: the program the options name, or the desktop's default
// handler. Never through a shell: the address travels as one argument, whatever it holds.

#include <QString>
#include <QStringList>
#include <QUrl>

// What opening one address comes to.
struct SBrowserLaunch
{
    enum EKind
    {
        Program,        // program with arguments
        DefaultHandler, // url, through the desktop
        Refused,        // nothing is started; refusal says why
    };
    EKind kind = Refused;
    QString program;
    QStringList arguments;
    QUrl url;
    QString refusal;
};

namespace kestro::browser {

// "BrowseProg" 1 to 3 start browserPath with the address as its one argument; any other value
// hands the address to the desktop, which is trusted with web addresses only (http, https, ftp):
// a local file or another scheme could start whatever handler the desktop has for it.
SBrowserLaunch ComposeLaunch(int browseProg, const QString& browserPath, const QString& address);

// What the user is told when the browser cannot be started.
QString StartFailedText();

} // namespace kestro::browser

class IBrowserLauncher
{
public:
    virtual ~IBrowserLauncher() = default;
    // Starts what launch says and does not wait for it; false with the text for the user.
    virtual bool Launch(const SBrowserLaunch& launch, QString* error) = 0;
};

// Programs through QProcess, the default handler through QDesktopServices (xdg-open).
class CBrowserLauncher final : public IBrowserLauncher
{
public:
    bool Launch(const SBrowserLaunch& launch, QString* error) override;
};
