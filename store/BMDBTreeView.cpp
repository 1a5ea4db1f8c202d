#include "store/BMDBTreeView.h"

#include "foundation/util/MessageBox.h"
#include "store/PasswordDlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStyledItemDelegate>

namespace {

// While a label is edited, Enter, Esc, Delete and every Ctrl key belong to the editor and not to
// the main window's shortcuts (Delete would delete the folder).
class CLabelEditDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape ||
                key->key() == Qt::Key_Delete || (key->modifiers() & Qt::ControlModifier)) {
                event->accept();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }
};

struct MenuEntry
{
    int id; // 0 opens a submenu, -1 ends one
    const char* text;
};

const MenuEntry kContextMenu[] = {
    {CBMDBTreeView::ID_NEW_FOLDER, "New &Folder..."},
    {CBMDBTreeView::ID_DELETE, "&Delete\tDEL"},
    {CBMDBTreeView::ID_RENAME, "Re&name"},
    {0, "&Import Bookmarks"},
    {CBMDBTreeView::ID_IMPORT_KESTRO, "&Kestro File..."},
    {CBMDBTreeView::ID_IMPORT_IE, "&Internet Explorer..."},
    {CBMDBTreeView::ID_IMPORT_NETSCAPE, "&Netscape Navigator..."},
    {CBMDBTreeView::ID_IMPORT_OPERA, "&Opera Hotlist..."},
    {CBMDBTreeView::ID_IMPORT_MOSAIC, "&Mosaic Hotlist..."},
    {CBMDBTreeView::ID_IMPORT_HTML, "&HTML File..."},
    {CBMDBTreeView::ID_IMPORT_CSV, "&CSV(Delimited) File..."},
    {CBMDBTreeView::ID_IMPORT_IE_HISTORY, "IE Hi&story"},
    {-1, nullptr},
    {0, "&Export Bookmarks"},
    {CBMDBTreeView::ID_EXPORT_HTML, "&HTML File..."},
    {CBMDBTreeView::ID_EXPORT_CHM, "CHM &File..."},
    {CBMDBTreeView::ID_EXPORT_CSV, "&CSV(Delimited) File..."},
    {CBMDBTreeView::ID_EXPORT_IE, "&Internet Explorer..."},
    {CBMDBTreeView::ID_EXPORT_NETSCAPE, "&Netscape Navigator..."},
    {CBMDBTreeView::ID_EXPORT_OPERA, "&Opera Hotlist(&O)..."},
    {CBMDBTreeView::ID_EXPORT_MOSAIC, "&Mosaic Hotlist ..."},
    {-1, nullptr},
    {CBMDBTreeView::ID_EXPAND_FOLDER, "E&xpand Folder"},
    {CBMDBTreeView::ID_COLLAPSE_FOLDER, "C&ollapse Folder"},
    {CBMDBTreeView::ID_PROPERTY, "&Property...\tCtrl-ENTER"},
    {CBMDBTreeView::ID_FILE_PROPERTY, "File Propert&y..."},
};

} // namespace

CBMDBTreeView::CBMDBTreeView(QWidget* parent, const QString& rootCaption)
    : QTreeView(parent), m_pTree(std::make_unique<CBMDBTree>(this, rootCaption))
{
    m_pModel = new CBMDBTreeModel(m_pTree.get(), this);
    setModel(m_pModel);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setItemDelegate(new CLabelEditDelegate(this));
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    expand(m_pModel->IndexOf(m_pTree->GetTopRoot()));
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnCurrentChanged(current); });

    SetCommandHandler(ID_RENAME, [this] { BeginRename(GetSelectedItem()); });
    SetCommandHandler(ID_EXPAND_FOLDER, [this] { ExpandAll(GetSelectedItem()); });
    SetCommandHandler(ID_COLLAPSE_FOLDER, [this] { CollapseAll(GetSelectedItem()); });
}

CBMDBTreeView::~CBMDBTreeView()
{
    // The model goes first: it listens to the tree.
    setModel(nullptr);
    delete m_pModel;
}

bool CBMDBTreeView::OpenFile(const QString& path)
{
    if (!m_pTree->OpenFile(path))
        return false;
    const int index = static_cast<int>(m_pTree->GetFiles().size()) - 1;
    SelectItem(m_pTree->FindFileRoot(index));
    return true;
}

void CBMDBTreeView::OnCurrentChanged(const QModelIndex& current)
{
    CBMFolderNode* node = m_pModel->NodeAt(current);
    if (!m_bMovingRow && node != m_pTree->GetSelectedItem())
        m_pTree->SelectionChanged(node, m_bHistoryNavigation);
}

void CBMDBTreeView::SelectNode(CBMFolderNode* item, bool byHistory)
{
    if (!item)
        return;
    const QModelIndex index = m_pModel->IndexOf(item);
    m_bHistoryNavigation = byHistory;
    scrollTo(index);
    setCurrentIndex(index);
    m_bHistoryNavigation = false;
}

void CBMDBTreeView::SelectItem(CBMFolderNode* item)
{
    SelectNode(item, false);
}

void CBMDBTreeView::ExpandAll(CBMFolderNode* item)
{
    if (!item)
        return;
    expandRecursively(m_pModel->IndexOf(item));
    if (CBMFolderNode* selected = GetSelectedItem())
        scrollTo(m_pModel->IndexOf(selected));
}

