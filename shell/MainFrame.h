#pragma once
// The program's main window on the skinned frame: menu bar, toolbar, the "Workspace" bar with
// the folder tree and the search tab, the caption row over the URL-information column, the URL
// list and the preview pane, the status bar with its three modes, the tray icon, and the saved
// placement and bar state. Every command comes from the one command table.
//
// Other pieces plug in here: they put their views in place of the empty panes (SetUrlListPane,
// SetPreviewPane, SetUrlInfoPane, SetSearchPane), give their commands handlers in Commands(),
// route the four focus commands with SetListCommand / SetTreeCommand, and say what the rules
// need to know through SetListStateSource, SetCheckStateSource and SetCheckStopper.

#include "foundation/ui/BMNeoFrmWnd.h"
#include "shell/CommandTable.h"

#include <QHash>
#include <QPointer>
#include <QRect>

#include <functional>

class CBMDBTreeView;
class CBMProgressCtrl;
class CGoToMenu;
class CSettingsStore;
class CTrayIcon;
class QDockWidget;
class QLabel;
class QMimeData;
class QSplitter;
class QTabWidget;
class QToolBar;

// What the frame needs of the application object.
class IMainFrameHost
{
public:
    virtual ~IMainFrameHost() = default;
    virtual CSettingsStore& Settings() = 0;
    virtual bool IsExiting() const = 0;
    virtual void SetExiting(bool exiting) = 0;
    // Closes every open document file before the window closes.
    virtual bool CloseAllFiles() = 0;
    // A file dropped on the window.
    virtual bool OpenDocumentFile(const QString& path) = 0;
};

// What the URL list tells the rules.
struct SListState
{
    int selectedRows = 0;
    bool reportMode = false;
};

class CMainFrame final : public CBMNeoFrmWnd
{
    Q_OBJECT
public:
    using FolderViewFactory = std::function<CBMDBTreeView*(QWidget* parent)>;

    // Without a factory the folder tab shows the plain database tree view.
    explicit CMainFrame(IMainFrameHost& host, const FolderViewFactory& folderView = {});
    ~CMainFrame() override;

