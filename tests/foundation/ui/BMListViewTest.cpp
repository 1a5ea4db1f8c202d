/*
 * Checks the list view that shows one model two ways: as a details table, and as a QListView in
 * large-icon, small-icon or list mode. The tests cover header eliding, row layout after a long
 * list, view modes, selection, sorting, re-reading rows, drags, and cell tips. The fixture gives
 * two columns (Name as the label column, URL) and five rows with ids 100 to 104, then shows the
 * window. It attaches a fatal QAbstractItemModelTester, so any inconsistent model change aborts
 * the test where it happens. CTestListView exposes the protected drag steps and lets a test run
 * code while a drag is under way.
 */
#include "foundation/ui/BMListView.h"
#include "foundation/ui/BMListTip.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QListView>
#include <QMimeData>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Reaches the drag steps that a real mouse drag would run.
class CTestListView : public CBMListView
{
public:
    using CBMListView::BeginDrag;
    using CBMListView::EndDrag;

    // Offscreen a drag returns at once with no drop; what happens while it runs (the cursor
    // moving, a drop elsewhere reloading the rows) is done here, once the drag has begun.
    QMimeData* GetDragDataSource() override
    {
        // An empty hook runs nothing. The Drag helper below sets the hook only for one StartDrag
        // call and clears it afterwards, because the hook captures that helper's locals by
        // reference.
        if (m_duringDrag)
            m_duringDrag();
        auto* data = new QMimeData;
        // The drag only needs some data to carry. No test reads this format or its one-byte
        // payload.
        data->setData(QStringLiteral("application/x-kestro-test-rows"), QByteArrayLiteral("1"));
        return data;
    }

    // Code to run inside the drag, before its data is built. It is null unless a test sets it.
    std::function<void()> m_duringDrag;
};

// Each test gets its own view, columns and rows from SetUp. The row order starts as ids 100, 101,
// 102, 103, 104.
class ListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CBMColumnDefs* defs = m_view.CreateColumnDefs();
        // Name is 60 pixels wide, which is narrow enough that the long names in the cell-tip test
        // do not fit.
        defs->AddDefinition(1, QStringLiteral("Name"), CBMColumnDefs::kFormatLeft, 60, 0);
        defs->AddDefinition(2, QStringLiteral("URL"), CBMColumnDefs::kFormatRight, 80, 0);
        defs->SetShownIds({1, 2});
        // Id 1 is Name, so the icon and list modes show the Name text (model column 0, as the
        // view-mode test checks).
        m_view.GetModel().SetLabelColumnId(1);
        // An ASSERT in SetUp stops the test before any of its body runs.
        ASSERT_TRUE(m_view.ApplyColumnDefs());
        // The tester is attached before SetRows, so the row reset below is checked as well.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            &m_view.GetModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        std::vector<CBMListRow> rows;
        // "Alpha" and "alpha" are equal when case is ignored, which lets the sort test see that
        // equal names keep their order.
        const char* names[] = {"beta", "Alpha", "gamma", "alpha", "Delta"};
        for (int i = 0; i < 5; ++i)
            rows.push_back({100 + i, {QString::fromLatin1(names[i]), QStringLiteral("http://h/%1").arg(i)}});
        m_view.GetModel().SetRows(std::move(rows));
        m_view.resize(400, 300);
        m_view.show();
        // Geometry such as visualRect and rowHeight is only meaningful once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    }

    // Returns the item ids in the model's current row order, which is how the tests observe
    // sorting and reloads.
    QList<qint64> Order() const
    {
        QList<qint64> ids;
        for (int row = 0; row < m_view.GetModel().rowCount(); ++row)
            ids << m_view.GetModel().ItemData(row);
        return ids;
    }

    CTestListView m_view;
    // Members are destroyed in reverse order, so the tester goes before the view whose model it
    // watches.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// Every text the header draws, with where it is drawn.
class CDrawnTextStyle final : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of the Fusion base style it wraps.
    CDrawnTextStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole role) const override
    {
        // Each call records the text and the rect it was drawn into, then draws as usual. m_drawn
        // is mutable because drawItemText is const.
        m_drawn.push_back({rect, text});
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
    }
    mutable std::vector<std::pair<QRect, QString>> m_drawn;
};

