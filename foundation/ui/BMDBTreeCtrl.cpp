/*
 * Fills a single-column QTreeWidget from rows that ReadTreeLevels reads out of a self-referencing
 * table, and stores each row's id on its item under Qt::UserRole. FindItemByData searches in
 * pre-order through CTreeWalk, using SItemTraits to step between items, and wraps around between
 * the first top-level item and the deepest last descendant. The mouse and key handlers note an
 * item's check state before Qt handles the event. When that state has changed afterwards,
 * SetCheckSubtree copies it down to every descendant.
 */
#include "foundation/ui/BMDBTreeCtrl.h"

#include "foundation/db/TreeLevels.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/util/TreeWalk.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <vector>

namespace {

// Top-level items have no parent(), so the invisible root stands in for it; this lets the sibling
// steps work at the top level too. The item must belong to a tree widget.
QTreeWidgetItem* ParentOf(QTreeWidgetItem* item)
{
    return item->parent() ? item->parent() : item->treeWidget()->invisibleRootItem();
}

// Lets CTreeWalk move over QTreeWidgetItem pointers. Parent returns nullptr for a top-level item,
// whereas the sibling steps go through ParentOf.
struct SItemTraits
{
    using Node = QTreeWidgetItem*;
    static Node Parent(Node item) { return item->parent(); }
    static int ChildCount(Node item) { return item->childCount(); }
    static Node Child(Node item, int index) { return item->child(index); }
    static Node NextSibling(Node item)
    {
        QTreeWidgetItem* parent = ParentOf(item);
        // Past the last child, child() returns nullptr, so the last sibling has no next one.
        return parent->child(parent->indexOfChild(item) + 1);
    }
    static Node PreviousSibling(Node item)
    {
        QTreeWidgetItem* parent = ParentOf(item);
        const int index = parent->indexOfChild(item);
        // The first child gets nullptr rather than child(-1).
        return index > 0 ? parent->child(index - 1) : nullptr;
    }
    static QString Text(Node item) { return item->text(0); }
};

using CItemWalk = CTreeWalk<SItemTraits>;

} // namespace

// The connection is not owned and is only used by LoadTree.
CBMDBTreeCtrl::CBMDBTreeCtrl(CNXDBConnect* connection, QWidget* parent)
    : QTreeWidget(parent), m_pConnection(connection)
{
    setColumnCount(1);
    header()->hide();
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setIconSize(QSize(16, 16));
}

bool CBMDBTreeCtrl::LoadTree(const QString& table, const QString& idColumn, const QString& parentColumn,
                             const QString& nameColumn, int rootParentId, QTreeWidgetItem* parent)
{
    // ReadTreeLevels must give each row a parentRow that is negative or the index of an earlier
    // row, because items is indexed with it while it is still being filled.
    std::vector<NXDBTreeRow> rows;
    if (!m_pConnection || !ReadTreeLevels(m_pConnection, table, idColumn, parentColumn, nameColumn,
                                          QStringLiteral("edit_flag"), rootParentId, rows))
        return false;
    // If the read fails, the function has already returned, so a failed load never adds any item.
    QTreeWidgetItem* top = parent ? parent : invisibleRootItem();
    const QIcon folder = CBMSkinBitmaps::TreeIcon(IMAGE_FOLDER, IMAGE_FOLDER_SELECTED);
    // items[i] is the item made for rows[i], so a child can find its parent item by the parent's
    // row index.
    std::vector<QTreeWidgetItem*> items; // owned by their parents in the tree
    items.reserve(rows.size());
    for (const NXDBTreeRow& row : rows) {
        // Example: with rows A (parentRow -1) and B (parentRow 0), A goes under top and B goes
        // under items[0], which is A.
        auto* item = new QTreeWidgetItem(row.parentRow < 0 ? top : items[static_cast<size_t>(row.parentRow)]);
        item->setText(0, row.name);
        item->setIcon(0, folder);
        SetItemData(item, row.id);
        // Check boxes appear only when SetCheckBoxes(true) was called before this load; items
        // already in the tree are left as they are.
        if (m_bCheckBoxes)
            item->setCheckState(0, Qt::Unchecked);
        items.push_back(item);
    }
    return true;
}

