/*
 * Wires the folder tree, the URL list, the search pane, the preview and the URL-info pane into the
 * main frame and its command table. The constructor creates the list, hands it to the frame and
 * registers handlers and enabled or checked rules for the file, folder, list and open commands.
 * Most handlers capture a QPointer and do nothing once their view is gone. After every command,
 * SyncUrlList compares the list's folder, file and path with the tree's and reloads through
 * LoadUrlList when they differ. The object also serves as the folder view's pane host and passes
 * status-bar calls on to the frame.
 */
#include "shell/StorePanes.h"

#include "platform/registry/SettingsStore.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/PrintCommands.h"
#include "shell/SearchOptionsView.h"
#include "store/FileCommands.h"
#include "store/FileGuards.h"
#include "store/FolderCommands.h"
#include "store/HtmlPreView.h"
#include "store/KestroView.h"
#include "store/PropSheetAdapters.h"
#include "store/UrlInfoFrmView.h"
#include "store/UrlOpener.h"

#include <QAbstractItemView>
#include <QAction>
#include <QEvent>
#include <QItemSelectionModel>
#include <QListView>
#include <QTableView>

using namespace kestro::cmd;

CStorePanes::CStorePanes(CMainFrame& frame, CTabClassView& folderView, CSettingsStore& settings,
                         const QString& userName)
    : QObject(&frame), m_frame(frame), m_pFolderView(&folderView)
{
    kestro::InstallPropertySheets(folderView, settings);
    folderView.GetFileCommands().SetUserName(userName);
    // ExpTree is read each time the lambda runs, so a changed option applies at once. TWAutoExpCol
    // is read only here, once.
    folderView.SetExpandOnOpen([&settings] {
        return settings.GetProfileInt(QStringLiteral("SystemOption"), QStringLiteral("ExpTree"), 0) != 0;
    });
    folderView.SetAutoExpandCollapse(
        settings.GetProfileInt(QStringLiteral("KTViewStyle"), QStringLiteral("TWAutoExpCol"), 0) != 0);

    // The host must exist before RegisterListCommands hands it to the list. The destructor takes
    // it back from the list before the host goes.
    m_pUrlHost = std::make_unique<CUrlListHost>(folderView);
    m_pList = new CKestroView(nullptr, &settings);
    m_pList->setObjectName(QStringLiteral("UrlList"));
    frame.SetUrlListPane(m_pList);
    // The search pane holds the tree and the list by reference, and the frame holds all three.
    frame.SetSearchPane(new CSearchOptionsView(folderView, *m_pList));
    new CPrintCommands(frame.Commands(), *m_pList, &frame, this);
    connect(m_pList, &CKestroView::CaptionTextChanged, &frame, &CMainFrame::SetCaptionText);
    CCommandTable& table = frame.Commands();
    // The list looks actions up by id when it needs them, so it always gets the table's QAction
    // for that id.
    m_pList->SetActionProvider([&table](int id) { return table.Action(id); });
    // The list's context menu shows the table's actions: their states are brought up to date first.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_pList->GetDetailsView()),
                                    static_cast<QAbstractItemView*>(m_pList->GetIconView())}) {
        // The filter goes on both the view and its viewport, so eventFilter sees the context-menu
        // event whichever of the two receives it.
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }
    // The list's selection and rows rule the row commands.
    connect(m_pList->GetSelectionModel(), &QItemSelectionModel::selectionChanged, &table,
            &CCommandTable::Invalidate);
    // Resets, inserts and removes all change the rows the rules depend on, so each one invalidates
    // the table's states.
    connect(&m_pList->GetModel(), &QAbstractItemModel::modelReset, &table, &CCommandTable::Invalidate);
    connect(&m_pList->GetModel(), &QAbstractItemModel::rowsInserted, &table, &CCommandTable::Invalidate);
    connect(&m_pList->GetModel(), &QAbstractItemModel::rowsRemoved, &table, &CCommandTable::Invalidate);
    // The frame pulls this state when it needs it. Once the list is gone, the state keeps its
    // default values.
    frame.SetListStateSource([list = m_pList] {
        SListState state;
        if (list) {
            state.selectedRows = static_cast<int>(list->GetSelectedRows().size());
            state.reportMode = list->IsReportMode();
        }
        return state;
    });

    // kDelete, kProperty and kMoveToFolder get a tree command in RegisterFolderCommands and a list
    // command in RegisterListCommands.
    RegisterFileCommands();
    RegisterFolderCommands();
    RegisterListCommands();
    RegisterOpenCommands();
    // After any command the list is checked against the tree (a Save As renames the file under it,
    // a move changes the folder's path).
    connect(&table, &CCommandTable::CommandRan, this, [this] { SyncUrlList(); });
    // From here on, the folder view calls back into this object. The destructor clears that link
    // again.
    folderView.SetPaneHost(this);
}

