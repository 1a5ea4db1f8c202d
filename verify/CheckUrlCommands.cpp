#include "verify/CheckUrlCommands.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/util/BMFileInfo.h"
#include "platform/registry/SettingsStore.h"
#include "platform/secrets/SecretStore.h"
#include "verify/CheckActionRunner.h"

#include <system_error>

SCheckRunSettings LoadCheckRunSettings(const QString& documentPath)
{
    SCheckRunSettings settings;
    settings.documentPath = documentPath;
    settings.databasePassword = GetDocumentDatabasePassword();
    const CSettingsStore store;
    const QString section = QStringLiteral("SystemOption");
    settings.proxy.use = store.GetProfileInt(section, QStringLiteral("HttpProxy"), 0) != 0;
    settings.proxy.server = store.GetProfileString(section, QStringLiteral("SvrName"));
    settings.proxy.port = store.GetProfileInt(section, QStringLiteral("SvrPort"), 0);
    settings.proxy.user = store.GetProfileString(section, QStringLiteral("UserName"));
    if (settings.proxy.use)
        settings.proxy.password = CSecretStore().ReadSecret(section, QStringLiteral("Passwd"));
    return settings;
}

CCheckUrlCommands::CCheckUrlCommands(ICheckUrlHost& host, QObject* notifyWindow, QObject* parent)
    : QObject(parent), m_host(host), m_ownActions(std::make_unique<CCheckActionRunner>(notifyWindow)),
      m_pActions(m_ownActions.get())
{
}

CCheckUrlCommands::CCheckUrlCommands(ICheckUrlHost& host, ICheckActions* actions, SettingsSource settings,
                                     QObject* parent)
    : QObject(parent), m_host(host), m_pActions(actions), m_settings(std::move(settings))
{
}

CCheckUrlCommands::~CCheckUrlCommands()
{
    StopAndWait();
}

bool CCheckUrlCommands::CheckAll()
{
    // One run at a time: a second one would mail, ask and download everything twice.
    if (m_run)
        return false;
    // The file is named before the gate's box can wait; a run starts only on the file still current.
    const QString path = m_host.GetCurFilePath();
    if (path.isEmpty() || !m_host.CheckModifyPassword() || m_host.GetCurFilePath() != path)
        return false;
    SCheckRunSettings settings = m_settings ? m_settings(path) : LoadCheckRunSettings(path);
    settings.documentPath = path;
    auto run = std::make_shared<CCheckUrlThread>(std::move(settings), m_pActions);
    const quint64 runId = ++m_nRunId;
    // Loaded on this thread for the run's length: what loading allocates for good (the linker's
    // records of the libraries that stay, OpenSSL's state) is then not left among the memory the
    // run's threads free, where it would keep their pages from going back to the system.
    m_curl = kestro::http::UseCurlLibrary();
    try {
        m_worker = std::thread([this, run, runId] {
            run->InitInstance();
            // This object waits for the worker before it goes, so it is there to receive this.
            QMetaObject::invokeMethod(
                this, [this, runId] { OnRunEnded(runId); }, Qt::QueuedConnection);
        });
        m_run = std::move(run);
    } catch (const std::system_error& error) {
        m_curl.reset();
        m_lastRunLog = {QStringLiteral("the check could not be started: ") +
                        QString::fromLocal8Bit(error.what())};
    }
    m_host.IncrementModifyTimes();
    return true;
}

bool CCheckUrlCommands::StopCheck()
{
    if (m_run)
        m_run->Stop();
    return true;
}

bool CCheckUrlCommands::IsCheckingFile(const QString& documentPath) const
{
    return m_run && kestro::IsSameFile(m_run->GetDocumentPath(), documentPath);
}

void CCheckUrlCommands::StopAndWait()
{
    if (!m_run)
        return;
    m_run->Stop();
    Release();
}

void CCheckUrlCommands::ReleaseFile(const QString& documentPath)
{
    if (IsCheckingFile(documentPath))
        StopAndWait();
    if (m_strMarksLeftOn.isEmpty() || !kestro::IsSameFile(m_strMarksLeftOn, documentPath))
        return;
    CNXDBConnect connection;
    QString error;
    if (connection.OpenJet(documentPath, QString(), GetDocumentDatabasePassword()) &&
        kestro::verify::ClearCheckingFlags(connection, &error)) {
        m_strMarksLeftOn.clear();
        return;
    }
    qWarning("kestro: the check marks of %s could not be cleared: %s", qPrintable(documentPath),
             qPrintable(error.isEmpty() ? connection.GetLastError() : error));
}

void CCheckUrlCommands::OnRunEnded(quint64 runId)
{
    // A run already waited for by StopAndWait has been released before its message came.
    if (!m_run || runId != m_nRunId)
        return;
    Release();
}

void CCheckUrlCommands::Release()
{
    if (m_worker.joinable())
        m_worker.join();
    // After the run's threads, whose ends run some of OpenSSL: what stays of it gives those
    // pages back as libcurl goes.
    m_curl.reset();
    m_lastRunLog = m_run->GetRunLog();
    m_lastProgress = m_run->GetProgress();
    m_bLastRunStopped = m_run->IsAborted();
    if (m_run->LeftMarks())
        m_strMarksLeftOn = m_run->GetDocumentPath();
    m_run.reset();
    // The run's threads are gone, but the allocator arenas they had of their own keep the pages
    // of every page and row they held; they go back to the system now, not at the next run.
    m_freeMemoryTrim.Request();
    emit checkFinished();
}
