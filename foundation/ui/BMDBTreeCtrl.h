#pragma once
// A tree filled from a self-referencing table (id, parent id, name) of a document database. Each
// loaded item keeps its row's id as item data; check boxes cascade to descendants on our own terms
// (downwards only), not through Qt's tristate.

#include <QTreeWidget>

class CNXDBConnect;

class CBMDBTreeCtrl final : public QTreeWidget
{
    Q_OBJECT
public:
    // Images of the control's own list, by index.
    enum Image
    {
        IMAGE_ROOT = 1,
        IMAGE_ROOT_SELECTED = 2,
        IMAGE_FOLDER = 3,
        IMAGE_FOLDER_SELECTED = 4
    };

    // The connection is not owned; it must be open when the tree loads. None is allowed: loading fails.
    explicit CBMDBTreeCtrl(CNXDBConnect* connection, QWidget* parent = nullptr);

    // Loads the rows under rootParentId as children of parent (the top level when none), with all
    // their descendants. Rows marked 'D' or 'X' are left out with everything below them. False
    // when the table cannot be read; nothing is added then.
    bool LoadTree(const QString& table, const QString& idColumn, const QString& parentColumn,
                  const QString& nameColumn, int rootParentId, QTreeWidgetItem* parent = nullptr);

    // Selects the first item with that data, else the root item, and scrolls it into view.
    void SelectItemByData(int data);
    // Pre-order walk from start (the root item when none), wrapping at the ends; start itself is not tested.
    QTreeWidgetItem* FindItemByData(int data, bool forward = true, QTreeWidgetItem* start = nullptr) const;
    // "root\a\b\": every text from the root down to the selection, each followed by a backslash.
    QString GetSelectedPath() const;
    // Gives every descendant of the items the check state.
    void SetCheckSubtree(const QList<QTreeWidgetItem*>& items, bool state);

    QTreeWidgetItem* GetRootItem() const { return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr; }
    QTreeWidgetItem* GetSelectedItem() const;
    // Loaded items get a check box from now on.
    void SetCheckBoxes(bool on) { m_bCheckBoxes = on; }

    static int GetItemData(const QTreeWidgetItem* item);
    static void SetItemData(QTreeWidgetItem* item, int data);
    void SetItemImage(QTreeWidgetItem* item, int image, int selectedImage) const;

protected:
    // A click on a check box or the space key toggles an item; its descendants follow.
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CascadeIfToggled(const QPersistentModelIndex& index, Qt::CheckState before);

    CNXDBConnect* m_pConnection = nullptr; // not owned
    bool m_bCheckBoxes = false;
};
