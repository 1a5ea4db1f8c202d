#pragma once
// Turns the start folder's subtree into a compiled HTML Help file: the HTML pages, an overview
// page "About.htm", and the contents (N.hhc), index (N.hhk) and project (N.hhp) files beside them
// in the destination, N being the folder's name as a file name; then the compiler (chmcmd) builds
// N.chm. A name that is not plain ASCII gives the files the name "Kestro" (the compiler takes the
// file names of a project as bytes), and Kestro.chm becomes N.chm; the help file's title and its
// window's caption keep the folder's name. The project lists the pages in the destination: this
// export's, the overview, and any other page there (a page of the user's that a bookmark names).
// The project files declare Chinese (PRC), language 0x804, and are written in GB18030, the code
// page viewers read them in. Nothing is written through a symbolic link or into anything but a
// regular file: the compiler works in a folder of the program's own inside the destination, and
// its file is moved out from there; it takes the files the project lists and no others. A page
// that could not be made ends the export before the compile. The compile succeeded when the
// compiler said so with exit code 0 and left its file; the folder goes afterwards, with what it
// holds, and one that a killed run left goes with the next compile into that directory.

#include "exchange/ExportHtml.h"

#include <QDate>

#include <functional>

class CRunProgramTask;

class CExportChm final : public CExportHtml
{
public:
    // The pages are written in GB18030 too: the compiler takes their titles as bytes into the
    // help file, which viewers read in the code page of its language.
    explicit CExportChm(IFolderSource* source) : CExportHtml(source) { m_pageEncoding = "GB18030"; }
    ~CExportChm() override;

    // 0 when the pages or the compile failed, else 1.
    int Run() override;
    int BuildChm();
    // Cancel reaches the compiler too.
    void SetCancel(bool cancel) override;

    // The text between "<title>" and "</title>" on the first line holding "<title>", read in the
    // charset the page names (else UTF-8, or the one detected); empty when the file can't be
    // read or has none.
    static QString GetHtmlTitle(const QString& path);
    // The pages a project lists: the regular files of the directory that match "*.htm" and whose
    // names the compiler finds as they are, in the order of the listing; links, FIFOs and devices
    // are left out. False with the reason when the directory can't be listed.
    static bool ListPages(const QString& directory, QStringList& pages, QString* error);
    // The three project files, for the files' base name, the folder's name (or the title), the
    // pages and the day.
    static QByteArray ContentsFile(const QString& folderName, const QStringList& pages,
                                   const QStringList& titles);
    static QByteArray IndexFile(const QStringList& pages, const QStringList& titles);
    static QByteArray ProjectFile(const QString& base, const QString& title, const QStringList& pages,
                                  const QDate& date);
    // The folder's name as the title and the caption of a project can hold it; "Untitled" when
    // empty.
    static QString ProjectTitle(const QString& folderName);
    // The overview page, as stored in the program.
    static QByteArray AboutPage();
    // Letters and digits of ASCII, blanks and "-_.()": names the compiler finds as they are.
    static bool IsPlainFileName(const QString& name);

    // The compiled file, once built.
    QString ChmPath() const { return m_strChmPath; }

    QString m_strCompiler = QStringLiteral("chmcmd"); // a path, or a name looked up in PATH
    QDate m_date = QDate::currentDate();
    // Called with the compiled file after a compile that succeeded.
    std::function<void(const QString& chmPath)> m_onBuilt;

private:
    bool WriteFile(const QString& path, const QByteArray& bytes);
    // The start folder's name as the compiled file's name, and where that file goes.
    QString BaseName() const;
    QString ChmTarget() const;
    // The message of a CHM file that was not made, and why.
    QString NotCreatedMessage(const QString& why) const;

    CRunProgramTask* m_pCompile = nullptr; // while the compiler runs
    QString m_strChmPath;
};
