#include "foundation/db/SiblingFile.h"

#include "foundation/db/OpenFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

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

void RemoveSiblingLeftovers(const QString& documentPath, const QStringList& tags)
{
    const QFileInfo document(documentPath);
    const QByteArray directory = QFile::encodeName(document.absolutePath());
    std::vector<QByteArray> prefixes;
    for (const QString& tag : tags)
        prefixes.push_back(NamePrefix(document, tag));
    DIR* dir = ::opendir(directory.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    // The files of this user under a name a run of ours gives, SQLite's beside them included.
    struct SFound
    {
        QByteArray name;
        qsizetype copyChars = 0; // the length of the copy's own name: less for SQLite's files
        SFileId file;
    };
    std::vector<SFound> found;
    while (const dirent* entry = ::readdir(dir)) {
        for (const QByteArray& prefix : prefixes) {
            const char* rest = nullptr;
            if (std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) != 0 ||
                !IsRandomPart(entry->d_name + prefix.size(), &rest) || (*rest && !IsCompanion(rest)))
                continue;
            struct stat info = {};
            if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
                info.st_uid == ::geteuid())
                found.push_back({entry->d_name, rest - entry->d_name, {info.st_dev, info.st_ino}});
            break;
        }
    }
    // A file that any process holds open stays, this process's own documents included: a
    // descriptor opened and closed here would drop SQLite's locks on them, and a program that has
    // a file open without a lock may still be reading or writing it.
    std::vector<SFileId> files;
    for (const SFound& f : found)
        files.push_back(f.file);
    std::vector<SFileId> open;
    QString notListed;
    if (found.empty() || !FindOpenFiles(files, &open, &notListed)) {
        ::closedir(dir);
        return;
    }
    const auto isOpen = [&open](const SFound& f) {
        return std::find(open.begin(), open.end(), f.file) != open.end();
    };
    for (const SFound& f : found) {
        if (isOpen(f))
            continue;
        const QByteArray copy = f.name.left(f.copyChars);
        if (f.copyChars < f.name.size()) {
            // What SQLite left beside a copy that is gone, such as the journal of one that failed.
            struct stat gone = {};
            if (::fstatat(dirFd, copy.constData(), &gone, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
                ::unlinkat(dirFd, f.name.constData(), 0);
            continue;
        }
        // SQLite's files beside it go with it, and keep it while any of them is open.
        std::vector<const SFound*> companions;
        bool held = false;
        for (const SFound& other : found) {
            if (other.copyChars == f.copyChars && other.name.size() > f.copyChars &&
                other.name.startsWith(copy)) {
                companions.push_back(&other);
                held = held || isOpen(other);
            }
        }
        if (held)
            continue;
        const int fd = ::openat(dirFd, f.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info = {};
        // The file looked at is the one named, not one put in its place meanwhile.
        if (::fstat(fd, &info) == 0 && info.st_dev == f.file.device && info.st_ino == f.file.inode &&
            IsLeftByUs(fd)) {
            ::unlinkat(dirFd, f.name.constData(), 0);
            for (const SFound* companion : companions)
                ::unlinkat(dirFd, companion->name.constData(), 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

void RemoveDocumentLeftovers(const QString& documentPath)
{
    const QStringList tags = {QString::fromLatin1(kCopyTag), QString::fromLatin1(kCompactTag)};
    // Save As makes its copy beside the name it was given, the compact beside the file a link names.
    const QString given = QFileInfo(documentPath).absoluteFilePath();
    RemoveSiblingLeftovers(given, tags);
    // A link in a folder above the file alone leaves both names in the one folder, already cleaned.
    const QFileInfo givenInfo(given);
    const QString target = givenInfo.canonicalFilePath();
    const QString givenFolder = QFileInfo(givenInfo.absolutePath()).canonicalFilePath();
    if (!target.isEmpty() && target != QDir(givenFolder).filePath(givenInfo.fileName()))
        RemoveSiblingLeftovers(target, tags);
}

} // namespace nxdb
