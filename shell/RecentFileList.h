#pragma once
// The recent-file list: newest first, kept in "Recent File List" as "File1", "File2", ...

#include <QString>
#include <QStringList>

class CSettingsStore;

class CRecentFileList final
{
public:
    static constexpr int kMaxSize = 15;
    static constexpr int kDefaultSize = 10;

    // Sizes outside 1 to 15 are brought inside.
    explicit CRecentFileList(int size = kDefaultSize);

    int Size() const { return m_nSize; }
    const QStringList& Files() const { return m_files; }
    bool IsEmpty() const { return m_files.isEmpty(); }
    QString First() const { return m_files.value(0); }

    // Puts the path at the top; a path already in the list moves there.
    void Add(const QString& path);
    void Remove(const QString& path);
    void Clear() { m_files.clear(); }

    void Load(const CSettingsStore& settings);
    // Writes every entry and empties the values beyond them.
    bool Save(CSettingsStore& settings) const;

    // The menu text of entry i: "&1 path".
    QString MenuText(int index) const;

private:
    int m_nSize = kDefaultSize;
    QStringList m_files;
};
