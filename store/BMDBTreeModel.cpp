/*
 * Presents the folder tree of a CBMDBTree as a one-column Qt item model whose indexes each carry a
 * pointer to their node. The invisible root has one row, the top root, with file roots and folders
 * beneath it. For its whole life the model is the tree's listener, so the tree's insert, remove
 * and rename notices become Qt's begin/end row calls and dataChanged. Label edits go back through
 * RenameItem, and a drag is marked as a folder move.
 */
#include "store/BMDBTreeModel.h"

#include "foundation/ui/BMSkin.h"
#include "store/BMDBTree.h"

#include <QFont>
#include <QMimeData>

CBMDBTreeModel::CBMDBTreeModel(CBMDBTree* tree, QObject* parent) : QAbstractItemModel(parent), m_pTree(tree)
{
    // The destructor clears this again, so the tree never calls into a destroyed model.
    m_pTree->SetTreeListener(this);
}

CBMDBTreeModel::~CBMDBTreeModel()
{
    m_pTree->SetTreeListener(nullptr);
}

CBMFolderNode* CBMDBTreeModel::NodeAt(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<CBMFolderNode*>(index.internalPointer()) : nullptr;
}

QModelIndex CBMDBTreeModel::IndexOf(const CBMFolderNode* node) const
{
    if (!node)
        return {};
    return createIndex(node->Row(), 0, const_cast<CBMFolderNode*>(node));
}

QModelIndex CBMDBTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row == 0 ? IndexOf(m_pTree->GetTopRoot()) : QModelIndex();
    CBMFolderNode* node = NodeAt(parent);
    // A row past the parent's child count gives an invalid index rather than reading out of range.
    if (row >= static_cast<int>(node->children.size()))
        return {};
    return createIndex(row, 0, node->children[static_cast<size_t>(row)].get());
}

QModelIndex CBMDBTreeModel::parent(const QModelIndex& child) const
{
    CBMFolderNode* node = NodeAt(child);
    // A node with no parent maps to the invisible root, because IndexOf returns an invalid index
    // for null.
    return node ? IndexOf(node->parent) : QModelIndex();
}

int CBMDBTreeModel::rowCount(const QModelIndex& parent) const
{
    // The invisible root always has exactly one child, the top root.
    if (!parent.isValid())
        return 1;
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(NodeAt(parent)->children.size());
}

int CBMDBTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant CBMDBTreeModel::data(const QModelIndex& index, int role) const
{
    const CBMFolderNode* node = NodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return node->name;
    case Qt::FontRole:
        // Whatever is not a folder (the top root and file roots) is shown in bold.
        if (!node->IsFolder()) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::DecorationRole:
        if (node->IsTopRoot())
            return CBMSkinBitmaps::TreeIcon(0, 0);
        return node->IsFileRoot() ? CBMSkinBitmaps::TreeIcon(1, 2) : CBMSkinBitmaps::TreeIcon(3, 4);
    default:
        return {};
    }
}

bool CBMDBTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    CBMFolderNode* node = NodeAt(index);
    // Only EditRole writes, and the top root cannot be renamed.
    if (!node || role != Qt::EditRole || node->IsTopRoot())
        return false;
    // The tree shows what the file holds afterwards, whether the write worked or not.
    return m_pTree->RenameItem(node, value.toString());
}

Qt::ItemFlags CBMDBTreeModel::flags(const QModelIndex& index) const
{
    const CBMFolderNode* node = NodeAt(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The top root can only be selected: it is not editable, not a drop target and not draggable.
    if (node->IsTopRoot())
        return result;
    result |= Qt::ItemIsDropEnabled;
    // With no m_editable callback, every item below the top root is editable; otherwise the
    // callback decides per node.
    if (!m_editable || m_editable(node))
        result |= Qt::ItemIsEditable;
    // Only folders can be dragged; file roots accept drops but stay where they are.
    if (node->IsFolder())
        result |= Qt::ItemIsDragEnabled;
    return result;
}

Qt::DropActions CBMDBTreeModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions CBMDBTreeModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

QStringList CBMDBTreeModel::mimeTypes() const
{
    return {QString::fromLatin1(kFolderMimeType)};
}

QMimeData* CBMDBTreeModel::mimeData(const QModelIndexList& indexes) const
{
    // The view knows which folder it drags; the data only marks the drag as a folder move.
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    // Only the first index counts, and its typeId goes in as decimal text.
    data->setData(QString::fromLatin1(kFolderMimeType), QByteArray::number(NodeAt(indexes.front())->typeId));
    return data;
}

void CBMDBTreeModel::AboutToInsert(CBMFolderNode* parent, int row)
{
    // m_nChanging counts open changes; it is nonzero only between a begin and its matching end.
    ++m_nChanging;
    beginInsertRows(IndexOf(parent), row, row);
}

void CBMDBTreeModel::Inserted()
{
    endInsertRows();
    --m_nChanging;
}

void CBMDBTreeModel::AboutToRemove(CBMFolderNode* parent, int row)
{
    ++m_nChanging;
    beginRemoveRows(IndexOf(parent), row, row);
}

void CBMDBTreeModel::Removed()
{
    endRemoveRows();
    --m_nChanging;
}

void CBMDBTreeModel::Renamed(CBMFolderNode* node)
{
    const QModelIndex index = IndexOf(node);
    emit dataChanged(index, index);
}
