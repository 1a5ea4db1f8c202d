/*
 * Implements the URL list commands' user interface with Qt dialogs parented to the owner widget.
 * Each modal runner copies values in, runs the dialog and copies them back only when it was
 * accepted, so a cancel leaves the caller's data untouched.
 */
#include "store/UrlListUi.h"

#include "foundation/db/NXDBConnect.h"
#include "foundation/util/MessageBox.h"
#include "store/UrlPropDlg.h"
#include "store/UrlStatusDlg.h"

bool CUrlListUi::AskYesNo(const QString& text, const QString& caption)
{
    return ShowMessageBox(text, caption, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void CUrlListUi::ShowError(const QString& text)
{
    ShowErrorBox(text);
}

bool CUrlListUi::ChooseFolder(CNXDBConnect* connection, SFolderChoice& choice)
{
    // A fresh chooser over the given connection on each call, so it lists that file's folders.
    CSelectTypeFolderChooser chooser(connection, m_pOwner);
    return chooser.Choose(choice);
}

bool CUrlListUi::RunUrlSheet(CNXDBConnect* connection, UrlPropData& data, bool editExisting)
{
    CUrlPropDlg sheet(m_settings, m_pOwner);
    CSelectTypeFolderChooser chooser(connection, m_pOwner);
    // The sheet's folder picker is a chooser on the same connection, living only for this call.
    sheet.SetFolderChooser(&chooser);
    sheet.m_bEditExisting = editExisting;
    sheet.m_data = data;
    if (sheet.DoModal() != QDialog::Accepted)
        return false;
    data = sheet.m_data;
    return true;
}

void CUrlListUi::PutOnClipboard(const QByteArray& bytes, quint32 format)
{
    m_clipboard.SetOwner(m_pOwner);
    m_clipboard.SetData(bytes, format);
}

bool CUrlListUi::RunUrlStatusDialog(bool* valid, bool* duplicated, bool* updated)
{
    CUrlStatusDlg dialog(m_pOwner);
    dialog.m_bValid = *valid;
    dialog.m_bDuplicate = *duplicated;
    dialog.m_bUpdated = *updated;
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    *valid = dialog.m_bValid;
    *duplicated = dialog.m_bDuplicate;
    *updated = dialog.m_bUpdated;
    return true;
}
