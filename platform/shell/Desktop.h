#pragma once
// What the desktop says about the user's places and programs, and the autostart entries.

#include <QString>
#include <QStringList>

class IDesktop
{
public:
    virtual ~IDesktop() = default;
    // A user directory by its xdg-user-dir name (DESKTOP, DOCUMENTS, ...); empty when unknown.
    virtual QString UserDirectory(const QString& name) const = 0;
    // Where the user's menu entries live.
    virtual QString ApplicationsDirectory() const = 0;
    // The command line that opens an http address, with "%1" (quoted) standing for the address.
    virtual QString BrowserOpenCommand() const = 0;
    // An entry that starts commandLine when the user logs in; name identifies it.
    virtual bool WriteAutostartEntry(const QString& name, const QString& commandLine, QString* error) = 0;
    // Removing an entry that is not there succeeds.
    virtual bool RemoveAutostartEntry(const QString& name, QString* error) = 0;
};

// The freedesktop.org desktop: xdg-user-dir, xdg-settings and the XDG directories.
class CXdgDesktop final : public IDesktop
{
public:
    QString UserDirectory(const QString& name) const override;
    QString ApplicationsDirectory() const override;
    QString BrowserOpenCommand() const override;
    bool WriteAutostartEntry(const QString& name, const QString& commandLine, QString* error) override;
    bool RemoveAutostartEntry(const QString& name, QString* error) override;

    static QString AutostartPath(const QString& name);
};

namespace kestro::desktop {

// One argument quoted for a desktop entry's Exec key (before the key's own escaping).
QString QuoteExecArgument(const QString& argument);
// A desktop entry's string value with its \\, \n, \t, \r escapes.
QString EscapeDesktopString(const QString& text);
// The directory of a user-dirs.dirs list (its text) for an xdg-user-dir name: a line
// XDG_<name>_DIR="$HOME/..." or "/...", with only $HOME expanded (to home); lines starting with
// "#" are comments. Empty when the list does not name it.
QString UserDirFromList(const QByteArray& list, const QString& name, const QString& home);
// The browser command for an Exec value of the browser's desktop entry: %u, %U, %f and %F
// become "%1" (quoted), the other field codes go.
QString BrowserCommandFromExec(const QString& exec);

} // namespace kestro::desktop
