#pragma once
// Writing files so that a failed write loses nothing: the bytes go into a temporary file beside
// the name, which takes the name only once it is written, synced and closed, each step checked.

#include <QByteArray>
#include <QString>

class QIODevice;

namespace kestro {

enum class EWholeFile
{
    Replace, // whatever regular file is at the name is replaced; its permissions stay
    NewOnly, // the name must be free: a file put there meanwhile is never replaced
};

// Writes every byte, going on after a short write (the device reports the reason only on the
// write that gets nothing down); false with the device's reason.
bool WriteAll(QIODevice& device, const QByteArray& bytes, QString* error);

// Renames from to to only while nothing is under that name, a dangling link included; false with
// errno set (EEXIST when the name is taken).
bool RenameNoReplace(const QByteArray& from, const QByteArray& to);

// The first step of that: a new hidden file beside the path, its name in *temporary, holding the
// bytes written, synced and closed, with the permissions given (-1: the default ones). The caller
// moves it into place or removes it. On failure nothing is left; false with the system's reason.
bool WriteBeside(const QString& path, const QByteArray& bytes, int permissions, QByteArray* temporary,
                 QString* error);

// Puts the bytes at the path whole, by the rule above. A symbolic link at the path is replaced,
// never written through. On any failure the temporary file is removed and whatever was at the
// name is as it was; false with the system's reason.
bool WriteFileWhole(const QString& path, const QByteArray& bytes, EWholeFile mode, QString* error);

} // namespace kestro
