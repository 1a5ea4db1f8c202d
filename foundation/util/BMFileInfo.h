#pragma once
// One file's properties, and a list of them filled by a recursive directory scan.

#include <QList>
#include <QString>

#include <atomic>
#include <ctime>

struct BMDirEntry;

inline constexpr quint32 kFileAttributeReadOnly = 0x1;
inline constexpr quint32 kFileAttributeDirectory = 0x10;
inline constexpr quint32 kFileAttributeNormal = 0x80;
inline constexpr quint32 kFileAttributeInvalid = 0xFFFFFFFF;

class CBMFileInfo
{
public:
    // path := directory + the entry's name; the rest from the file system (links followed).
    void SetFromFindData(const BMDirEntry& entry, const QString& directory, int tag);
    // Leaves the record unchanged when path does not exist.
    void LoadFromPath(const QString& path, int tag);

    QString GetTitle() const;     // name without directory and extension
    QString GetExtension() const; // with its dot, or ""
    QString GetFileName() const { return GetTitle() + GetExtension(); }

    int m_nTag = 0;
    QString m_strPath;
    quint32 m_dwAttributes = kFileAttributeInvalid;
    quint64 m_nSize = 0;
    // Local times as time values; creation is the birth time where the file system keeps one.
    std::time_t m_tCreated = 0;
    std::time_t m_tAccessed = 0;
    std::time_t m_tWritten = 0;

private:
    bool Fill(const QString& fullPath, int tag);
};

enum EFileSortOrder : int
{
    FileSortNone = 0,
    FileSortSizeAscending = 2,
    FileSortSizeDescending = 3,
    FileSortPathAscending = 4,
    FileSortPathDescending = 5,
};

class CBMFileInfoArray
{
public:
    // Inserts before the first element that is not smaller (not greater for the descending
    // orders); any other order appends. Returns the index.
    int AddSorted(const CBMFileInfo& info, int order);

    // Records for directory's files matching pattern and, with recurse, those of its
    // subdirectories first; directories themselves with includeDirectories. Stops soon after
    // *stop is set; *counter rises by one per record. Returns the number of records added.
    int FindFiles(const QString& directory, const QString& pattern, bool recurse, int order,
                  bool includeDirectories, const std::atomic<bool>* stop = nullptr,
                  std::atomic<int>* counter = nullptr);

    int GetSize() const { return static_cast<int>(m_items.size()); }
    const CBMFileInfo& GetAt(int index) const { return m_items.at(index); }
    const CBMFileInfo& operator[](int index) const { return m_items.at(index); }
    void RemoveAll() { m_items.clear(); }
    QList<CBMFileInfo>::const_iterator begin() const { return m_items.cbegin(); }
    QList<CBMFileInfo>::const_iterator end() const { return m_items.cend(); }

private:
    void AddEntry(const BMDirEntry& entry, const QString& directory, int order, std::atomic<int>* counter);

    QList<CBMFileInfo> m_items;
};

namespace kestro {

// Whether two paths name one file: the same device and inode while both exist (links and other
// spellings of a path included); while neither exists yet, the same cleaned absolute path.
bool IsSameFile(const QString& a, const QString& b);

} // namespace kestro
