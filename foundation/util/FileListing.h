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
    bool isLink = false;    // a symbolic link; of the left-out ones, a dangling or a directory's
};

// Windows-style wildcards: * and ?, letter case ignored; "*.*" matches every name.
bool MatchFilePattern(const QString& name, const QString& pattern);

// Entries of directory other than "." and "..". Symlinked directories are left out (they can
// loop), as are dangling links and entries whose type can't be read (a path too long for the
// system, say); each of these goes to leftOut when it is given, with the reason for the ones
// that could not be examined. False when the directory can't be listed, with the reason in error.
bool ListDirectory(const QString& directory, std::vector<BMDirEntry>& entries,
                   std::vector<BMDirEntry>* leftOut = nullptr, QString* error = nullptr);

QString WithTrailingSlash(const QString& directory);

std::filesystem::path ToFsPath(const QString& path);
QString FromFsPath(const std::filesystem::path& path);
