/*
 * Builds the Logs dialog in dialog units: a read-only edit that keeps Enter and Esc to itself, and
 * buttons of which only Save As and Exit are shown. SetLogText stores the text and displays it.
 * Save As asks the path chooser where to write, starting in the directory remembered in the
 * settings store. It writes the stored text (not the edit's contents) through SaveLogText, then
 * remembers the chosen directory.
 */
#include "verify/LogDlg.h"

#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMFileDialog.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/util/MessageBox.h"
#include "platform/registry/SettingsStore.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>

namespace {

// Settings entry holding the last directory a log was saved to, stored with a trailing slash.
const QString kSection = QStringLiteral("General");
const QString kEntry = QStringLiteral("LOGSaveFileDir");

QPushButton* MakeButton(QWidget* parent, int image, const QString& text, const QRect& rect)
{
    auto* button = new QPushButton(QIcon(CBMSkinBitmaps::Get(image)), text, parent);
    button->setGeometry(rect);
    return button;
}

// Empty when cancelled or nothing was selected; a name typed without a suffix gets ".txt".
QString AskPath(QWidget* parent, const QString& startPath)
{
    QFileDialog dialog(parent, QString(), startPath, QStringLiteral("Text File(*.txt)"));
    kestro::PrepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

namespace kestro::verify {

bool SaveLogText(const QString& path, const QString& text, QString* error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace kestro::verify

// m_chooser starts as AskPath; SetPathChooser can replace it, and a null chooser makes Save As do
// nothing.
CLogDlg::CLogDlg(QWidget* parent) : CBMSkinDialog(parent), m_chooser(AskPath)
{
    CBMSkin::ApplyFace(this);
    SetCaptionText(QStringLiteral("Logs"));
    const CBMDialogUnits units(font());
    resize(units.Size(226, 216));

    m_pLog = new QPlainTextEdit(this);
    m_pLog->setProperty("controlId", int(IDC_LOG));
    m_pLog->setReadOnly(true);
    m_pLog->setGeometry(units.Rect(7, 20, 212, 168));
    // A read-only edit takes its window's face colour under the skin style; this one stays white.
    QPalette white = m_pLog->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    m_pLog->setPalette(white);
    m_pLog->installEventFilter(this);

    // Ok and Clear are built but kept hidden; Button still returns them.
    m_pOk = MakeButton(this, 150, QStringLiteral("&Ok"), units.Rect(7, 195, 50, 14));
    m_pOk->hide();
    m_pClear = MakeButton(this, 191, QStringLiteral("&Clear"), units.Rect(60, 195, 50, 14));
    m_pClear->setPalette(CBMSkin::Palette(m_pClear->palette()));
    m_pClear->hide();
    m_pSaveAs = MakeButton(this, 192, QStringLiteral("&Save As"), units.Rect(113, 195, 50, 14));
    m_pExit = MakeButton(this, 151, QStringLiteral("&Exit"), units.Rect(169, 195, 50, 14));
    connect(m_pSaveAs, &QPushButton::clicked, this, &CLogDlg::OnSaveAs);
    connect(m_pExit, &QPushButton::clicked, this, &CLogDlg::reject);
    m_pExit->setDefault(true);
}

void CLogDlg::SetLogText(const QString& text)
{
    m_strLogText = text;
    m_pLog->setPlainText(text);
}

// Ids 1 and 2 map to Ok and Exit, the control ids to Clear and Save As; any other id gives null.
QPushButton* CLogDlg::Button(int id) const
{
    switch (id) {
    case 1:
        return m_pOk;
    case 2:
        return m_pExit;
    case IDC_CLEAR:
        return m_pClear;
    case IDC_SAVE_AS:
        return m_pSaveAs;
    default:
        return nullptr;
    }
}

bool CLogDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Enter and Esc in the log stay with the log and never close the dialog.
    if (watched == m_pLog && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return CBMSkinDialog::eventFilter(watched, event);
}

void CLogDlg::OnSaveAs()
{
    CSettingsStore settings;
    const QString directory = settings.GetProfileString(kSection, kEntry);
    // A stored "/home/u/logs/" gives "/home/u/logs/URLLog.txt"; with none stored, the bare name is
    // offered.
    const QString start = directory.isEmpty() ? QStringLiteral("URLLog.txt")
                                              : QDir(directory).filePath(QStringLiteral("URLLog.txt"));
    const QString path = m_chooser ? m_chooser(this, start) : QString();
    if (path.isEmpty())
        return;
    QString error;
    if (!kestro::verify::SaveLogText(path, m_strLogText, &error)) {
        qWarning("kestro: log not saved to %s: %s", qPrintable(path), qPrintable(error));
        ShowMessageBox(QString::fromUtf8(kMsgSaveLogFailed), QString(), QMessageBox::Warning);
    }
    // The directory is remembered even when the save failed: "/home/u/a.txt" stores "/home/u/".
    QString chosenDirectory = QFileInfo(path).absolutePath();
    if (!chosenDirectory.endsWith(u'/'))
        chosenDirectory += u'/';
    settings.WriteProfileString(kSection, kEntry, chosenDirectory);
}
