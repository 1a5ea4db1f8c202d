#pragma once
// The program's list view: one model shown in details (a table) or as large icons, small icons or
// a list (a list view), the two sharing one selection. It adds select all and invert, cell tips
// over cells that do not show their whole text, a text sort on the header, the columns the user
// chooses, a drag of the selected items and a context menu by id.

#include "foundation/ui/BMColumnDefs.h"
#include "foundation/ui/BMListModel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class CBMListTip;
class CSettingsStore;
class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QMenu;
class QMimeData;
class QStackedLayout;
class QTableView;

class CBMListView : public QWidget
{
    Q_OBJECT
public:
    enum EViewMode
    {
        kLargeIcons = 0,
        kSmallIcons = 1,
        kList = 2,
        kDetails = 3
    };
    enum Command
    {
        ID_EDIT_SELECT_ALL = 57642,
        ID_RESERVE_SELECT = 32801,
        ID_SWITCH_VIEW_STYLE = 32898,
        ID_VIEW_SMALLICON = 59408,
        ID_VIEW_LARGEICON = 59409,
        ID_VIEW_LIST = 59410,
        ID_VIEW_DETAILS = 59411
    };
    // Bit 0 of the options.
    static constexpr unsigned kOptionCellTips = 1;

    explicit CBMListView(QWidget* parent = nullptr);
    ~CBMListView() override;

    void SetViewMode(int mode);
    void CycleViewMode();
    int GetViewMode() const { return m_nViewMode; }
    bool IsReportMode() const { return m_nViewMode == kDetails; }

    void SelectAll();
    void InvertSelection();
    // Rows of the selected items, in list order.
    QList<int> GetSelectedRows() const;
    int GetFirstSelectedRow() const;

    CBMColumnDefs* CreateColumnDefs();
    CBMColumnDefs* GetColumnDefs() const { return m_pColumnDefs.get(); }
    // The model gets the shown columns, the header their widths; the rows are emptied.
    bool ApplyColumnDefs();
    // Where the column dialog saves the layout; not owned.
    void SetSettingsStore(CSettingsStore* settings) { m_pSettings = settings; }
    CSettingsStore* GetSettingsStore() const { return m_pSettings; }
    // Reads the header back, runs "Customize columns" and applies the set after OK.
    virtual void CustomizeColumns();

    // The data of a drag of the selected items, owned by the caller; none means no drag runs.
    virtual QMimeData* GetDragDataSource();
    // The header's sort: by the cell texts of the column, letter case ignored.
    virtual bool SortList(int column, bool ascending);

    void SetContextMenuId(int id) { m_nContextMenuId = id; }
    int GetContextMenuId() const { return m_nContextMenuId; }
    // The menu with that id; the base knows none.
    virtual std::unique_ptr<QMenu> BuildContextMenu(int menuId);

    void SetOptions(unsigned options) { m_nOptions = options; }
    unsigned GetOptions() const { return m_nOptions; }

    CBMListModel& GetModel() const { return *m_pModel; }
    QTableView* GetDetailsView() const;
    QListView* GetIconView() const;
    QAbstractItemView* GetCurrentView() const;
    QItemSelectionModel* GetSelectionModel() const;
    CBMListTip* GetCellTip() const { return m_pTip; }
    bool IsDragging() const { return m_bDragging; }

    // Work of the two inner views.
    void StartDrag();
    bool AcceptsDrag(const QObject* source) const;
    void DropAt(const QPoint& viewportPos);
    void ShowCellTip(const QPoint& viewportPos);
    void TrackContextMenu(const QPoint& globalPos);

protected:
    // A drag of the item at the point (viewport coordinates of the current view) begins; the drop
    // at a point ends it, and in the icon modes puts the item there.
    void BeginDrag(int row, const QPoint& viewportPos);
    void EndDrag(const QPoint& viewportPos);
    // A drag that ended anywhere but on the list (a cancel, a drop elsewhere) places no item.
    void CancelDrag();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnHeaderClicked(int section);
    void HideTip();

    CBMListModel* m_pModel = nullptr; // child of this view
    QStackedLayout* m_pStack = nullptr;
    QTableView* m_pDetails = nullptr; // child of this view
    int m_nRowsBeforeReset = 0;
    QListView* m_pIcons = nullptr; // child of this view
    CBMListTip* m_pTip = nullptr;  // child of the details view's viewport
    std::unique_ptr<CBMColumnDefs> m_pColumnDefs;
    CSettingsStore* m_pSettings = nullptr; // not owned
    int m_nViewMode = kDetails;
    unsigned m_nOptions = kOptionCellTips;
    int m_nContextMenuId = 0;
    bool m_bDragging = false;
    int m_nDragItem = -1;
    QPoint m_dragOffset; // cursor inside the dragged item at drag start, contents coordinates
};
