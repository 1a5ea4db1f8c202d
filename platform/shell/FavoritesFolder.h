#pragma once
// The browser's Favorites folder, a tree of Internet shortcut files. Linux has no such folder,
// so it is the user's choice, kept in the settings; empty means none was chosen yet.

#include <QString>

class CSettingsStore;

namespace kestro {

QString FavoritesFolder(const CSettingsStore& settings);
bool SetFavoritesFolder(CSettingsStore& settings, const QString& path);

} // namespace kestro
