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
    // When pages were not written, the outcome names the first and why, and how many.
    int Run() override;
    // The page numbered n (0: "index.htm") for the item, and the pages of its subtree; 0 when
    // its page can't be written. A name the page may not take skips its subtree (the parent
    // still links to it). Each page takes its name only once written whole, so an older page of
    // that name is either as it was or replaced whole.
    int WritePage(TFolderItem item, int n);

    // The pages this export wrote, "index.htm" first, then by number.
    QStringList WrittenPages() const;
    // Whether every page this export began was written whole (a cancel leaves none unwritten).
    bool AllPagesWritten() const { return m_nNotWritten == 0; }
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
    // Counts pages that were not written, keeping the first reason.
    void PagesNotWritten(const QString& reason, int count);
    int CountFoldersBelow(TFolderItem item) const;

    int m_nPage = 0; // the number of the last page started
    QList<int> m_written;
    int m_nNotWritten = 0;
    QString m_strPageFailure;
};
