#include "exchange/SafeFileName.h"

#include <QFile>

#include <cerrno>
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

qsizetype Utf8Bytes(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

} // namespace

namespace kestro {

bool CreateExportFile(QFile& file, QString* error)
{
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        *error =
            errno == ELOOP ? QStringLiteral("it is a link") : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = file.errorString();
        return false;
    }
    return true;
}

bool IsSymLink(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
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
