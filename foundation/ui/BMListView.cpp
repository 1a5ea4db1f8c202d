/*
 * Puts one model behind a stacked pair of views, a table for details and a list for the icon and
 * list modes, which share the table's selection model. The icon view holds the model only while it
 * is shown, and the table's hidden row header is replaced after a large list shrinks. Drags go
 * through the view: BeginDrag, then EndDrag on a drop in the list, or CancelDrag. Only the view's
 * own drags are accepted, and in the two icon modes the dropped item moves to the drop point. A
 * cell tip over the details table follows the mouse through an event filter on the table and its
 * viewport.
 */
#include "foundation/ui/BMListView.h"

#include "foundation/ui/BMListTip.h"
#include "foundation/ui/BMSmallControls.h"
#include "foundation/ui/ColumnSelDlg.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTableView>

#include <algorithm>
#include <type_traits>

namespace {

// In milliseconds: the tip hides a second after it shows, even if the mouse stays.
constexpr int kTipHideDelay = 1000;
// Given to Show as the text's offset from the cell's left edge, which also decides whether the
// text fits.
constexpr int kTipTextOffset = 5;

// Both inner views hand drags, drops and menus to the list view that holds them.
template <class Base> class CListPane : public Base
{
public:
    explicit CListPane(CBMListView* owner) : Base(owner), m_pOwner(owner)
    {
        // Whole rows are selected, several at a time. Drags go both ways, and a context menu
        // request is handed to the owner at the cursor in screen coordinates.
        this->setSelectionBehavior(QAbstractItemView::SelectRows);
        this->setSelectionMode(QAbstractItemView::ExtendedSelection);
        this->setDragEnabled(true);
        this->viewport()->setAcceptDrops(true);
        this->setDragDropMode(QAbstractItemView::DragDrop);
        this->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(this, &QWidget::customContextMenuRequested, owner, [this](const QPoint& pos) {
            m_pOwner->TrackContextMenu(this->viewport()->mapToGlobal(pos));
        });
    }

    // The text part of a cell, the icon left out.
    QRect TextRect(const QModelIndex& index) const
    {
        // Builds the option the view would paint the cell with, so the style's own text rectangle
        // comes back; with an icon in the cell, it starts right of the icon.
        QStyleOptionViewItem option;
        this->initViewItemOption(&option);
        option.rect = this->visualRect(index);
        option.text = index.data().toString();
        option.features |= QStyleOptionViewItem::HasDisplay;
        if (index.data(Qt::DecorationRole).isValid())
            option.features |= QStyleOptionViewItem::HasDecoration;
        return this->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    }

    bool IsEditing() const { return this->state() == QAbstractItemView::EditingState; }

    void MoveItem(const QModelIndex& index, const QPoint& contentsPos)
    {
        // Only a QListView can place an item freely; for the table this compiles to nothing.
        if constexpr (std::is_same_v<Base, QListView>)
            this->setPositionForIndex(contentsPos, index);
    }

protected:
    // The base drag is replaced whole: the owner builds the data and runs the drag.
    void startDrag(Qt::DropActions) override { m_pOwner->StartDrag(); }
    void dragEnterEvent(QDragEnterEvent* event) override { Answer(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { Answer(event); }
    void dropEvent(QDropEvent* event) override
    {
        // A refused drop does nothing; an accepted one ends the owner's drag at the drop point.
        if (!Answer(event))
            return;
        m_pOwner->DropAt(event->position().toPoint());
    }

private:
    // Only the list's own drag is taken, as a move; text or files from elsewhere are refused, so
    // their source never deletes what it offered.
    bool Answer(QDropEvent* event)
    {
        if (!m_pOwner->AcceptsDrag(event->source())) {
            event->ignore();
            return false;
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return true;
    }

    CBMListView* m_pOwner = nullptr;
};

using CListDetailsView = CListPane<QTableView>;
using CListIconView = CListPane<QListView>;

// The style draws a header text whole, so a right-aligned title wider than its column loses its
// start: each title is elided to the room its label has, as the cells' texts are.
class CListHeader final : public QHeaderView
{
public:
    explicit CListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        // The room is the label rectangle the style gives for a section of this width and the
        // header's height, so the label's margins are left out before eliding.
        QStyleOptionHeader label = *option;
        label.rect = QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height());
        const int room = style()->subElementRect(QStyle::SE_HeaderLabel, &label, this).width();
        option->text = option->fontMetrics.elidedText(option->text, Qt::ElideRight, room);
    }
};

// The hidden header that holds the rows' heights, one entry a row.
void SetRowHeader(QTableView& details)
{
    auto* rows = new QHeaderView(Qt::Vertical, &details);
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed mode gives every row the same height, the font's height plus 4 pixels.
    rows->setDefaultSectionSize(details.fontMetrics().height() + 4);
    // The old one goes with it.
    details.setVerticalHeader(rows);
}

// A header keeps room for as many rows as it ever had; a list that shrinks from this many gets
// a new one, so that a list once of 50,000 rows does not keep their room.
constexpr int kManyRows = 1000;

} // namespace

CBMListView::CBMListView(QWidget* parent) : QWidget(parent)
{
    m_pModel = new CBMListModel(this);
    auto* details = new CListDetailsView(this);
    auto* icons = new CListIconView(this);
    m_pDetails = details;
    m_pIcons = icons;

    // The eliding header is set before the model, so the model's columns come up in it.
    details->setHorizontalHeader(new CListHeader(details));
    details->setModel(m_pModel);
    details->setShowGrid(true);
    details->setWordWrap(false);
    // Editing starts from a click on a selected cell or from the edit key.
    details->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    SetRowHeader(*details);
    // The row count is noted before each reset so the reset handler can see a shrink. E.g. 50,000
    // rows down to 20,000 is at least kManyRows and under half, so the header is replaced; 800
    // down to 10 is not.
    connect(m_pModel, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_nRowsBeforeReset = m_pModel->rowCount(); });
    connect(m_pModel, &QAbstractItemModel::modelReset, this, [this, details] {
        if (m_nRowsBeforeReset >= kManyRows && m_pModel->rowCount() < m_nRowsBeforeReset / 2)
            SetRowHeader(*details);
    });
    details->horizontalHeader()->setSectionsClickable(true);
    details->horizontalHeader()->setHighlightSections(false);
    details->horizontalHeader()->setStretchLastSection(false);
    details->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Header clicks sort through OnHeaderClicked, which turns the order round on a second click.
    connect(details->horizontalHeader(), &QHeaderView::sectionClicked, this, &CBMListView::OnHeaderClicked);

