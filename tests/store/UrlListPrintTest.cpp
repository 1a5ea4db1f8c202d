/*
 * Checks how the URL list is laid out and printed. LayoutUrlPrint splits the rows into pages and
 * scales the column widths to the print area. CUrlListPrint computes that layout for a paint
 * device and draws one page at a time with PaintPage. UrlPrintTableOf copies a list view's columns
 * and rows into the table that gets printed. Rendered pages are checked by counting dark pixels in
 * chosen rectangles.
 */
#include "store/UrlListPrint.h"

#include "foundation/ui/BMListView.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTableView>

namespace {

TEST(UrlListPrintTest, RowsPerPageAndPageCount)
{
    // 124 px high: (124 - 2 x 12) / 10 = 10 rows a page.
    struct SCase
    {
        // The inputs are the area height and the row count. The expected values are rows per page,
        // page count and the rows on the last page.
        int height, rows;
        int rowsPerPage, pages, lastPageRows;
    };
    // Worked cases: with 10 rows a page, 31 rows give 4 pages and 1 row on the last. 0 rows still
    // give one page, with no rows on it. Heights of 5 and 0 have no room for a row, yet still get
    // one row a page.
    const SCase cases[] = {
        {124, 0, 10, 1, 0},  {124, 1, 10, 1, 1},  {124, 10, 10, 1, 10}, {124, 30, 10, 3, 10},
        {124, 31, 10, 4, 1}, {125, 31, 10, 4, 1}, {5, 3, 1, 3, 1},      {0, 2, 1, 2, 1},
    };
    for (const SCase& c : cases) {
        const QRect area(40, 30, 500, c.height);
        const SUrlPrintLayout l =
            kestro::LayoutUrlPrint(area, 10, 12, 10, 6, kestro::kPrintAllFlags, {100}, c.rows);
        EXPECT_EQ(l.rowsPerPage, c.rowsPerPage) << c.height << " " << c.rows;
        EXPECT_EQ(l.pageCount, c.pages) << c.height << " " << c.rows;
        // The last page's row count is EndRow minus FirstRow of that page.
        EXPECT_EQ(l.EndRow(l.pageCount) - l.FirstRow(l.pageCount), c.lastPageRows)
            << c.height << " " << c.rows;
        // The footer stands directly under the last row of the page.
        EXPECT_EQ(l.FooterTop(l.pageCount), area.top() + (1 + c.lastPageRows) * 10);
    }
    // Without any footer part only the header's height is kept back.
    EXPECT_EQ(kestro::LayoutUrlPrint(QRect(0, 0, 500, 124), 10, 12, 10, 6, 0, {100}, 0).rowsPerPage, 11);
    // A zero first size argument still gives one row a page instead of none.
    EXPECT_EQ(kestro::LayoutUrlPrint(QRect(0, 0, 500, 124), 0, 12, 10, 6, 0, {100}, 5).rowsPerPage, 1);
}

TEST(UrlListPrintTest, ColumnsScaledToTheWidth)
{
    struct SCase
    {
        std::vector<int> widths;
        std::vector<int> printed;
    };
    // Widths are scaled in proportion to the 1000 px area: 100 and 300 give 250 and 750. Three
    // widths of 1 truncate to 333 each, which leaves 1 px unused. All-zero widths are shared
    // equally. A zero column beside a wide one stays at 0. No columns give no widths.
    const SCase cases[] = {
        {{100, 300}, {250, 750}},
        {{1, 1, 1}, {333, 333, 333}},
        {{0, 0, 0, 0}, {250, 250, 250, 250}}, // every column dragged shut
        {{0, 200}, {0, 1000}},
        {{}, {}},
    };
    for (const SCase& c : cases) {
        const SUrlPrintLayout l = kestro::LayoutUrlPrint(QRect(20, 0, 1000, 500), 10, 12, 10, 6,
                                                         kestro::kPrintAllFlags, c.widths, 3);
        EXPECT_EQ(l.columnWidth, c.printed);
        // Columns sit side by side from the area's left edge at 20, each starting where the one
        // before ends.
        int left = 20;
        for (size_t i = 0; i < l.columnLeft.size(); ++i) {
            EXPECT_EQ(l.columnLeft[i], left);
            left += l.columnWidth[i];
        }
        // Truncation may leave space unused at the right, but the columns never pass the area's
        // right edge at 20 + 1000.
        EXPECT_LE(left, 1020);
    }
}

TEST(UrlListPrintTest, FooterTextsAndMargins)
{
    EXPECT_EQ(kestro::UrlPrintDateText(QDate(2003, 3, 6)), QStringLiteral("06/03/2003"));
    EXPECT_EQ(kestro::UrlPrintDateText(QDate(2026, 12, 16)), QStringLiteral("16/12/2026"));
    EXPECT_EQ(kestro::UrlPrintTitle(), QStringLiteral("URL hotlist"));
    // 254 dpi: 10 mm is 100 px, 15 mm 150 px.
    EXPECT_EQ(kestro::UrlPrintArea(QRect(0, 0, 2000, 3000), 254, 254), QRect(150, 100, 1750, 2800));
}

// Dark pixels inside a rectangle of the image.
int Ink(const QImage& image, const QRect& rect)
{
    int count = 0;
    // Clipping the rectangle to the image keeps pixel reads inside the image when a rectangle runs
    // past its edge.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            count += qGray(image.pixel(x, y)) < 128;
    }
    return count;
}

