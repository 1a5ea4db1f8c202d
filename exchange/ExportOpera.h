#pragma once
// Writes the subtree of the start folder as a hotlist in the browser's own form:
//
//   Opera Hotlist version 2.0
//   Options: encoding = utf8, version=3
//   per folder:  (empty line) #FOLDER, then NAME=, CREATED=0, VISITED=0, ORDER=0,
//                DESCRIPTION= and SHORT NAME= each on a line of its own after a tab;
//                its subfolders, its bookmarks, and a "-" line
//   per bookmark: (empty line) #URL, NAME= the name, URL= the address, CREATED=0, VISITED=0,
//                ORDER=0, DESCRIPTION= the note, SHORT NAME=
//
// CREATED=0 in bookmark entries too: an empty one marks the older files whose NAME= and URL=
// are swapped (see ImportOpera.h). An empty name is written as "Untitled". Nothing is escaped in the format:
// line breaks in names and addresses become blanks, in notes the browser's own two 0x02 characters. UTF-8, CR
// LF.

#include "exchange/ImpExpTask.h"

class CCrlfWriter;
class QIODevice;

// The file dialogs' filter of both hotlist tasks.
inline constexpr const char* kOperaFileFilter = "*.adr";

class CExportOpera final : public CImpExpTask
{
public:
    explicit CExportOpera(IFolderSource* source) : m_pSource(source) {}

    // Writes the file at the path; 0 when it can't be created or written, else 1 (also after
    // a cancel, every open folder ended).
    int Run() override;
    // The same into an open device.
    int Export(QIODevice& device);

private:
    void ExportFolder(CCrlfWriter& writer, TFolderItem item);
    void ExportBookmarks(CCrlfWriter& writer, TFolderItem item);

    IFolderSource* m_pSource = nullptr; // not owned
};