    // The icon view gets the model when it is shown (AttachIconView).
    icons->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Batched layout puts the items out 500 at a time instead of all at once.
    icons->setLayoutMode(QListView::Batched);
    icons->setBatchSize(500);

    m_pStack = new QStackedLayout(this);
    m_pStack->setContentsMargins(0, 0, 0, 0);
    m_pStack->addWidget(details);
    m_pStack->addWidget(icons);
    m_pStack->setCurrentWidget(details);
    // Focus given to the list view goes to the details table until SetViewMode moves the proxy.
    setFocusProxy(details);

    // The table is a scroll area, so the tip watches its viewport for the mouse and the table
    // itself for keys and focus.
    m_pTip = new CBMListTip(details);
    m_pTip->SetHideDelay(kTipHideDelay);
    m_pTip->hide();
    // The view watches the table for keys and focus loss, which hide the tip, and its viewport for
    // mouse moves, which may show it.
    details->installEventFilter(this);
    details->viewport()->installEventFilter(this);
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(details), static_cast<QAbstractItemView*>(icons)}) {
        for (QScrollBar* bar : {view->verticalScrollBar(), view->horizontalScrollBar()}) {
            // A click on a scroll bar gives its view the focus; the cell tip is shown only while
            // the table has it.
            connect(bar, &QScrollBar::actionTriggered, this, [view] {
                if (!view->hasFocus())
                    view->setFocus();
            });
            // Scrolling moves the cells under the tip, so it is hidden.
            connect(bar, &QScrollBar::valueChanged, this, &CBMListView::HideTip);
        }
    }
}

