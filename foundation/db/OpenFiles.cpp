#include "foundation/db/OpenFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The number a /proc entry is named by; -1 for any other name.
long NumberOf(const char* name)
{
    if (*name < '0' || *name > '9')
        return -1;
    char* end = nullptr;
    const long number = std::strtol(name, &end, 10);
    return *end == '\0' ? number : -1;
}

bool Contains(const std::vector<nxdb::SFileId>& files, const nxdb::SFileId& file)
{
    return std::find(files.begin(), files.end(), file) != files.end();
}

// Adds to *open those of the files that the process's descriptors (the /proc/<pid>/fd folder
// open at fdDir, which is closed) name. Each is looked at through its link, which statx follows
// without opening the file; the attributes the kernel has cached are enough for the type and the
// inode, and asking the file's own file system could hang on a dead network or FUSE mount.
void AddOpenFiles(int fdDir, const std::vector<nxdb::SFileId>& files, std::vector<nxdb::SFileId>* open)
{
    DIR* dir = ::fdopendir(fdDir);
    if (!dir) {
        ::close(fdDir);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        struct statx info = {};
        if (NumberOf(entry->d_name) < 0 ||
            ::statx(::dirfd(dir), entry->d_name, AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &info) != 0 ||
            !(info.stx_mask & STATX_TYPE) || !S_ISREG(info.stx_mode))
            continue;
        const nxdb::SFileId file{makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino};
        if (Contains(files, file) && !Contains(*open, file))
            open->push_back(file);
    }
    ::closedir(dir);
}

} // namespace

namespace nxdb {

bool FindOpenFiles(const std::vector<SFileId>& files, std::vector<SFileId>* open, QString* error)
{
    open->clear();
    if (files.empty())
        return true;
    DIR* proc = ::opendir("/proc");
    if (!proc) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // /proc lists processes, not their threads, which share each one's table of descriptors.
    const long self = long(::getpid());
    bool sawSelf = false;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(proc);
        if (!entry) {
            if (errno != 0) {
                *error = QString::fromLocal8Bit(std::strerror(errno));
                ::closedir(proc);
                return false;
            }
            break;
        }
        const long pid = NumberOf(entry->d_name);
        if (pid < 0)
            continue;
        const QByteArray fds = QByteArray(entry->d_name) + "/fd";
        // Another user's process, or one that has ended since the list was read.
        const int fdDir = ::openat(::dirfd(proc), fds.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fdDir < 0)
            continue;
        sawSelf = sawSelf || pid == self;
        AddOpenFiles(fdDir, files, open);
        if (open->size() == files.size()) {
            ::closedir(proc);
            return true;
        }
    }
    ::closedir(proc);
    // Without this process's own, the list is not the system's.
    if (!sawSelf) {
        *error = QStringLiteral("the open files of processes can not be read from /proc");
        return false;
    }
    return true;
}

} // namespace nxdb