CStorePanes::~CStorePanes()
{
    // The list's commands use the host, which goes with this object.
    if (m_pList)
        m_pList->SetCommandHost(nullptr);
    // The folder view may outlive this object, so its pointer back to the host is cleared.
    if (m_pFolderView)
        m_pFolderView->SetPaneHost(nullptr);
}

void CStorePanes::RegisterFileCommands()
{
    CCommandTable& t = m_frame.Commands();
    QPointer<CTabClassView> view = m_pFolderView;
    // The handlers capture a QPointer rather than this, so a command run after the folder view is
    // destroyed does nothing.
    t.SetHandler(kFileProperty, [view] {
        if (view)
            view->GetFileCommands().EditFileProperties();
    });
    t.SetHandler(kSend, [view] {
        if (view)
            view->GetFileCommands().SendFileByMail();
    });
}

void CStorePanes::RegisterFolderCommands()
{
    CCommandTable& t = m_frame.Commands();
    QPointer<CTabClassView> view = m_pFolderView;
    // New Folder, Folder Property and Delete are the folder view's own context-menu commands.
    t.SetHandler(kNewFolder, [view] {
        if (view)
            view->RunCommand(CTabClassView::ID_NEW_FOLDER);
    });
    // These ids go to SetTreeCommand rather than SetHandler, because the same ids get list
    // versions through SetListCommand.
    m_frame.SetTreeCommand(kProperty, [view] {
        if (view)
            view->RunCommand(CTabClassView::ID_PROPERTY);
    });
    m_frame.SetTreeCommand(kDelete, [view] {
        if (view)
            view->RunCommand(CTabClassView::ID_DELETE);
    });
    m_frame.SetTreeCommand(kMoveToFolder, [view] {
        if (view)
            view->GetFolderCommands().MoveSelectedFolder();
    });
}

void CStorePanes::RegisterListCommands()
{
    CCommandTable& t = m_frame.Commands();
    QPointer<CKestroView> list = m_pList;
    // on registers a handler that runs a captureless function on the list, and only while the list
    // still exists; see OnList.
    const auto on = [this](int id, void (*run)(CKestroView&)) { OnList(id, run); };
    on(kSelectAll, [](CKestroView& l) { l.SelectAll(); });
    on(kInvertSelection, [](CKestroView& l) { l.InvertSelection(); });
    on(kSwitchViewStyle, [](CKestroView& l) { l.CycleViewMode(); });
    on(kCustomizeColumns, [](CKestroView& l) { l.CustomizeColumns(); });
    // A new layout of the icons drops the places they were dragged to: back on the grid.
    on(kArrangeIcons, [](CKestroView& l) { l.GetIconView()->doItemsLayout(); });
    t.SetHandler(kRefresh, [this] { RefreshUrlList(); });
    const struct
    {
        int id;
        int mode;
    } modes[] = {{kLargeIcons, CBMListView::kLargeIcons},
                 {kSmallIcons, CBMListView::kSmallIcons},
                 {kList, CBMListView::kList},
                 {kDetails, CBMListView::kDetails}};
    // Each view-mode command gets a handler and a checked rule. Only the command whose mode equals
    // the list's current one is checked; for example, kDetails is checked while GetViewMode()
    // returns CBMListView::kDetails.
    for (const auto& mode : modes) {
        // modes is local to this function, so each lambda takes its own copy of the mode value.
        const int m = mode.mode;
        t.SetHandler(mode.id, [list, m] {
            if (list)
                list->SetViewMode(m);
        });
        t.SetCheckedRule(
            mode.id, [list, m](const SCommandState&) { return list && list->GetViewMode() == m; }, true);
    }
    m_frame.SetListCommand(kRename, [list] {
        if (list)
            list->BeginRename();
    });

    // The bookmark commands, on the folder view's file and gate; the table's rules enable them.
    m_pList->SetCommandHost(m_pUrlHost.get());
    on(kNewBookmark, [](CKestroView& l) { l.NewBookmark(); });
    on(kCopyToFolder, [](CKestroView& l) { l.CopySelectedUrls(); });
    on(kCopyAsText, [](CKestroView& l) { l.CopyUrlsAsText(); });
    on(kCopyAsHtml, [](CKestroView& l) { l.CopyUrlsAsHtml(); });
    on(kSortByName, [](CKestroView& l) { l.SortByName(); });
    on(kSortByUrl, [](CKestroView& l) { l.SortByUrl(); });
    on(kSortByLevel, [](CKestroView& l) { l.SortByLevel(); });
    on(kSortByValid, [](CKestroView& l) { l.SortByValid(); });
    m_frame.SetListCommand(kDelete, [list] {
        if (list)
            list->DeleteSelectedUrls();
    });
    m_frame.SetListCommand(kProperty, [list] {
        if (list)
            list->EditUrlProperties();
    });
    m_frame.SetListCommand(kMoveToFolder, [list] {
        if (list)
            list->MoveSelectedUrls();
    });
    // The drag of selected rows is the list's own; the folder tree takes the drop.
}

