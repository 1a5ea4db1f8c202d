#pragma once
// The folder pane's tree: a Qt tree view over the folder tree model. It asks the user what the
// model needs to know, shows the selection the model chooses, and its virtual hooks are the
// derived folder view's way in.

#include "store/BMDBTree.h"
#include "store/BMDBTreeModel.h"

#include <QTreeView>

#include <functional>
#include <memory>

class QAction;
class QMenu;

class CBMDBTreeView : public QTreeView, public IDBTreeQuestions, public IDBTreeHooks
{
    Q_OBJECT
public:
    explicit CBMDBTreeView(QWidget* parent = nullptr, const QString& rootCaption = QStringLiteral("Kestro"));
    ~CBMDBTreeView() override;

    CBMDBTree& GetTree() { return *m_pTree; }
    CBMDBTreeModel& GetModel() { return *m_pModel; }

    bool OpenFile(const QString& path);
    // Selects an item as a click would: the tree's selection handler runs.
    void SelectItem(CBMFolderNode* item);
    CBMFolderNode* GetSelectedItem() const { return m_pTree->GetSelectedItem(); }
    void ExpandAll(CBMFolderNode* item);
    void CollapseAll(CBMFolderNode* item);
    void GoToParentFolder();
    void GoToFileRoot();
    void GoToHistoryEntry(int index);
    void StepHistory(bool forward);
    void BeginRename(CBMFolderNode* item);
    // An in-place rename of an item is open.
    bool IsRenaming() const { return state() == EditingState; }

    // The context menu of an item; the base has none, a derived view builds its own.
    virtual std::unique_ptr<QMenu> BuildContextMenu(CBMFolderNode* item);
    // Where context menus take their actions from: the program's shared actions, whose states and
    // handlers are the main menu's. nullptr without a provider or for an id it does not know.
    void SetActionProvider(std::function<QAction*(int id)> provider);
    QAction* SharedAction(int id) const;
    void TrackContextMenu(const QPoint& globalPos, CBMFolderNode* item);

    // IDBTreeQuestions: the dialogs of this view.
    bool AskOpenPassword(const QString& storedDigest) override;
    void ShowError(const QString& text) override;
    void Beep() override;
    bool ConfirmOverwrite(const QString& path) override;

    // IDBTreeHooks: derived views override the others.
    void ShowSelection(CBMFolderNode* item) final;

protected:
    // The user expanded or collapsed an item. The base expands or collapses its whole subtree with
    // it; a derived view may make that depend on a setting.
    virtual void OnItemExpanded(CBMFolderNode* item, bool expanded);
    void AutoExpandCollapse(CBMFolderNode* item, bool expanded);

    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnCurrentChanged(const QModelIndex& current);
    QRect ItemContentRect(const QModelIndex& index) const;
    void SelectNode(CBMFolderNode* item, bool byHistory);

    std::unique_ptr<CBMDBTree> m_pTree;
    CBMDBTreeModel* m_pModel = nullptr; // child of this view
    CBMFolderNode* m_pDragItem = nullptr;
    bool m_bHistoryNavigation = false;
    bool m_bShowingSelection = false;
    bool m_bExpanding = false; // the automatic expand or collapse is running
    std::function<QAction*(int id)> m_actionProvider;
};
