#pragma once
// Folder trees as directories of Internet shortcut files: one "name.url" file per bookmark,
//
//   [InternetShortcut]
//   URL=address
//
// and one subdirectory per folder. The export writes the start folder's subtree into a chosen
// directory, which must exist; names pass through SafeFileName, so none leaves the directory it
// is written into, and names that clash in one directory are numbered. A subfolder's directory
// that exists already is used again. The import reads such a tree into the start folder, level
// by level, ".url" matched without regard to case; symlinked directories are not entered, and only
// regular files are read. What is not read is counted as not added and the first of it named: a
// FIFO, device or socket, a dangling ".url" link, a linked directory, and every entry that can't
// be examined or read. A subdirectory that can't be listed gets no folder; the rest of the tree is
// read all the same.

#include "exchange/ImpExpTask.h"
#include "foundation/util/BMFileWalker.h"
#include "foundation/util/FileListing.h"

#include <QList>
#include <QStringView>

#include <vector>

class CUniqueFileNames;

namespace kestro {

// Sets the URL of directory + name + ".url": a new file holds just the two lines (UTF-8, CRLF),
// an existing one keeps its other lines and its code page. Where that page can't surely hold the
// address (one it lacks, or any beyond ASCII in a page not known), the address goes into the wide
// section as Windows writes it (and percent-encoded into the plain value). The file is written
// whole or keeps its bytes, and a new one that could not be written is not left: false with the
// reason.
bool WriteUrlFile(const QString& directory, const QString& name, const QString& address, QString* error);
// directory + name + "/", made when missing; empty when it can't be made.
QString MakeSubDir(const QString& directory, const QString& name, QString* error);
// Whether text may be the address of a shortcut: it holds no control character, no line or
// paragraph separator and no mark, embedding, override or isolate of writing direction (which
// can make an address read as another).
bool IsShortcutAddressText(QStringView text);
// The name (the file name without ".url") and the whole URL value ("" when there is none); the
// address of the "InternetShortcut.W" section (UTF-7) when it holds one, as Windows writes an
// address its code page can't hold only there. A value that is not UTF-8 is decoded in the
// charset detected for it. A value that IsShortcutAddressText refuses gives no address. False
// with the reason when the file is no regular file or can't be read.
bool ReadUrlShortcut(const QString& path, QString& name, QString& address, QString* error = nullptr);
// The same, but a URL value that is not UTF-8 is handed back undecoded (address then empty), for
// an import to decode with the others it reads (one address is too short to tell its charset),
// and to judge with IsShortcutAddressText once decoded; leftOut: a value was refused and no
// address is left.
bool ReadUrlShortcut(const QString& path, QString& name, QString& address, QByteArray& undecoded,
                     bool& leftOut, QString* error);

} // namespace kestro

class CExportIE final : public CImpExpTask
{
public:
    explicit CExportIE(IFolderSource* source) : m_pSource(source) {}

    // 0 when the directory does not exist, else 1 (the outcome message lists what failed).
    int Run() override;
    // The folder's bookmarks into directory, each subfolder into a subdirectory; always 1.
    int ExportFolder(TFolderItem item, const QString& directory);

private:
    void ExportLinks(TFolderItem item, const QString& directory, CUniqueFileNames& names);
    void CountFailedWrite(const QString& reason);

    IFolderSource* m_pSource = nullptr; // not owned
    int m_nFailedWrites = 0;
    QString m_strFirstWriteError;
};

// One directory of the import's level queue and the folder that takes its files.
struct ImportDirEntry
{
    QString m_strDirectory; // ends with "/"
    TFolderItem m_hItem = kNoFolderItem;
    // The directory's listing, taken before its folder was added.
    std::vector<BMDirEntry> m_entries;
    std::vector<BMDirEntry> m_leftOut;
};

class CImportIE final : public CBMFileWalker, public CImpExpTask
{
public:
    CImportIE(IBookmarkSink* sink, const QString& root);

    QString GetPath() const override { return m_strRoot; }
    // Stops the walk whatever the value.
    void SetCancel(bool) override { m_bStop = true; }
    // 0 when the root directory could not be listed (or nothing was read), else 1.
    int Run() override;
    // Imports the listed directories of the queue; their subdirectories are listed here, before
    // their folders are added, and go to nextLevel.
    void ImportLevel(const QList<ImportDirEntry>& queue, QList<ImportDirEntry>& nextLevel);
    int ImportUrlFile(const QString& directory, const QString& fileName, TFolderItem item);

    int m_nIncludeSubdir = 0;

private:
    // A shortcut whose address waits for the charset of all such addresses of the import.
    struct SUndecoded
    {
        QString m_strPath;
        QString m_strName;
        QByteArray m_address;
        TFolderItem m_hItem = kNoFolderItem;
    };

    void AddUrl(const QString& name, const QString& address, TFolderItem item);
    void AddUndecoded();
    bool Stopped() const { return m_bStop; }
    // Counts what the listing of the directory left out.
    void CountLeftOut(const ImportDirEntry& entry);

    IBookmarkSink* m_pSink = nullptr; // not owned
    QList<SUndecoded> m_undecoded;
};
