#pragma once
// Writes the subtree of the start folder as a Netscape bookmark file, the form browsers read:
//
//   <!DOCTYPE NETSCAPE-Bookmark-file-1>, a comment, the META charset line, TITLE, H1, <DL><p>
//   per folder:  <indent><DT><H3 FOLDER  ADD_DATE="0">name</H3>
//                <indent>\t<DL><p>  the subfolders, then the links  <indent>\t</DL><p>
//   per link:    <indent>\t\t<DT><A HREF="address" ADD_DATE="0" ...>name</A>
//                <indent>\t\t\t<DD>note     (only for a note that is not empty)
//   and </DL><p> at the end.
//
// The indent is four blanks a level below the exported folder, down to 100 levels. Names,
// addresses and notes are escaped, line breaks in names and addresses as character references;
// the file is UTF-8 with CRLF line ends.

#include "exchange/ImpExpTask.h"

#include "exchange/ExchangeText.h"

#include <memory>

class QIODevice;

// The file dialogs' filter of both Netscape tasks: browsers name their file "bookmarks.html".
inline constexpr const char* kNetscapeFileFilter = "*.htm *.html";

class CExportNetscape final : public CImpExpTask
{
public:
    explicit CExportNetscape(IFolderSource* source) : m_pSource(source) {}

    // Writes the file at the path; 1 when the walk ran to its end or was cancelled, 0 when the
    // file can't be created or written.
    int Run() override;
    // The same into an open device.
    int Export(QIODevice& device);
    // The folder with its whole subtree, its lines indent blanks in; always 1.
    int ExportFolder(QIODevice& device, TFolderItem item, int indent);

private:
    // The folder's own bookmarks, each with its note.
    void ExportLinks(QIODevice& device, TFolderItem item, const QString& blanks);
    void Write(QIODevice& device, const QString& text);

    IFolderSource* m_pSource = nullptr; // not owned
    std::unique_ptr<CCrlfWriter> m_pWriter;
};
