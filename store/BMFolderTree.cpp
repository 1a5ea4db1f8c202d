/*
 * Holds the folder hierarchy and makes every change to its structure. Before each change it calls
 * the listener's AboutTo method, and after it the matching one, so the model can bracket the
 * change. Each node owns its children through unique_ptr; the raw parent back links are kept in
 * step by AddFolder, Detach and MoveSorted. Pre-order stepping and paths come from a generic tree
 * walk, which SNodeTraits fits to these nodes.
 */
#include "store/BMFolderTree.h"

#include "foundation/util/TreeWalk.h"

#include <algorithm>

namespace {

struct SNodeTraits
{
    using Node = CBMFolderNode*;
    static Node Parent(Node node) { return node->parent; }
    static int ChildCount(Node node) { return static_cast<int>(node->children.size()); }
    static Node Child(Node node, int index) { return node->children[static_cast<size_t>(index)].get(); }
    // Null for a node without a parent or when the offset runs past either end of its siblings.
    static Node Sibling(Node node, int offset)
    {
        if (!node->parent)
            return nullptr;
        const int row = node->Row() + offset;
        return row >= 0 && row < ChildCount(node->parent) ? Child(node->parent, row) : nullptr;
    }
    static Node NextSibling(Node node) { return Sibling(node, 1); }
    static Node PreviousSibling(Node node) { return Sibling(node, -1); }
    static QString Text(Node node) { return node->name; }
};

using CFolderWalk = CTreeWalk<SNodeTraits>;

} // namespace

// A linear search of the parent's children: 0 for a node without a parent, and -1 if the parent
// does not list the node.
int CBMFolderNode::Row() const
{
    if (!parent)
        return 0;
    const auto& siblings = parent->children;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this)
            return static_cast<int>(i);
    }
    return -1;
}

CBMFolderTree::CBMFolderTree(const QString& rootCaption) : m_pTopRoot(std::make_unique<CBMFolderNode>())
{
    m_pTopRoot->kind = CBMFolderNode::KIND_TOP_ROOT;
    m_pTopRoot->name = rootCaption;
}

CBMFolderNode* CBMFolderTree::AddFileRoot(quint64 file, const QString& title)
{
    // The node is announced as a plain folder with the top root's file; kind and file are set only
    // after Inserted has been sent.
    CBMFolderNode* root = AddFolder(m_pTopRoot.get(), 0, title);
    root->kind = CBMFolderNode::KIND_FILE_ROOT;
    root->file = file;
    return root;
}

CBMFolderNode* CBMFolderTree::AddFolder(CBMFolderNode* parent, int typeId, const QString& name)
{
    auto node = std::make_unique<CBMFolderNode>();
    node->kind = CBMFolderNode::KIND_FOLDER;
    // A folder inherits its parent's file handle, so every node under a file root carries that
    // file's handle.
    node->file = parent->file;
    node->typeId = typeId;
    node->name = name;
    node->parent = parent;
    const int row = static_cast<int>(parent->children.size());
    if (m_pListener)
        m_pListener->AboutToInsert(parent, row);
    parent->children.push_back(std::move(node));
    if (m_pListener)
        m_pListener->Inserted();
    return parent->children.back().get();
}

void CBMFolderTree::Remove(CBMFolderNode* node)
{
    // The returned unique_ptr is discarded at once, which destroys the whole subtree.
    Detach(node);
}

std::unique_ptr<CBMFolderNode> CBMFolderTree::Detach(CBMFolderNode* node)
{
    if (!node || !node->parent)
        return nullptr;
    CBMFolderNode* parent = node->parent;
    const int row = node->Row();
    if (m_pListener)
        m_pListener->AboutToRemove(parent, row);
    // The child is moved out of its slot before the erase, so the erase does not destroy the
    // subtree that is returned.
    std::unique_ptr<CBMFolderNode> owned = std::move(parent->children[static_cast<size_t>(row)]);
    parent->children.erase(parent->children.begin() + row);
    owned->parent = nullptr;
    if (m_pListener)
        m_pListener->Removed();
    return owned;
}

namespace {

bool NameLess(const std::unique_ptr<CBMFolderNode>& a, const std::unique_ptr<CBMFolderNode>& b)
{
    return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
}

// A moved subtree comes out sorted by name at every level, as a sorted re-insert builds it.
void SortSubtree(CBMFolderNode* node)
{
    // A stable sort keeps the original order of names that compare equal regardless of case.
    std::stable_sort(node->children.begin(), node->children.end(), NameLess);
    for (auto& child : node->children)
        SortSubtree(child.get());
}

} // namespace

void CBMFolderTree::MoveSorted(CBMFolderNode* node, CBMFolderNode* newParent)
{
    // Taken out and put back, as a copy under the new parent would be; the node keeps its identity.
    std::unique_ptr<CBMFolderNode> owned = Detach(node);
    SortSubtree(owned.get());
    int row = 0; // before the first sibling whose name sorts after the moved one
    // Equal names go after the existing ones. For example, moving "b" among "a", "B", "c": "a" and
    // "B" compare at or below it, "c" does not, so row is 2.
    while (row < static_cast<int>(newParent->children.size()) &&
           newParent->children[static_cast<size_t>(row)]->name.compare(owned->name, Qt::CaseInsensitive) <= 0)
        ++row;
    owned->parent = newParent;
    if (m_pListener)
        m_pListener->AboutToInsert(newParent, row);
    newParent->children.insert(newParent->children.begin() + row, std::move(owned));
    if (m_pListener)
        m_pListener->Inserted();
}

void CBMFolderTree::Rename(CBMFolderNode* node, const QString& name)
{
    // The node keeps its place; a rename does not re-sort its siblings.
    node->name = name;
    if (m_pListener)
        m_pListener->Renamed(node);
}

CBMFolderNode* CBMFolderTree::FileRootOf(CBMFolderNode* node)
{
    // Null for the top root, or for any node that has no file root above it.
    while (node && !node->IsFileRoot())
        node = node->parent;
    return node;
}

bool CBMFolderTree::IsAncestorOrSelf(const CBMFolderNode* ancestor, const CBMFolderNode* node)
{
    for (; node; node = node->parent) {
        if (node == ancestor)
            return true;
    }
    return false;
}

CBMFolderNode* CBMFolderTree::NextPreOrder(CBMFolderNode* node)
{
    return CFolderWalk::Next(node);
}

CBMFolderNode* CBMFolderTree::LastDescendant(CBMFolderNode* node)
{
    return CFolderWalk::LastDescendant(node);
}

CBMFolderNode* CBMFolderTree::PreviousPreOrder(CBMFolderNode* node)
{
    return CFolderWalk::Previous(node);
}

QString CBMFolderTree::GetPath(CBMFolderNode* node) const
{
    // The path is built relative to the top root, so its caption is left out.
    return CFolderWalk::Path(node, m_pTopRoot.get());
}

void CBMFolderTree::CollectSubtree(CBMFolderNode* node, std::vector<CBMFolderNode*>& out)
{
    // Recursion in pre-order, so each node comes before its descendants.
    out.push_back(node);
    for (auto& child : node->children)
        CollectSubtree(child.get(), out);
}
