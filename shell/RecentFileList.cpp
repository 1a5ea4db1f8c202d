/*
 * Keeps recent files newest first as cleaned absolute paths, capped at the size fixed at
 * construction, and reads and writes them as numbered entries in the settings store. Add drops any
 * entry naming the same file before it prepends, so a file appears only once. Save walks all 15
 * slots, so slots beyond a shorter list are emptied.
 */
#include "shell/RecentFileList.h"

#include "platform/registry/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("Recent File List");

QString Entry(int index)
{
    // Entries are numbered from 1: index 0 is "File1".
    return QStringLiteral("File%1").arg(index + 1);
}

// Two names of one file count as one entry.
bool SamePath(const QString& a, const QString& b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

} // namespace

// For example, 0 becomes 1 and 20 becomes 15.
CRecentFileList::CRecentFileList(int size) : m_nSize(qBound(1, size, kMaxSize)) {}

void CRecentFileList::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    Remove(path);
    m_files.prepend(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // With a size of 10 and ten entries, the new path makes eleven and the oldest drops.
    while (m_files.size() > m_nSize)
        m_files.removeLast();
}

void CRecentFileList::Remove(const QString& path)
{
    m_files.removeIf([&](const QString& entry) { return SamePath(entry, path); });
}

void CRecentFileList::Load(const CSettingsStore& settings)
{
    m_files.clear();
    for (int i = 0; i < m_nSize; ++i) {
        const QString path = settings.GetProfileString(kSection, Entry(i));
        // Stored values are compared exactly here, not through SamePath, and are not cleaned.
        if (!path.isEmpty() && !m_files.contains(path))
            m_files.append(path);
    }
}

bool CRecentFileList::Save(CSettingsStore& settings) const
{
    bool ok = true;
    for (int i = 0; i < kMaxSize; ++i) {
        const QString path = m_files.value(i);
        // An empty value where nothing was ever written stays unwritten.
        if (!path.isEmpty() || !settings.GetProfileString(kSection, Entry(i)).isEmpty())
            ok = settings.WriteProfileString(kSection, Entry(i), path) && ok;
    }
    return ok;
}

QString CRecentFileList::MenuText(int index) const
{
    QString path = QDir::toNativeSeparators(m_files.value(index));
    // An ampersand in a path is not a mnemonic.
    path.replace(u'&', QLatin1String("&&"));
    // Index 0 and "C:\A&B" give "&1 C:\A&&B".
    return QStringLiteral("&%1 %2").arg(index + 1).arg(path);
}
