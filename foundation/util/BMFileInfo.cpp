/*
 * Fills file records from statx and collects them in a list kept in sorted order. Both loaders go
 * through Fill, which writes nothing unless statx succeeds. FindFiles lists each directory once
 * and makes two passes over the entries: first the subdirectories, each added and then recursed,
 * then the files that match the pattern. The stop flag is checked after each entry, including
 * inside the recursion.
 */
#include "foundation/util/BMFileInfo.h"

#include "foundation/util/FileListing.h"
#include "foundation/util/Utility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Start of the extension in a file name, as the standard path splitter finds it.
qsizetype ExtensionStart(const QString& name)
{
    // The last dot starts the extension. "report.tar.gz" gives title "report.tar" and extension
    // ".gz"; "README" has no dot, so the extension is empty.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name.size() : dot;
}

QString FileNameOf(const QString& path)
{
    // The name is whatever follows the directory part that GetPathDirectory returns.
    return path.mid(GetPathDirectory(path).size());
}

bool ShouldStop(const std::atomic<bool>* stop)
{
    return stop && stop->load();
}

} // namespace

void CBMFileInfo::SetFromFindData(const BMDirEntry& entry, const QString& directory, int tag)
{
    Fill(directory + entry.name, tag);
}

void CBMFileInfo::LoadFromPath(const QString& path, int tag)
{
    Fill(path, tag);
}

bool CBMFileInfo::Fill(const QString& fullPath, int tag)
{
    struct statx st = {};
    const QByteArray encoded = QFile::encodeName(fullPath);
    // No AT_SYMLINK_NOFOLLOW, so a link reports on its target. On failure the record is left
    // unchanged.
    if (statx(AT_FDCWD, encoded.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return false;
    m_nTag = tag;
    m_strPath = fullPath;
    m_nSize = st.stx_size;
    m_dwAttributes = 0;
    if (S_ISDIR(st.stx_mode))
        m_dwAttributes |= kFileAttributeDirectory;
    // Read-only means only that the owner's write bit is clear, whoever runs the program.
    if (!(st.stx_mode & S_IWUSR))
        m_dwAttributes |= kFileAttributeReadOnly;
    // A plain writable file gets Normal in place of no flags.
    if (m_dwAttributes == 0)
        m_dwAttributes = kFileAttributeNormal;
    m_tWritten = st.stx_mtime.tv_sec;
    m_tAccessed = st.stx_atime.tv_sec;
    // If the file system gives no birth time, the creation time falls back to the write time.
    m_tCreated = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : m_tWritten;
    return true;
}

QString CBMFileInfo::GetTitle() const
{
    const QString name = FileNameOf(m_strPath);
    return name.left(ExtensionStart(name));
}

QString CBMFileInfo::GetExtension() const
{
    const QString name = FileNameOf(m_strPath);
    return name.mid(ExtensionStart(name));
}

int CBMFileInfoArray::AddSorted(const CBMFileInfo& info, int order)
{
    // Ascending: the new item goes before the first existing one that is not smaller, so it lands
    // ahead of equal ones. Example: sizes 10, 20, 20 and a new 20 give index 1. Unknown orders
    // never go before anything and so append.
    const auto goesBefore = [&](const CBMFileInfo& existing) {
        switch (order) {
        case FileSortSizeAscending:
            return existing.m_nSize >= info.m_nSize;
        case FileSortSizeDescending:
            return existing.m_nSize <= info.m_nSize;
        case FileSortPathAscending:
            return existing.m_strPath.compare(info.m_strPath) >= 0;
        case FileSortPathDescending:
            return existing.m_strPath.compare(info.m_strPath) <= 0;
        default:
            return false;
        }
    };
    qsizetype index = 0;
    // A linear search for each insert, so a scan of n files costs about n squared comparisons.
    while (index < m_items.size() && !goesBefore(m_items[index]))
        ++index;
    m_items.insert(index, info);
    return static_cast<int>(index);
}

void CBMFileInfoArray::AddEntry(const BMDirEntry& entry, const QString& directory, int order,
                                std::atomic<int>* counter)
{
    CBMFileInfo info;
    info.SetFromFindData(entry, directory, 0);
    AddSorted(info, order);
    if (counter)
        ++*counter;
}

int CBMFileInfoArray::FindFiles(const QString& directory, const QString& pattern, bool recurse, int order,
                                bool includeDirectories, const std::atomic<bool>* stop,
                                std::atomic<int>* counter)
{
    const QString dir = WithTrailingSlash(directory);
    std::vector<BMDirEntry> entries;
    if (!ListDirectory(dir, entries))
        return 0;
    int added = 0;
    for (const BMDirEntry& entry : entries) {
        // A directory record goes in before its contents are scanned.
        if (entry.isDirectory && includeDirectories) {
            AddEntry(entry, dir, order, counter);
            ++added;
        }
        if (entry.isDirectory && recurse)
            added += FindFiles(dir + entry.name + u'/', pattern, recurse, order, includeDirectories, stop,
                               counter);
        // A stop set during the recursion also ends this level, with the count so far.
        if (ShouldStop(stop))
            return added;
    }
    for (const BMDirEntry& entry : entries) {
        if (entry.isDirectory || !MatchFilePattern(entry.name, pattern))
            continue;
        AddEntry(entry, dir, order, counter);
        ++added;
        if (ShouldStop(stop))
            break;
    }
    return added;
}

namespace kestro {

bool IsSameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    struct stat first = {};
    struct stat second = {};
    // stat follows links, so a link and its target share device and inode.
    const bool firstExists = ::stat(QFile::encodeName(a).constData(), &first) == 0;
    const bool secondExists = ::stat(QFile::encodeName(b).constData(), &second) == 0;
    if (firstExists && secondExists)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    // One path exists and the other does not, so they cannot name the same file.
    if (firstExists != secondExists)
        return false;
    // Both are missing, so only the spelling can be compared, after making both absolute and
    // cleaning them.
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

} // namespace kestro
