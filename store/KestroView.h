#pragma once
// The URL list: the bookmarks of the folder selected in the folder tree, one row each, in the
// columns the user chose. It follows the tree through OnFolderSelected and lists nothing while a
// file root, or nothing, is selected.

#include "store/BMDBListView.h"

#include <QHash>

#include <functional>
#include <memory>

class CSettingsStore;
class CUrlCommands;
class CUrlOpener;
class CUrlSearch;
class IBrowserLauncher;
class IUrlListHost;
class IUrlListUi;
class QAction;

class CKestroView final : public CBMDBListView
{
    Q_OBJECT
public:
    // Command ids of context menu 196.
    enum Command
    {
        ID_NEW_URL = 32794,
        ID_DELETE = 32797,
        ID_RENAME = 32796,
        ID_PREVIEW_URL = 32913,
        ID_EXPLORE_URL = 32850,
        ID_SELECT_ALL = 57642,
        ID_RESERVE_SELECT = 32801,
        ID_URL_STATUS = 32852,
        ID_URL_LOG = 32855,
        ID_PROPERTY = 32803,
        ID_REFRESH = 32815,
        ID_MOVE_TO_FOLDER = 32799,
        ID_COPY_TO_FOLDER = 32798,
        ID_COPY_AS_TEXT = 32790,
        ID_COPY_AS_HTML = 32791,
        ID_SORT_BY_NAME = 32816,
        ID_SORT_BY_LEVEL = 32817,
        ID_SORT_BY_VALID = 32818,
        ID_SORT_BY_URL = 32819
    };
    static constexpr int kContextMenu = 196;

    // The column layout is read from, and saved to, settings (not owned); none means the
    // program's settings files.
    explicit CKestroView(QWidget* parent = nullptr, CSettingsStore* settings = nullptr);
    ~CKestroView() override;

    // The folder tree's selection: a folder (id > 0) of file, or a file root or nothing (id <= 0).
    // itemPath is the selected item's path.
    bool OnFolderSelected(const SFileRef& file, int folderId, const QString& itemPath);
    // Lists the folder's bookmarks. A reload of the folder shown keeps the selection, the current
    // row, the scroll position and the sort. file is a copy: a reload passes the list's own.
    bool LoadFolder(SFileRef file, long folderId);
    // Puts one bookmark, found by id, on top of the list.
    bool ShowUrlById(long urlId);
    // Makes the search's hits this list's rows: its columns in order, their texts as shown.
    void SetSearchOutput(CUrlSearch& search) const;
    // Shows a search's hits (made by SetSearchOutput) from the file in one model reset. The folder
    // followed stays, so a refresh lists it again.
    void ShowRows(const SFileRef& file, std::vector<CBMListRow> rows);
    bool Refresh() override;
    // Reads the rows shown again as their file holds them now (the end of a check): a folder's
    // listing as Refresh does, a search's hits by id, in their order and under their caption.
    // False when the file can not be read; no row leaves the list then, and those read before
    // show what the file holds.
    bool ReloadShownRows();
    void CustomizeColumns() override;

    void SetCaptionText(const QString& text);
    const QString& GetCaptionText() const { return m_strCaption; }
    long GetFolderId() const { return m_nFolderId; }
    // The file whose rows are shown (none while none are), and its present path.
    SFileRef GetLoadedFile() const { return m_loaded; }
    QString GetLoadedPath() const;
    // The tree item the list follows, as the caption names it.
    const QString& GetItemPath() const { return m_strItemPath; }
    const QString& GetColumnName(int id) const;
    const QString& GetDisplayName(int id) const;

    // A command of the context menu; commands without a handler show disabled.
    void SetCommandHandler(int id, std::function<void()> handler);
    // The context menu shows these actions (the program's command table), where it gives one.
    void SetActionProvider(std::function<QAction*(int id)> provider)
    {
        m_actionProvider = std::move(provider);
    }
    std::unique_ptr<QMenu> BuildContextMenu(int menuId) override;

    // The folder tree side of the bookmark commands (not owned); until it is set they do nothing.
    // Without ui the commands ask the user through message boxes, the chooser and the sheet.
    void SetCommandHost(IUrlListHost* host, IUrlListUi* ui = nullptr);
    CUrlCommands* GetCommands() const { return m_pCommands.get(); }

    // Bookmark commands; the selected rows are taken in list order.
    bool AddUrl(const QString& name, const QString& address, long folderId, const QString* note = nullptr);
    void NewBookmark();
    void EditUrlProperties();
    bool DeleteSelectedUrls();
    bool DeleteFolderUrls(long folderId);
    bool MoveSelectedUrls();
    bool CopySelectedUrls();
    bool MoveOrCopyUrls(long folderId, bool move);
    bool MoveOrCopyUrl(long urlId, long folderId, bool move);
    void CopyUrlsAsText();
    void CopyUrlsAsHtml();
    void SortByName();
    void SortByUrl();
    void SortByLevel();
    void SortByValid();
    QMimeData* GetDragDataSource() override;
    QList<qint64> GetSelectedIds() const;

    // Opening bookmarks in a browser, and the history of those opened.
    bool ExploreSelectedUrl();
    bool OpenHistoryUrl(int index);
    CUrlOpener& GetOpener() const { return *m_pOpener; }
    // The launcher the opener starts browsers with (not owned); none: the desktop's own.
    void SetBrowserLauncher(IBrowserLauncher* launcher);
    // The preview pane's side: shows an address there.
    void SetPreviewSink(std::function<void(const QString& address)> preview);
    bool PreviewSelectedUrl();
    void EditUrlStatus();
    // The preview's page as a bookmark in the tree's folder.
    bool AddPageAsBookmark(const QString& address);
    // The whole current file; the wait cursor shows while the scan runs.
    bool DeleteInvalidUrls();
    bool ScanForDuplicates();

    void InitColumnNames() override;
    void SetupColumns() override;
    QString FormatCellText(int columnId, const QString& stored) const override;
    QString GetSelectSql() const override;

signals:
    // The caption bar above the list shows this text.
    void CaptionTextChanged(const QString& text);

protected:
    bool AllowChange(const SFileRef& file) override;

private:
    struct SViewState
    {
        QList<qint64> selected;
        qint64 current = -1;
        bool hasCurrent = false;
        int detailsX = 0, detailsY = 0, iconsX = 0, iconsY = 0;
        SOpenRename rename; // a reload (the end of a check) must not drop what is being typed
    };
    SViewState SaveState() const;
    void RestoreState(const SViewState& state);
    QStringList ShownColumnNames() const;
    void Clear();
    void SortByColumnId(int id);

    std::unique_ptr<CSettingsStore> m_ownSettings;
    long m_nFolderId = -1;
    SFileRef m_loaded;         // file of the rows shown
    bool m_bShowsHits = false; // the rows are a search's, not the folder's
    QString m_strItemPath;
    QString m_strCaption;
    QStringList m_columnNames;
    QStringList m_displayNames;
    bool m_bLoading = false;
    QHash<int, std::function<void()>> m_handlers;
    std::unique_ptr<IUrlListUi> m_pOwnUi;
    std::unique_ptr<CUrlCommands> m_pCommands;
    std::function<QAction*(int id)> m_actionProvider;
    std::unique_ptr<IBrowserLauncher> m_pOwnLauncher;
    std::unique_ptr<CUrlOpener> m_pOpener;
    std::function<void(const QString&)> m_preview;
};
