#include "foundation/db/OpenFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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
// open at fdDir, which is closed) name. Each is looked at through its link, which stat follows
// without opening the file.
void AddOpenFiles(int fdDir, const std::vector<nxdb::SFileId>& files, std::vector<nxdb::SFileId>* open)
{
    DIR* dir = ::fdopendir(fdDir);
    if (!dir) {
        ::close(fdDir);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info = {};
        if (NumberOf(entry->d_name) < 0 || ::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        const nxdb::SFileId file{info.st_dev, info.st_ino};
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
