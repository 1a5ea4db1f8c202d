/*
 * Helpers for the fuzz targets. Bytes and WriteTempFile hand the fuzzer's input over as a
 * QByteArray or as a file, and Expect and Fail abort the run when a check breaks. CMemorySink
 * records what an import reader adds. Folder items are numbered from 1, where 1 is the Start
 * folder appended by the constructor. AddFolder returns the new folder count as the item, and
 * AddUrl takes that same number as its folderId.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

QByteArray Bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString WriteTempFile(const std::uint8_t* data, std::size_t size, const QString& name)
{
    // Static, so it is created once and every call writes into the same folder. Because the name
    // is fixed, each run overwrites the previous run's file.
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    Expect(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size),
           "the input file can't be written");
    return path;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    // Aborting makes the fuzzer record this input as a crash.
    std::abort();
}

CMemorySink::CMemorySink()
{
    folders.append({QStringLiteral("Start"), kNoFolderItem});
}

int CMemorySink::GetFolderId(TFolderItem item) const
{
    Expect(item >= 1 && item <= TFolderItem(folders.size()), "an unknown folder item");
    return int(item);
}

QString CMemorySink::GetItemPath(TFolderItem item) const
{
    QString path;
    // Walks parents up to kNoFolderItem, prepending each name with a backslash: folder B under
    // Start gives \Start\B.
    for (TFolderItem at = item; at != kNoFolderItem; at = folders[qsizetype(at - 1)].parent) {
        Expect(at <= TFolderItem(folders.size()), "an unknown folder item");
        path.prepend(u'\\' + folders[qsizetype(at - 1)].name);
    }
    return path;
}

TFolderItem CMemorySink::AddFolder(const QString& name, TFolderItem parent, QString* error)
{
    Expect(parent >= 1 && parent <= TFolderItem(folders.size()), "a folder under an unknown parent");
    Expect(error != nullptr, "no place for the reason");
    // Appended last, so the new folder's item is the new size: the first folder under Start
    // becomes 2.
    folders.append({name, parent});
    ExpectWithinBound();
    return TFolderItem(folders.size());
}

bool CMemorySink::AddUrl(const QString& name, const QString& address, int folderId, const QString* note,
                         QString* error)
{
    Expect(folderId >= 1 && folderId <= int(folders.size()), "a bookmark in an unknown folder");
    Expect(error != nullptr, "no place for the reason");
    // hasNote keeps a null note apart from an empty one.
    urls.append({name, address, note ? *note : QString(), note != nullptr, folderId});
    ExpectWithinBound();
    return true;
}

void CMemorySink::ExpectWithinBound() const
{
    if (maxAdds >= 0)
        Expect(folders.size() + urls.size() <= maxAdds + 1,
               "more folders and bookmarks than the input holds");
}

void CMemorySink::ExpectNoLineBreaks(const QByteArray& input) const
{
    if (input.contains('&'))
        return;
    const auto breaks = [](const QString& text) { return text.contains(u'\n') || text.contains(u'\r'); };
    for (const SFolder& folder : folders)
        Expect(!breaks(folder.name), "a line break in a folder name");
    for (const SUrl& url : urls)
        Expect(!breaks(url.name) && !breaks(url.address), "a line break in a bookmark name or address");
}

bool CMemorySink::Commit(QString*)
{
    // Nothing is stored beyond the lists, so Commit always succeeds and leaves the error
    // untouched.
    return true;
}

} // namespace fuzzsupport
