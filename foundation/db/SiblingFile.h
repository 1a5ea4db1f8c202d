#pragma once
// A new file of its own beside a document, for a copy that one rename then puts over it (a rename
// stays on one file system). The name is the document's, hidden, with the program's own mark, the
// caller's tag and six random characters, the document's name shortened where the whole would pass
// the file system's limit. mkostemp makes it exclusively with a fresh name each time: never a name
// that repeats in processes forked from one parent, never a user's file, and never an unnamed file.
// The maker holds it locked while its descriptor is open, so that a later run can tell what killed
// runs left behind from what is still being written.

#include <QStringList>

namespace nxdb {

// The tag of a copy of a whole document (Save As, a mail's attachment).
inline constexpr const char* kCopyTag = "copy-";
// The tag of a compacted document's new file.
inline constexpr const char* kCompactTag = "compact-";

// The new file's descriptor (close-on-exec, mode 0600, locked until it is closed) and its path
// in *path; -1 with the system's reason in *error when no file can be made there. The caller
// keeps the descriptor open until the file is in place or removed.
int MakeSiblingFile(const QString& documentPath, const QString& tag, QString* path, QString* error);

// Removes a file made by MakeSiblingFile with what SQLite made beside it, once it is given up.
void RemoveSiblingFile(const QString& path);

// Removes what earlier runs made with these tags beside the document and left behind: files of
// this user that are empty or an SQLite database, locked by nobody and held open by no process
// this user may see (this one included), with SQLite's files beside them, and such files whose
// database is gone. A file with any other name is never looked at; nothing goes when the open
// files of processes can not be read.
void RemoveSiblingLeftovers(const QString& documentPath, const QStringList& tags);

// What killed runs of Save As and of the compact left beside a document that is being opened.
void RemoveDocumentLeftovers(const QString& documentPath);

} // namespace nxdb
