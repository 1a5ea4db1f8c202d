/*
 * Joins a folder tree and its item model in a tree view: the user's clicks, drags and expansions
 * go to the tree, and the tree's chosen selection comes back through ShowSelection. Three flags
 * keep these paths from feeding into each other. m_bShowingSelection, together with the model's
 * IsChanging, stops currentChanged from reporting a selection the tree made itself. m_bExpanding
 * keeps expansion done by the code from starting another whole-subtree expansion.
 * m_bHistoryNavigation tells the tree that a selection came from Back or Forward.
 */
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
    // Qt sends ShortcutOverride before it fires a shortcut; accepting it makes Qt deliver the key
    // to the editor as an ordinary key press instead of triggering the window's action.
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
        // Other events, the key presses themselves included, go to the base filter, which commits
        // on Enter and reverts on Esc.
        return QStyledItemDelegate::eventFilter(editor, event);
    }
};

} // namespace

// The tree is built in the initializer list, so it exists before the model that is given its raw
// pointer.
CBMDBTreeView::CBMDBTreeView(QWidget* parent, const QString& rootCaption)
    : QTreeView(parent), m_pTree(std::make_unique<CBMDBTree>(this, this, rootCaption))
{
    m_pModel = new CBMDBTreeModel(m_pTree.get(), this);
    setModel(m_pModel);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setItemDelegate(new CLabelEditDelegate(this));
    // Editing starts only from the edit key or a click on an item that is already selected, not
    // from a double click.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The top root starts expanded, so the file roots under it are visible.
    expand(m_pModel->IndexOf(m_pTree->GetTopRoot()));
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnCurrentChanged(current); });
    // The guard drops the expanded signals that ExpandAll and CollapseAll cause, so only the
    // user's own expansion starts the subtree expansion.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!m_bExpanding)
            OnItemExpanded(m_pModel->NodeAt(index), true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (!m_bExpanding)
            OnItemExpanded(m_pModel->NodeAt(index), false);
    });
}

CBMDBTreeView::~CBMDBTreeView()
{
    // The model goes first: it listens to the tree.
    setModel(nullptr);
    delete m_pModel;
}

bool CBMDBTreeView::OpenFile(const QString& path)
{
    return m_pTree->OpenFile(path); // the tree selects the new root
}

void CBMDBTreeView::OnCurrentChanged(const QModelIndex& current)
{
    // While the tree changes, Qt moves the current item off rows that go; the tree chooses the
    // selection itself once the change is complete.
    if (m_bShowingSelection || m_pModel->IsChanging())
        return;
    CBMFolderNode* node = m_pModel->NodeAt(current);
    // The tree's handler runs only when the node really changes, not when the same index is set
    // again.
    if (node != m_pTree->GetSelectedItem())
        m_pTree->SelectionChanged(node, m_bHistoryNavigation);
}

// The flag makes the currentChanged fired by setCurrentIndex return at once, so the tree's own
// choice is not reported back as if the user had made it.
void CBMDBTreeView::ShowSelection(CBMFolderNode* item)
{
    const QModelIndex index = m_pModel->IndexOf(item);
    if (currentIndex() != index) {
        m_bShowingSelection = true;
        setCurrentIndex(index);
        m_bShowingSelection = false;
    }
    // A null item gives an invalid index; the current index is cleared and there is nothing to
    // scroll to.
    if (index.isValid())
        scrollTo(index);
}

// Unlike ShowSelection, this lets currentChanged reach the tree. byHistory travels in
// m_bHistoryNavigation only while setCurrentIndex runs, because the signal is delivered
// synchronously. If the index is already current, no signal fires and nothing happens.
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
    // The old value is restored instead of being cleared, so a call made while another expansion
    // is running does not end that one's guard.
    const bool wasExpanding = m_bExpanding;
    m_bExpanding = true; // the items expanded here are not the user's
    expandRecursively(m_pModel->IndexOf(item));
    m_bExpanding = wasExpanding;
    if (CBMFolderNode* selected = GetSelectedItem())
        scrollTo(m_pModel->IndexOf(selected));
}

void CBMDBTreeView::CollapseAll(CBMFolderNode* item)
{
    if (!item)
        return;
    std::vector<CBMFolderNode*> nodes;
    CBMFolderTree::CollectSubtree(item, nodes);
    const bool wasExpanding = m_bExpanding;
    m_bExpanding = true;
    // The subtree list is in pre-order, so walking it backwards collapses every child before its
    // parent.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        collapse(m_pModel->IndexOf(*it));
    m_bExpanding = wasExpanding;
}

void CBMDBTreeView::OnItemExpanded(CBMFolderNode* item, bool expanded)
{
    AutoExpandCollapse(item, expanded);
}

void CBMDBTreeView::AutoExpandCollapse(CBMFolderNode* item, bool expanded)
{
    // Either a null item or an expansion already underway makes this a no-op.
    if (!item || m_bExpanding)
        return;
    if (expanded)
        ExpandAll(item);
    else
        CollapseAll(item);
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

std::unique_ptr<QMenu> CBMDBTreeView::BuildContextMenu(CBMFolderNode*)
{
    // The base view has no menu; TrackContextMenu then shows nothing.
    return nullptr;
}

void CBMDBTreeView::SetActionProvider(std::function<QAction*(int id)> provider)
{
    m_actionProvider = std::move(provider);
}

QAction* CBMDBTreeView::SharedAction(int id) const
{
    return m_actionProvider ? m_actionProvider(id) : nullptr;
}

void CBMDBTreeView::TrackContextMenu(const QPoint& globalPos, CBMFolderNode* item)
{
    if (std::unique_ptr<QMenu> menu = BuildContextMenu(item))
        menu->exec(globalPos);
}

void CBMDBTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard the menu opens at the current item.
    const QPoint pos =
        event->reason() == QContextMenuEvent::Keyboard ? visualRect(currentIndex()).center() : event->pos();
    // Only on the item's icon or label, not on the empty rest of its row.
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !ItemContentRect(index).contains(pos))
        return;
    CBMFolderNode* item = m_pModel->NodeAt(index);
    // The item is selected first, so the menu's actions work on the item that was clicked.
    SelectItem(item);
    TrackContextMenu(viewport()->mapToGlobal(pos), item);
}

QRect CBMDBTreeView::ItemContentRect(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QRect rect = visualRect(index);
    // The width is capped at the delegate's size hint, so only the icon and label count and the
    // blank space to their right does not.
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
    // Only this view's own folder data is accepted here; anything else goes to the base.
    if (event->source() == this &&
        event->mimeData()->hasFormat(QString::fromLatin1(CBMDBTreeModel::kFolderMimeType)))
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
    // Drops from elsewhere, or with no dragged folder, keep the base behaviour.
    if (event->source() != this || !m_pDragItem) {
        QTreeView::dropEvent(event);
        return;
    }
    // Dropping on empty space gives a null target, which is passed to DropFolder unchanged.
    CBMFolderNode* target = m_pModel->NodeAt(indexAt(event->position().toPoint()));
    CBMFolderNode* moved = m_pDragItem;
    // The tree model itself performs the move; the view must not remove the dragged row again.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    m_pTree->DropFolder(moved, target);
}

bool CBMDBTreeView::AskOpenPassword(const QString& storedDigest)
{
    CPasswordDlg dialog(this);
    dialog.SetMode(CPasswordDlg::MODE_ENTER);
    dialog.SetStoredDigest(storedDigest);
    // The dialog checks the password against the digest; true only when the user closes it with
    // OK.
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
    // True only for Yes.
    return ShowMessageBox(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path),
                          QString(), QMessageBox::Warning,
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
