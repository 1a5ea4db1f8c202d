#include "foundation/util/FileListing.h"

#include <QFile>

#include <algorithm>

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

bool ListDirectory(const QString& directory, std::vector<BMDirEntry>& entries,
                   std::vector<BMDirEntry>* unreadable)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(ToFsPath(directory), ec);
    if (ec)
        return false;
    // An error part-way ends the listing with what was read so far.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        // A regular file is known as one from the listing itself (no symlink): no stat needed.
        std::error_code typeEc;
        if (entry.symlink_status(typeEc).type() == fs::file_type::regular && !typeEc) {
            entries.push_back({FromFsPath(entry.path().filename()), entry.path(), false, true, {}});
            continue;
        }
        std::error_code statEc;
        const fs::file_status status = entry.status(statEc);
        if (statEc && statEc != std::errc::no_such_file_or_directory && unreadable)
            unreadable->push_back({FromFsPath(entry.path().filename()), entry.path(), false, false,
                                   QString::fromStdString(statEc.message())});
        if (statEc || !fs::exists(status))
            continue;
        const bool isDirectory = fs::is_directory(status);
        if (isDirectory && entry.is_symlink(statEc))
            continue;
        entries.push_back({FromFsPath(entry.path().filename()),
                           entry.path(),
                           isDirectory,
                           fs::is_regular_file(status),
                           {}});
    }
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
