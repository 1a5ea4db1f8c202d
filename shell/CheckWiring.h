#pragma once
// The URL check in the program: Check All and Stop Check over the folder view's current file,
// the check's state for the frame (the commands' rules, the status-bar and tray animation), the
// run stopped and waited for before its file is copied or closed and before the window goes, the
// "checking" marks of a file that no run uses cleared when it opens, the URL list reloaded when a
// run ends, and the two commands that show a log.

#include "store/BMDBTree.h"
#include "verify/CheckUrlCommands.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class CMainFrame;
class CTabClassView;

class CCheckWiring final : public QObject, public ICheckUrlHost, public IDBFileUsers
{
    Q_OBJECT
public:
    // Wires the check into a frame whose folder view is the document folder view; none (and
    // nothing wired) otherwise. The wiring is a child of the frame.
    static CCheckWiring* Install(CMainFrame& frame);

    CCheckWiring(CMainFrame& frame, CTabClassView& view);
    ~CCheckWiring() override;

    CCheckUrlCommands& Commands() { return *m_pCommands; }
    // What a finished run reloads, so that the list shows the results; by default the frame's
    // URL list pane, when it holds the bookmark list: the rows it shows, read again.
    void SetUrlListReload(std::function<void()> reload) { m_reload = std::move(reload); }

    // Command 32855: the check log of the first selected bookmark of the list.
    void ShowUrlLog();
    // Command 32857: why the last check ended early; empty after a normal end.
    void ShowProgramLog();
    // The log text of one bookmark; empty when the row can not be read.
    static QString ReadUrlLog(CNXDBConnect* connection, int urlId);

    // ICheckUrlHost
    QString GetCurFilePath() const override;
    bool CheckModifyPassword() override;
    void IncrementModifyTimes() override;

    // IDBFileUsers
    void OnFileOpened(const QString& path, CNXDBConnect& connection) override;
    void ReleaseFile(const QString& path) override;

private:
    void RegisterCommands();
    void ReloadUrlList();
    void ShowProgress();
    void OnCheckFinished();
    static void ShowLog(const QString& text);

    CMainFrame& m_frame; // the parent
    QPointer<CTabClassView> m_pView;
    std::unique_ptr<CCheckUrlCommands> m_pCommands;
    std::function<void()> m_reload;
    QTimer m_progressTimer; // while a run goes on
};
