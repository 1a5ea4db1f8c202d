#pragma once
// Writes the subtree of the start folder as a Mosaic hotlist, an INI file of menus:
//
//   [User Menu<n>]    one section a folder, numbered from 0 depth first over the export
//   Menu_Name=        the folder's name
//   Menu_Type=TOPLEVEL   in menu 0 only
//   Item<i>=name,address,time   the folder's bookmarks first, numbered from 0 within the menu
//   Item<i>=MENU,UserMenu<n>    then its subfolders
//
// The time is the moment the task was made, as "%y-%b-%j %H:%M:%S". The file is written anew,
// so nothing of an earlier hotlist stays in it. The format escapes nothing, and names and
// addresses are written as they are: the reader takes the address from the first field that
// begins with an address scheme, so commas in names and addresses come back. Only an address with
// a comma and no scheme, which the reader could not tell from the name, has its commas written as
// %2C. Line breaks become blanks. UTF-8, CR LF.

#include "exchange/ImpExpTask.h"

#include <QStringList>

class QDateTime;
class QIODevice;

// The file dialogs' filter of both Mosaic tasks.
inline constexpr const char* kMosaicFileFilter = "*.hot";

class CExportMosaic final : public CImpExpTask
{
public:
    explicit CExportMosaic(IFolderSource* source);

    // Writes the file at the path; 0 when it can't be created or written, else 1 (also after a
    // cancel, with the menus written so far).
    int Run() override;
    int Export(QIODevice& device);

    const QString& GetTimeText() const { return m_strTimeText; }

private:
    struct SMenu
    {
        QStringList m_lines;
    };
    // Adds the menu of the item and, below it, the menus of its subfolders.
    void ExportMenu(TFolderItem item);

    IFolderSource* m_pSource = nullptr; // not owned
    int m_nMenuCounter = 0;
    QString m_strTimeText;
    QList<SMenu> m_menus; // in the order they were begun
};

namespace kestro {

// A moment as the hotlist's time field holds it.
QString MosaicTimeText(const QDateTime& time);

} // namespace kestro