void CBMDBTreeView::CollapseAll(CBMFolderNode* item)
{
    if (!item)
        return;
    std::vector<CBMFolderNode*> nodes;
    CBMFolderTree::CollectSubtree(item, nodes);
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        collapse(m_pModel->IndexOf(*it));
}

void CBMDBTreeView::GoToParentFolder()
{
    SelectItem(m_pTree->GetParentFolder());
}

void CBMDBTreeView::GoToFileRoot()
{
    SelectItem(m_pTree->GetFileRoot());
}

void CBMDBTreeView::GoToHistoryEntry(int index)
{
    SelectNode(m_pTree->GetHistoryEntry(index), true);
}

void CBMDBTreeView::StepHistory(bool forward)
{
    SelectNode(m_pTree->StepHistory(forward), true);
}

void CBMDBTreeView::BeginRename(CBMFolderNode* item)
{
    if (item && !item->IsTopRoot())
        edit(m_pModel->IndexOf(item));
}

void CBMDBTreeView::SetCommandHandler(int id, std::function<void()> handler)
{
    m_handlers.insert(id, std::move(handler));
}

void CBMDBTreeView::SetActionProvider(std::function<QAction*(int id)> provider)
{
    m_actionProvider = std::move(provider);
}

QAction* CBMDBTreeView::SharedAction(int id) const
{
    return m_actionProvider ? m_actionProvider(id) : nullptr;
}

std::unique_ptr<QMenu> CBMDBTreeView::BuildContextMenu(CBMFolderNode* item)
{
    if (!item || item->IsTopRoot())
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    QMenu* current = menu.get();
    for (const MenuEntry& entry : kContextMenu) {
        if (entry.id == 0) {
            current = menu->addMenu(QString::fromLatin1(entry.text));
            continue;
        }
        if (entry.id == -1) {
            current = menu.get();
            continue;
        }
        if (QAction* shared = SharedAction(entry.id)) {
            current->addAction(shared);
            continue;
        }
        QAction* action = current->addAction(QString::fromLatin1(entry.text));
        action->setData(entry.id);
        const auto handler = m_handlers.constFind(entry.id);
        action->setEnabled(handler != m_handlers.constEnd());
        if (handler != m_handlers.constEnd())
            connect(action, &QAction::triggered, this, *handler);
    }
    return menu;
}

void CBMDBTreeView::TrackContextMenu(const QPoint& globalPos, CBMFolderNode* item)
{
    if (std::unique_ptr<QMenu> menu = BuildContextMenu(item))
        menu->exec(globalPos);
}

void CBMDBTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard the menu opens at the current item.
    const QPoint pos = event->reason() == QContextMenuEvent::Keyboard ? visualRect(currentIndex()).center()
                                                                      : event->pos();
    // Only on the item's icon or label, not on the empty rest of its row.
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !ItemContentRect(index).contains(pos))
        return;
    CBMFolderNode* item = m_pModel->NodeAt(index);
    SelectItem(item);
    TrackContextMenu(viewport()->mapToGlobal(pos), item);
}

QRect CBMDBTreeView::ItemContentRect(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QRect rect = visualRect(index);
    rect.setWidth(qMin(rect.width(), itemDelegateForIndex(index)->sizeHint(option, index).width()));
    return rect;
}

void CBMDBTreeView::startDrag(Qt::DropActions supportedActions)
{
    // A press selects the item first, so the dragged folder's file is the current one.
    m_pDragItem = m_pModel->NodeAt(currentIndex());
    if (m_pDragItem && m_pDragItem->IsFolder())
        QTreeView::startDrag(supportedActions);
    m_pDragItem = nullptr;
}

void CBMDBTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this && event->mimeData()->hasFormat(QString::fromLatin1(CBMDBTreeModel::kFolderMimeType)))
        event->acceptProposedAction();
    else
        QTreeView::dragEnterEvent(event);
}

void CBMDBTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeView::dragMoveEvent(event);
    // Refusals are told at the drop, with a beep.
    if (event->source() == this)
        event->acceptProposedAction();
}

void CBMDBTreeView::dropEvent(QDropEvent* event)
{
    if (event->source() != this || !m_pDragItem) {
        QTreeView::dropEvent(event);
        return;
    }
    CBMFolderNode* target = m_pModel->NodeAt(indexAt(event->position().toPoint()));
    CBMFolderNode* moved = m_pDragItem;
    // The tree model itself performs the move; the view must not remove the dragged row again.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // While the row is taken out and put back, Qt moves the current index to a neighbour; that is
    // not a selection of the user's.
    m_bMovingRow = true;
    m_pTree->DropFolder(moved, target);
    m_bMovingRow = false;
    SelectItem(m_pTree->GetSelectedItem());
}

bool CBMDBTreeView::AskOpenPassword(const QString& storedDigest)
{
    CPasswordDlg dialog(this);
    dialog.SetMode(CPasswordDlg::MODE_ENTER);
    dialog.SetStoredDigest(storedDigest);
    return dialog.exec() == QDialog::Accepted;
}

void CBMDBTreeView::ShowError(const QString& text)
{
    ShowErrorBox(text);
}

void CBMDBTreeView::Beep()
{
    QApplication::beep();
}

bool CBMDBTreeView::ConfirmOverwrite(const QString& path)
{
    return ShowMessageBox(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path), QString(),
                          QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
