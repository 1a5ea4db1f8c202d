/*
 * Guards the files an export writes, and makes names for them. JudgeTarget accepts a target that
 * is absent or a regular file and refuses links. WriteExportPage writes a temporary file beside
 * the target and moves it over the target, keeping the old permission bits. SafeFileName fits a
 * name into a UTF-8 byte budget. CUniqueFileNames hands out names that are not yet taken, ignoring
 * case, by adding " (2)", " (3)" and so on.
 */
#include "exchange/SafeFileName.h"

#include "foundation/util/FileWrite.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The byte budget for a whole name, counted in UTF-8; reservedBytes shrinks it.
constexpr qsizetype kNameMaxBytes = 255;

bool IsForbidden(char32_t c)
{
    // Control characters, DEL, path separators and the characters Windows refuses in names are
    // replaced with '_'.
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
    // lstat, not stat, so a link is judged as itself and refused, rather than by what it points
    // to.
    struct stat st = {};
    *exists = ::lstat(path.constData(), &st) == 0;
    if (found)
        *found = st;
    // A missing name is fine only with ENOENT. Any other failure, such as EACCES, returns false
    // with the system's reason.
    if (!*exists)
        return errno == ENOENT || Fail(error);
    if (S_ISLNK(st.st_mode))
        *error = QStringLiteral("it is a link");
    else if (!S_ISREG(st.st_mode))
        *error = QStringLiteral("it is not a regular file");
    return S_ISREG(st.st_mode);
}

qsizetype Utf8Bytes(char32_t c)
{
    // The UTF-8 length of one code point: U+00E9 takes 2 bytes, U+20AC takes 3, and anything above
    // U+FFFF takes 4.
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
    QByteArray temporary;
    // An existing file's permission bits are passed on, or -1 when there was no file.
    if (!WriteBeside(path, bytes, exists ? int(older.st_mode & 0777) : -1, &temporary, &error)) {
        *message = CannotWriteMessage(path, error);
        return false;
    }
    // On a failed move, the temporary is unlinked so no stray file is left.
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
    // Unlike CheckExportTarget, this uses stat, which follows a link and judges the file it leads
    // to.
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
        // The name was free at the look, so this move must not replace. EEXIST means something
        // appeared since then, and the loop looks again; any other errno fails.
        if (RenameNoReplace(source, target))
            return true;
        if (errno != EEXIST)
            return Fail(error);
    }
    // Reached after two EEXIST results in a row, which are then reported.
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
    // Reserving 9 bytes leaves 246 for the name.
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
        // The name stops at the first character that does not fit, never splitting one. With 245
        // of 246 bytes used, a 3-byte character ends the name at 245.
        if (bytes + size > budget)
            break;
        bytes += size;
        out += QString::fromUcs4(&c, 1);
    }
    // Trailing dots and blanks are dropped, so "Notes. " becomes "Notes". A name made only of dots
    // and blanks comes out empty.
    while (!out.isEmpty() && (out.back() == u'.' || out.back().isSpace()))
        out.chop(1);
    return out;
}

} // namespace kestro

QString CUniqueFileNames::Take(const QString& base, const QString& extension)
{
    QString name = base + extension;
    // If "Page.html" is taken, the next tries are "Page (2).html", then "Page (3).html", and so
    // on.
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
    // Case folding makes "Page.html" and "PAGE.HTML" one name.
    m_taken.insert(fileName.toCaseFolded());
}

bool CUniqueFileNames::IsTaken(const QString& fileName) const
{
    return m_taken.contains(fileName.toCaseFolded());
}
