/*
 * Folder pane view built on the database tree view. The constructor creates the guards first and
 * hands them to the file and folder command objects, then registers the commands that need no
 * sheet. Commands live in m_handlers, keyed by id. The context menu is built from kContextMenu and
 * enables only ids with a handler, so the sheet commands turn on once the sheet setters run. Model
 * changes are merged into one queued status update, and bookmarks dragged from the program's own
 * list are moved into a writable folder.
 */
#include "store/TabClassView.h"

#include "foundation/util/MessageBox.h"
#include "foundation/util/UrlDataSource.h"
#include "platform/mail/BMMapiMail.h"
#include "store/FileCommands.h"
#include "store/FileGuards.h"
#include "store/FolderChooser.h"
#include "store/FolderCommands.h"
#include "store/PasswordDlg.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace {

struct SMenuEntry
{
    // The values 0, -1 and kSeparator are layout markers; any other value is a command id looked
    // up in m_handlers.
    int id; // 0 opens a submenu, -1 ends one, kSeparator draws a line
    const char* text;
};

// -2 is chosen so it cannot clash with the 0 and -1 markers or with any command id.
constexpr int kSeparator = -2;

// The entries are read in order. A 0 entry opens a submenu, and the following entries go into it
// until a -1 entry returns to the top level. In the texts, & marks the mnemonic and \t separates
// the shortcut label.
const SMenuEntry kContextMenu[] = {
    {CTabClassView::ID_NEW_FOLDER, "New &Folder..."},
    {CTabClassView::ID_DELETE, "&Delete\tDEL"},
    {CTabClassView::ID_RENAME, "Re&name"},
    {0, "&Import Bookmarks"},
    {CTabClassView::ID_IMPORT_KESTRO, "&Kestro File..."},
    {kSeparator, nullptr},
    {CTabClassView::ID_IMPORT_IE, "&Internet Explorer..."},
    {CTabClassView::ID_IMPORT_NETSCAPE, "&Netscape Navigator..."},
    {CTabClassView::ID_IMPORT_OPERA, "&Opera Hotlist..."},
    {CTabClassView::ID_IMPORT_MOSAIC, "&Mosaic Hotlist..."},
    {kSeparator, nullptr},
    {CTabClassView::ID_IMPORT_HTML, "&HTML File..."},
    {CTabClassView::ID_IMPORT_CSV, "&CSV(Delimited) File..."},
    {kSeparator, nullptr},
    {CTabClassView::ID_IMPORT_IE_HISTORY, "IE Hi&story"},
    {-1, nullptr},
    {0, "&Export Bookmarks"},
    {CTabClassView::ID_EXPORT_HTML, "&HTML File..."},
    {CTabClassView::ID_EXPORT_CHM, "CHM &File..."},
    {CTabClassView::ID_EXPORT_CSV, "&CSV(Delimited) File..."},
    {kSeparator, nullptr},
    {CTabClassView::ID_EXPORT_IE, "&Internet Explorer..."},
    {CTabClassView::ID_EXPORT_NETSCAPE, "&Netscape Navigator..."},
    {CTabClassView::ID_EXPORT_OPERA, "&Opera Hotlist(&O)..."},
    {CTabClassView::ID_EXPORT_MOSAIC, "&Mosaic Hotlist ..."},
    {-1, nullptr},
    {CTabClassView::ID_EXPAND_FOLDER, "E&xpand Folder"},
    {CTabClassView::ID_COLLAPSE_FOLDER, "C&ollapse Folder"},
    {CTabClassView::ID_PROPERTY, "&Property...\tCtrl-ENTER"},
    {CTabClassView::ID_FILE_PROPERTY, "File Propert&y..."},
};

} // namespace

