/*
 * Walks a directory tree and calls OnFile for each matching file, then OnDirectory for each
 * subdirectory, recursing when m_bRecurse is set. The counters rise before each call. A false from
 * OnFile ends that directory's files only; a false from OnDirectory ends that level's
 * subdirectories. m_bStop ends the walk at every level.
 */
#include "foundation/util/BMFileWalker.h"

#include "foundation/util/FileListing.h"

#include <vector>

CBMFileWalker::CBMFileWalker(const QString& root, const QString& pattern)
    : m_strRoot(WithTrailingSlash(root)), m_strPattern(pattern)
{
}

bool CBMFileWalker::Run()
{
    // The trailing slash is applied again, so Walk always gets a root that ends in one.
    m_strRoot = WithTrailingSlash(m_strRoot);
    return Walk(m_strRoot);
}

bool CBMFileWalker::Walk(const QString& directory)
{
    std::vector<BMDirEntry> entries;
    if (!ListDirectory(directory, entries))
        return false;
    for (const BMDirEntry& entry : entries) {
        if (entry.isDirectory || !MatchFilePattern(entry.name, m_strPattern))
            continue;
        ++m_nFileCount;
        if (!OnFile(directory, entry.name) || m_bStop)
            break;
    }
    for (const BMDirEntry& entry : entries) {
        if (!entry.isDirectory)
            continue;
        ++m_nDirCount;
        const QString path = directory + entry.name + u'/';
        if (!OnDirectory(path))
            break;
        if (m_bRecurse && !m_bStop)
            Walk(path);
        if (m_bStop)
            break;
    }
    return true;
}

bool CBMFileWalker::OnDirectory(const QString& path)
{
    // By default every directory is taken and every file accepted.
    return true;
}

bool CBMFileWalker::OnFile(const QString& directory, const QString& name)
{
    return true;
}
