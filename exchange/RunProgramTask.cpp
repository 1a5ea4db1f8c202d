/*
 * Shows the working directory and the program in the progress dialog, then runs the request
 * through RunAndWait. Its callback keeps the dialog pumped and returns false once the task's
 * cancel flag is set. A failure other than a cancel becomes the outcome message.
 */
#include "exchange/RunProgramTask.h"

#include <QDir>

int CRunProgramTask::Run()
{
    if (m_pProgressDlg) {
        m_pProgressDlg->SetTexts(QDir::toNativeSeparators(m_request.workingDirectory), QString(),
                                 m_request.program);
        m_pProgressDlg->Pump();
    }
    m_result = kestro::RunAndWait(m_request, [this] {
        if (m_pProgressDlg)
            m_pProgressDlg->Pump();
        return !m_bCancel;
    });
    // Success returns 1; a cancel returns 0 with no message.
    if (m_result.Succeeded() || m_result.cancelled)
        return m_result.Succeeded() ? 1 : 0;
    // Keeps the last five lines of the trimmed output.
    const QString output = QString::fromLocal8Bit(m_result.output).trimmed().section(u'\n', -5);
    if (!m_result.started)
        SetFailure(QStringLiteral("%1 could not be started: %2").arg(m_request.program, m_result.error));
    else if (m_result.crashed)
        SetFailure(QStringLiteral("%1 ended abnormally: %2").arg(m_request.program, m_result.error));
    else
        SetFailure(
            QStringLiteral("%1 failed with exit code %2.").arg(m_request.program).arg(m_result.exitCode) +
            (output.isEmpty() ? QString() : u'\n' + output));
    return 0;
}
