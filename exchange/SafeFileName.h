#pragma once
// Folder and bookmark names turned into file names that stay inside the directory they are
// written into: path separators, NUL and the other control characters, and the characters a
// Windows file name can't hold (: * ? " < > |) become "_", so a tree can be copied back there;
// trailing dots and blanks go (Windows drops them, and "." and ".." are left empty); the name is
// cut at a character boundary so that it fits the 255 bytes of a Linux file name together with
// its extension and a clash number.

#include <QSet>
#include <QString>

namespace kestro {

// Writes the bytes into a file of the path's name for an export into a chosen directory: only a
// new or regular file is replaced; a symbolic link under that name is refused ("it is a link"),
// never followed, as it could lead out of the directory, and anything else too ("it is not a
// regular file"), never opened, as opening a FIFO would wait for ever. The bytes go into a file
// beside the name, which takes the name (and the older file's permissions) only once it is
// written, synced and closed, each step checked: on any failure what was under the name is as it
// was, and the file beside it is gone. False with the exports' message.
bool WriteExportPage(const QString& path, const QByteArray& bytes, QString* message);
// Whether an export may put a file at the path by that rule: nothing is there, or a regular file.
bool CheckExportTarget(const QString& path, QString* error);
// Whether a one-file export may put its file at the path the user chose, a link there followed
// to what it leads to: nothing is there, or a regular file; a FIFO, a device, a socket or a
// directory is never replaced. False with the reason.
bool CheckChosenTarget(const QString& path, QString* error);
// Moves a finished file to the path by that rule: renamed into place, never through a link; a
// name taken meanwhile is judged again. False with the reason.
bool MoveExportFile(const QString& from, const QString& to, QString* error);
// The exports' sentence for a file they may not or can not create.
QString CannotCreateMessage(const QString& path, const QString& why);
// Theirs for a file they could not write whole.
QString CannotWriteMessage(const QString& path, const QString& why);

// The name cleaned and cut so that its UTF-8 bytes and reservedBytes fit in 255; empty when
// nothing is left of it.
QString SafeFileName(const QString& name, qsizetype reservedBytes = 0);

} // namespace kestro

// The names given out in one directory: a clash (letter case ignored, so the tree can be copied
// to a file system that ignores it) takes the next free " (n)" before the extension.
class CUniqueFileNames
{
public:
    // The file name for base, which SafeFileName already cleaned, followed by extension.
    QString Take(const QString& base, const QString& extension);
    // Marks a name as given out without taking it (a name already in use on disk).
    void Reserve(const QString& fileName);
    bool IsTaken(const QString& fileName) const;

private:
    QSet<QString> m_taken; // case-folded
};