CBMListView::~CBMListView() = default;

QTableView* CBMListView::GetDetailsView() const
{
    return m_pDetails;
}

QListView* CBMListView::GetIconView() const
{
    return m_pIcons;
}

QAbstractItemView* CBMListView::GetCurrentView() const
{
    return m_nViewMode == kDetails ? static_cast<QAbstractItemView*>(m_pDetails) : m_pIcons;
}

QItemSelectionModel* CBMListView::GetSelectionModel() const
{
    // Once the icon view is attached it uses this same selection model, so this is the selection
    // in every mode.
    return m_pDetails->selectionModel();
}

void CBMListView::SetViewMode(int mode)
{
    // Modes outside kLargeIcons to kDetails and the mode in force are ignored.
    if (mode < kLargeIcons || mode > kDetails || mode == m_nViewMode)
        return;
    // Whether the old view had the focus is read before the switch, so the new view can take it
    // after.
    const bool hadFocus = GetCurrentView()->hasFocus();
    m_nViewMode = mode;
    HideTip();
    if (mode == kDetails) {
        m_pStack->setCurrentWidget(m_pDetails);
        setFocusProxy(m_pDetails);
        // A hidden icon view would still lay out every row of each load.
        m_pIcons->setModel(nullptr);
    } else {
        // Attaching once keeps the icon view on the table's selection. The icon view shows the
        // label column, or column 0 when there is none (-1).
        if (m_pIcons->model() != m_pModel) {
            m_pIcons->setModel(m_pModel);
            m_pIcons->setSelectionModel(m_pDetails->selectionModel());
            m_pIcons->setModelColumn(std::max(0, m_pModel->GetLabelColumn()));
        }
        // 32-pixel icons for large icons, 16 for small icons and list.
        const int icon = mode == kLargeIcons ? 32 : 16;
        m_pIcons->setViewMode(mode == kList ? QListView::ListMode : QListView::IconMode);
        m_pIcons->setIconSize(QSize(icon, icon));
        if (mode == kList) {
            m_pIcons->setFlow(QListView::TopToBottom);
            m_pIcons->setWrapping(true);
        } else {
            m_pIcons->setFlow(QListView::LeftToRight);
            m_pIcons->setMovement(QListView::Free);
        }
        // Large icons get a fixed 90 by 64 grid cell with wrapped titles; the other modes clear
        // the grid so items take their own size.
        m_pIcons->setGridSize(mode == kLargeIcons ? QSize(90, 64) : QSize());
        m_pIcons->setWordWrap(mode == kLargeIcons);
        m_pStack->setCurrentWidget(m_pIcons);
        setFocusProxy(m_pIcons);
    }
    if (hadFocus)
        GetCurrentView()->setFocus();
}

void CBMListView::CycleViewMode()
{
    // The mode number goes up by one, and 3 wraps round to 0.
    SetViewMode((m_nViewMode + 1) % 4);
}

void CBMListView::SelectAll()
{
    // An empty model, or one without columns, has no index to build a range from.
    if (m_pModel->rowCount() == 0 || m_pModel->columnCount() == 0)
        return;
    // One range over every cell, added to the selection.
    GetSelectionModel()->select(
        QItemSelection(m_pModel->index(0, 0),
                       m_pModel->index(m_pModel->rowCount() - 1, m_pModel->columnCount() - 1)),
        QItemSelectionModel::Select);
}

void CBMListView::InvertSelection()
{
    if (m_pModel->rowCount() == 0 || m_pModel->columnCount() == 0)
        return;
    // The same range over every cell, with each cell's state flipped.
    GetSelectionModel()->select(
        QItemSelection(m_pModel->index(0, 0),
                       m_pModel->index(m_pModel->rowCount() - 1, m_pModel->columnCount() - 1)),
        QItemSelectionModel::Toggle);
}

