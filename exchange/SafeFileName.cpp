#include "exchange/SafeFileName.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kNameMaxBytes = 255;

bool IsForbidden(char32_t c)
{
    return c < 0x20 || c == 0x7f || c == U'/' || c == U'\\' || c == U':' || c == U'*' || c == U'?' ||
           c == U'"' || c == U'<' || c == U'>' || c == U'|';
}

QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The reasons the system gives end without a full stop.
QString Sentence(const QString& text)
{
    return text.endsWith(u'.') || text.endsWith(u'!') || text.endsWith(u'?') ? text : text + u'.';
}

bool Fail(QString* error)
{
    *error = ErrnoText();
    return false;
}

// True when nothing is under the name or a regular file is (exists says which; found, when given,
// gets what is there).
bool JudgeTarget(const QByteArray& path, bool* exists, QString* error, struct stat* found = nullptr)
{
    struct stat st = {};
    *exists = ::lstat(path.constData(), &st) == 0;
    if (found)
        *found = st;
    if (!*exists)
        return errno == ENOENT || Fail(error);
    if (S_ISLNK(st.st_mode))
        *error = QStringLiteral("it is a link");
    else if (!S_ISREG(st.st_mode))
        *error = QStringLiteral("it is not a regular file");
    return S_ISREG(st.st_mode);
}

// Fails with EEXIST when anything is under the name, a dangling link included.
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

// A new file of its own in the directory, under a hidden name that no export gives out; its
// descriptor, or -1 with errno set.
int CreateBeside(const QByteArray& directory, QByteArray* name)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        *name = directory + ".kestro-write-" +
                QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Every byte, going on after a short write; false with errno set.
bool WriteFd(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        done += written;
    }
    return true;
}

qsizetype Utf8Bytes(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

} // namespace

namespace kestro {

bool WriteExportPage(const QString& path, const QByteArray& bytes, QString* message)
{
    const QByteArray target = QFile::encodeName(path);
    bool exists = false;
    struct stat older = {};
    QString error;
    if (!JudgeTarget(target, &exists, &error, &older)) {
        *message = CannotCreateMessage(path, error);
        return false;
    }
    const QByteArray directory = target.left(target.lastIndexOf('/') + 1);
    QByteArray temporary;
    const int fd = CreateBeside(directory, &temporary);
    if (fd < 0) {
        *message = CannotCreateMessage(path, ErrnoText());
        return false;
    }
    QString why;
    if (!WriteFd(fd, bytes) || (exists && ::fchmod(fd, older.st_mode & 0777) != 0) || ::fsync(fd) != 0)
        why = ErrnoText();
    if (::close(fd) != 0 && why.isEmpty())
        why = ErrnoText();
    if (!why.isEmpty()) {
        // Made here, under a name of its own: nothing else is removed.
        ::unlink(temporary.constData());
        *message = CannotWriteMessage(path, why);
        return false;
    }
    if (!MoveExportFile(QFile::decodeName(temporary), path, &error)) {
        ::unlink(temporary.constData());
        *message = CannotCreateMessage(path, error);
        return false;
    }
    return true;
}

bool CheckExportTarget(const QString& path, QString* error)
{
    bool exists = false;
    return JudgeTarget(QFile::encodeName(path), &exists, error);
}

bool CheckChosenTarget(const QString& path, QString* error)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT || Fail(error);
    if (!S_ISREG(st.st_mode))
        *error = QStringLiteral("it is not a regular file");
    return S_ISREG(st.st_mode);
}

bool MoveExportFile(const QString& from, const QString& to, QString* error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // Twice at most: something may be put under the name between the look and the move.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool exists = false;
        if (!JudgeTarget(target, &exists, error))
            return false;
        // rename takes the name itself: even a link swapped in since the look is replaced, never
        // written through.
        if (exists)
            return ::rename(source.constData(), target.constData()) == 0 || Fail(error);
        if (RenameNoReplace(source, target))
            return true;
        if (errno != EEXIST)
            return Fail(error);
    }
    return Fail(error);
}

QString CannotCreateMessage(const QString& path, const QString& why)
{
    return Sentence(QStringLiteral("Cannot create the file \"%1\": %2").arg(path, why));
}

QString CannotWriteMessage(const QString& path, const QString& why)
{
    return Sentence(QStringLiteral("Cannot write the file \"%1\": %2").arg(path, why));
}

QString SafeFileName(const QString& name, qsizetype reservedBytes)
{
    const qsizetype budget = kNameMaxBytes - reservedBytes;
    QString out;
    qsizetype bytes = 0;
    for (char32_t c : name.toUcs4()) {
        // A lone surrogate can't be written as UTF-8.
        if (c >= 0xd800 && c <= 0xdfff)
            c = 0xfffd;
        if (IsForbidden(c))
            c = U'_';
        const qsizetype size = Utf8Bytes(c);
        if (bytes + size > budget)
            break;
        bytes += size;
        out += QString::fromUcs4(&c, 1);
    }
    while (!out.isEmpty() && (out.back() == u'.' || out.back().isSpace()))
        out.chop(1);
    return out;
}

} // namespace kestro

QString CUniqueFileNames::Take(const QString& base, const QString& extension)
{
    QString name = base + extension;
    for (int n = 2; IsTaken(name); ++n) {
        const QString number = QStringLiteral(" (%1)").arg(n);
        // Cut again so the number still fits.
        name = kestro::SafeFileName(base, (number + extension).toUtf8().size()) + number + extension;
    }
    Reserve(name);
    return name;
}

void CUniqueFileNames::Reserve(const QString& fileName)
{
    m_taken.insert(fileName.toCaseFolded());
}

bool CUniqueFileNames::IsTaken(const QString& fileName) const
{
    return m_taken.contains(fileName.toCaseFolded());
}