    CCommandTable& Commands() { return *m_pCommands; }
    CBMDBTreeView* FolderView() const { return m_pFolderView; }
    QDockWidget* Workspace() const { return m_wndWorkspace; }
    QTabWidget* WorkspaceTabs() const { return m_pTabs; }
    QSplitter* SplitterRight() const { return m_wndSplitterRight; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    CTrayIcon& Tray() { return *m_pTray; }
    CGoToMenu& GoToMenu() const { return *m_pGoToMenu; }

    // The panes that other pieces fill; the frame takes ownership of the widget.
    void SetUrlListPane(QWidget* pane);
    void SetPreviewPane(QWidget* pane);
    void SetUrlInfoPane(QWidget* pane);
    void SetSearchPane(QWidget* pane);
    QWidget* UrlListPane() const;
    // The caption row over the list; an empty text shows the program's greeting.
    void SetCaptionText(const QString& text);
    QString CaptionText() const;
    QWidget* PreviewPane() const;
    QWidget* UrlInfoPane() const;

    // Delete, Rename, Property and Move go to the view that has the focus.
    void SetListCommand(int id, CCommandTable::Handler handler);
    void SetTreeCommand(int id, CCommandTable::Handler handler);
    void SetListStateSource(std::function<SListState()> source) { m_listState = std::move(source); }
    void SetCheckStateSource(std::function<bool()> source) { m_isChecking = std::move(source); }
    // Stops a running check and waits for it; called before the files close at exit.
    void SetCheckStopper(std::function<void()> stop) { m_stopCheck = std::move(stop); }
    SCommandState CommandState() const;

    // Layout.
    void InitialShowWindow();
    void SaveWindowState();
    void ShowUrlInfoPane(bool show);
    bool IsUrlInfoPaneVisible() const { return m_bUrlInfoShown; }
    void ShowPreviewPane(bool show);
    bool IsPreviewPaneVisible() const { return m_bPreviewShown; }
    void ShowWorkspace(bool show);
    bool IsWorkspaceVisible() const;
    void ApplyViewStyle();
    // Opens each local file among dropped data; other addresses are left alone.
    void OpenDroppedFiles(const QMimeData& data);
    // Shows and raises the window from the tray or for a second start.
    void ShowMainWindow();
    // Hides into the tray; false, and nothing hidden, where the desktop has none.
    bool HideToTray();

    // Status bar.
    void SetStatusMode(int mode, bool animation);
    int StatusMode() const { return m_nStatusMode; }
    bool StatusAnimation() const { return m_bStatusAnimation; }
    void SetStatusText(const QString& text);
    void SetStatusTexts(const QString& a, const QString& b);
    void SetProgressPrefix(const QString& prefix) { m_strProgressPrefix = prefix; }
    void SetProgress(int percent);
    // The status bar's panes from the left (for the tests and the modes).
    QList<QWidget*> StatusPanes() const;
    QString StatusText(int index) const;
    QString ProgressText() const;
    // The idle refresh: the check animation follows the check thread.
    void UpdateCheckAnimation();
    // What the commands' rules look at changed outside the frame's sight (a check ended, a list's
    // selection moved): the animation and the command states follow.
    void OnCommandStateChanged();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateBars();
    void CreateClient();
    void CreateStatusBar();
    void RegisterFrameCommands();
    void RouteByFocus(int id);
    bool CanRouteByFocus(int id, const SCommandState& state) const;
    // Ties the command states' updates to the changes they depend on.
    void WatchCommandState();
    QWidget* ReplacePane(QSplitter* splitter, int index, QWidget* pane);
    // Which view a focus widget belongs to.
    SCommandState::EFocus FocusOf(const QWidget* focus) const;
    // The view the user last worked in; the menu bar and the menus taking the keyboard focus do
    // not change it.
    SCommandState::EFocus WorkFocus() const;
    void TrackWorkFocus(const QWidget* now);
    // The rectangle the window has when neither maximised nor minimised.
    QRect NormalRect() const;

    IMainFrameHost& m_host;
    CCommandTable* m_pCommands = nullptr; // child
    CTrayIcon* m_pTray = nullptr;         // child
    QToolBar* m_pToolBar = nullptr;
    QDockWidget* m_wndWorkspace = nullptr;
    QTabWidget* m_pTabs = nullptr;
    CBMDBTreeView* m_pFolderView = nullptr;
    CGoToMenu* m_pGoToMenu = nullptr; // child
    QSplitter* m_pSplitterMiddle = nullptr;
    QSplitter* m_wndSplitterRight = nullptr;
    QLabel* m_pCaption = nullptr;

    // Status panes, children of the status bar.
    QLabel* m_pLogoPane = nullptr;
    QLabel* m_pMessagePane = nullptr;
    QLabel* m_pTextPane = nullptr;
    CBMProgressCtrl* m_pProgressPane = nullptr;
    QLabel* m_pAnimationPane = nullptr;
    QLabel* m_pBitmapPane = nullptr;
    QTimer* m_pAnimationTimer = nullptr;
    int m_nAnimationFrame = 0;

    int m_nStatusMode = 0;
    bool m_bStatusAnimation = false;
    bool m_bKeepMaximized = false; // the native window was made anew while maximised
    QRect m_rcKeptNormal;          // the normal rectangle from then until the window is restored
    // While the window is in the tray: its normal rectangle then, and whether it was maximised.
    QRect m_rcTrayNormal;
    bool m_bTrayMaximized = false;
    QString m_strProgressPrefix;
    bool m_bUrlInfoShown = true;
    bool m_bPreviewShown = true;

    QHash<int, CCommandTable::Handler> m_listCommands;
    QHash<int, CCommandTable::Handler> m_treeCommands;
    std::function<SListState()> m_listState;
    std::function<bool()> m_isChecking;
    std::function<void()> m_stopCheck;
    SCommandState::EFocus m_eWorkFocus = SCommandState::FocusOther;
    QMetaObject::Connection m_focusConnection;
};