// The guards are declared before the command objects, so *m_pGuards already exists when they are
// constructed; reordering the fields would break this.
CTabClassView::CTabClassView(QWidget* parent)
    : CBMDBTreeView(parent, QStringLiteral("Kestro")),
      m_pGuards(std::make_unique<CFileGuards>(GetTree(), this)),
      m_pFileCommands(std::make_unique<CFileCommands>(GetTree(), *m_pGuards, this)),
      m_pFolderCommands(std::make_unique<CFolderCommands>(GetTree(), *m_pGuards, this))
{
    // Labels of a read-only or unavailable file cannot be edited; the state is kept, not read here.
    GetModel().SetEditableFilter([this](const CBMFolderNode*) { return !m_pGuards->CheckReadOnly(); });
    // Focus goes back to the tree after the delete, which may have shown a confirmation box.
    SetCommandHandler(ID_DELETE, [this] {
        m_pFolderCommands->DeleteSelectedFolder();
        setFocus();
    });
    SetCommandHandler(ID_RENAME, [this] { BeginRename(GetSelectedItem()); });
    SetCommandHandler(ID_EXPAND_FOLDER, [this] { ExpandAll(GetSelectedItem()); });
    SetCommandHandler(ID_COLLAPSE_FOLDER, [this] { CollapseAll(GetSelectedItem()); });
    // All three model signals go through one scheduler, so a batch of changes leads to one status
    // update.
    connect(&GetModel(), &QAbstractItemModel::dataChanged, this, [this] { ScheduleSelectionTexts(); });
    connect(&GetModel(), &QAbstractItemModel::rowsInserted, this, [this] { ScheduleSelectionTexts(); });
    connect(&GetModel(), &QAbstractItemModel::rowsRemoved, this, [this] { ScheduleSelectionTexts(); });
}

CTabClassView::~CTabClassView() = default;

void CTabClassView::SetFolderSheet(FolderSheet sheet)
{
    m_folderSheet = std::move(sheet);
    // These handlers are registered only here, so New Folder and Property stay disabled until a
    // folder sheet is installed. A new folder is scrolled into view only when NewFolder returns
    // one.
    SetCommandHandler(ID_NEW_FOLDER, [this] {
        if (CBMFolderNode* item = m_pFolderCommands->NewFolder())
            scrollTo(GetModel().IndexOf(item));
    });
    SetCommandHandler(ID_PROPERTY, [this] { m_pFolderCommands->EditFolderProperties(); });
}

void CTabClassView::SetFileSheet(FileSheet sheet)
{
    m_fileSheet = std::move(sheet);
    SetCommandHandler(ID_FILE_PROPERTY, [this] { m_pFileCommands->EditFileProperties(); });
}

void CTabClassView::OnInitialUpdate(const QString& startFile)
{
    if (!startFile.isEmpty())
        OpenFile(startFile);
}

void CTabClassView::SetCommandHandler(int id, std::function<void()> handler)
{
    // Inserting the same id again replaces the earlier handler.
    m_handlers.insert(id, std::move(handler));
}

bool CTabClassView::RunCommand(int id)
{
    const auto handler = m_handlers.constFind(id);
    if (handler == m_handlers.constEnd())
        return false;
    // The copy keeps the running function alive if the handler calls SetCommandHandler for its own
    // id, which would otherwise destroy the object being executed.
    const std::function<void()> run = *handler; // a handler may replace itself
    run();
    return true;
}

std::unique_ptr<QMenu> CTabClassView::BuildContextMenu(CBMFolderNode* item)
{
    // There is no menu for empty space or for the top root.
    if (!item || item->IsTopRoot())
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    QMenu* current = menu.get();
    for (const SMenuEntry& entry : kContextMenu) {
        if (entry.id == 0) {
            current = menu->addMenu(QString::fromLatin1(entry.text));
            continue;
        }
        if (entry.id == -1) {
            current = menu.get();
            continue;
        }
        if (entry.id == kSeparator) {
            current->addSeparator();
            continue;
        }
        // When a shared action exists for the id, it is added as is and no handler lookup is done
        // here.
        if (QAction* shared = SharedAction(entry.id)) {
            current->addAction(shared);
            continue;
        }
        QAction* action = current->addAction(QString::fromLatin1(entry.text));
        // The action's data holds the command id. triggered is connected to a copy of the handler
        // as it stands when the menu is built.
        action->setData(entry.id);
        const auto handler = m_handlers.constFind(entry.id);
        action->setEnabled(handler != m_handlers.constEnd());
        if (handler != m_handlers.constEnd())
            connect(action, &QAction::triggered, this, *handler);
    }
    return menu;
}

