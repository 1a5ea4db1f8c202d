/*
 * Answers questions about the freedesktop.org desktop and writes the login autostart entries.
 * Lookups read files directly where they can (the user-dirs.dirs list, the browser's desktop
 * entry) and otherwise run the xdg tools through RunTool, with an argument list and a five-second
 * limit. The kestro::desktop helpers only transform text: they parse user-dirs.dirs, turn a
 * browser's Exec line into a command template, and quote and escape the arguments of a new entry's
 * Exec key.
 */
#include "platform/shell/Desktop.h"

#include "platform/registry/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr int kToolTimeoutMs = 5000;
const QString kFallbackBrowserCommand = QStringLiteral("xdg-open \"%1\"");

// Output of a desktop tool run with an argument list; empty when it fails.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that hangs is killed and waited for, so that no process is left behind, and the call
    // answers empty.
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QString UnescapeDesktopString(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone backslash at the end is kept as it is; an unknown escape, such as a doubled
        // backslash, keeps only the character after the backslash.
        if (text[i] != u'\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i].unicode()) {
        case 's':
            out += u' ';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        default:
            out += text[i];
        }
    }
    return out;
}

QString ExecOfDesktopFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inMainGroup = false;
    while (!file.atEnd()) {
        // Only the first Exec key of the [Desktop Entry] group counts; any later group header
        // resets the flag, so Exec keys in action groups are skipped.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'['))
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        else if (inMainGroup && line.startsWith(QLatin1String("Exec=")))
            return UnescapeDesktopString(line.mid(5));
    }
    return {};
}

QString SafeEntryName(const QString& name)
{
    QString out;
    for (QChar c : name)
        out += (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'-' || c == u'_' ? c : u'_';
    return out;
}

} // namespace

namespace kestro::desktop {

QString QuoteExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString escaped = argument;
    // Percent signs are doubled first, so that a literal "%" in an argument is never read as a
    // field code.
    escaped.replace(u'%', QLatin1String("%%"));
    // Quotes are needed for an empty argument or one holding any reserved character: "a b" comes
    // back wrapped in double quotes, while "run" stays as it is.
    const bool needsQuotes = escaped.isEmpty() || std::any_of(escaped.begin(), escaped.end(),
                                                              [](QChar c) { return reserved.contains(c); });
    if (!needsQuotes)
        return escaped;
    QString quoted = QStringLiteral("\"");
    for (QChar c : escaped) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

QString EscapeDesktopString(const QString& text)
{
    QString out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString UserDirFromList(const QByteArray& list, const QString& name, const QString& home)
{
    const QByteArray key = "XDG_" + name.toUtf8() + "_DIR";
    QString found;
    for (const QByteArray& raw : list.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('#') || !line.startsWith(key))
            continue;
        QByteArray value = line.mid(key.size()).trimmed();
        // A line whose key only starts with the wanted one, such as XDG_DOCUMENTS_DIRX for
        // DOCUMENTS, has no '=' next and is skipped.
        if (!value.startsWith('='))
            continue;
        value = value.mid(1).trimmed();
        if (!value.startsWith('"'))
            continue;
        // The text up to the closing quote, a backslash keeping the character after it.
        QByteArray path;
        bool closed = false;
        for (qsizetype i = 1; i < value.size(); ++i) {
            if (value[i] == '"') {
                closed = true;
                break;
            }
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            path += value[i];
        }
        // A value without its closing quote is ignored, not taken in part.
        if (!closed)
            continue;
        QString directory;
        // With home /home/u, "$HOME/Docs" gives /home/u/Docs and "$HOME" alone gives /home/u;
        // other variables and relative paths are skipped.
        if (path == "$HOME" || path.startsWith("$HOME/"))
            directory = home + QString::fromUtf8(path.mid(5));
        else if (path.startsWith('/'))
            directory = QString::fromUtf8(path);
        else
            continue;
        // Trailing slashes are removed, but a path of just "/" stays.
        while (directory.size() > 1 && directory.endsWith(u'/'))
            directory.chop(1);
        found = directory; // the last line of a name holds
    }
    return found;
}

QString BrowserCommandFromExec(const QString& exec)
{
    QString out;
    bool addressPlaced = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] != u'%' || i + 1 >= exec.size()) {
            out += exec[i];
            continue;
        }
        const QChar code = exec[++i];
        if (code == u'%') {
            out += u'%';
        } else if (QStringLiteral("uUfF").contains(code) && !addressPlaced) {
            out += QLatin1String("\"%1\"");
            addressPlaced = true;
        }
    }
    // Collapses the blanks left by dropped codes, so "chromium %U --flag %F" becomes chromium "%1"
    // --flag.
    out = out.simplified();
    if (out.isEmpty())
        return {};
    // An Exec line with no file or URL code gets the address appended as its last argument.
    return addressPlaced ? out : out + QLatin1String(" \"%1\"");
}

} // namespace kestro::desktop

