/*
 * Edits the monitor's on/off state and target folder: a check box, a read-only folder field, and a
 * Browse button that calls the caller's chooser. A note row appears only when
 * kestro::SeesBackgroundCopies() is false. The public members go into the controls on the first
 * show. The chosen folder id is kept as the field's user data, which OK checks before copying
 * everything back.
 */
#include "exchange/MonitorSetDlg.h"

#include "exchange/ClipboardMonitor.h"
#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/util/MessageBox.h"
#include "foundation/util/Utility.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CMonitorSetDlg::CMonitorSetDlg(QWidget* parent) : CBMSkinDialog(parent)
{
    SetCaptionText(QStringLiteral("Monitor setting"));
    CBMSkin::ApplyFace(this);
    const CBMDialogUnits units(font());
    const bool note = !kestro::SeesBackgroundCopies();
    // The note row adds 22 units: the dialog is 112 high instead of 90, and the buttons sit at 92
    // instead of 70.
    resize(units.Size(230, note ? 112 : 90));
    m_pEnable = new QCheckBox(QStringLiteral("&Enable monitor"), this);
    m_pEnable->setProperty("controlId", IDC_ENABLE);
    m_pEnable->setGeometry(units.Rect(12, 34, 120, 10));
    auto* label = new QLabel(QStringLiteral("&Folder:"), this);
    label->setGeometry(units.Rect(12, 52, 28, 8));
    m_pFolder = new QLineEdit(this);
    m_pFolder->setProperty("controlId", IDC_FOLDER);
    m_pFolder->setReadOnly(true);
    m_pFolder->setGeometry(units.Rect(42, 50, 158, 12));
    label->setBuddy(m_pFolder);
    // Until the skin draws the browse icon, the button shows the usual dots.
    const QPixmap browse = CBMSkinBitmaps::Get(197);
    m_pBrowse = browse.isNull() ? new QPushButton(QStringLiteral("..."), this)
                                : new QPushButton(QIcon(browse), QString(), this);
    m_pBrowse->setProperty("controlId", IDC_BROWSE);
    m_pBrowse->setGeometry(units.Rect(204, 49, 14, 14));
    connect(m_pBrowse, &QPushButton::clicked, this, &CMonitorSetDlg::OnBrowse);
    m_pNote = new QLabel(kestro::BackgroundCopiesText(), this);
    m_pNote->setWordWrap(true);
    m_pNote->setGeometry(units.Rect(12, 68, 206, 20));
    m_pNote->setVisible(note);
    AddOkCancelButtons({112, note ? 92 : 70}, {168, note ? 92 : 70});
}

void CMonitorSetDlg::showEvent(QShowEvent* event)
{
    // The members are read on the first show, not in the constructor, so the caller may set them
    // after construction.
    if (!m_bInitialized) {
        m_bInitialized = true;
        m_pEnable->setChecked(m_bEnableMonitor);
        m_pFolder->setText(m_strFolderPath);
        SetDlgItemUserData(this, IDC_FOLDER, m_nFolderId);
    }
    CBMSkinDialog::showEvent(event);
}

void CMonitorSetDlg::OnBrowse()
{
    // The chooser starts from the current folder. With no chooser set, or a cancelled choice,
    // nothing changes.
    int folder = GetDlgItemUserData(this, IDC_FOLDER);
    QString path;
    if (!m_browse || !m_browse(&folder, &path))
        return;
    m_pFolder->setText(path);
    SetDlgItemUserData(this, IDC_FOLDER, folder);
    // The member follows the choice at once, before OK is pressed.
    m_nFolderId = folder;
}

void CMonitorSetDlg::accept()
{
    // Zero or less, including the -1 default, counts as no folder, and the dialog stays open.
    if (GetDlgItemUserData(this, IDC_FOLDER) <= 0) {
        ShowMessageBox(QStringLiteral("You must select a folder!"));
        return;
    }
    m_bEnableMonitor = m_pEnable->isChecked();
    m_strFolderPath = m_pFolder->text();
    m_nFolderId = GetDlgItemUserData(this, IDC_FOLDER);
    CBMSkinDialog::accept();
}
