#include "foundation/util/FileListing.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <dirent.h>
#include <sys/stat.h>

bool MatchFilePattern(const QString& name, const QString& pattern)
{
    if (pattern == QLatin1String("*.*"))
        return true;
    // "*.url" and the like: a suffix, the common case of a walk over many files.
    if (pattern.startsWith(u'*') && pattern.size() > 1) {
        const QStringView suffix = QStringView(pattern).mid(1);
        if (!suffix.contains(u'*') && !suffix.contains(u'?'))
            return QStringView(name).endsWith(suffix, Qt::CaseInsensitive);
    }
    // Greedy match with one backtrack point for the last star.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

namespace {

QString ErrorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

} // namespace

bool ListDirectory(const QString& directory, std::vector<BMDirEntry>& entries,
                   std::vector<BMDirEntry>* leftOut, QString* error)
{
    // Plain readdir: std::filesystem builds and splits a path for each entry, which in a tree of
    // many small files costs more than the listing itself.
    const QByteArray base = QFile::encodeName(WithTrailingSlash(directory));
    DIR* listing = ::opendir(base.constData());
    if (!listing) {
        if (error)
            *error = ErrorText(errno);
        return false;
    }
    QByteArray full = base;
    // An error part-way ends the listing with what was read so far.
    while (const dirent* found = ::readdir(listing)) {
        const char* name = found->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        full.truncate(base.size());
        full.append(name);
        const QString entryName = QFile::decodeName(name);
        // A regular file is known as one from the listing itself (no link): no stat needed.
        if (found->d_type == DT_REG) {
            entries.push_back({entryName, false, true, {}});
            continue;
        }
        // Examined by the whole path, so a path too long for the system is told as such.
        struct stat status = {};
        if (::stat(full.constData(), &status) != 0) {
            const int failure = errno;
            struct stat link = {};
            // A dangling link is left out; an entry that went away meanwhile is simply gone.
            const bool dangling =
                failure == ENOENT && ::lstat(full.constData(), &link) == 0 && S_ISLNK(link.st_mode);
            if (leftOut && (failure != ENOENT || dangling))
                leftOut->push_back({entryName, false, false, ErrorText(failure), dangling});
            continue;
        }
        const bool isDirectory = S_ISDIR(status.st_mode);
        if (isDirectory) {
            struct stat link = {};
            const bool isLink =
                found->d_type == DT_LNK || (found->d_type == DT_UNKNOWN &&
                                            ::lstat(full.constData(), &link) == 0 && S_ISLNK(link.st_mode));
            if (isLink) {
                if (leftOut)
                    leftOut->push_back({entryName, true, false, {}, true});
                continue;
            }
        }
        entries.push_back({entryName, isDirectory, S_ISREG(status.st_mode), {}});
    }
    ::closedir(listing);
    std::sort(entries.begin(), entries.end(), [](const BMDirEntry& a, const BMDirEntry& b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return true;
}

std::filesystem::path ToFsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString FromFsPath(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

QString WithTrailingSlash(const QString& directory)
{
    return directory.endsWith(u'/') ? directory : directory + u'/';
}