QString CXdgDesktop::UserDirectory(const QString& name) const
{
    // The list is read here: xdg-user-dir finds it through an unquoted $XDG_CONFIG_HOME, so a
    // config directory whose path holds a blank gives it the default instead.
    const QString home = QDir::homePath();
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or relative XDG_CONFIG_HOME falls back to ~/.config.
    if (!QDir::isAbsolutePath(config))
        config = home + QStringLiteral("/.config");
    QFile list(config + QStringLiteral("/user-dirs.dirs"));
    QString directory;
    if (list.open(QIODevice::ReadOnly))
        directory = kestro::desktop::UserDirFromList(list.readAll(), name, home);
    else if (!list.exists())
        directory = RunTool(QStringLiteral("xdg-user-dir"), {name});
    if (!directory.isEmpty())
        return directory;
    // Only DESKTOP has a Qt fallback; any other unknown name answers empty.
    return name == QLatin1String("DESKTOP")
               ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
               : QString();
}

QString CXdgDesktop::ApplicationsDirectory() const
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

QString CXdgDesktop::BrowserOpenCommand() const
{
    const QString id = RunTool(QStringLiteral("xdg-settings"),
                               {QStringLiteral("get"), QStringLiteral("default-web-browser")});
    // Only a bare desktop file id is accepted, so locate searches nothing but the applications
    // directories.
    if (id.endsWith(QLatin1String(".desktop")) && !id.contains(u'/')) {
        const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
        const QString command =
            kestro::desktop::BrowserCommandFromExec(path.isEmpty() ? QString() : ExecOfDesktopFile(path));
        if (!command.isEmpty())
            return command;
    }
    // Used when xdg-settings fails, names no desktop file, or the entry's Exec line gives no
    // command.
    return kFallbackBrowserCommand;
}

QString CXdgDesktop::AutostartPath(const QString& name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + SafeEntryName(name) + QStringLiteral(".desktop");
}

bool CXdgDesktop::WriteAutostartEntry(const QString& name, const QString& commandLine, QString* error)
{
    // A program path with blanks in it is one argument; anything else is a command line.
    const QStringList arguments =
        QFileInfo(commandLine).isFile() ? QStringList{commandLine} : QProcess::splitCommand(commandLine);
    if (name.isEmpty() || arguments.isEmpty()) {
        if (error)
            *error = QStringLiteral("an autostart entry needs a name and a command");
        return false;
    }
    QStringList exec;
    for (const QString& argument : arguments)
        exec << kestro::desktop::QuoteExecArgument(argument);
    // Each argument is first quoted for Exec, then the whole value is escaped as a desktop string,
    // so a backslash added by quoting is doubled in the file.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                                        "Terminal=false\nX-GNOME-Autostart-enabled=true\n")
                             .arg(kestro::desktop::EscapeDesktopString(name),
                                  kestro::desktop::EscapeDesktopString(exec.join(u' ')));
    // Mode 0644: only the owner may write, and everyone may read.
    return kestro::files::WriteAtomically(AutostartPath(name), text.toUtf8(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther,
                                          error);
}

bool CXdgDesktop::RemoveAutostartEntry(const QString& name, QString* error)
{
    QFile file(AutostartPath(name));
    // A missing entry counts as removed.
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
    return false;
}
