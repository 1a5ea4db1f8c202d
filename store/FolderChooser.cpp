#include "store/FolderChooser.h"

#include "store/SelectTypeDlg.h"

bool CSelectTypeFolderChooser::Choose(SFolderChoice& choice)
{
    CSelectTypeDlg dialog(m_pConnection, m_pParent);
    dialog.SetRootCaption(m_strRootCaption);
    dialog.SetChosenFolder(choice.current);
    dialog.SetExcludedFolder(choice.excluded);
    dialog.SetRootForbidden(choice.rootForbidden);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice.chosen = dialog.GetChosenFolder();
    choice.path = dialog.GetPathText();
    return true;
}
