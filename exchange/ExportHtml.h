#pragma once
// Writes the start folder's subtree as linked HTML pages into a directory that must exist: the
// start folder's page is "index.htm", every folder below it gets "n.htm", numbered depth first.
// A page holds a caption with the folder's name, a table of links to its subfolders' pages, five
// a row, and a table of its bookmarks' links, five a row. Names and addresses are escaped; the
// pages are UTF-8 (or the encoding a derived export asks for) with CRLF line ends and say so.

#include "exchange/ImpExpTask.h"

#include <QByteArray>
#include <QStringList>

class CExportHtml : public CImpExpTask
{
public:
    explicit CExportHtml(IFolderSource* source) : m_pSource(source) {}

    // 0 when the directory does not exist or the start folder's page can't be written, else 1.
    int Run() override;
    // The page numbered n (0: "index.htm") for the item, and the pages of its subtree; 0 when
    // its file can't be created (its subtree is skipped; the parent still links to it).
    int WritePage(TFolderItem item, int n);

    // The pages this export wrote, "index.htm" first, then by number.
    QStringList WrittenPages() const;
    // Whether every page this export began was written whole (a cancel leaves none unwritten).
    bool AllPagesWritten() const { return !m_bPageFailed; }
    // Where the footer's link points.
    static QString MakerWebAddress();

protected:
    IFolderSource* m_pSource = nullptr; // not owned
    // The encoding the pages are written in and declare; UTF-8 when empty.
    QByteArray m_pageEncoding;

private:
    struct SPage;
    bool BeginPage(TFolderItem item, int n, SPage& page);
    void WriteLinks(SPage& page);
    bool EndPage(SPage& page);
    QString PagePath(int n) const;

    int m_nPage = 0; // the number of the last page started
    QList<int> m_written;
    bool m_bPageFailed = false;
};