void CTabClassView::OnItemExpanded(CBMFolderNode* item, bool expanded)
{
    // The base class's expand handling runs only when the setting is on; otherwise the hook does
    // nothing.
    if (m_bAutoExpandCollapse)
        CBMDBTreeView::OnItemExpanded(item, expanded);
}

bool CTabClassView::DeleteFolderContents(CNXDBConnect& connection, int typeId)
{
    return m_pFolderCommands->DeleteFolderUrls(connection, typeId);
}

void CTabClassView::ScheduleSelectionTexts()
{
    // This does nothing while an update is already queued or when there is no host. For example,
    // removing ten rows in one pass queues a single UpdateSelectionTexts.
    if (m_bTextsPending || !m_pPaneHost)
        return;
    m_bTextsPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared before updating, so changes made during the update queue another
            // one.
            m_bTextsPending = false;
            UpdateSelectionTexts();
        },
        Qt::QueuedConnection);
}

void CTabClassView::UpdateSelectionTexts()
{
    if (!m_pPaneHost)
        return;
    // A changed path reloads the list through OnFolderSelected. Otherwise, when a real folder (id
    // > 0) is selected, only the counts are refreshed.
    if (GetTree().GetItemPath() != m_strShownPath)
        OnFolderSelected(GetTree().GetSelectedFolderId());
    else if (GetTree().GetSelectedFolderId() > 0)
        ShowStatusCounts();
}

void CTabClassView::ShowStatusCounts()
{
    m_pPaneHost->SetStatusTexts(
        QStringLiteral("Folders: %1 ; Bookmarks: %2")
            .arg(QString::number(GetTree().CountFolders()), QString::number(GetTree().CountUrls())),
        GetTree().GetCurFilePath());
}

void CTabClassView::OnFolderSelected(int typeId)
{
    if (!m_pPaneHost)
        return;
    m_strShownPath = GetTree().GetItemPath();
    // The root or no selection (typeId <= 0) empties the list and leaves the status texts
    // unchanged.
    if (typeId <= 0) {
        m_pPaneHost->LoadUrlList(-1);
        return;
    }
    // The status bar is switched to progress mode for the load, so OnLoadProgress can draw. The
    // mode checks avoid setting a mode that is already active.
    if (m_pPaneHost->GetStatusMode() != IFolderPaneHost::STATUS_PROGRESS)
        m_pPaneHost->SetStatusMode(IFolderPaneHost::STATUS_PROGRESS);
    m_pPaneHost->SetStatusText(QStringLiteral("Loading URL..."));
    m_pPaneHost->LoadUrlList(typeId);
    m_pPaneHost->SetStatusText(QStringLiteral("ready"));
    // After loading, the status bar goes back to text mode so the counts below can be shown.
    if (m_pPaneHost->GetStatusMode() != IFolderPaneHost::STATUS_TEXT)
        m_pPaneHost->SetStatusMode(IFolderPaneHost::STATUS_TEXT);
    ShowStatusCounts();
}

void CTabClassView::OnMonitorChanged(bool on)
{
    if (m_pPaneHost)
        m_pPaneHost->SetClipboardMonitor(on);
}

void CTabClassView::OnLoadProgress(int loaded, int total)
{
    // A zero total would divide by zero, and progress is drawn only in progress mode. For example,
    // 3 of 12 shows 25.
    if (!m_pPaneHost || total == 0 || m_pPaneHost->GetStatusMode() != IFolderPaneHost::STATUS_PROGRESS)
        return;
    m_pPaneHost->SetProgressPrefix(QStringLiteral("loading"));
    m_pPaneHost->SetProgress(loaded * 100 / total);
}

void CTabClassView::OnFileLoaded(CBMFolderNode* root)
{
    m_pGuards->RefreshReadOnly(); // the newly opened file is the current one
    // The option is asked at each load; the hook unset means the tree is not expanded.
    if (m_expandOnOpen && m_expandOnOpen())
        ExpandAll(root);
}

bool CTabClassView::AllowChange()
{
    // A read-only file refuses the edit as a refused drop does, not with a failed write's box.
    if (m_pGuards->CheckReadOnly()) {
        Beep();
        return false;
    }
    return m_pGuards->CheckModifyPassword();
}