void CStorePanes::RegisterOpenCommands()
{
    CCommandTable& t = m_frame.Commands();
    QPointer<CKestroView> list = m_pList;
    const auto on = [this](int id, void (*run)(CKestroView&)) { OnList(id, run); };
    on(kExploreUrl, [](CKestroView& l) { l.ExploreSelectedUrl(); });
    on(kPreviewUrl, [](CKestroView& l) { l.PreviewSelectedUrl(); });
    on(kUrlStatus, [](CKestroView& l) { l.EditUrlStatus(); });
    on(kDeleteInvalid, [](CKestroView& l) { l.DeleteInvalidUrls(); });
    on(kScanDuplicates, [](CKestroView& l) { l.ScanForDuplicates(); });
    // Each history slot gets a handler and an enabled rule. Slot i is enabled only while the
    // history holds more than i entries; with 3 entries, slots 0 to 2 are enabled.
    for (int i = 0; i < kExploreHistoryCount; ++i) {
        t.SetHandler(kExploreHistory + i, [list, i] {
            if (list)
                list->OpenHistoryUrl(i);
        });
        t.SetEnabledRule(kExploreHistory + i, [list, i](const SCommandState&) {
            return list && i < list->GetOpener().GetHistory().GetCount();
        });
    }
    // Each change to the history rebuilds the menu. The call that follows fills it for the history
    // as it stands now.
    m_pList->GetOpener().SetHistoryChanged([this] { UpdateHistoryMenu(); });
    UpdateHistoryMenu();

    // m_pPreview is also used by LoadUrlList, SyncUrlList and SetPreviewBrowserFactory, and each
    // of them checks it first.
    m_pPreview = new CHtmlPreView;
    m_pPreview->setObjectName(QStringLiteral("PreviewPane"));
    m_frame.SetPreviewPane(m_pPreview);
    auto* info = new CUrlInfoFrmView;
    info->setObjectName(QStringLiteral("UrlInfoPane"));
    // The info pane's close button only hides the pane through the frame.
    info->SetCloseHandler([frame = &m_frame] { frame->ShowUrlInfoPane(false); });
    m_frame.SetUrlInfoPane(info);
    QPointer<CHtmlPreView> preview = m_pPreview;
    QPointer<CTabClassView> tree = m_pFolderView;
    // A preview request first makes the pane visible, then loads the address. Once the preview is
    // gone, requests are dropped.
    m_pList->SetPreviewSink([frame = &m_frame, preview](const QString& address) {
        if (!preview)
            return;
        frame->ShowPreviewPane(true);
        preview->ShowAddress(address);
    });
    // The first function allows adding only while a folder is selected (id above zero) and the
    // read-only check fails. The second does the adding through the list.
    m_pPreview->SetBookmarkAdder(
        [tree] {
            // The file as it is now, not as the last command found it.
            return tree && tree->GetTree().GetSelectedFolderId() > 0 && !tree->GetGuards().RefreshReadOnly();
        },
        [list](const QString& address) {
            if (list)
                list->AddPageAsBookmark(address);
        });

    // Options of the mouse, read at each click as the options sheet may change them.
    CSettingsStore& settings = *m_pList->GetSettingsStore();
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_pList->GetDetailsView()),
                                    static_cast<QAbstractItemView*>(m_pList->GetIconView())}) {
        connect(view, &QAbstractItemView::doubleClicked, this, [this, &settings] {
            // Going through the table makes a double-click do what the menu's Explore or Property
            // command does.
            m_frame.Commands().Run(SUrlOpenOptions::Load(settings).openOnDoubleClick ? kExploreUrl
                                                                                     : kProperty);
        });
        // The row clicked is selected by now: the preview follows the new selection.
        connect(view, &QAbstractItemView::clicked, this, [this, &settings] {
            // Editability is recomputed on every click, so the list follows the file's read-only
            // state as it is now.
            UpdateListEditable();
            if (m_pList && m_frame.IsPreviewPaneVisible() && SUrlOpenOptions::Load(settings).previewOnClick)
                m_pList->PreviewSelectedUrl();
        });
    }
}

