#pragma once
// Directory listing shared by the file helpers. Linux returns entries in no particular order,
// while imports and exports depend on a stable one, so entries come sorted by name ignoring case.

#include <QString>

#include <filesystem>
#include <vector>

struct BMDirEntry
{
    QString name;
    bool isDirectory = false;
    bool isRegular = false; // a regular file, or a link to one
    QString error;          // why the entry could not be examined, for the unreadable ones
};

// Windows-style wildcards: * and ?, letter case ignored; "*.*" matches every name.
bool MatchFilePattern(const QString& name, const QString& pattern);

// Entries of directory other than "." and "..". Symlinked directories are left out (they can
// loop), as are dangling links; so are entries whose type can't be read (a path too long for the
// system, say), which go to unreadable with the reason when it is given. False when the
// directory can't be listed.
bool ListDirectory(const QString& directory, std::vector<BMDirEntry>& entries,
                   std::vector<BMDirEntry>* unreadable = nullptr);

QString WithTrailingSlash(const QString& directory);

std::filesystem::path ToFsPath(const QString& path);
QString FromFsPath(const std::filesystem::path& path);