bool CTabClassView::AskModifyPassword(const QString& storedDigest)
{
    return AskOpenPassword(storedDigest); // the same dialog in enter mode
}

bool CTabClassView::ConfirmDeleteFolder()
{
    return ShowMessageBox(QStringLiteral("Are you sure to delete the selected folder?"),
                          QStringLiteral("warning"), QMessageBox::Question,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool CTabClassView::EditFolderSheet(CNXDBRecord& row, const SFolderSheetContext& context)
{
    // With no sheet installed this returns false, the same result as Cancel.
    return m_folderSheet && m_folderSheet(row, context);
}

bool CTabClassView::ShowSyncSheet()
{
    // Returns false with no sheet, and true once the sheet has run, whatever it did.
    if (!m_syncSheet)
        return false;
    m_syncSheet();
    return true;
}

bool CTabClassView::EditFileSheet(CNXDBRecord& row, SFileSheetFacts& facts)
{
    return m_fileSheet && m_fileSheet(row, facts);
}

// The preset is preselected and the excluded folder refused; *chosen is written only when the
// choice succeeds.
bool CTabClassView::ChooseFolder(CNXDBConnect* connection, int preset, int excluded, int* chosen)
{
    SFolderChoice choice;
    choice.current = preset;
    choice.excluded = excluded;
    CSelectTypeFolderChooser chooser(connection, this);
    if (!chooser.Choose(choice))
        return false;
    *chosen = choice.chosen;
    return true;
}

void CTabClassView::SendFileByMail(const QString& path)
{
    CBMMapiMail mail;
    mail.AddAttachment(path);
    mail.Send(MAPI_DIALOG); // the user addresses it; what the client does with it is not ours
}

void CTabClassView::mousePressEvent(QMouseEvent* event)
{
    m_pGuards->RefreshReadOnly(); // a click may start a label edit: the file is looked at first
    // A click beside the items keeps the selection in sight: the commands and the list go on
    // following the selected item, so the view must not show nothing selected.
    if (!indexAt(event->position().toPoint()).isValid()) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    CBMDBTreeView::mousePressEvent(event);
}

CBMFolderNode* CTabClassView::UrlDropTarget(const QPoint& pos)
{
    // A drop target must be a folder node in the current file, and that file must not be
    // read-only.
    CBMFolderNode* node = GetModel().NodeAt(indexAt(pos));
    if (!node || !node->IsFolder() || !GetTree().IsInCurrentFile(node) || m_pGuards->CheckReadOnly())
        return nullptr;
    return node;
}

void CTabClassView::dragEnterEvent(QDragEnterEvent* event)
{
    // Bookmarks come only from this program's own list (a drag from here has a source widget).
    if (event->source() && event->mimeData()->hasFormat(QString::fromLatin1(kUrlDragMimeType))) {
        event->accept();
        return;
    }
    CBMDBTreeView::dragEnterEvent(event);
}

void CTabClassView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() && event->mimeData()->hasFormat(QString::fromLatin1(kUrlDragMimeType))) {
        if (UrlDropTarget(event->position().toPoint())) {
            event->setDropAction(Qt::MoveAction);
            event->accept();
        } else {
            // Ignoring the event when there is no target makes the cursor show that the drop is
            // refused there.
            event->ignore();
        }
        return;
    }
    CBMDBTreeView::dragMoveEvent(event);
}

void CTabClassView::dropEvent(QDropEvent* event)
{
    if (event->source() && event->mimeData()->hasFormat(QString::fromLatin1(kUrlDragMimeType))) {
        CBMFolderNode* target = UrlDropTarget(event->position().toPoint());
        const QByteArray data = event->mimeData()->data(QString::fromLatin1(kUrlDragMimeType));
        // The list removes nothing itself: the rows only change their folder.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        // Without a host the source is an empty file reference.
        const SFileRef source = m_pPaneHost ? m_pPaneHost->GetUrlListFile() : SFileRef();
        // The list is refreshed only when at least one bookmark moved and a host exists.
        if (target && m_pFolderCommands->DropUrls(target, data, source) > 0 && m_pPaneHost)
            m_pPaneHost->RefreshUrlList();
        return;
    }
    CBMDBTreeView::dropEvent(event);
}
