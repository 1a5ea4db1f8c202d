#pragma once
// The clipboard monitor and the capture from browser windows: the commands Monitor Clipboard and
// Add from Browser, and the program's one clipboard listener. It listens while any open file has
// its monitor on, and adds each captured address to the monitor folder of every such file,
// through that file's own connection; the current file stays as it is. A file that may not be
// written is passed over; a file whose monitor folder is gone has its monitor turned off, with one
// message. Failed adds are counted in one message that stays open, never a box per copy. What is
// copied while a dialog waits is added once it has closed, to the files whose monitor was on when
// it was copied. A child of the main frame.

#include "store/DBTreeFile.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class CBMWindowEnumerator;
class CClipboardWatch;
class CMainFrame;
class CSettingsStore;
class CTabClassView;
class QMessageBox;
struct DBTreeFile;

class CMonitorCommands final : public QObject
{
    Q_OBJECT
public:
    // What the monitor tells the user from a clipboard event; a message of the same key replaces
    // the one still shown.
    using Tell = std::function<void(const QString& key, const QString& text)>;
    using WindowList = std::function<std::unique_ptr<CBMWindowEnumerator>()>;

    // Gives the frame's two commands their handlers; none when the frame's folder view is not the
    // document folder view. settings: where the bookmark defaults are read.
    static CMonitorCommands* Install(CMainFrame& frame, CSettingsStore& settings);

    // In place of the messages that stay open (tests).
    void SetTell(Tell tell) { m_tell = std::move(tell); }
    // In place of the desktop's window list (tests).
    void SetWindowList(WindowList windows) { m_windowList = std::move(windows); }
    CClipboardWatch& Watch() const { return *m_pWatch; }

    // "&Monitor Clipboard...": the current file's setting in its dialog. False when the gate or
    // the dialog was refused, or the setting could not be written.
    bool SetClipboardMonitor();
    // "&Add from Browser": the capture dialog into the selected folder; then the counter rises
    // and the URL list is shown again.
    bool AddFromBrowser();
    // Adds a captured address to every monitored file; the number of files that took it.
    int DistributeUrl(const QString& address);
    // Turns off the monitors whose folder is gone, then listens while a monitor is on.
    void UpdateListening();

private:
    // A file whose monitor was on, and the folder it took copies into.
    struct SMonitorTarget
    {
        quint64 handle = 0;
        int folder = 0;
    };
    // An address copied while a dialog waited, and the monitors that were on then.
    struct SHeldCopy
    {
        QString address;
        std::vector<SMonitorTarget> targets;
    };

    CMonitorCommands(CMainFrame& frame, CTabClassView& view, CSettingsStore& settings);
    std::vector<SMonitorTarget> MonitoredFiles() const;
    int DistributeTo(const QString& address, const std::vector<SMonitorTarget>& targets);
    // Whether the folder is a folder the tree shows in the file.
    bool FolderShown(const DBTreeFile& file, int folder) const;
    bool FolderShown(const DBTreeFile& file) const { return FolderShown(file, file.monitorFolder); }
    // The monitor of a file whose folder is gone goes off, in the file when it may be written.
    void TurnOffMissing(DBTreeFile& file);
    void ShowTell(const QString& key, const QString& text);
    void ScheduleUpdate();
    // Distributes what was captured, once no dialog waits.
    void FlushCaptured();

    CMainFrame& m_frame;
    CTabClassView& m_view;
    CSettingsStore& m_settings;
    CClipboardWatch* m_pWatch = nullptr; // child of this object
    Tell m_tell;
    WindowList m_windowList;
    QList<SHeldCopy> m_pending; // captured while a dialog waited
    QTimer m_retry;
    bool m_bUpdatePending = false;
    bool m_bToldFocusOnly = false;
    int m_nFailed = 0; // adds that failed since the failure message was last closed
    QHash<QString, QPointer<QMessageBox>> m_boxes; // children of the frame
};
