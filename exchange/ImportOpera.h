#pragma once
// Reads a hotlist into the start folder. An entry is a "#FOLDER", "#URL" or other "#" line and
// the KEY=value lines after it, up to the next "#" or "-" line; keys are found in any order and
// any case, after leading blanks and tabs, so the ID= lines that the browser writes first, and a
// name's stray second line, change nothing. A folder's entries run to its "-" line; a "-" at the
// top ends the import. NAME= is the title and URL= the address, DESCRIPTION= the note; the
// trash folder (TRASH FOLDER=YES) is not imported, nor are separators.
//
// Files written by older versions of this program have the two swapped: a bookmark entry with
// an empty CREATED= line whose NAME= is more plainly an address than its URL= is read the other
// way round. An address begins with a scheme and "//", or with a scheme written without them
// ("mailto:", "javascript:"), or is a host name with no scheme ("www.example.com"); a title with a
// colon ("Re:Zero - Wiki") is none.

#include "exchange/ImpExpTask.h"

#include <QStringList>

class CImportOpera final : public CImpExpTask
{
public:
    explicit CImportOpera(IBookmarkSink* sink) : m_pSink(sink) {}

    // Reads the file at the path; 0 when it can't be read, else 1. What was added stays.
    int Run() override;
    // The same from the file's bytes.
    int Import(const QByteArray& fileBytes);

private:
    struct SEntry;
    // The entry whose keyword line is lines[at], its KEY=value lines up to the next entry or end.
    static SEntry ReadEntry(const QStringList& lines, qsizetype& at);
    void AddBookmark(const SEntry& entry, TFolderItem parent);

    IBookmarkSink* m_pSink = nullptr; // not owned
};
