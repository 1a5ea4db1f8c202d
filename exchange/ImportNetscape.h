#pragma once
// Reads a Netscape bookmark file into the start folder, or a file root (whose top-level links go
// into a new folder named after the imported file): the first top-level <DL> list, each
// <DT><H3>name</H3> followed by its own <DL> list becoming a subfolder, each <DT><A HREF="...">
// a bookmark, a <DD> after a link its note. One pass over the bytes: tags are found once, their
// names compared without regard to case, entities decoded, the file's line breaks (LF, CR LF or
// a lone CR) dropped from names and addresses, control characters from names. A note runs to
// the next tag that starts an item or ends a list. An entry that can't be read (no address, a
// broken tag) is skipped and counted; a missing end tag ends what it would have closed. A file
// without a list says that no bookmarks were found.

#include "exchange/ImpExpTask.h"

#include <QByteArray>

class CImportNetscape final : public CImpExpTask
{
public:
    explicit CImportNetscape(IBookmarkSink* sink) : m_pSink(sink) {}

    // Reads the file at the path; 0 when it can't be read, when cancelled or when it holds no
    // list, else 1. What was added stays in every case.
    int Run() override;
    // The same from the file's bytes.
    int Import(const QByteArray& fileBytes);

private:
    struct SLink;
    int Parse(const QByteArray& utf8);
    void AddLink(SLink& link, TFolderItem parent);
    // The folder, named after the imported file, that takes the top-level links when the start
    // is a file root; made with the first of them.
    TFolderItem LinksFolder();

    IBookmarkSink* m_pSink = nullptr; // not owned
    TFolderItem m_hLinksFolder = kNoFolderItem;
    bool m_bLinksFolderTried = false;
};
