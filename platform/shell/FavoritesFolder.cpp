/*
 * Keeps the Favorites folder path as the FavoritesFolder string entry of the Settings section in
 * the settings store, with no checks on the path.
 */
#include "platform/shell/FavoritesFolder.h"

#include "platform/registry/SettingsStore.h"

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kEntry = QStringLiteral("FavoritesFolder");

} // namespace

namespace kestro {

QString FavoritesFolder(const CSettingsStore& settings)
{
    return settings.GetProfileString(kSection, kEntry);
}

bool SetFavoritesFolder(CSettingsStore& settings, const QString& path)
{
    return settings.WriteProfileString(kSection, kEntry, path);
}

} // namespace kestro
