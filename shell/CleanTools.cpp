/*
 * Runs the Tool menu's clean-up commands, each behind a Yes/No question: deleting the shortcut
 * files under the Favorites folder through CUrlFileDeleter, emptying the recent-file list and its
 * settings section, and deleting every setting along with the passwords listed in kOwnSecrets. The
 * Favorites folder comes from the Shell Folders registry value, or from a folder under the generic
 * data location when that value is empty. A failure does not stop the rest of the work; failures
 * are reported once in a warning box.
 */
#include "shell/CleanTools.h"

#include "foundation/util/BMRegistry.h"
#include "foundation/util/MessageBox.h"
#include "platform/registry/SettingsStore.h"
#include "platform/secrets/SecretStore.h"
#include "shell/RecentFileList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

namespace {

const QString kShellFolders =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\");
const QString kWarning = QStringLiteral("warning");

// Anything but Yes gives false, so each command stops unless the user agrees.
bool Confirm(const QString& question)
{
    return ShowMessageBox(question, kWarning, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// The passwords the settings keep in the secret store, by section and entry.
const struct
{
    const char* section;
    const char* entry;
} kOwnSecrets[] = {
    {"SystemOption", "Passwd"},
    {"DefTypeProperty", "Pwd"},
    {"DefUrlProperty", "Authpwd"},
};

} // namespace

int CUrlFileDeleter::Run()
{
    // Cleared first so that a second Run reports only its own failures.
    m_failures.clear();
    int deleted = 0;
    // No FollowSymlinks: a link to a folder elsewhere is listed, never entered.
    QDirIterator it(m_strDirectory, {QStringLiteral("*.url")}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    // Hidden and system files are listed too, so a hidden shortcut is not left behind; only names
    // that match *.url are touched.
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFile::remove(path))
            ++deleted;
        else
            m_failures << path;
    }
    return deleted;
}

CCleanTools::CCleanTools(CBMRegistry& registry, CSettingsStore& settings, CSecretStore& secrets)
    : m_registry(registry), m_settings(settings), m_secrets(secrets)
{
}

QString kestro::FavoritesFolderSetting(const CBMRegistry& registry)
{
    QString folder;
    registry.ReadString(kShellFolders, QStringLiteral("Favorites"), folder);
    return folder;
}

QString CCleanTools::FavoritesFolder() const
{
    if (QString folder = kestro::FavoritesFolderSetting(m_registry); !folder.isEmpty())
        return folder;
    // The folder of Internet shortcuts while the registry names none.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Kestro/Favorites");
}

bool CCleanTools::ClearIEFavorites()
{
    const QString folder = FavoritesFolder();
    // A missing folder returns false before the question, so the user is never asked about a
    // folder that is not there.
    if (folder.isEmpty() || !QDir(folder).exists())
        return false;
    if (!Confirm(QStringLiteral("All the bookmarks in the IE favorite folder will be deleted, do you want to "
                                "continue?")))
        return false;
    CUrlFileDeleter deleter(folder);
    deleter.Run();
    // The count Run returns is not used: success here means only that no file failed.
    if (deleter.Failures().isEmpty())
        return true;
    ShowMessageBox(QStringLiteral("%1 Internet shortcut file(s) could not be deleted, the first: %2")
                       .arg(deleter.Failures().size())
                       .arg(QDir::toNativeSeparators(deleter.Failures().first())),
                   QString(), QMessageBox::Warning);
    return false;
}

bool CCleanTools::ClearRecentFiles(CRecentFileList& recent)
{
    if (!Confirm(QStringLiteral("The recent file list of Kestro will be cleared, do you want to continue?")))
        return false;
    // The list in memory is emptied before the stored section, and the result reports only whether
    // the section was deleted.
    recent.Clear();
    return m_settings.DeleteSection(QStringLiteral("Recent File List"));
}

bool CCleanTools::ClearRegistryInfo()
{
    if (!Confirm(QStringLiteral("All the settings of Kestro will be deleted, do you want to continue?")))
        return false;
    bool ok = m_settings.DeleteAll();
    // The call comes before "&& ok", so one failed delete never skips the secrets after it: with
    // three secrets, all three deletions run even when the first fails.
    for (const auto& secret : kOwnSecrets)
        ok = m_secrets.DeleteSecret(QLatin1String(secret.section), QLatin1String(secret.entry)) && ok;
    if (!ok)
        ShowMessageBox(QStringLiteral("Some settings of Kestro could not be deleted."), QString(),
                       QMessageBox::Warning);
    return ok;
}
