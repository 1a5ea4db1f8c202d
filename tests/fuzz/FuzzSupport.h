#pragma once
// What the fuzz targets share: the fuzzer's bytes as Qt types, and a bookmark sink that keeps
// everything in memory, so an import reader runs whole without a document file.

#include "exchange/ExchangeInterfaces.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

// A deep copy: the fuzzer's buffer ends exactly at size, so an overread is caught.
QByteArray Bytes(const std::uint8_t* data, std::size_t size);

// The bytes as the one file of the run, for readers that take a path; the same path each time.
QString WriteTempFile(const std::uint8_t* data, std::size_t size, const QString& name);

// Stops the run with a message; a broken promise of the code under test is a finding too.
[[noreturn]] void Fail(const char* what);
inline void Expect(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

// Folders and bookmarks as the reader hands them over; folder items are indexes + 1 into
// folders, item 1 being the start folder.
class CMemorySink final : public IBookmarkSink
{
public:
    struct SFolder
    {
        QString name;
        TFolderItem parent = kNoFolderItem;
    };
    struct SUrl
    {
        QString name, address, note;
        bool hasNote = false;
        int folderId = 0;
    };

    CMemorySink();

    TFolderItem Start() const { return 1; }
    int GetFolderId(TFolderItem item) const override;
    QString GetItemPath(TFolderItem item) const override;
    TFolderItem AddFolder(const QString& name, TFolderItem parent, QString* error) override;
    bool AddUrl(const QString& name, const QString& address, int folderId, const QString* note,
                QString* error) override;
    bool Commit(QString* error) override;

    // What the line-based readers promise of what they hand over: the file's own line breaks
    // never in a name or an address (an entity such as &#10; may still make one, so the check
    // needs an input without '&').
    void ExpectNoLineBreaks(const QByteArray& input) const;

    QList<SFolder> folders;
    QList<SUrl> urls;
    // When set, more adds than this (beside the start folder) are a finding: a reader whose work
    // is bounded by its input's size.
    qsizetype maxAdds = -1;

private:
    void ExpectWithinBound() const;
};

} // namespace fuzzsupport
