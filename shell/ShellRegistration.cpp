/*
 * Writes the files that register the document type under an XDG data directory: a shared-mime-info
 * package, a desktop entry and, when given, an icon. Each goes through WriteIfChanged, which
 * leaves a file alone when its bytes already match, so running this at every start changes nothing
 * and starts no cache refresh. The result keeps the first error met.
 */
#include "shell/ShellRegistration.h"

#include "platform/shell/Desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace kestro::shellreg {

namespace {

// Writes bytes to path unless it holds them already; true when written.
bool WriteIfChanged(const QString& path, const QByteArray& bytes, QString* error)
{
    // A file that cannot be opened, for example one that does not exist yet, counts as different
    // and is written.
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return false;
    // QSaveFile writes to a temporary file and renames it over the path on commit, so a write that
    // fails leaves the old file as it was.
    current.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // Only the first failure is kept, so across the calls in RegisterDocumentType the message
        // names the first file that failed.
        if (error && error->isEmpty())
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// The desktop's caches are brought up to date in the background; start-up does not wait.
void RefreshCache(const QString& tool, const QString& dir)
{
    // A tool missing from PATH is skipped with no error reported.
    const QString program = QStandardPaths::findExecutable(tool);
    if (!program.isEmpty())
        QProcess::startDetached(program, {dir});
}

} // namespace

QByteArray MimePackage()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"application/x-kestro-document\">\n"
                             "    <comment>Kestro Document</comment>\n"
                             "    <sub-class-of type=\"application/vnd.sqlite3\"/>\n"
                             "    <glob pattern=\"*.kt\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n");
}

QByteArray DesktopEntry(const QString& execPath)
{
    // The path is quoted as a single Exec argument, then escaped as a desktop-file string; %f is
    // left for the launcher to fill with the opened file.
    const QString exec = kestro::desktop::EscapeDesktopString(kestro::desktop::QuoteExecArgument(execPath));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kestro\n"
                          "Comment=Bookmark manager and web-page monitor\n"
                          "Exec=%1 %f\n"
                          "Icon=kestro\n"
                          "Terminal=false\n"
                          "Categories=Network;Utility;\n"
                          "MimeType=%2;\n")
        .arg(exec, QString::fromLatin1(kMimeType))
        .toUtf8();
}

SRegistration RegisterDocumentType(const QString& dataHome, const QString& execPath, bool refreshCaches,
                                   const QByteArray& iconPng)
{
    SRegistration result;
    const QString mimeDir = QDir(dataHome).filePath(QStringLiteral("mime"));
    const QString appsDir = QDir(dataHome).filePath(QStringLiteral("applications"));
    // Each file is tried even when an earlier one failed. A false flag means either unchanged or
    // failed, and result.error tells the two apart.
    result.mimeWritten = WriteIfChanged(QDir(mimeDir).filePath(QStringLiteral("packages/kestro.xml")),
                                        MimePackage(), &result.error);
    result.desktopWritten = WriteIfChanged(QDir(appsDir).filePath(QStringLiteral("kestro.desktop")),
                                           DesktopEntry(execPath), &result.error);
    // The icon sets no flag, so a change to the icon alone never starts a cache refresh.
    if (!iconPng.isEmpty())
        WriteIfChanged(QDir(dataHome).filePath(QStringLiteral("icons/hicolor/48x48/apps/kestro.png")),
                       iconPng, &result.error);
    if (result.mimeWritten && refreshCaches)
        RefreshCache(QStringLiteral("update-mime-database"), mimeDir);
    if (result.desktopWritten && refreshCaches)
        RefreshCache(QStringLiteral("update-desktop-database"), appsDir);
    return result;
}

} // namespace kestro::shellreg
