/*
 * Turns a bookmark address and the browser options into an SBrowserLaunch, then starts it.
 * ComposeLaunch decides everything and starts nothing. It refuses empty addresses, addresses that
 * look like options for a named program, and non-web schemes for the desktop handler.
 * CBrowserLauncher::Launch only carries out the chosen kind and maps any failure to a text for the
 * user.
 */
#include "platform/shell/BrowserLauncher.h"

#include <QDesktopServices>
#include <QProcess>

namespace kestro::browser {

namespace {

SBrowserLaunch Refuse(const QString& why)
{
    SBrowserLaunch launch;
    launch.refusal = why;
    return launch;
}

} // namespace

SBrowserLaunch ComposeLaunch(int browseProg, const QString& browserPath, const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return Refuse(QStringLiteral("The bookmark has no address to open."));
    // The trimmed text is only checked; the program receives the address exactly as it was given.
    if (browseProg >= 1 && browseProg <= 3) {
        // One argument cannot become several, but a leading dash would still read as an option.
        if (trimmed.startsWith(u'-'))
            return Refuse(
                QStringLiteral("The address \"%1\" is not a web address; it is not opened.").arg(address));
        SBrowserLaunch launch;
        launch.kind = SBrowserLaunch::Program;
        launch.program = browserPath;
        launch.arguments = QStringList{address};
        return launch;
    }
    const QUrl url = QUrl::fromUserInput(trimmed);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("ftp")))
        return Refuse(QStringLiteral("The address \"%1\" is not a web address (http, https or ftp); the "
                                     "default browser is not started for it.")
                          .arg(address));
    SBrowserLaunch launch;
    launch.kind = SBrowserLaunch::DefaultHandler;
    launch.url = url;
    return launch;
}

QString StartFailedText()
{
    return QStringLiteral("The specified file was not found.");
}

} // namespace kestro::browser

bool CBrowserLauncher::Launch(const SBrowserLaunch& launch, QString* error)
{
    bool ok = false;
    switch (launch.kind) {
    case SBrowserLaunch::Program:
        ok = !launch.program.isEmpty() && QProcess::startDetached(launch.program, launch.arguments);
        break;
    case SBrowserLaunch::DefaultHandler:
        ok = QDesktopServices::openUrl(launch.url);
        break;
    // The refusal text from ComposeLaunch is kept, not replaced by the start failure text.
    case SBrowserLaunch::Refused:
        if (error)
            *error = launch.refusal;
        return false;
    }
    if (!ok && error)
        *error = kestro::browser::StartFailedText();
    return ok;
}
