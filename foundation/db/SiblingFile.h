#pragma once
// A new file of its own beside a document, for a copy that one rename then puts over it (a rename
// stays on one file system). The name is the document's, hidden, with a tag and six random
// characters. mkostemp makes it exclusively with a fresh name each time: never a name that repeats
// in processes forked from one parent, never a user's file, and never an unnamed file, whatever
// files killed runs left behind.

#include <QString>

namespace nxdb {

// The new file's descriptor (close-on-exec, mode 0600) and its path in *path; -1 with the
// system's reason in *error when no file can be made there.
int MakeSiblingFile(const QString& documentPath, const QString& tag, QString* path, QString* error);

} // namespace nxdb
