#include "foundation/util/FileWrite.h"

#include <QFile>
#include <QIODevice>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMark[] = ".kestro-";
constexpr int kRandomChars = 6;
constexpr int kAttempts = 16;

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// "." + name + mark + random characters, beside the name: hidden, and on the same file system, so
// that one rename puts it in place. The name is cut at a character's start where the whole would
// pass the longest name a folder takes.
QByteArray TemporaryPath(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray directory = path.left(slash + 1);
    QByteArray name = path.mid(slash + 1);
    const qsizetype room = NAME_MAX - 1 - qsizetype(sizeof kMark - 1) - kRandomChars;
    if (name.size() > room) {
        qsizetype cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray random(kRandomChars, '\0');
    for (char& c : random)
        c = kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
    return directory + '.' + name + kMark + random;
}

// Writes, syncs and closes the open temporary file; false with the reason. The descriptor is
// closed either way.
bool FillAndClose(int fd, const QByteArray& bytes, QString* error)
{
    bool done = false;
    {
        QFile file;
        // Unbuffered, so that each write reaches the system while its reason can still be told.
        if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
            *error = file.errorString();
        else
            done = kestro::WriteAll(file, bytes, error);
    }
    // A file system may tell only here that what it took in can't be kept.
    if (done && ::fsync(fd) != 0) {
        *error = ErrnoText(errno);
        done = false;
    }
    // On Linux the descriptor is gone even when close fails with EINTR.
    if (::close(fd) != 0 && errno != EINTR && done) {
        *error = ErrnoText(errno);
        done = false;
    }
    return done;
}

} // namespace

namespace kestro {

bool WriteAll(QIODevice& device, const QByteArray& bytes, QString* error)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = device.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            if (error)
                *error = device.errorString();
            return false;
        }
        done += written;
    }
    return true;
}

bool RenameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // A file system without it: a hard link is made only under a free name too.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

bool WriteBeside(const QString& path, const QByteArray& bytes, int permissions, QByteArray* temporary,
                 QString* error)
{
    const QByteArray target = QFile::encodeName(path);
    int fd = -1;
    for (int attempt = 0; attempt < kAttempts && fd < 0; ++attempt) {
        *temporary = TemporaryPath(target);
        fd = ::open(temporary->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                    0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        if (error)
            *error = ErrnoText(errno);
        return false;
    }
    QString reason;
    struct stat made = {};
    if (permissions >= 0 && ::fstat(fd, &made) == 0 && int(made.st_mode & 07777) != permissions &&
        ::fchmod(fd, mode_t(permissions)) != 0) {
        reason = ErrnoText(errno);
        ::close(fd);
    } else if (FillAndClose(fd, bytes, &reason)) {
        return true;
    }
    ::unlink(temporary->constData());
    if (error)
        *error = reason;
    return false;
}

bool WriteFileWhole(const QString& path, const QByteArray& bytes, EWholeFile mode, QString* error)
{
    const QByteArray target = QFile::encodeName(path);
    // A file that is replaced keeps who may read and write it.
    struct stat old = {};
    const int permissions =
        mode == EWholeFile::Replace && ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)
            ? int(old.st_mode & 07777)
            : -1;
    QByteArray temporary;
    if (!WriteBeside(path, bytes, permissions, &temporary, error))
        return false;
    if (mode == EWholeFile::Replace ? ::rename(temporary.constData(), target.constData()) == 0
                                    : RenameNoReplace(temporary, target))
        return true;
    const int reason = errno;
    ::unlink(temporary.constData());
    if (error)
        *error = ErrnoText(reason);
    return false;
}

} // namespace kestro
