#pragma once
// The modal dialog that runs one task: three label and value rows, a percentage bar and Cancel.
// Shown, it starts the task once from a 300 ms timer, lets it report through the task context,
// closes when the task returns and then shows the task's outcome message, if any. Cancel
// sets the task's cancel flag; the dialog closes once the task has seen it.

#include "exchange/ImpExpTask.h"
#include "foundation/ui/BMSkinDialog.h"

#include <QString>

class CBMProgressCtrl;
class QLabel;
class QPushButton;

class CProgressDlg final : public CBMSkinDialog, public ITaskContext
{
    Q_OBJECT
public:
    enum Control
    {
        IDC_OK = 1,
        IDC_CANCEL = 2,
        IDC_PROGRESS = 1101,
        IDC_LABEL1 = 1104,
        IDC_VALUE1 = 1105,
        IDC_LABEL2 = 1106,
        IDC_VALUE2 = 1107,
        IDC_LABEL3 = 1108,
        IDC_VALUE3 = 1109,
    };
    static constexpr int kResultCancel = 2;

    explicit CProgressDlg(QWidget* parent = nullptr);

    // Runs the task; always gives IDCANCEL, whatever happened (the task holds its outcome).
    int DoModal();
    // The pre-count run: the "*.url" files under the task's directory set the total; the dialog
    // stays painted and Cancel ends the walk (the task is then not run).
    void OnCountUrlFiles();
    bool CancelRequested() const { return m_bCancelRequested; }

    // Each text is elided to what its label shows before the label sees it.
    void SetTexts(const QString& directory, const QString& folder, const QString& item) override;
    void SetTotal(int total) override { m_nTotal = total; }
    int GetTotal() const override { return m_nTotal; }
    void EnableCancel(bool enable) override;
    void SetPos(int pos) override;
    void Pump() override;

    CBMProgressCtrl* ProgressBar() const { return m_pProgress; }
    QPushButton* CancelButton() const { return m_pCancel; }
    QPushButton* OkButton() const { return m_pOk; }
    QLabel* Label(int id) const;

    // Set before the dialog is shown.
    QString m_strLabel1 = QStringLiteral("Directory:");
    QString m_strLabel2 = QStringLiteral("Folder:");
    QString m_strLabel3 = QStringLiteral("Progress:");
    CImpExpTask* m_pTask = nullptr; // not owned; must be set before the dialog is shown
    bool m_bPreCount = false;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void OnInitDialog();
    void OnTimer();
    void OnCancel();

    int m_nTotal = 1;
    int m_nTimerId = -1;
    bool m_bInitialised = false;
    bool m_bRunning = false;
    bool m_bCancelRequested = false;
    CBMProgressCtrl* m_pProgress = nullptr; // children of the dialog
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pOk = nullptr;
    QLabel* m_pLabels[3] = {};
    QLabel* m_pValues[3] = {};
};
