#pragma once
// Small file helpers shared by the stores that keep their data in the config directory.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace kestro::files {

// Kestro's own directory below XDG_CONFIG_HOME.
QString ConfigDirectory();

// Replaces the file in one step (a reader sees the old or the new content, never a mix).
// Creates the directory when missing.
bool WriteAtomically(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions,
                     QString* error);

// Keeps a copy of a file that can not be used, beside it, before anything replaces it.
// Returns the copy's path, or an empty text when no copy could be made.
QString KeepDamagedCopy(const QString& path);

// Identity of the file's current content: changes whenever the file is replaced or written.
QByteArray FileStamp(const QString& path);

} // namespace kestro::files