QList<int> CBMListView::GetSelectedRows() const
{
    QList<int> rows;
    // Each range adds its rows; sorting and dropping duplicates gives each row once, in ascending
    // order, even where ranges share rows.
    for (const QItemSelectionRange& range : GetSelectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int CBMListView::GetFirstSelectedRow() const
{
    // The lowest top of any range, not the current index; -1 when nothing is selected.
    int first = -1;
    for (const QItemSelectionRange& range : GetSelectionModel()->selection()) {
        if (first < 0 || range.top() < first)
            first = range.top();
    }
    return first;
}

CBMColumnDefs* CBMListView::CreateColumnDefs()
{
    // Replaces any earlier definitions; the view owns the new ones.
    m_pColumnDefs = std::make_unique<CBMColumnDefs>();
    return m_pColumnDefs.get();
}

bool CBMListView::ApplyColumnDefs()
{
    if (!m_pColumnDefs)
        return false;
    m_pModel->SetColumns(m_pColumnDefs->GetShownDefinitions());
    if (m_pIcons->model() == m_pModel)
        m_pIcons->setModelColumn(std::max(0, m_pModel->GetLabelColumn()));
    QHeaderView* header = m_pDetails->horizontalHeader();
    // The header's sort indicator follows the model's sort again, since the header has new
    // columns.
    header->setSortIndicatorShown(m_pModel->GetSortColumn() >= 0);
    if (m_pModel->GetSortColumn() >= 0)
        header->setSortIndicator(m_pModel->GetSortColumn(), m_pModel->GetSortOrder());
    return m_pColumnDefs->Apply(header);
}

void CBMListView::CustomizeColumns()
{
    if (!m_pColumnDefs)
        return;
    // The header's state is read back into the definitions before the dialog sees them; the
    // columns are applied again only when the dialog is accepted.
    m_pColumnDefs->ReadBack(m_pDetails->horizontalHeader());
    CColumnSelDlg dialog(m_pColumnDefs.get(), m_pSettings);
    if (dialog.exec() == QDialog::Accepted)
        ApplyColumnDefs();
}

QMimeData* CBMListView::GetDragDataSource()
{
    return nullptr;
}

bool CBMListView::SortList(int column, bool ascending)
{
    SortHeaderByColumn(m_pDetails->horizontalHeader(), column, ascending);
    // Always reports success.
    return true;
}

void CBMListView::OnHeaderClicked(int section)
{
    // A second click on the sorted column turns the order round.
    const bool ascending =
        !(section == m_pModel->GetSortColumn() && m_pModel->GetSortOrder() == Qt::AscendingOrder);
    SortList(section, ascending);
}

std::unique_ptr<QMenu> CBMListView::BuildContextMenu(int)
{
    return nullptr;
}

void CBMListView::TrackContextMenu(const QPoint& globalPos)
{
    // A zero menu id means the list has no context menu.
    if (m_nContextMenuId == 0)
        return;
    HideTip();
    // Nothing is shown when no menu is built.
    if (std::unique_ptr<QMenu> menu = BuildContextMenu(m_nContextMenuId))
        menu->exec(globalPos);
}

void CBMListView::StartDrag()
{
    QAbstractItemView* view = GetCurrentView();
    // startDrag gets no position, so the cursor is read now, in the viewport's coordinates.
    const QPoint cursor = view->viewport()->mapFromGlobal(QCursor::pos());
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return;
    BeginDrag(current.row(), cursor);
    std::unique_ptr<QMimeData> data(GetDragDataSource());
    // Without data the drag that BeginDrag opened is ended at once, so m_bDragging does not stay
    // set.
    if (!data) {
        EndDrag(cursor);
        return;
    }
    // The pixmap is the item's part of the viewport, and the hot spot keeps the cursor where it
    // grabbed the item.
    auto* drag = new QDrag(view);
    drag->setMimeData(data.release());
    const QRect item = view->visualRect(current);
    drag->setPixmap(view->viewport()->grab(item));
    drag->setHotSpot(cursor - item.topLeft());
    // exec runs until the drag ends; a drop in the list calls DropAt, and so EndDrag, before it
    // returns.
    drag->exec(Qt::MoveAction);
    CancelDrag();
}

void CBMListView::BeginDrag(int row, const QPoint& viewportPos)
{
    HideTip();
    QAbstractItemView* view = GetCurrentView();
    m_bDragging = true;
    m_nDragItem = row;
    // The offset is taken from the dragged item's top-left corner, in column 0 for details or the
    // icon view's column. EndDrag can then put the item's corner, not its grab point, where it is
    // dropped.
    const QModelIndex index = m_pModel->index(row, m_nViewMode == kDetails ? 0 : m_pIcons->modelColumn());
    m_dragOffset = viewportPos - view->visualRect(index).topLeft();
}

void CBMListView::EndDrag(const QPoint& viewportPos)
{
    if (!m_bDragging)
        return;
    m_bDragging = false;
    // Only the two icon modes move an item, and only while its row still exists.
    if ((m_nViewMode == kLargeIcons || m_nViewMode == kSmallIcons) && m_nDragItem >= 0 &&
        m_nDragItem < m_pModel->rowCount()) {
        // The scroll bar values are added to turn the viewport point into a point in the view's
        // contents.
        const QPoint origin(m_pIcons->horizontalScrollBar()->value(), m_pIcons->verticalScrollBar()->value());
        static_cast<CListIconView*>(m_pIcons)->MoveItem(m_pModel->index(m_nDragItem, m_pIcons->modelColumn()),
                                                        viewportPos + origin - m_dragOffset);
    }
    m_nDragItem = -1;
}

void CBMListView::CancelDrag()
{
    // Only a drop in the list places an item, and that drop has ended the drag already. A drop on
    // the tree moves the rows to another folder and reloads the list, so the dragged row may now
    // hold another bookmark.
    m_bDragging = false;
    m_nDragItem = -1;
}

bool CBMListView::AcceptsDrag(const QObject* source) const
{
    // True only while a drag that began here is running, and only for a source that is one of the
    // two panes.
    return m_bDragging && (source == m_pDetails || source == m_pIcons);
}

void CBMListView::DropAt(const QPoint& viewportPos)
{
    EndDrag(viewportPos);
}

void CBMListView::ShowCellTip(const QPoint& viewportPos)
{
    // Tips show only with the option set, in details mode, while the table has the focus and no
    // cell is being edited.
    if (!(m_nOptions & kOptionCellTips) || !m_pTip || m_nViewMode != kDetails || !m_pDetails->hasFocus() ||
        static_cast<CListDetailsView*>(m_pDetails)->IsEditing())
        return;
    const QModelIndex index = m_pDetails->indexAt(viewportPos);
    // A cell in the first selected row gets no tip.
    if (!index.isValid() || index.row() == GetFirstSelectedRow())
        return;
    QRect cell = m_pDetails->visualRect(index);
    // In column 0 only the text part of the cell is used, so the icon's room is left out.
    if (index.column() == 0)
        cell = static_cast<CListDetailsView*>(m_pDetails)->TextRect(index);
    // The cell is clipped to the visible viewport and raised one pixel at the top.
    cell = cell.intersected(m_pDetails->viewport()->rect());
    cell.setTop(cell.top() - 1);
    // The model's cell text is the shown text, which the tip draws whole.
    m_pTip->Show(cell, m_pModel->CellText(index.row(), index.column()), kTipTextOffset);
}

void CBMListView::HideTip()
{
    if (m_pTip)
        m_pTip->hide();
}

bool CBMListView::eventFilter(QObject* watched, QEvent* event)
{
    // Mouse moves over the table's viewport may show a tip; keys or focus loss on the table hide
    // it.
    if (watched == m_pDetails->viewport() && event->type() == QEvent::MouseMove)
        ShowCellTip(static_cast<QMouseEvent*>(event)->position().toPoint());
    else if (watched == m_pDetails &&
             (event->type() == QEvent::KeyPress || event->type() == QEvent::FocusOut))
        HideTip();
    // Events are passed on, never consumed here.
    return QWidget::eventFilter(watched, event);
}
