/*
 * Builds the path chooser in dialog units and fills its controls from the public fields the first
 * time it is shown. OK runs CheckPath on the trimmed text, and only when that gives no reason
 * copies the path, with forward slashes, and the box's state back into those fields. The browse
 * button asks for a directory, a file to save or a file to open, chosen by the mode flags. The
 * fields must be set before the dialog is shown, since they are read only at its first show.
 */
#include "exchange/SelDirDlg.h"

#include "exchange/ExchangeSetDlg.h"
#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMFileDialog.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/util/MessageBox.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

CSelDirDlg::CSelDirDlg(QWidget* parent) : CBMSkinDialog(parent)
{
    CBMSkin::ApplyFace(this);
    const CBMDialogUnits units(font());
    resize(units.Size(307, 110));
    m_pPath = new QLineEdit(this);
    m_pPath->setProperty("controlId", int(IDC_PATH));
    m_pPath->setGeometry(units.Rect(14, 44, 256, 14));
    m_pLabel = new QLabel(this);
    m_pLabel->setProperty("controlId", int(IDC_LABEL));
    m_pLabel->setGeometry(units.Rect(14, 32, 200, 9));
    m_pLabel->setBuddy(m_pPath);
    m_pBrowse = new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QString(), this);
    m_pBrowse->setProperty("controlId", int(IDC_BROWSE));
    m_pBrowse->setGeometry(units.Rect(272, 44, 20, 14));
    m_pBrowse->setToolTip(QStringLiteral("Browse"));
    m_pIncludeSubdir = new QCheckBox(QStringLiteral("&Include subdirectory"), this);
    m_pIncludeSubdir->setProperty("controlId", int(IDC_INCLUDE_SUBDIR));
    m_pIncludeSubdir->setGeometry(units.Rect(14, 62, 150, 10));
    m_pSettings = new QPushButton(QStringLiteral("&Settings..."), this);
    m_pSettings->setProperty("controlId", int(IDC_SETTINGS));
    m_pSettings->setGeometry(units.Rect(14, 87, 50, 14));
    m_pSettings->hide(); // never shown
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(units.Rect(7, 78, 293, 2));
    AddOkCancelButtons({188, 87}, {243, 87}, &m_pOk, &m_pCancel);
    connect(m_pBrowse, &QPushButton::clicked, this, &CSelDirDlg::OnBrowse);
    connect(m_pSettings, &QPushButton::clicked, this, &CSelDirDlg::OnSettings);
}

// A dialog closed any way other than OK gives IDC_CANCEL.
int CSelDirDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDC_OK : IDC_CANCEL;
}

QString CSelDirDlg::FilterText() const
{
    // With name "Shortcuts" and pattern "*.url" this gives "Shortcuts (*.url)"; with no name,
    // "*.url".
    return m_strFilterName.isEmpty() ? m_strFilter
                                     : QStringLiteral("%1 (%2)").arg(m_strFilterName, m_strFilter);
}

void CSelDirDlg::showEvent(QShowEvent* event)
{
    // Only the first show loads the fields, so showing the dialog again keeps what the user typed.
    if (!m_bInitialised) {
        OnInitDialog();
        m_bInitialised = true;
    }
    CBMSkinDialog::showEvent(event);
}

void CSelDirDlg::OnInitDialog()
{
    m_pPath->setText(QDir::toNativeSeparators(m_strPath));
    m_pIncludeSubdir->setChecked(m_bIncludeSubdir);
    // A hidden box still keeps the checked state it was given, and OK reads it back.
    m_pIncludeSubdir->setVisible(m_bShowIncludeSubdir);
    m_pLabel->setText(m_bExportMode ? QStringLiteral("&Destination directory:")
                                    : QStringLiteral("&Source directory:"));
    m_pPath->setFocus();
}

void CSelDirDlg::OnBrowse()
{
    const QString current = m_pPath->text().trimmed();
    QString chosen;
    // The folder flag wins over the mode: with it set, even an export asks for a directory.
    if (m_bBrowseForFolder) {
        chosen = kestro::GetExistingDirectory(this, QStringLiteral("Select directory:"), current);
    } else if (m_bExportMode) {
        chosen = kestro::GetSaveFileName(this, GetCaptionText(), current, FilterText());
    } else {
        chosen = kestro::GetOpenFileName(this, GetCaptionText(), current, FilterText());
    }
    // An empty result, from a cancelled file dialog, leaves the typed path as it was.
    if (!chosen.isEmpty())
        m_pPath->setText(QDir::toNativeSeparators(chosen));
}

void CSelDirDlg::OnSettings()
{
    if (m_bExportMode) {
        CExportSetDlg dialog(this);
        // The settings are copied only when that dialog is accepted; otherwise the fields keep
        // their values.
        if (dialog.exec() == QDialog::Accepted) {
            m_nExportOverwriteSame = dialog.m_bOverwriteSame;
            m_nExportOnlyNew = dialog.m_bOnlyNew;
            m_nExportLayout = dialog.m_nLayout;
            m_nExportOverwriteBy = dialog.m_nOverwriteBy;
        }
        return;
    }
    CImportSetDlg dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        m_nImportIgnoreScope = dialog.m_nIgnoreScope;
        m_nImportIgnoreDuplicates = dialog.m_bIgnoreDuplicates;
        m_nImportOnlyNew = dialog.m_bOnlyNew;
    }
}

QString CSelDirDlg::CheckPath(const QString& path, bool exportMode, bool folder)
{
    // A path of blanks only counts as empty; the wording follows what is asked for.
    if (path.trimmed().isEmpty())
        return folder ? QStringLiteral("Please enter a directory.")
                      : QStringLiteral("Please enter a file name.");
    // The path is tested with forward slashes, and the message shows it with the system's
    // separators.
    const QFileInfo info(QDir::fromNativeSeparators(path.trimmed()));
    const QString shown = QDir::toNativeSeparators(info.filePath());
    if (folder) {
        if (!info.isDir())
            return QStringLiteral("The directory %1 does not exist.").arg(shown);
        return {};
    }
    if (!exportMode) {
        if (!info.isFile())
            return QStringLiteral("The file %1 does not exist.").arg(shown);
        return {};
    }
    // An export's file itself need not exist, but it must not be a directory. Its directory must
    // exist, resolved against the current directory: for "out/x.html" with no "out", the message
    // names the absolute path of "out".
    if (info.isDir())
        return QStringLiteral("%1 is a directory; please enter a file name.").arg(shown);
    if (!info.absoluteDir().exists())
        return QStringLiteral("The directory %1 does not exist.")
            .arg(QDir::toNativeSeparators(info.absolutePath()));
    return {};
}

void CSelDirDlg::accept()
{
    const QString path = m_pPath->text().trimmed();
    const QString refusal = CheckPath(path, m_bExportMode, m_bBrowseForFolder);
    if (!refusal.isEmpty()) {
        ShowMessageBox(refusal, QString(), QMessageBox::Warning);
        m_pPath->setFocus();
        return;
    }
    // The stored path is trimmed and uses forward slashes, whatever was typed.
    m_strPath = QDir::fromNativeSeparators(path);
    m_bIncludeSubdir = m_pIncludeSubdir->isChecked();
    CBMSkinDialog::accept();
}
