#include "exchange/ProgressDlg.h"

#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMProgressCtrl.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/util/BMFileWalker.h"
#include "foundation/util/MessageBox.h"
#include "foundation/util/Utility.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTimerEvent>

#include <algorithm>

namespace {

const QColor kFace(207, 207, 207);

// The text as far as the label shows it, elided in the middle so a path keeps both ends. A long
// text is cut first to about as many characters from each end as the label is wide in pixels:
// laying out all of a name megabytes long is what would cost, never the part that is seen.
QString FitToLabel(const QLabel& label, const QString& text)
{
    const QString shown = kestro::CutInMiddle(text, 2 * qsizetype(std::max(label.width(), 1)) + 1);
    return label.fontMetrics().elidedText(shown, Qt::ElideMiddle, label.width());
}

QLabel* MakeStatic(QWidget* parent, int id, const QRect& rect)
{
    auto* label = new QLabel(parent);
    label->setProperty("controlId", id);
    label->setGeometry(rect);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* MakeButton(QWidget* parent, int id, int image, const QString& text, const QRect& rect)
{
    auto* button = new QPushButton(QIcon(CBMSkinBitmaps::Get(image)), text, parent);
    button->setProperty("controlId", id);
    button->setIconSize({16, 16});
    button->setGeometry(rect);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, kFace);
    button->setPalette(palette);
    return button;
}

// Counts the files while keeping the dialog painted and its Cancel alive: a large tree takes a
// while to walk.
class CCountingWalker final : public CBMFileWalker
{
public:
    CCountingWalker(const QString& root, CProgressDlg& dialog)
        : CBMFileWalker(root, QStringLiteral("*.url")), m_dialog(dialog)
    {
        m_bRecurse = true;
    }

    bool OnDirectory(const QString&) override { return KeepGoing(); }
    bool OnFile(const QString&, const QString&) override { return KeepGoing(); }

private:
    bool KeepGoing()
    {
        if (!m_timer.isValid() || m_timer.elapsed() >= 50) {
            m_timer.start();
            m_dialog.SetTexts(m_strRoot, QString(), QString::number(m_nFileCount));
            m_dialog.Pump();
        }
        // The dialog's own flag: a task may keep its cancel elsewhere (the shortcut import's walker).
        if (m_dialog.CancelRequested())
            m_bStop = true;
        return !m_bStop;
    }

    CProgressDlg& m_dialog;
    QElapsedTimer m_timer;
};

} // namespace

CProgressDlg::CProgressDlg(QWidget* parent) : CBMSkinDialog(parent)
{
    SetCaptionText(QStringLiteral("please wait..."));
    CBMSkin::ApplyFace(this);
    const CBMDialogUnits units(font());
    resize(units.Size(277, 107));
    const int ids[3][2] = {{IDC_LABEL1, IDC_VALUE1}, {IDC_LABEL2, IDC_VALUE2}, {IDC_LABEL3, IDC_VALUE3}};
    for (int row = 0; row < 3; ++row) {
        const int y = 34 + row * 14;
        m_pLabels[row] = MakeStatic(this, ids[row][0], units.Rect(14, y, 44, 8));
        m_pValues[row] = MakeStatic(this, ids[row][1], units.Rect(60, y, 203, 8));
    }
    m_pProgress = new CBMProgressCtrl(this);
    m_pProgress->setProperty("controlId", int(IDC_PROGRESS));
    m_pProgress->setGeometry(units.Rect(14, 80, 193, 12));
    m_pOk = MakeButton(this, IDC_OK, 150, QStringLiteral("OK"), units.Rect(213, 79, 50, 14));
    m_pOk->hide();
    m_pCancel = MakeButton(this, IDC_CANCEL, 151, QStringLiteral("&Cancel"), units.Rect(213, 79, 50, 14));
    connect(m_pCancel, &QPushButton::clicked, this, &CProgressDlg::reject);
}

QLabel* CProgressDlg::Label(int id) const
{
    for (int row = 0; row < 3; ++row) {
        if (m_pLabels[row]->property("controlId").toInt() == id)
            return m_pLabels[row];
        if (m_pValues[row]->property("controlId").toInt() == id)
            return m_pValues[row];
    }
    return nullptr;
}

int CProgressDlg::DoModal()
{
    exec();
    return kResultCancel;
}

void CProgressDlg::showEvent(QShowEvent* event)
{
    if (!m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    CBMSkinDialog::showEvent(event);
}

void CProgressDlg::OnInitDialog()
{
    m_pLabels[0]->setText(m_strLabel1);
    m_pLabels[1]->setText(m_strLabel2);
    m_pLabels[2]->setText(m_strLabel3);
    m_pProgress->SetBkColor(kFace);
    m_pProgress->SetRange(0, 100);
    m_pProgress->ShowText(true);
    m_pProgress->SetPos(0);
    m_pProgress->SetStep(1);
    m_nTimerId = startTimer(300);
}

void CProgressDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_nTimerId) {
        CBMSkinDialog::timerEvent(event);
        return;
    }
    killTimer(m_nTimerId);
    m_nTimerId = -1;
    OnTimer();
}

void CProgressDlg::OnTimer()
{
    QString outcome;
    if (m_pTask) {
        m_bRunning = true;
        if (m_bPreCount)
            OnCountUrlFiles();
        else
            m_pTask->Run();
        m_bRunning = false;
        outcome = m_pTask->GetOutcomeMessage();
    }
    // Closed before the box opens: a finished run's dialog is not left standing behind it.
    OnCancel();
    if (!outcome.isEmpty())
        ShowMessageBox(outcome, QString(), QMessageBox::Warning);
}

void CProgressDlg::OnCountUrlFiles()
{
    if (!m_pTask)
        return;
    CCountingWalker walker(m_pTask->GetPath(), *this);
    walker.Run();
    m_nTotal = walker.m_nFileCount;
    if (!m_bCancelRequested)
        m_pTask->Run();
}

void CProgressDlg::reject()
{
    OnCancel();
}

void CProgressDlg::OnCancel()
{
    m_bCancelRequested = true;
    if (m_pTask)
        m_pTask->SetCancel(true);
    // A running task sees the flag at its next look and returns; the dialog closes then.
    if (m_bRunning)
        return;
    if (m_nTimerId != -1) {
        killTimer(m_nTimerId);
        m_nTimerId = -1;
    }
    CBMSkinDialog::done(kResultCancel);
}

void CProgressDlg::SetTexts(const QString& directory, const QString& folder, const QString& item)
{
    m_pValues[0]->setText(FitToLabel(*m_pValues[0], directory));
    m_pValues[1]->setText(FitToLabel(*m_pValues[1], folder));
    m_pValues[2]->setText(FitToLabel(*m_pValues[2], item));
}

void CProgressDlg::EnableCancel(bool enable)
{
    m_pCancel->setEnabled(enable);
}

void CProgressDlg::SetPos(int pos)
{
    m_pProgress->SetPos(pos);
}

void CProgressDlg::Pump()
{
    PumpOneMessage(this);
}
