#pragma once
// The clean-up commands of the Tool menu: the Internet shortcuts of the Favorites folder, the
// recent-file list and the program's own settings. Each asks first.

#include <QString>
#include <QStringList>

class CBMRegistry;
class CRecentFileList;
class CSecretStore;
class CSettingsStore;

// Deletes every "*.url" file under a folder, at every depth. Symbolic links to folders are not
// followed, so nothing outside the folder goes; a file that cannot be deleted stops nothing.
class CUrlFileDeleter final
{
public:
    explicit CUrlFileDeleter(const QString& directory) : m_strDirectory(directory) {}

    // The number of files deleted.
    int Run();
    const QStringList& Failures() const { return m_failures; }

private:
    QString m_strDirectory;
    QStringList m_failures;
};

namespace kestro {

// The Favorites folder the Shell Folders value names; empty while it names none.
QString FavoritesFolderSetting(const CBMRegistry& registry);

} // namespace kestro

class CCleanTools final
{
public:
    // Each must outlive this object.
    CCleanTools(CBMRegistry& registry, CSettingsStore& settings, CSecretStore& secrets);

    // The Favorites folder of the Shell Folders value; ~/.local/share/Kestro/Favorites while there is none.
    QString FavoritesFolder() const;
    // False when nothing was done: no folder, the answer was No, or files could not be deleted
    // (said once, with their number).
    bool ClearIEFavorites();
    // Empties the list and its section.
    bool ClearRecentFiles(CRecentFileList& recent);
    // Every setting of the program, and the passwords it keeps for itself; the password that
    // opens the document files stays, or the files made with it would no longer open.
    bool ClearRegistryInfo();

private:
    CBMRegistry& m_registry;
    CSettingsStore& m_settings;
    CSecretStore& m_secrets;
};