// Four sections that are 60, 40, 50 and 40 pixels wide. A title that fits its drawn rect must
// appear whole; one that does not must end in an ellipsis (U+2026). Every drawn text must fit its
// rect and stay inside its section.
TEST_F(ListViewTest, AHeaderTextThatDoesNotFitIsElided)
{
    auto style = std::make_unique<CDrawnTextStyle>(); // outlives the view that draws with it
    CBMListView view;
    CBMColumnDefs* defs = view.CreateColumnDefs();
    defs->AddDefinition(6, QStringLiteral("Authentication"), CBMColumnDefs::kFormatRight, 60, 0);
    defs->AddDefinition(9, QStringLiteral("Duplicate"), CBMColumnDefs::kFormatRight, 40, 0);
    defs->AddDefinition(1, QStringLiteral("Name"), CBMColumnDefs::kFormatLeft, 50, 0);
    defs->AddDefinition(2, QStringLiteral("Login name"), CBMColumnDefs::kFormatLeft, 40, 0);
    defs->SetShownIds({6, 9, 1, 2});
    ASSERT_TRUE(view.ApplyColumnDefs());
    QHeaderView* header = view.GetDetailsView()->horizontalHeader();
    // Only the header draws through the recording style, so m_drawn holds header texts and nothing
    // else.
    header->setStyle(style.get());
    view.resize(400, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // grab() paints the header at once, which fills m_drawn before the checks run.
    header->grab();

    const QString titles[] = {"Authentication", "Duplicate", "Name", "Login name"};
    const QFontMetrics metrics = header->fontMetrics();
    for (int section = 0; section < 4; ++section) {
        // The section's cell is in viewport coordinates; sectionViewportPosition takes scrolling
        // into account.
        const QRect cell(header->sectionViewportPosition(section), 0, header->sectionSize(section),
                         header->height());
        const auto drawn =
            std::find_if(style->m_drawn.begin(), style->m_drawn.end(),
                         [&cell](const auto& text) { return cell.contains(text.first.center()); });
        ASSERT_NE(drawn, style->m_drawn.end()) << section;
        const QString& text = drawn->second;
        EXPECT_LE(metrics.horizontalAdvance(text), drawn->first.width()) << text.toStdString();
        EXPECT_LE(drawn->first.right(), cell.right()) << section;
        EXPECT_GE(drawn->first.left(), cell.left()) << section;
        // Whether the whole title has to appear depends on its width against the rect the style
        // was given.
        if (metrics.horizontalAdvance(titles[section]) <= drawn->first.width())
            EXPECT_EQ(text, titles[section]);
        else
            EXPECT_TRUE(text.endsWith(QChar(0x2026))) << text.toStdString();
    }
}

// A list that was long and is short again lays out its rows as before: the row header that
// takes the long list's place is hidden and has the same row height.
TEST_F(ListViewTest, AListThatWasLongShowsItsRowsAsBeforeOnceItIsShort)
{
    QTableView* details = m_view.GetDetailsView();
    // Row 0's height and row 2's rect are taken before the 3000-row list, then compared after the
    // list shrinks back to five rows.
    const int height = details->rowHeight(0);
    const QRect third = details->visualRect(m_view.GetModel().index(2, 0));
    std::vector<CBMListRow> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back({i, {QStringLiteral("row %1").arg(i), QString()}});
    m_view.GetModel().SetRows(std::move(many));
    // Lets any posted work caused by the row change run before the next change.
    QApplication::processEvents();
    std::vector<CBMListRow> few;
    for (int i = 0; i < 5; ++i)
        few.push_back({200 + i, {QStringLiteral("again %1").arg(i), QString()}});
    m_view.GetModel().SetRows(std::move(few));
    QApplication::processEvents();
    EXPECT_FALSE(details->verticalHeader()->isVisible());
    EXPECT_EQ(details->verticalHeader()->count(), 5);
    EXPECT_EQ(details->rowHeight(0), height);
    EXPECT_EQ(details->visualRect(m_view.GetModel().index(2, 0)), third);
    // The y of row 2's old centre must still map to row 2, so the rows sit where they did before.
    EXPECT_EQ(details->rowAt(third.center().y()), 2);
}

TEST_F(ListViewTest, ViewModesCycleAndBadModesAreIgnored)
{
    // The view starts in details mode. Cycling goes from details to large icons, and from list
    // back to details.
    EXPECT_EQ(m_view.GetViewMode(), CBMListView::kDetails);
    EXPECT_TRUE(m_view.IsReportMode());
    m_view.CycleViewMode();
    EXPECT_EQ(m_view.GetViewMode(), CBMListView::kLargeIcons);
    EXPECT_EQ(m_view.GetCurrentView(), m_view.GetIconView());
    EXPECT_EQ(m_view.GetIconView()->viewMode(), QListView::IconMode);
    // 7 is not a mode, so the large-icon mode stays.
    m_view.SetViewMode(7);
    EXPECT_EQ(m_view.GetViewMode(), CBMListView::kLargeIcons);
    m_view.SetViewMode(CBMListView::kList);
    // Large icons and list share one QListView and differ only in its viewMode.
    EXPECT_EQ(m_view.GetIconView()->viewMode(), QListView::ListMode);
    // Both show the one selection, the list by the name column.
    EXPECT_EQ(m_view.GetIconView()->selectionModel(), m_view.GetDetailsView()->selectionModel());
    EXPECT_EQ(m_view.GetIconView()->modelColumn(), 0);
    m_view.CycleViewMode();
    EXPECT_EQ(m_view.GetViewMode(), CBMListView::kDetails);
    EXPECT_EQ(m_view.GetCurrentView(), m_view.GetDetailsView());
}

// With rows 1 and 3 selected, inverting gives 0, 2, 4, and inverting again gives 1, 3 back.
// SelectAll then gives all five rows.
TEST_F(ListViewTest, SelectAllAndInvertTwiceRestoreTheSelection)
{
    QItemSelectionModel* selection = m_view.GetSelectionModel();
    selection->select(m_view.GetModel().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(m_view.GetModel().index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_view.InvertSelection();
    EXPECT_EQ(m_view.GetSelectedRows(), (QList<int>{0, 2, 4}));
    EXPECT_EQ(m_view.GetFirstSelectedRow(), 0);
    m_view.InvertSelection();
    EXPECT_EQ(m_view.GetSelectedRows(), (QList<int>{1, 3}));
    m_view.SelectAll();
    EXPECT_EQ(m_view.GetSelectedRows(), (QList<int>{0, 1, 2, 3, 4}));
}

TEST_F(ListViewTest, HeaderClicksSortByTextIgnoringCaseAndTurnTheOrderRound)
{
    QHeaderView* header = m_view.GetDetailsView()->horizontalHeader();
    m_view.GetSelectionModel()->setCurrentIndex(m_view.GetModel().index(2, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Clicks 5 pixels into section 0 (Name). The first click sorts ascending, ignoring case: Alpha
    // 101, alpha 103, beta 100, Delta 104, gamma 102.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(0) + 5, 5));
    EXPECT_EQ(Order(), (QList<qint64>{101, 103, 100, 104, 102})); // Alpha, alpha keep their order
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The selected row went with its item.
    EXPECT_EQ(m_view.GetSelectedRows(), QList<int>{4});
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(0) + 5, 5));
    // The second click sorts descending: gamma 102, Delta 104, beta 100, then Alpha 101 before
    // alpha 103, so equal names keep their order both ways.
    EXPECT_EQ(Order(), (QList<qint64>{102, 104, 100, 101, 103}));
    // Rows given later keep the sort.
    m_view.GetModel().SetRows({{7, {"b", ""}}, {8, {"C", ""}}, {9, {"a", ""}}});
    // Sorted descending without case, "C", "b", "a" gives 8, 7, 9.
    EXPECT_EQ(Order(), (QList<qint64>{8, 7, 9}));

    // New columns: the sort goes with its column, and ends when that column goes.
    m_view.GetColumnDefs()->SetShownIds({2, 1});
    m_view.ApplyColumnDefs();
    EXPECT_EQ(m_view.GetModel().GetSortColumn(), 1);
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    m_view.GetColumnDefs()->SetShownIds({2});
    m_view.ApplyColumnDefs();
    EXPECT_EQ(m_view.GetModel().GetSortColumn(), -1);
    EXPECT_FALSE(header->isSortIndicatorShown());
}

// Rows read again take their new texts in place; a row not read again leaves the list, unless
// the read fails; rows of other items are not taken in; the sort in force holds for the new texts.
TEST_F(ListViewTest, RowsReadAgainTakeTheirPlacesAndTheSort)
{
    CBMListModel& model = m_view.GetModel();
    const QList<qint64> shown = Order();
    std::vector<qint64> given;
    // Finds an item's Name text by its id, or returns "(none)" when no row has that id.
    const auto name = [&model](qint64 item) {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.ItemData(row) == item)
                return model.CellText(row, 0);
        }
        return QStringLiteral("(none)");
    };

    // Failing after one row: every row stays, the one read shows what was read.
    EXPECT_FALSE(
        model.ReadShownRowsAgain([&](const std::vector<qint64>& items, const CBMListModel::RowPut& put) {
            given = items;
            put({102, {QStringLiteral("gamma 2"), QString()}});
            return false;
        }));
    // The ids handed to the reader are the shown order, 100 to 104.
    EXPECT_EQ(QList<qint64>(given.begin(), given.end()), shown);
    EXPECT_EQ(Order(), shown);
    EXPECT_EQ(name(102), QStringLiteral("gamma 2"));

    // 104 is gone, 999 was never listed; the rows keep their order.
    EXPECT_TRUE(model.ReadShownRowsAgain([](const std::vector<qint64>&, const CBMListModel::RowPut& put) {
        // 104 is never put, so it leaves. 999 has no row, so it is ignored. The put order does not
        // change the row order.
        for (qint64 item : {103, 999, 100, 102, 101})
            put({item, {QStringLiteral("new %1").arg(item), QString()}});
        return true;
    }));
    EXPECT_EQ(Order(), (QList<qint64>{100, 101, 102, 103}));
    EXPECT_EQ(name(101), QStringLiteral("new 101"));

    // Sorted by name, descending (103 first): the new names decide, equal ones keep their order.
    model.sort(0, Qt::DescendingOrder);
    EXPECT_TRUE(
        model.ReadShownRowsAgain([](const std::vector<qint64>& items, const CBMListModel::RowPut& put) {
            for (qint64 item : items)
                put({item, {QString::number(item % 3), QString()}});
            return true;
        }));
    EXPECT_EQ(Order(), (QList<qint64>{101, 103, 100, 102}));
}

TEST_F(ListViewTest, OnlyTheListsOwnDragIsTakenAndInIconModesItMovesTheItem)
{
    m_view.SetViewMode(CBMListView::kLargeIcons);
    QListView* icons = m_view.GetIconView();
    QApplication::processEvents();
    // Sends a drag-enter with the given data to the icon viewport and reports whether it was
    // accepted. Text and file drops from elsewhere are refused.
    auto Enter = [&](QObject* source, const QMimeData& data) {
        QDragEnterEvent event(QPoint(50, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        // The source of a drag is read from the running drag; a test can only name none.
        Q_UNUSED(source);
        QApplication::sendEvent(icons->viewport(), &event);
        return event.isAccepted();
    };
    QMimeData text;
    text.setText(QStringLiteral("from an editor"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x"))});
    EXPECT_FALSE(Enter(nullptr, text));
    EXPECT_FALSE(Enter(nullptr, files));
    // With no drag running, AcceptsDrag refuses every source, the icon view included.
    EXPECT_FALSE(m_view.AcceptsDrag(nullptr));
    EXPECT_FALSE(m_view.AcceptsDrag(icons));

    const QRect before = icons->visualRect(m_view.GetModel().index(1, 0));
    // The drag grabs row 1 at offset (3, 4) from its top-left corner.
    m_view.BeginDrag(1, before.topLeft() + QPoint(3, 4));
    EXPECT_TRUE(m_view.AcceptsDrag(icons));
    EXPECT_FALSE(m_view.AcceptsDrag(nullptr));
    m_view.EndDrag(QPoint(203, 154));
    EXPECT_FALSE(m_view.IsDragging());
    // The grab offset is kept: ending at (203, 154) puts the top-left corner at (200, 150).
    EXPECT_EQ(icons->visualRect(m_view.GetModel().index(1, 0)).topLeft(), QPoint(200, 150));

    m_view.SetViewMode(CBMListView::kList);
    const QRect listed = icons->visualRect(m_view.GetModel().index(1, 0));
    m_view.BeginDrag(1, listed.topLeft());
    m_view.EndDrag(QPoint(250, 200));
    // In list mode the layout places the items, so ending the drag elsewhere leaves row 1's rect
    // unchanged.
    EXPECT_EQ(icons->visualRect(m_view.GetModel().index(1, 0)), listed);
}

TEST_F(ListViewTest, AnIconDragThatEndsAnywhereButOnTheListMovesNoIcon)
{
    QListView* icons = m_view.GetIconView();
    // Top-left corners of every row's rect in the icon view, in row order.
    auto Positions = [&] {
        QList<QPoint> positions;
        for (int row = 0; row < m_view.GetModel().rowCount(); ++row)
            positions << icons->visualRect(m_view.GetModel().index(row, 0)).topLeft();
        return positions;
    };
    // Drags row 1 from its centre; the cursor is at the global point when the drag ends.
    auto Drag = [&](const QPoint& end, const std::function<void()>& meanwhile = {}) {
        const QModelIndex index = m_view.GetModel().index(1, 0);
        m_view.GetSelectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
        // The drag starts with the cursor at row 1's centre. The hook then moves the cursor to the
        // end point while the drag is running.
        QCursor::setPos(icons->viewport()->mapToGlobal(icons->visualRect(index).center()));
        m_view.m_duringDrag = [&] {
            QCursor::setPos(end);
            if (meanwhile)
                meanwhile();
        };
        // Offscreen this returns with no drop. The hook has already run by then, so clearing it
        // afterwards is enough.
        m_view.StartDrag();
        m_view.m_duringDrag = nullptr;
        EXPECT_FALSE(m_view.IsDragging());
    };

    // Both icon modes must behave the same; SCOPED_TRACE tags each failure with its mode.
    for (int mode : {CBMListView::kLargeIcons, CBMListView::kSmallIcons}) {
        SCOPED_TRACE(mode);
        m_view.SetViewMode(mode);
        QApplication::processEvents();
        const QList<QPoint> before = Positions();
        ASSERT_EQ(before.size(), 5);
        // Cancelled or refused away from the list, and cancelled over it.
        for (const QPoint& end : {m_view.mapToGlobal(QPoint(-150, -90)), m_view.mapToGlobal(QPoint(600, 500)),
                                  icons->viewport()->mapToGlobal(QPoint(230, 170))}) {
            Drag(end);
            EXPECT_EQ(Positions(), before) << end.x() << "," << end.y();
        }

        // Dropped on the tree: the row goes to another folder and the list reloads without it.
        std::vector<CBMListRow> rows;
        for (int row = 0; row < m_view.GetModel().rowCount(); ++row)
            rows.push_back(m_view.GetModel().Row(row));
        QList<QPoint> reloaded;
        Drag(m_view.mapToGlobal(QPoint(-60, 40)), [&] {
            std::vector<CBMListRow> left = rows;
            left.erase(left.begin() + 1);
            m_view.GetModel().SetRows(std::move(left));
            // Positions straight after the reload are the reference: the drag's end must not move
            // any icon of the reloaded list.
            reloaded = Positions();
        });
        ASSERT_EQ(reloaded.size(), 4);
        EXPECT_EQ(Positions(), reloaded);
        m_view.GetModel().SetRows(rows);
    }
}

TEST_F(ListViewTest, CellTipsShowOnlyInDetailsAwayFromTheFirstSelectedRow)
{
    // Row 0 fits the 60-pixel Name column. Rows 1 and 2 do not fit, and row 1 becomes the selected
    // row.
    m_view.GetModel().SetRows({{1, {"short", "x"}},
                               {2, {"a name far too long to fit into sixty pixels", "y"}},
                               {3, {"another name far too long to fit into the cell", "z"}}});
    QTableView* details = m_view.GetDetailsView();
    m_view.activateWindow();
    details->setFocus();
    // The window must be active and the table focused for the key click below to reach the table.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_view));
    m_view.GetSelectionModel()->select(m_view.GetModel().index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QPoint overSelected = details->visualRect(m_view.GetModel().index(1, 0)).center();
    const QPoint overOther = details->visualRect(m_view.GetModel().index(2, 0)).center();
    m_view.ShowCellTip(overSelected);
    EXPECT_FALSE(m_view.GetCellTip()->isVisible());
    m_view.ShowCellTip(details->visualRect(m_view.GetModel().index(0, 0)).center()); // fits
    EXPECT_FALSE(m_view.GetCellTip()->isVisible());
    m_view.ShowCellTip(overOther);
    ASSERT_TRUE(m_view.GetCellTip()->isVisible());
    EXPECT_EQ(m_view.GetCellTip()->Text(), QStringLiteral("another name far too long to fit into the cell"));
    // A key press in the table (here Down) hides the shown tip.
    QTest::keyClick(details, Qt::Key_Down);
    EXPECT_FALSE(m_view.GetCellTip()->isVisible());

    // Tips appear only in details mode. In small icons the same point shows none.
    m_view.SetViewMode(CBMListView::kSmallIcons);
    m_view.ShowCellTip(overOther);
    EXPECT_FALSE(m_view.GetCellTip()->isVisible());
}

} // namespace
