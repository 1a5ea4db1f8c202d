#pragma once
// The view of the folder pane: the database tree view for document files, with the file and
// folder commands, the folder pane's context menu, the status texts of a selected folder and
// bookmarks dropped from the list. Its context-menu commands come from a table of command ids and
// handlers; until the main frame's command table exists, the view keeps that table itself.

#include "store/BMDBTreeView.h"
#include "store/CommandQuestions.h"

#include <QHash>

#include <functional>
#include <memory>

class CFileCommands;
class CFileGuards;
class CFolderCommands;

// What the folder pane needs of the main window: the status bar and the URL list.
class IFolderPaneHost
{
public:
    enum
    {
        STATUS_TEXT = 1,
        STATUS_PROGRESS = 2
    };

    virtual ~IFolderPaneHost() = default;
    virtual int GetStatusMode() const = 0;
    virtual void SetStatusMode(int mode) = 0;
    virtual void SetStatusText(const QString& text) = 0;
    virtual void SetStatusTexts(const QString& counts, const QString& path) = 0;
    virtual void SetProgressPrefix(const QString& prefix) = 0;
    virtual void SetProgress(int percent) = 0;
    // Loads the folder's bookmarks through the tree's connection; -1 empties the list.
    virtual void LoadUrlList(int typeId) = 0;
    virtual void RefreshUrlList() = 0;
    // The clipboard monitor follows the file's setting.
    virtual void SetClipboardMonitor(bool on) {}
    // The file whose rows the URL list shows: the one bookmarks dragged from it belong to.
    virtual SFileRef GetUrlListFile() const { return {}; }
};

class CTabClassView : public CBMDBTreeView, public ICommandQuestions
{
    Q_OBJECT
public:
    // Command ids of the context menu.
    enum Command
    {
        ID_NEW_FOLDER = 32793,
        ID_DELETE = 32797,
        ID_RENAME = 32796,
        ID_IMPORT_KESTRO = 32776,
        ID_IMPORT_IE = 32777,
        ID_IMPORT_NETSCAPE = 32778,
        ID_IMPORT_OPERA = 32779,
        ID_IMPORT_MOSAIC = 32780,
        ID_IMPORT_HTML = 32781,
        ID_IMPORT_CSV = 32839,
        ID_IMPORT_IE_HISTORY = 32782,
        ID_EXPORT_HTML = 32789,
        ID_EXPORT_CHM = 32848,
        ID_EXPORT_CSV = 32840,
        ID_EXPORT_IE = 32785,
        ID_EXPORT_NETSCAPE = 32786,
        ID_EXPORT_OPERA = 32787,
        ID_EXPORT_MOSAIC = 32788,
        ID_EXPAND_FOLDER = 32809,
        ID_COLLAPSE_FOLDER = 32810,
        ID_PROPERTY = 32803,
        ID_FILE_PROPERTY = 32838,
    };

    using FolderSheet = std::function<bool(CNXDBRecord& row, const SFolderSheetContext& context)>;
    using FileSheet = std::function<bool(CNXDBRecord& row, SFileSheetFacts& facts)>;

    explicit CTabClassView(QWidget* parent = nullptr);
    ~CTabClassView() override;

    // Not owned; none leaves the status bar and the list alone.
    void SetPaneHost(IFolderPaneHost* host) { m_pPaneHost = host; }
    // The property sheets; until they are set, New Folder, Property and File Property are off.
    void SetFolderSheet(FolderSheet sheet);
    void SetFileSheet(FileSheet sheet);
    // Shows the URL sync sheet; it returns nothing the view uses.
    void SetSyncSheet(std::function<void()> sheet) { m_syncSheet = std::move(sheet); }
    // The view-style setting: whether expanding or collapsing an item takes its subtree along.
    void SetAutoExpandCollapse(bool on) { m_bAutoExpandCollapse = on; }
    // "SystemOption"/"ExpTree": every file opened shows fully expanded. Asked at each load, so a
    // changed option holds from the next file on.
    void SetExpandOnOpen(std::function<bool()> on) { m_expandOnOpen = std::move(on); }
    // Opens the application's start file, when it has one.
    void OnInitialUpdate(const QString& startFile);

    CFileGuards& GetGuards() { return *m_pGuards; }
    CFileCommands& GetFileCommands() { return *m_pFileCommands; }
    CFolderCommands& GetFolderCommands() { return *m_pFolderCommands; }

    // A command of the context menu; commands without a handler show disabled.
    void SetCommandHandler(int id, std::function<void()> handler);
    // Runs a context-menu command's handler (for the main frame's command table); false when it
    // has none.
    bool RunCommand(int id);
    std::unique_ptr<QMenu> BuildContextMenu(CBMFolderNode* item) override;

    // IDBTreeHooks
    bool DeleteFolderContents(CNXDBConnect& connection, int typeId) override;
    void OnFolderSelected(int typeId) override;
    void OnMonitorChanged(bool on) override;
    void OnLoadProgress(int loaded, int total) override;
    void OnFileLoaded(CBMFolderNode* root) override;
    bool AllowChange() override;

    // ICommandQuestions
    bool AskModifyPassword(const QString& storedDigest) override;
    bool ConfirmDeleteFolder() override;
    bool EditFolderSheet(CNXDBRecord& row, const SFolderSheetContext& context) override;
    bool EditFileSheet(CNXDBRecord& row, SFileSheetFacts& facts) override;
    bool ChooseFolder(CNXDBConnect* connection, int preset, int excluded, int* chosen) override;
    void SendFileByMail(const QString& path) override;
    bool ShowSyncSheet() override;

protected:
    void OnItemExpanded(CBMFolderNode* item, bool expanded) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The folder under a point that bookmarks may be dropped on: one of the selection's file, when
    // that file may be written.
    CBMFolderNode* UrlDropTarget(const QPoint& pos);
    // A change of the tree may rename what the caption names, or change the counts the status
    // bar shows: both follow once the change is complete, once however many rows it touched.
    void ScheduleSelectionTexts();
    void UpdateSelectionTexts();
    void ShowStatusCounts();

    std::unique_ptr<CFileGuards> m_pGuards;
    std::unique_ptr<CFileCommands> m_pFileCommands;
    std::unique_ptr<CFolderCommands> m_pFolderCommands;
    IFolderPaneHost* m_pPaneHost = nullptr; // not owned
    FolderSheet m_folderSheet;
    FileSheet m_fileSheet;
    std::function<void()> m_syncSheet;
    QHash<int, std::function<void()>> m_handlers;
    bool m_bAutoExpandCollapse = false;
    std::function<bool()> m_expandOnOpen;
    bool m_bTextsPending = false;
    QString m_strShownPath; // the selected item's path when the list was last told
};
