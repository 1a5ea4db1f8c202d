/*
 * Implements the dialog-backed folder chooser. Choose seeds a CSelectTypeDlg from the
 * SFolderChoice, runs it modally and copies the folder and path back only on acceptance.
 */
#include "store/FolderChooser.h"

#include "foundation/db/NXDBRecordset.h"
#include "store/DBTreeFile.h"
#include "store/SelectTypeDlg.h"

QString CSelectTypeFolderChooser::RootCaption(CNXDBConnect* connection)
{
    QString title;
    CNXDBRecordset recordset(connection);
    // Only the first row's title is read; with no connection, no rows or a failed query the title
    // stays empty.
    if (connection && recordset.Open(QStringLiteral("select file_title from kt_file")) && !recordset.IsEOF())
        recordset.GetFieldString(QStringLiteral("file_title"), title);
    return kestro::FileRootCaption(title);
}

bool CSelectTypeFolderChooser::Choose(SFolderChoice& choice)
{
    CSelectTypeDlg dialog(m_pConnection, m_pParent);
    dialog.SetRootCaption(RootCaption(m_pConnection));
    dialog.SetChosenFolder(choice.current);
    dialog.SetExcludedFolder(choice.excluded);
    dialog.SetRootForbidden(choice.rootForbidden);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice.chosen = dialog.GetChosenFolder();
    choice.path = dialog.GetPathText();
    return true;
}
