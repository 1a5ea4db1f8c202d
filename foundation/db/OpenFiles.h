#pragma once
// Which processes hold a file open, as their descriptors under /proc show. A program that opened a
// database and has read nothing yet holds neither a lock nor a log beside it: only its descriptor
// tells that it will go on with the file it opened.

#include <QString>

#include <sys/types.h>
#include <vector>

namespace nxdb {

struct SFileId
{
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const SFileId&, const SFileId&) = default;
};

// Of the files given, those that a process this user may see holds open, this process included:
// its threads share its one table of descriptors, and one of them may still hold a file that its
// other connections let go. False, with the reason in *error, when the descriptors can not be read.
bool FindOpenFiles(const std::vector<SFileId>& files, std::vector<SFileId>* open, QString* error);

} // namespace nxdb
