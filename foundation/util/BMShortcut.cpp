#include "foundation/util/BMShortcut.h"

#include "foundation/util/BMRegistry.h"
#include "foundation/util/Utility.h"

#include <QDir>

namespace {

constexpr const char* kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";
constexpr const char* kDescription = "Kestro(Kestro1.0) shortcut!";

} // namespace

CBMShortcut::CBMShortcut(CRegistry& registry, IDesktop& desktop)
    : m_pRegistry(&registry), m_pDesktop(&desktop)
{
}

bool CBMShortcut::Create(const char* folderValue, bool createFolder)
{
    const auto registry = m_pRegistry
                              ? std::make_unique<CBMRegistry>(HKEY_CURRENT_USER, *m_pRegistry, *m_pDesktop)
                              : std::make_unique<CBMRegistry>(HKEY_CURRENT_USER);
    QString folder;
    registry->ReadString(QString::fromLatin1(kShellFoldersKey), QString::fromLatin1(folderValue), folder);
    if (folder.isEmpty())
        return false;
    if (createFolder && !QDir().mkpath(folder))
        return false;
    const QString shortcut = QDir(folder).filePath(QStringLiteral("Kestro.desktop"));
    return CreateShortcut(GetModuleFilePath(), shortcut, QString::fromLatin1(kDescription)) == 0;
}

bool CBMShortcut::CreateDesktopShortcut()
{
    return Create("Desktop", false);
}

bool CBMShortcut::CreateStartMenuShortcut()
{
    // The menu folder is the user's own and may simply not exist yet.
    return Create("Start Menu", true);
}

bool CBMShortcut::CreateQuickLaunchShortcut()
{
    return false;
}
