#pragma once
// "&Check All" and "&Stop Check" of the folder tree: one check run at a time, on a worker of its
// own. The run is shared with its worker; its end comes back to the UI thread as a queued call.
// Closing the program or the run's file stops the run and waits for its worker.

#include "foundation/ui/FreeMemoryTrim.h"
#include "platform/http/CurlLibrary.h"
#include "verify/CheckUrlThread.h"

#include <QObject>

#include <functional>
#include <memory>
#include <thread>

class CCheckActionRunner;

// What a check run needs of the folder tree and its open files.
class ICheckUrlHost
{
public:
    virtual ~ICheckUrlHost() = default;
    // The path of the current document file.
    virtual QString GetCurFilePath() const = 0;
    // The current file's modification-password gate; false when the user did not pass it.
    virtual bool CheckModifyPassword() = 0;
    // Raises the current file's modify counter by one.
    virtual void IncrementModifyTimes() = 0;
};

class CCheckUrlCommands final : public QObject
{
    Q_OBJECT
public:
    using SettingsSource = std::function<SCheckRunSettings(const QString& documentPath)>;

    // The program's actions (their sounds tell notifyWindow) and settings.
    CCheckUrlCommands(ICheckUrlHost& host, QObject* notifyWindow = nullptr, QObject* parent = nullptr);
    // actions outlive this object; settings may be empty for the program's.
    CCheckUrlCommands(ICheckUrlHost& host, ICheckActions* actions, SettingsSource settings,
                      QObject* parent = nullptr);
    ~CCheckUrlCommands() override;

    // Command 32827. False when the gate refuses or a run is under way.
    bool CheckAll();
    // Command 32830: asks the run to stop; it ends within a second.
    bool StopCheck();
    // From Check All until the run has ended.
    bool IsChecking() const { return m_run != nullptr; }
    bool IsCheckingFile(const QString& documentPath) const;
    // Stops the run and waits for its worker: before the program or the run's file closes.
    void StopAndWait();
    // Before a file is copied or closed: a run on it stops, and marks a run could not clear (a
    // full disk) are cleared now.
    void ReleaseFile(const QString& documentPath);
    // Why the last run ended early; empty when it ended normally.
    const QStringList& GetLastRunLog() const { return m_lastRunLog; }
    // Of the run under way, else of the last one.
    SCheckProgress GetProgress() const { return m_run ? m_run->GetProgress() : m_lastProgress; }
    // The last run ended on Stop Check.
    bool WasLastRunStopped() const { return m_bLastRunStopped; }

signals:
    void checkFinished();

private:
    void OnRunEnded(quint64 runId);
    void Release();

    ICheckUrlHost& m_host;
    std::unique_ptr<CCheckActionRunner> m_ownActions;
    ICheckActions* m_pActions = nullptr;
    SettingsSource m_settings;
    std::shared_ptr<CCheckUrlThread> m_run;
    std::shared_ptr<const SCurlLibrary> m_curl; // while a run is under way
    std::thread m_worker;
    quint64 m_nRunId = 0;
    QStringList m_lastRunLog;
    QString m_strMarksLeftOn; // the file whose rows a run left marked as under check
    SCheckProgress m_lastProgress;
    bool m_bLastRunStopped = false;
    CFreeMemoryTrim m_freeMemoryTrim;
};

// The run's settings from "SystemOption" (proxy) and the secret store (proxy password), with the
// document database password.
SCheckRunSettings LoadCheckRunSettings(const QString& documentPath);