TEST(UrlListPrintTest, RendersAPageWithElisionAlignmentAndFooter)
{
    SUrlPrintTable table;
    table.columns = {
        {"Name", 200, Qt::AlignLeft}, {"Note", 100, Qt::AlignLeft}, {"Level", 100, Qt::AlignRight}};
    // The first name is 400 characters of W, far wider than its column, so it must be elided. The
    // note cells are empty, so any ink there would come from text running over from the name.
    table.rows = {{QString(400, u'W'), QString(), "7"}, {"short", QString(), "7"}};
    QImage image(800, 1100, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780); // 96 dpi
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    // The layout is computed when the printer object is built, so Layout() can be read before any
    // page is painted.
    kestro::CUrlListPrint print(table, image, QDate(2003, 3, 6));
    const SUrlPrintLayout& l = print.Layout();
    {
        QPainter painter(&image);
        print.PaintPage(painter, 1);
    }
    ASSERT_EQ(l.pageCount, 1);
    // Gives the text box of a cell, with the header band counted as row 0. It is narrowed by the
    // inset on both sides and by 2 px at the top and bottom.
    const auto inner = [&l](int column, int row) {
        return QRect(l.columnLeft[size_t(column)] + l.inset, l.area.top() + (1 + row) * l.band + 2,
                     l.columnWidth[size_t(column)] - 2 * l.inset, l.band - 4);
    };
    // The long name is cut inside its cell: the empty note beside it stays blank.
    EXPECT_GT(Ink(image, inner(0, 0)), 0);
    EXPECT_EQ(Ink(image, inner(1, 0)), 0);
    // The level is right-aligned: its ink lies in the right half of the cell.
    QRect level = inner(2, 1);
    EXPECT_GT(Ink(image, level.adjusted(level.width() / 2, 0, 0, 0)), 0);
    EXPECT_EQ(Ink(image, level.adjusted(0, 0, -level.width() / 2, 0)), 0);
    // The footer follows the last row; nothing below it.
    const int footer = l.FooterTop(1);
    // The header band plus two rows puts the footer 3 bands below the top of the area.
    EXPECT_EQ(footer, l.area.top() + 3 * l.band);
    EXPECT_GT(Ink(image, QRect(l.area.left(), footer, l.area.width(), l.band)), 0);
    // Everything from 4 px below the footer band down to the bottom of the image must stay white.
    EXPECT_EQ(Ink(image, QRect(0, footer + l.band + 4, image.width(), image.height())), 0);
}