void CStorePanes::OnList(int id, void (*run)(CKestroView&))
{
    // run is a plain function pointer, so the handler holds only the list's QPointer and nothing
    // of this object.
    m_frame.Commands().SetHandler(id, [list = QPointer<CKestroView>(m_pList), run] {
        if (list)
            run(*list);
    });
}

void CStorePanes::UpdateHistoryMenu()
{
    if (!m_pList)
        return;
    const CBMUrlHistory& history = m_pList->GetOpener().GetHistory();
    CCommandTable& t = m_frame.Commands();
    // With 2 history entries, slots 0 and 1 show their texts and the rest are hidden. With none,
    // slot 0 alone shows "(Empty)", and its enabled rule keeps it disabled because 0 < 0 is false.
    for (int i = 0; i < kExploreHistoryCount; ++i) {
        QAction* action = t.Action(kExploreHistory + i);
        // The first item stands in, disabled, for an empty history.
        action->setVisible(i < history.GetCount() || i == 0);
        action->setText(i < history.GetCount() ? history.MenuText(i) : QStringLiteral("(Empty)"));
    }
    // The enabled rules are applied again after the texts and visibility change.
    t.UpdateAll();
}

void CStorePanes::SetPreviewBrowserFactory(WebBrowserFactory factory)
{
    if (m_pPreview)
        m_pPreview->SetBrowserFactory(std::move(factory));
}

bool CStorePanes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu)
        m_frame.Commands().UpdateAll();
    // The event is never consumed, so the view still opens its menu, now with fresh states.
    return QObject::eventFilter(watched, event);
}

SFileRef CStorePanes::GetUrlListFile() const
{
    // Without a list, an empty file reference is returned.
    return m_pList ? m_pList->GetLoadedFile() : SFileRef();
}

int CStorePanes::GetStatusMode() const
{
    return m_frame.StatusMode();
}

void CStorePanes::SetStatusMode(int mode)
{
    // Only the mode changes; the frame's current animation flag is passed back unchanged.
    m_frame.SetStatusMode(mode, m_frame.StatusAnimation());
}

void CStorePanes::SetStatusText(const QString& text)
{
    m_frame.SetStatusText(text);
}

void CStorePanes::SetStatusTexts(const QString& counts, const QString& path)
{
    m_frame.SetStatusTexts(counts, path);
}

void CStorePanes::SetProgressPrefix(const QString& prefix)
{
    m_frame.SetProgressPrefix(prefix);
}

void CStorePanes::SetProgress(int percent)
{
    m_frame.SetProgress(percent);
}

void CStorePanes::UpdateListEditable()
{
    // The read-only check is asked again at each call, and the model is editable only while that
    // check fails.
    if (m_pList && m_pFolderView)
        m_pList->GetModel().SetEditable(!m_pFolderView->GetGuards().CheckReadOnly());
}

void CStorePanes::LoadUrlList(int typeId)
{
    if (!m_pList || !m_pFolderView)
        return;
    CBMDBTree& tree = m_pFolderView->GetTree();
    // Editability and the preview's command states are brought up to date before the list loads.
    UpdateListEditable();
    if (m_pPreview)
        m_pPreview->UpdateCommandStates();
    const QString itemPath = tree.GetItemPath();
    // Any typeId of zero or below reaches the list as -1.
    m_pList->OnFolderSelected(tree.GetCurFileRef(), typeId > 0 ? typeId : -1, itemPath);
    // A file root lists nothing; the caption names it all the same.
    if (typeId <= 0)
        m_frame.SetCaptionText(itemPath);
}

void CStorePanes::RefreshUrlList()
{
    if (!m_pList)
        return;
    UpdateListEditable();
    m_pList->Refresh();
    // Refresh reloads the rows. The sync after it reloads from the tree only if the list no longer
    // matches the tree's selection.
    SyncUrlList();
}

void CStorePanes::SyncUrlList()
{
    if (!m_pList || !m_pFolderView)
        return;
    UpdateListEditable();
    if (m_pPreview)
        m_pPreview->UpdateCommandStates();
    CBMDBTree& tree = m_pFolderView->GetTree();
    const int folderId = tree.GetSelectedFolderId();
    // With a folder selected, the list counts as shown only when its folder id, file and item path
    // all match the tree. With no folder (id zero or less), it counts as shown while it holds no
    // folder. A Save As, for example, changes the file but not the folder id, and that is enough
    // to reload.
    const bool shown = folderId > 0 ? m_pList->GetFolderId() == folderId &&
                                          m_pList->GetLoadedFile() == tree.GetCurFileRef() &&
                                          m_pList->GetItemPath() == tree.GetItemPath()
                                    : m_pList->GetFolderId() <= 0;
    if (!shown)
        LoadUrlList(folderId);
}
