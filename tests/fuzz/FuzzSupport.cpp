#include "tests/fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

QByteArray Bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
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
    folders.append({name, parent});
    return TFolderItem(folders.size());
}

bool CMemorySink::AddUrl(const QString& name, const QString& address, int folderId, const QString* note,
                         QString* error)
{
    Expect(folderId >= 1 && folderId <= int(folders.size()), "a bookmark in an unknown folder");
    Expect(error != nullptr, "no place for the reason");
    urls.append({name, address, note ? *note : QString(), note != nullptr, folderId});
    return true;
}

bool CMemorySink::Commit(QString*)
{
    return true;
}

} // namespace fuzzsupport
