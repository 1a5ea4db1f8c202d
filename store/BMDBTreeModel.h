#pragma once
// The folder tree as a Qt item model: one column, the top root as the only top-level row, and
// every change of the tree passed on as it is announced.

#include "store/BMFolderTree.h"

#include <QAbstractItemModel>

#include <functional>

class CBMDBTree;

class CBMDBTreeModel final : public QAbstractItemModel, private IFolderTreeListener
{
    Q_OBJECT
public:
    static constexpr const char* kFolderMimeType = "application/x-kestro-folder";

    explicit CBMDBTreeModel(CBMDBTree* tree, QObject* parent = nullptr);
    ~CBMDBTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    CBMFolderNode* NodeAt(const QModelIndex& index) const;
    QModelIndex IndexOf(const CBMFolderNode* node) const;
    // True between the announcement of a change of the tree and its end: the view's current item
    // may move then, but that is no selection of the user's.
    bool IsChanging() const { return m_nChanging > 0; }
    // Whether labels of this node's file may be edited (the read-only check says no).
    void SetEditableFilter(std::function<bool(const CBMFolderNode*)> filter)
    {
        m_editable = std::move(filter);
    }

private:
    void AboutToInsert(CBMFolderNode* parent, int row) override;
    void Inserted() override;
    void AboutToRemove(CBMFolderNode* parent, int row) override;
    void Removed() override;
    void Renamed(CBMFolderNode* node) override;

    CBMDBTree* m_pTree = nullptr; // not owned; outlives the model
    std::function<bool(const CBMFolderNode*)> m_editable;
    int m_nChanging = 0;
};
