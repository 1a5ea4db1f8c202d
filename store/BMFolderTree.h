#pragma once
// The folder tree in memory: one top root, a root per open document file, and the folders of
// each file under its root. Every change goes through this class, which announces it before and
// after to a listener (the Qt item model maps those onto its begin/end calls).

#include <QString>

#include <memory>
#include <vector>

struct CBMFolderNode
{
    enum Kind
    {
        KIND_TOP_ROOT = 0,
        KIND_FILE_ROOT = 1,
        KIND_FOLDER = 2
    };

    Kind kind = KIND_FOLDER;
    quint64 file = 0; // handle of the open file the node belongs to; 0 for the top root
    int typeId = 0;   // folder id within its file
    QString name;
    CBMFolderNode* parent = nullptr;
    std::vector<std::unique_ptr<CBMFolderNode>> children;

    int Row() const;
    bool IsFolder() const { return kind == KIND_FOLDER; }
    bool IsFileRoot() const { return kind == KIND_FILE_ROOT; }
    bool IsTopRoot() const { return kind == KIND_TOP_ROOT; }
};

class IFolderTreeListener
{
public:
    virtual ~IFolderTreeListener() = default;
    virtual void AboutToInsert(CBMFolderNode* parent, int row) = 0;
    virtual void Inserted() = 0;
    virtual void AboutToRemove(CBMFolderNode* parent, int row) = 0;
    virtual void Removed() = 0;
    virtual void Renamed(CBMFolderNode* node) = 0;
};

class CBMFolderTree final
{
public:
    explicit CBMFolderTree(const QString& rootCaption);
    CBMFolderTree(const CBMFolderTree&) = delete;
    CBMFolderTree& operator=(const CBMFolderTree&) = delete;

    void SetListener(IFolderTreeListener* listener) { m_pListener = listener; }
    CBMFolderNode* GetTopRoot() const { return m_pTopRoot.get(); }

    CBMFolderNode* AddFileRoot(quint64 file, const QString& title);
    // After the parent's last child.
    CBMFolderNode* AddFolder(CBMFolderNode* parent, int typeId, const QString& name);
    // Removes the node with its subtree; the nodes are gone when this returns.
    void Remove(CBMFolderNode* node);
    // Takes the node with its subtree out of the tree without destroying it.
    std::unique_ptr<CBMFolderNode> Detach(CBMFolderNode* node);
    // Moves a folder with its subtree under another parent, sorted among its new siblings by name.
    void MoveSorted(CBMFolderNode* node, CBMFolderNode* newParent);
    void Rename(CBMFolderNode* node, const QString& name);
    // "file\a\b\": the texts from the file root down to the node, each followed by a backslash.
    QString GetPath(CBMFolderNode* node) const;

    static CBMFolderNode* FileRootOf(CBMFolderNode* node);
    static bool IsAncestorOrSelf(const CBMFolderNode* ancestor, const CBMFolderNode* node);
    // Pre-order neighbours over the whole tree; nullptr past either end.
    static CBMFolderNode* NextPreOrder(CBMFolderNode* node);
    static CBMFolderNode* PreviousPreOrder(CBMFolderNode* node);
    static CBMFolderNode* LastDescendant(CBMFolderNode* node);
    // Every node of the subtree, the node first.
    static void CollectSubtree(CBMFolderNode* node, std::vector<CBMFolderNode*>& out);

private:
    std::unique_ptr<CBMFolderNode> m_pTopRoot;
    IFolderTreeListener* m_pListener = nullptr; // not owned
};
