#pragma once
// The application object: the start-up, the one-instance rule, the file commands of the File
// menu, the recent-file list and the idle hook. The open document files live in the folder
// tree view of the main frame's Workspace bar.

#include "foundation/util/BMClipboard.h"
#include "platform/browser/WebBrowser.h"
#include "platform/registry/SettingsStore.h"
#include "shell/MainFrame.h"
#include "shell/RecentFileList.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

class CSingleInstance;
class CStorePanes;
class QWidget;

// The clipboard format id of "HTML Format", registered at start-up.
extern quint32 g_cfHtmlFormat;

// What the start-up is told to open.
struct SStartFile
{
    bool hasStartFile = false;
    QString path;
    // Every file to open, path first, when the start goes on from the last exit.
    QStringList reopen;
};

class CKestroApp final : public QObject, public IMainFrameHost
{
    Q_OBJECT
public:
    enum class EFileDialog
    {
        New,
        Open,
        SaveAs,
    };
    // Asks for a path; empty on Cancel. dir is where the dialog starts (may be empty).
    using FileDialog = std::function<QString(EFileDialog kind, const QString& dir)>;
    using CloseFileHandler = std::function<bool()>;

    // settings: the store to use (tests); by default the user's own.
    explicit CKestroApp(std::unique_ptr<CSettingsStore> settings = {});
    ~CKestroApp() override;

    // The start-up in its order; false ends the program (a second start ends here, having
    // handed its file to the first). instanceDir: where the one-instance lock lives (tests).
    bool InitInstance(const QStringList& arguments, const QString& instanceDir = {});
    int ExitCode() const { return m_nExitCode; }

    // The pieces the frame is built with; set before InitInstance.
    void SetFolderViewFactory(CMainFrame::FolderViewFactory factory)
    {
        m_folderViewFactory = std::move(factory);
    }
    void SetFileDialog(FileDialog dialog) { m_fileDialog = std::move(dialog); }
    // What makes the preview pane's browser; without one the pane shows no page (tests).
    void SetPreviewBrowserFactory(WebBrowserFactory factory) { m_previewBrowser = std::move(factory); }
    // Runs once the frame exists, before the start file opens: where the other pieces put their
    // views in the panes and give their commands handlers.
    void SetFrameReadyHook(std::function<void(CMainFrame&)> hook) { m_frameReady = std::move(hook); }
    // The folder view's close-file command; by default the plain tree's.
    void SetCloseFileHandler(CloseFileHandler handler) { m_closeFile = std::move(handler); }
    // Where the first start puts its new document (tests).
    void SetDefaultDocumentPath(const QString& path) { m_strDefaultDocument = path; }
    // Whether the start-up writes the desktop's document type (tests leave the desktop alone).
    void SetRegisterDocumentType(bool on) { m_bRegisterDocumentType = on; }

    // IMainFrameHost
    CSettingsStore& Settings() override { return *m_pSettings; }
    bool IsExiting() const override { return m_bExiting; }
    void SetExiting(bool exiting) override { m_bExiting = exiting; }
    bool CloseAllFiles() override;
    bool OpenDocumentFile(const QString& path) override;

    CMainFrame* MainFrame() const { return m_pMainFrame.data(); }
    // The folder view and the URL list in the frame; none when the frame has no folder view of its own.
    CStorePanes* StorePanes() const;
    CBMClipboard& Clipboard() { return m_clipboard; }
    QString UserName() const { return m_strUserName; }
    SStartFile StartFile() const { return {m_bHasStartFile, m_strStartFile, m_reopenFiles}; }
    CRecentFileList& RecentFiles() { return m_recentFiles; }

    // A start without a file reopens what was open at the last exit, unless "OpenFile" is 0.
    static SStartFile DetermineStartFile(const QStringList& positional, const CSettingsStore& settings);
    // The files open at the last exit, in their order.
    static QStringList FilesOpenAtExit(const CSettingsStore& settings);
    bool OpenDBFile(const QString& path);
    // Refuses a path that is open here: a live database would be cut short under its connection.
    bool WriteTemplateDatabase(const QString& path, QString* error = nullptr);

    // File menu.
    void OnFileNew();
    void OnFileOpen();
    void OnFileSaveAs();
    void OnAppExit();
    // The parts after the dialogs; each reports its own failure.
    bool NewDocumentFile(const QString& path);
    bool OpenFileFromMenu(const QString& path);
    bool SaveFileAs(const QString& path);
    // Save As of the open file with that handle; fails, having said so, once it has left the list.
    bool SaveFileAs(quint64 file, const QString& path);

    // Help menu, and the start when the tips are on.
    void ShowTipOfTheDay();
    // Tool menu: empties the recent-file list, after a question.
    bool ClearRecentFiles();

    // Runs whenever the event loop is about to wait.
    void OnIdle();

private:
    void RegisterCommands();
    void MailUs();
    void OpenRecentFile(int index);
    void UpdateRecentFileMenu();
    void OnHandedOver(const QString& path);
    // True while the user is being asked something: a hand-over now would move the current file
    // between a command's question and its write.
    bool IsWaitingForUser() const;
    void CarryOutHandOvers();
    bool IsOpenHere(const QString& path) const;
    // After an open: reports a failure, or puts the file on the recent-file list.
    bool Opened(const QString& path, bool ok);
    // A file the start opens: a failure is reported, the recent-file list is left as it is.
    bool OpenStartFile(const QString& path);
    void ReportOpenFailure(const QString& path);
    bool CloseCurrentFile();
    QString AskPath(EFileDialog kind, const QString& dirEntry);
    void StoreDirectory(const QString& entry, const QString& path);
    void OpenStartDocument();
    void SaveFilesOpenAtExit();

    std::unique_ptr<CSettingsStore> m_pSettings;
    std::unique_ptr<CSingleInstance> m_pInstance;
    std::unique_ptr<QWidget> m_pSplash;
    QPointer<CMainFrame> m_pMainFrame;   // deletes itself when it closes
    QPointer<CStorePanes> m_pStorePanes; // child of the frame
    CBMClipboard m_clipboard;
    CRecentFileList m_recentFiles;
    CMainFrame::FolderViewFactory m_folderViewFactory;
    FileDialog m_fileDialog;
    WebBrowserFactory m_previewBrowser;
    CloseFileHandler m_closeFile;
    std::function<void(CMainFrame&)> m_frameReady;
    QString m_strDefaultDocument;
    QMetaObject::Connection m_idleConnection;
    bool m_bInIdle = false;
    // Paths from later starts (empty: only show the window), in arrival order.
    std::deque<QString> m_handOvers;
    // Our own file dialogs that are running; a replaced or a native dialog shows no modal widget.
    int m_nFileDialogs = 0;
    bool m_bRegisterDocumentType = true;

    bool m_bExiting = false;
    QString m_strUserName;
    bool m_bFirstFileNew = true;
    bool m_bHasStartFile = false;
    QString m_strStartFile;
    QStringList m_reopenFiles;
    int m_nExitCode = 0;
};