void CBMDBTreeCtrl::SelectItemByData(int data)
{
    // FindItemByData never tests its start item, which here is the root. So asking for the root's
    // own id finds nothing (unless another item shares it), and the fallback below selects the
    // root anyway.
    QTreeWidgetItem* item = FindItemByData(data);
    if (!item)
        item = GetRootItem();
    // An empty tree selects nothing.
    if (!item)
        return;
    setCurrentItem(item);
    scrollToItem(item);
}

QTreeWidgetItem* CBMDBTreeCtrl::FindItemByData(int data, bool forward, QTreeWidgetItem* start) const
{
    if (!start)
        start = GetRootItem();
    // A start item from another tree widget gives nullptr rather than a walk over the wrong
    // widget.
    if (!start || start->treeWidget() != this)
        return nullptr;
    const auto step = [this, forward](QTreeWidgetItem* item) {
        QTreeWidgetItem* next = forward ? CItemWalk::Next(item) : CItemWalk::Previous(item);
        if (next)
            return next;
        // Going forward past the end wraps to the first top-level item. Going backward past the
        // beginning wraps to the deepest last descendant of the last top-level item.
        return forward ? topLevelItem(0) : CItemWalk::LastDescendant(topLevelItem(topLevelItemCount() - 1));
    };
    // The walk stops when it comes back round to start. Example: root with children a and b, going
    // forward from root, tests a, then b; stepping on from b wraps to root, which ends the loop.
    for (QTreeWidgetItem* item = step(start); item != start; item = step(item)) {
        if (GetItemData(item) == data)
            return item;
    }
    return nullptr;
}

QTreeWidgetItem* CBMDBTreeCtrl::GetSelectedItem() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // The tree uses single selection, so the front item is the only one.
    return selected.isEmpty() ? nullptr : selected.front();
}

QString CBMDBTreeCtrl::GetSelectedPath() const
{
    return CItemWalk::Path(GetSelectedItem());
}

// Works breadth-first, one level per pass. The listed items keep their own state; only their
// descendants are set.
void CBMDBTreeCtrl::SetCheckSubtree(const QList<QTreeWidgetItem*>& items, bool state)
{
    QList<QTreeWidgetItem*> level = items;
    while (!level.isEmpty()) {
        QList<QTreeWidgetItem*> children;
        for (QTreeWidgetItem* item : level) {
            for (int i = 0; i < item->childCount(); ++i) {
                QTreeWidgetItem* child = item->child(i);
                child->setCheckState(0, state ? Qt::Checked : Qt::Unchecked);
                children.push_back(child);
            }
        }
        level = std::move(children);
    }
}

int CBMDBTreeCtrl::GetItemData(const QTreeWidgetItem* item)
{
    // An item without data gives 0.
    return item->data(0, Qt::UserRole).toInt();
}

void CBMDBTreeCtrl::SetItemData(QTreeWidgetItem* item, int data)
{
    item->setData(0, Qt::UserRole, data);
}

void CBMDBTreeCtrl::SetItemImage(QTreeWidgetItem* item, int image, int selectedImage) const
{
    item->setIcon(0, CBMSkinBitmaps::TreeIcon(image, selectedImage));
}

void CBMDBTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // The item is held by index: a handler of the click may change the tree.
    const QPersistentModelIndex index(indexAt(event->position().toPoint()));
    // When there is no item under the cursor, the index is invalid and CascadeIfToggled does
    // nothing, whatever before holds.
    const Qt::CheckState before = index.isValid() ? itemFromIndex(index)->checkState(0) : Qt::Unchecked;
    // The base handler is what toggles the check box, so the state read before this call is the
    // old one.
    QTreeWidget::mouseReleaseEvent(event);
    CascadeIfToggled(index, before);
}

void CBMDBTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    const QPersistentModelIndex index(currentIndex());
    // The space key toggles the current item, so the current index is the one that may change.
    const Qt::CheckState before = index.isValid() ? itemFromIndex(index)->checkState(0) : Qt::Unchecked;
    QTreeWidget::keyPressEvent(event);
    CascadeIfToggled(index, before);
}

void CBMDBTreeCtrl::CascadeIfToggled(const QPersistentModelIndex& index, Qt::CheckState before)
{
    QTreeWidgetItem* item = index.isValid() ? itemFromIndex(index) : nullptr;
    // Nothing cascades unless the state actually changed. Any change to a state other than Checked
    // clears the descendants.
    if (item && item->checkState(0) != before)
        SetCheckSubtree({item}, item->checkState(0) == Qt::Checked);
}
