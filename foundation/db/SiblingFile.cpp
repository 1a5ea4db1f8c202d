#include "foundation/db/SiblingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kRandomChars = 6;
// SQLite's longest name beside a database, "-journal": the copy is a database too.
constexpr int kCompanionChars = 8;
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};
// Before every tag: no user's file and no other program's temporary file bears it, so that what
// the cleaner finds under it can only be a copy of ours.
constexpr char kMark[] = "kestro-";

// The part of the name before the random characters: "." + name + "." + mark + tag, the name cut
// (at a character's start) so that the whole, and SQLite's files beside it, stay within the
// longest name the folder takes.
QByteArray NamePrefix(const QFileInfo& document, const QString& tag)
{
    const QByteArray directory = QFile::encodeName(document.absolutePath());
    long limit = ::pathconf(directory.constData(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    QByteArray name = QFile::encodeName(document.fileName());
    const QByteArray suffix = '.' + QByteArray(kMark) + QFile::encodeName(tag);
    const qsizetype room = qsizetype(limit) - 1 - suffix.size() - kRandomChars - kCompanionChars;
    if (name.size() > room) {
        qsizetype cut = qMax<qsizetype>(room, 1);
        while (cut > 1 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    return '.' + name + suffix;
}

// Whether the text begins with what mkostemp puts in place of the X's; *rest is what follows.
bool IsRandomPart(const char* text, const char** rest)
{
    for (int i = 0; i < kRandomChars; ++i) {
        const char c = text[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    *rest = text + kRandomChars;
    return true;
}

bool IsCompanion(const char* text)
{
    for (const char* companion : kCompanions) {
        if (std::strcmp(text, companion) == 0)
            return true;
    }
    return false;
}

// The files this process has open, by device and inode, from its descriptors: found without
// opening any of them, since closing a descriptor of a file that SQLite holds here drops SQLite's
// locks on it. False when they can not be listed.
bool FilesOpenHere(std::vector<std::pair<dev_t, ino_t>>* files)
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        struct stat info = {};
        if (end != entry->d_name && *end == '\0' && ::fstat(int(fd), &info) == 0)
            files->emplace_back(info.st_dev, info.st_ino);
    }
    ::closedir(dir);
    return true;
}

// Whether the entry is a regular file of this user that is open nowhere in this process.
bool MayLookAt(int dirFd, const char* name, const std::vector<std::pair<dev_t, ino_t>>& openHere,
               struct stat* info)
{
    return ::fstatat(dirFd, name, info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info->st_mode) &&
           info->st_uid == ::geteuid() &&
           std::find(openHere.begin(), openHere.end(), std::make_pair(info->st_dev, info->st_ino)) ==
               openHere.end();
}

// Whether the open file is one a run of ours left: no run holds it (the maker's flock), no
// process has it open as a database (SQLite's POSIX locks), and it is empty or begins as a
// database does.
bool IsLeftByUs(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK)
        return false;
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return false;
    if (info.st_size == 0)
        return true;
    static const char kHeader[16] = "SQLite format 3";
    char head[16] = {};
    return ::pread(fd, head, sizeof head, 0) == sizeof head && std::memcmp(head, kHeader, sizeof head) == 0;
}

} // namespace

namespace nxdb {

int MakeSiblingFile(const QString& documentPath, const QString& tag, QString* path, QString* error)
{
    const QFileInfo document(documentPath);
    QByteArray name = QFile::encodeName(document.absolutePath()) + '/' + NamePrefix(document, tag) +
                      QByteArray(kRandomChars, 'X');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    // An flock, not a POSIX lock: it belongs to this descriptor alone, so SQLite's own descriptors
    // on the file neither take it nor drop it.
    ::flock(fd, LOCK_EX | LOCK_NB);
    *path = QFile::decodeName(name);
    return fd;
}

void RemoveSiblingFile(const QString& path)
{
    QFile::remove(path);
    for (const char* companion : kCompanions)
        QFile::remove(path + QLatin1String(companion));
}

void RemoveSiblingLeftovers(const QString& documentPath, const QString& tag)
{
    const QFileInfo document(documentPath);
    const QByteArray directory = QFile::encodeName(document.absolutePath());
    const QByteArray prefix = NamePrefix(document, tag);
    // Listed once, at the first name that could be a leftover: most folders hold none.
    std::vector<std::pair<dev_t, ino_t>> openHere;
    bool listed = false;
    DIR* dir = ::opendir(directory.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* rest = nullptr;
        if (std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) != 0 ||
            !IsRandomPart(entry->d_name + prefix.size(), &rest) || (*rest && !IsCompanion(rest)))
            continue;
        // Without the list, a document open here could be taken for a leftover.
        if (!listed && !(listed = FilesOpenHere(&openHere)))
            break;
        const QByteArray name = entry->d_name;
        struct stat named = {};
        if (!MayLookAt(dirFd, name.constData(), openHere, &named))
            continue;
        if (*rest) {
            // What SQLite left beside a copy that is gone, such as the journal of one that failed.
            const QByteArray copy = name.left(rest - entry->d_name);
            struct stat gone = {};
            if (::fstatat(dirFd, copy.constData(), &gone, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
                ::unlinkat(dirFd, name.constData(), 0);
            continue;
        }
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info = {};
        // The file looked at is the one named, not one put in its place meanwhile.
        if (::fstat(fd, &info) == 0 && info.st_dev == named.st_dev && info.st_ino == named.st_ino &&
            IsLeftByUs(fd)) {
            ::unlinkat(dirFd, name.constData(), 0);
            for (const char* companion : kCompanions)
                ::unlinkat(dirFd, (name + companion).constData(), 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace nxdb
