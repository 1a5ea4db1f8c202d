#include "foundation/db/SiblingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRandomChars = 6;
// SQLite's longest name beside a database, "-journal": the copy is a database too.
constexpr int kCompanionChars = 8;

// The part of the name before the random characters: "." + name + "." + tag, the name cut (at a
// character's start) so that the whole, and SQLite's files beside it, stay within the longest
// name the folder takes.
QByteArray NamePrefix(const QFileInfo& document, const QString& tag)
{
    const QByteArray directory = QFile::encodeName(document.absolutePath());
    long limit = ::pathconf(directory.constData(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    QByteArray name = QFile::encodeName(document.fileName());
    const QByteArray suffix = '.' + QFile::encodeName(tag);
    const qsizetype room = qsizetype(limit) - 1 - suffix.size() - kRandomChars - kCompanionChars;
    if (name.size() > room) {
        qsizetype cut = qMax<qsizetype>(room, 1);
        while (cut > 1 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    return '.' + name + suffix;
}

bool IsRandomPart(const char* text)
{
    for (int i = 0; i < kRandomChars; ++i) {
        const char c = text[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return text[kRandomChars] == '\0';
}

// Whether the open file is empty or begins as a database does: what a run of ours leaves.
bool LooksLeftByUs(int fd, const struct stat& info)
{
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

void RemoveSiblingLeftovers(const QString& documentPath, const QString& tag)
{
    const QFileInfo document(documentPath);
    const QByteArray directory = QFile::encodeName(document.absolutePath());
    const QByteArray prefix = NamePrefix(document, tag);
    DIR* dir = ::opendir(directory.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) != 0 ||
            !IsRandomPart(entry->d_name + prefix.size()))
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info = {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && LooksLeftByUs(fd, info)) {
            const QByteArray leftover = entry->d_name;
            ::unlinkat(dirFd, leftover.constData(), 0);
            for (const char* companion : {"-journal", "-wal", "-shm"})
                ::unlinkat(dirFd, (leftover + companion).constData(), 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace nxdb
