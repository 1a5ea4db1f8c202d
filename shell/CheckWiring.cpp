#include "shell/CheckWiring.h"

#include "foundation/db/FieldByKey.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/StatusPanes.h"
#include "store/FileGuards.h"
#include "store/KestroView.h"
#include "store/TabClassView.h"
#include "verify/LogDlg.h"

using namespace kestro::cmd;

namespace {

constexpr int kProgressIntervalMs = 250;

} // namespace

CCheckWiring* CCheckWiring::Install(CMainFrame& frame)
{
    auto* view = qobject_cast<CTabClassView*>(frame.FolderView());
    return view ? new CCheckWiring(frame, *view) : nullptr;
}

CCheckWiring::CCheckWiring(CMainFrame& frame, CTabClassView& view)
    : QObject(&frame), m_frame(frame), m_pView(&view),
      m_pCommands(std::make_unique<CCheckUrlCommands>(*this, &frame))
{
    view.GetTree().SetFileUsers(this);
    // Queued: a run may end inside a command (a file closing), whose work is not over yet.
    connect(m_pCommands.get(), &CCheckUrlCommands::checkFinished, this, &CCheckWiring::ReloadUrlList,
            Qt::QueuedConnection);
    connect(m_pCommands.get(), &CCheckUrlCommands::checkFinished, this, &CCheckWiring::OnCheckFinished);
    m_progressTimer.setInterval(kProgressIntervalMs);
    connect(&m_progressTimer, &QTimer::timeout, this, &CCheckWiring::ShowProgress);
    RegisterCommands();
}

CCheckWiring::~CCheckWiring()
{
    m_pCommands->disconnect(this);
    m_pCommands->StopAndWait();
    if (m_pView)
        m_pView->GetTree().SetFileUsers(nullptr);
}

void CCheckWiring::RegisterCommands()
{
    CCommandTable& table = m_frame.Commands();
    table.SetHandler(kCheckAll, [this] {
        if (!m_pCommands->CheckAll())
            return;
        // The run's end may already have been told (a thread that could not start).
        if (m_pCommands->IsChecking()) {
            ShowProgress();
            m_progressTimer.start();
        }
    });
    // The kept read-only state as well: the frame's cheap test misses a file whose owner may not
    // write it when the program runs with more rights than the owner.
    table.SetEnabledRule(kCheckAll, [this](const SCommandState& state) {
        return CCommandTable::Evaluate(ECommandRule::CheckAll, state) && m_pView &&
               !m_pView->GetGuards().CheckReadOnly();
    });
    table.SetHandler(kStopCheck, [this] { m_pCommands->StopCheck(); });
    table.SetHandler(kUrlLog, [this] { ShowUrlLog(); });
    table.SetHandler(kProgramLog, [this] { ShowProgramLog(); });

    const QPointer<CCheckWiring> self(this);
    m_frame.SetCheckStateSource([self] { return self && self->m_pCommands->IsChecking(); });
    m_frame.SetCheckStopper([self] {
        if (self)
            self->m_pCommands->StopAndWait();
    });
}

QString CCheckWiring::GetCurFilePath() const
{
    return m_pView ? m_pView->GetTree().GetCurFilePath() : QString();
}

bool CCheckWiring::CheckModifyPassword()
{
    return m_pView && m_pView->GetGuards().CheckModifyPassword();
}

void CCheckWiring::IncrementModifyTimes()
{
    if (m_pView)
        m_pView->GetGuards().IncrementModifyTimes(1);
}

void CCheckWiring::OnFileOpened(const QString& path, CNXDBConnect& connection)
{
    // Marks left by a run that never ended (the program was killed); a run on this very file
    // owns its marks.
    if (m_pCommands->IsCheckingFile(path) || CFileGuards::ReadAccess(path) != CFileGuards::EAccess::Writable)
        return;
    QString error;
    if (!kestro::verify::ClearCheckingFlags(connection, &error))
        qWarning("The check marks of %s could not be cleared: %s", qPrintable(path), qPrintable(error));
}

void CCheckWiring::ReleaseFile(const QString& path)
{
    m_pCommands->ReleaseFile(path);
}

void CCheckWiring::ShowProgress()
{
    m_frame.SetStatusText(kestro::status::CheckProgressText(m_pCommands->GetProgress()));
}

void CCheckWiring::OnCheckFinished()
{
    m_progressTimer.stop();
    m_frame.OnCommandStateChanged();
    // Why a run ended early shows here and stays in the program log.
    m_frame.SetStatusText(kestro::status::CheckEndText(
        m_pCommands->GetProgress(), m_pCommands->GetLastRunLog(), m_pCommands->WasLastRunStopped()));
}

void CCheckWiring::ReloadUrlList()
{
    if (m_reload) {
        m_reload();
        return;
    }
    if (auto* list = qobject_cast<CKestroView*>(m_frame.UrlListPane()))
        list->ReloadShownRows();
}

QString CCheckWiring::ReadUrlLog(CNXDBConnect* connection, int urlId)
{
    return GetFieldByKey(connection, QStringLiteral("kt_url"), QStringLiteral("url_id"),
                         QStringLiteral("url_dologs"), urlId);
}

void CCheckWiring::ShowUrlLog()
{
    auto* list = qobject_cast<CKestroView*>(m_frame.UrlListPane());
    const int row = list ? list->GetFirstSelectedRow() : -1;
    if (row < 0)
        return;
    ShowLog(ReadUrlLog(list->GetConnection(), static_cast<int>(list->GetModel().ItemData(row))));
}

void CCheckWiring::ShowProgramLog()
{
    ShowLog(m_pCommands->GetLastRunLog().join(u'\n'));
}

void CCheckWiring::ShowLog(const QString& text)
{
    CLogDlg dialog;
    dialog.SetLogText(text);
    dialog.exec();
}
