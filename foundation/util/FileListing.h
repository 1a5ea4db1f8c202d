#pragma once
// Directory listing shared by the file helpers. Linux returns entries in no particular order,
// while imports and exports depend on a stable one, so entries come sorted by name ignoring case.

#include <QString>

#include <filesystem>
#include <vector>

struct BMDirEntry
{
    QString name;
    std::filesystem::path path;
    bool isDirectory = false;
};

// Windows-style wildcards: * and ?, letter case ignored; "*.*" matches every name.
bool MatchFilePattern(const QString& name, const QString& pattern);

// Entries of directory other than "." and "..". Symlinked directories are left out (they can
// loop), as are dangling links. False when the directory can't be listed.
bool ListDirectory(const QString& directory, std::vector<BMDirEntry>& entries);

QString WithTrailingSlash(const QString& directory);

std::filesystem::path ToFsPath(const QString& path);
QString FromFsPath(const std::filesystem::path& path);
