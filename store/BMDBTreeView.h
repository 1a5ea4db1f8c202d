#pragma once
// The folder pane's tree: a Qt tree view over the folder tree model. It asks the user what the
// model needs to know, and its virtual hooks are the derived folder view's way in.

#include "store/BMDBTree.h"
#include "store/BMDBTreeModel.h"

#include <QHash>
#include <QTreeView>

#include <functional>
#include <memory>

class QAction;
class QMenu;

class CBMDBTreeView : public QTreeView, public IDBTreeHost
{
    Q_OBJECT
public:
    // Command ids of context menu 195.
    enum Command {
        ID_NEW_FOLDER = 32793,
        ID_DELETE = 32797,
        ID_RENAME = 32796,
        ID_IMPORT_KESTRO = 32776,
        ID_IMPORT_IE = 32777,
        ID_IMPORT_NETSCAPE = 32778,
        ID_IMPORT_OPERA = 32779,
        ID_IMPORT_MOSAIC = 32780,
        ID_IMPORT_HTML = 32781,
        ID_IMPORT_CSV = 32839,
        ID_IMPORT_IE_HISTORY = 32782,
        ID_EXPORT_HTML = 32789,
        ID_EXPORT_CHM = 32848,
        ID_EXPORT_CSV = 32840,
        ID_EXPORT_IE = 32785,
        ID_EXPORT_NETSCAPE = 32786,
        ID_EXPORT_OPERA = 32787,
        ID_EXPORT_MOSAIC = 32788,
        ID_EXPAND_FOLDER = 32809,
        ID_COLLAPSE_FOLDER = 32810,
        ID_PROPERTY = 32803,
        ID_FILE_PROPERTY = 32838,
    };

    explicit CBMDBTreeView(QWidget* parent = nullptr, const QString& rootCaption = QStringLiteral("Kestro"));
    ~CBMDBTreeView() override;

    CBMDBTree& GetTree() { return *m_pTree; }
    CBMDBTreeModel& GetModel() { return *m_pModel; }

    bool OpenFile(const QString& path);
    void SelectItem(CBMFolderNode* item);
    CBMFolderNode* GetSelectedItem() const { return m_pTree->GetSelectedItem(); }
    void ExpandAll(CBMFolderNode* item);
    void CollapseAll(CBMFolderNode* item);
    void GoToParentFolder();
    void GoToFileRoot();
    void GoToHistoryEntry(int index);
    void StepHistory(bool forward);
    void BeginRename(CBMFolderNode* item);

    // A context-menu command; commands without a handler show disabled.
    void SetCommandHandler(int id, std::function<void()> handler);
    // Where the context menu takes its actions from instead: the program's shared actions, whose
    // states and handlers are the main menu's. An id it gives nullptr for falls back to the above.
    void SetActionProvider(std::function<QAction*(int id)> provider);
    // The shared action of a command id; nullptr without a provider or for an id it does not know.
    QAction* SharedAction(int id) const;
    // Builds menu 195 for the item; nullptr where no menu is shown (none, the top root).
    std::unique_ptr<QMenu> BuildContextMenu(CBMFolderNode* item);
    void TrackContextMenu(const QPoint& globalPos, CBMFolderNode* item);

    // IDBTreeHost: how this view asks and tells; derived views override the hooks.
    bool AskOpenPassword(const QString& storedDigest) override;
    void ShowError(const QString& text) override;
    void Beep() override;
    bool ConfirmOverwrite(const QString& path) override;

protected:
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
    bool m_bMovingRow = false;
    QHash<int, std::function<void()>> m_handlers;
    std::function<QAction*(int id)> m_actionProvider;
};