// A full page at the printer's own resolution: every row is counted with the height it is drawn
// with, so the header, the rows and the footer all stand inside the area, and one more row would not.
TEST(UrlListPrintTest, AFullPageAndItsFooterStayInsideTheAreaAtEveryResolution)
{
    const testsupport::CTempDir dir;
    SUrlPrintTable table;
    table.columns = {{"Name", 200, Qt::AlignLeft}, {"URL", 300, Qt::AlignLeft}};
    for (int i = 0; i < 400; ++i)
        table.rows.push_back({QStringLiteral("Bookmark %1").arg(i), QStringLiteral("http://h/%1").arg(i)});
    // Each resolution builds its own layout from the writer, because the band height follows font
    // metrics at that resolution.
    for (const int dpi : {96, 120, 168, 300, 360, 600}) {
        SCOPED_TRACE(dpi);
        QPdfWriter writer(dir.FilePath(QStringLiteral("page-%1.pdf").arg(dpi)));
        writer.setResolution(dpi);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // With 400 rows there is always more than one page, so page 1 is full and shows the most
        // rows the area can hold.
        const kestro::CUrlListPrint print(table, writer, QDate(2003, 3, 6));
        const SUrlPrintLayout& l = print.Layout();
        ASSERT_GT(l.pageCount, 1);
        ASSERT_EQ(l.EndRow(1) - l.FirstRow(1), l.rowsPerPage);
        EXPECT_TRUE(QRect(0, 0, writer.width(), writer.height()).contains(l.area));
        // Each band is as high as the text drawn in it.
        const QFontMetrics normal(print.NormalFont(), &writer);
        QFont bold = print.NormalFont();
        bold.setBold(true);
        EXPECT_GE(l.band, normal.height());
        EXPECT_GE(l.band, QFontMetrics(bold, &writer).height());
        const int bottom = l.area.top() + l.area.height();
        // The two checks bound the page tightly: the footer band ends inside the area, and one
        // more band would overrun it.
        EXPECT_LE(l.FooterTop(1) + l.band, bottom) << "the footer of a full page is inside the area";
        EXPECT_GT(l.FooterTop(1) + 2 * l.band, bottom) << "a row more would not have fitted";
        QPainter painter(&writer);
        print.PaintPage(painter, 1);
    }
}

TEST(UrlListPrintTest, TableFollowsTheHeaderOrderAndTheRowOrder)
{
    CBMListView list;
    // The columns start with Name, Level, URL, with Level right-aligned in the model.
    list.GetModel().SetColumns({{1, CBMColumnDefs::kFormatLeft, 80, 0, "Name"},
                                {2, CBMColumnDefs::kFormatRight, 40, 0, "Level"},
                                {3, CBMColumnDefs::kFormatLeft, 60, 0, "URL"}});
    list.GetModel().SetRows({{1, {"b", "2", "http://b"}}, {2, {"a", "1", "http://a"}}});
    QHeaderView* header = list.GetDetailsView()->horizontalHeader();
    for (int i = 0; i < 3; ++i)
        header->resizeSection(i, 50 * (i + 1));
    // moveSection changes only the visual order. Logical section 2 (URL) keeps the width 50 x 3 =
    // 150 set by the loop.
    header->moveSection(2, 0); // URL first
    // The table follows the header's visual order, so URL comes first and Level, now visually
    // third, lands at index 2.
    const SUrlPrintTable table = kestro::UrlPrintTableOf(list);
    ASSERT_EQ(table.columns.size(), 3u);
    EXPECT_EQ(table.columns[0].title, "URL");
    EXPECT_EQ(table.columns[0].width, 150);
    EXPECT_EQ(table.columns[2].title, "Level");
    EXPECT_EQ(table.columns[2].align, int(Qt::AlignRight));
    ASSERT_EQ(table.rows.size(), 2u);
    // Rows keep the model order (b, then a), and each row's cells are put in the visual column
    // order.
    EXPECT_EQ(table.rows[1], (std::vector<QString>{"http://a", "a", "1"}));
}

} // namespace
