/*
 * Writes the program's launchers into folders named by Shell Folders values, which Folder reads
 * through a CBMRegistry built for each call. The desktop launcher is made by CreateShortcut from
 * the module's path. The menu entry is the caller's bytes, written as kestro.desktop only when
 * they differ from the file there. The quick-launch request writes nothing and returns false.
 */
#include "foundation/util/BMShortcut.h"

#include "foundation/util/BMRegistry.h"
#include "foundation/util/Utility.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

constexpr const char* kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";
constexpr const char* kDescription = "Kestro(Kestro1.0) shortcut!";

} // namespace

CBMShortcut::CBMShortcut(CRegistry& registry, IDesktop& desktop)
    : m_pRegistry(&registry), m_pDesktop(&desktop)
{
}

QString CBMShortcut::Folder(const char* folderValue, bool createFolder) const
{
    // Uses the caller's registry and desktop when the two-argument constructor set them, else a
    // CBMRegistry on its own files.
    const auto registry = m_pRegistry
                              ? std::make_unique<CBMRegistry>(HKEY_CURRENT_USER, *m_pRegistry, *m_pDesktop)
                              : std::make_unique<CBMRegistry>(HKEY_CURRENT_USER);
    QString folder;
    registry->ReadString(QString::fromLatin1(kShellFoldersKey), QString::fromLatin1(folderValue), folder);
    if (folder.isEmpty() || (createFolder && !QDir().mkpath(folder)))
        return {};
    return folder;
}

bool CBMShortcut::CreateDesktopShortcut()
{
    const QString folder = Folder("Desktop", false);
    if (folder.isEmpty())
        return false;
    const QString shortcut = QDir(folder).filePath(QStringLiteral("Kestro.desktop"));
    // A zero result from CreateShortcut is taken as success.
    return CreateShortcut(GetModuleFilePath(), shortcut, QString::fromLatin1(kDescription)) == 0;
}

bool CBMShortcut::CreateStartMenuShortcut(const QByteArray& registeredEntry)
{
    // The menu folder is the user's own and may simply not exist yet.
    const QString folder = Folder("Start Menu", true);
    if (folder.isEmpty() || registeredEntry.isEmpty())
        return false;
    const QString path = QDir(folder).filePath(QString::fromLatin1(kMenuEntryName));
    QFile current(path);
    // Identical content is left untouched and still counts as success.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == registeredEntry)
        return true;
    current.close();
    // QSaveFile replaces the file only on commit, so a failed write keeps the old entry.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(registeredEntry) == registeredEntry.size() &&
           file.commit();
}

bool CBMShortcut::CreateQuickLaunchShortcut()
{
    return false;
}
