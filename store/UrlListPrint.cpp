/*
 * Prints the URL list page by page. UrlPrintTableOf snapshots the list's visible columns in header
 * order with their texts; CUrlListPrint measures fonts on the target device, derives the margin
 * area and one band height, and lets LayoutUrlPrint split rows into pages and scale columns to the
 * area. PaintPage draws one page from that layout. The printer keeps only a reference to the
 * table, so the table must outlive it.
 */
#include "store/UrlListPrint.h"

#include "foundation/ui/BMListView.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPaintDevice>
#include <QPainter>
#include <QTableView>

#include <algorithm>
#include <numeric>

namespace {

constexpr double kMmPerInch = 25.4;
constexpr int kLeftMm = 15, kTopMm = 10, kRightMm = 10, kBottomMm = 10;
constexpr int kMaxHeaderText = 255;

// A 9-point sans-serif font rebound to the device, so its metrics follow that device's resolution
// rather than the screen's.
QFont PrintFont(QPaintDevice& device, bool bold)
{
    QFont font(QStringLiteral("Sans Serif"), 9);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    return QFont(font, &device);
}

void DrawCell(QPainter& painter, const QRect& cell, int inset, int align, const QString& text)
{
    // The text keeps inset pixels from both side borders; a cell no wider than twice the inset
    // draws no text at all.
    const QRect inner = cell.adjusted(inset, 0, -inset, 0);
    if (inner.width() <= 0)
        return;
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, inner.width());
    painter.drawText(inner, Qt::TextSingleLine | Qt::AlignVCenter | align, shown);
}

} // namespace

int SUrlPrintLayout::FirstRow(int page) const
{
    // Pages count from 1; clamping to rowCount makes a page past the end empty instead of out of
    // range. With 25 rows per page and 60 rows, page 3 covers rows 50 to 59.
    return std::min((page - 1) * rowsPerPage, rowCount);
}

int SUrlPrintLayout::EndRow(int page) const
{
    return std::min(page * rowsPerPage, rowCount);
}

int SUrlPrintLayout::FooterTop(int page) const
{
    // One band for the header plus one per row on the page puts the footer directly under the last
    // row; on page 3 above, 1 + 10 bands below the area's top.
    return area.top() + (1 + EndRow(page) - FirstRow(page)) * band;
}

namespace kestro {

QString UrlPrintTitle()
{
    return QStringLiteral("URL hotlist");
}

QString UrlPrintDateText(const QDate& date)
{
    return QString::asprintf("%02d/%02d/%d", date.day(), date.month(), date.year());
}

QRect UrlPrintArea(const QRect& page, double dpiX, double dpiY)
{
    // Millimetres to device pixels, rounded to nearest: at 600 dpi the 15 mm left margin is 15 *
    // 600 / 25.4 = 354.3, so 354 pixels.
    const auto x = [dpiX](int mm) { return int(mm * dpiX / kMmPerInch + 0.5); };
    const auto y = [dpiY](int mm) { return int(mm * dpiY / kMmPerInch + 0.5); };
    return page.adjusted(x(kLeftMm), y(kTopMm), -x(kRightMm), -y(kBottomMm));
}

SUrlPrintLayout LayoutUrlPrint(const QRect& area, int rowHeight, int headerHeight, int band, int inset,
                               int flags, const std::vector<int>& listWidths, int rowCount)
{
    SUrlPrintLayout layout;
    layout.area = area;
    layout.band = std::max(1, band);
    layout.inset = std::max(0, inset);
    layout.rowCount = std::max(0, rowCount);
    // Any footer flag reserves a second header-height strip for the footer; with none only the
    // header's strip is taken.
    const bool footer = flags & (kPrintTitleFlag | kPrintPageNumberFlag | kPrintDateFlag);
    const int usable = area.height() - (footer ? 2 : 1) * headerHeight;
    // A page too small for a row still takes one, so that every row is printed somewhere.
    layout.rowsPerPage = std::max(1, rowHeight > 0 ? usable / rowHeight : 1);
    // Ceiling division, at least one page: 60 rows at 25 per page give (60 + 24) / 25 = 3 pages.
    layout.pageCount = std::max(1, (layout.rowCount + layout.rowsPerPage - 1) / layout.rowsPerPage);

    // Summed in long long with negative widths counted as 0, so the width products below cannot
    // overflow int.
    const long long total = std::accumulate(listWidths.begin(), listWidths.end(), 0LL,
                                            [](long long sum, int w) { return sum + std::max(0, w); });
    const int count = int(listWidths.size());
    int left = area.left();
    // Each column gets the area width times its share of the total, truncated: widths 200 and 100
    // on a 900-pixel area give 600 and 300; truncation can leave a few pixels unused at the right.
    for (int i = 0; i < count; ++i) {
        // Columns all shut in the list still print, in equal shares.
        const int width = total > 0
                              ? int(area.width() * (long long)std::max(0, listWidths[size_t(i)]) / total)
                              : area.width() / count;
        layout.columnLeft.push_back(left);
        layout.columnWidth.push_back(width);
        left += width;
    }
    return layout;
}

SUrlPrintTable UrlPrintTableOf(const CBMListView& list)
{
    SUrlPrintTable table;
    const CBMListModel& model = list.GetModel();
    const QHeaderView* header = list.GetDetailsView()->horizontalHeader();
    const std::vector<CBMColumnDef>& defs = model.GetColumns();
    std::vector<int> order;
    // Walks visual positions and maps each to its logical column, so a column the user dragged
    // prints where it shows; hidden or out-of-range sections are skipped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= model.columnCount() || header->isSectionHidden(logical))
            continue;
        order.push_back(logical);
        SUrlPrintColumn column;
        column.title = model.headerData(logical, Qt::Horizontal).toString().left(kMaxHeaderText);
        column.width = header->sectionSize(logical);
        column.align =
            defs[size_t(logical)].format == CBMColumnDefs::kFormatRight ? Qt::AlignRight : Qt::AlignLeft;
        table.columns.push_back(column);
    }
    table.rows.reserve(size_t(model.rowCount()));
    for (int row = 0; row < model.rowCount(); ++row) {
        std::vector<QString> cells;
        cells.reserve(order.size());
        for (int logical : order)
            cells.push_back(model.CellText(row, logical));
        table.rows.push_back(std::move(cells));
    }
    return table;
}

CUrlListPrint::CUrlListPrint(const SUrlPrintTable& table, QPaintDevice& device, const QDate& date)
    : m_table(table), m_date(date), m_normal(PrintFont(device, false)), m_bold(PrintFont(device, true))
{
    const QFontMetrics normal(m_normal, &device), bold(m_bold, &device);
    const QRect page(0, 0, device.width(), device.height());
    std::vector<int> widths;
    for (const SUrlPrintColumn& column : table.columns)
        widths.push_back(column.width);
    // Rows are counted with the height they are drawn with: a band measured one way and drawn
    // another runs past the area at some resolutions.
    const int band = std::max(normal.height(), bold.height());
    // The same band serves as row, header and footer height, and the width of an 'X' as the cell
    // inset; all flags are passed, so the footer strip is always reserved.
    m_layout =
        LayoutUrlPrint(UrlPrintArea(page, device.logicalDpiX(), device.logicalDpiY()), band, band, band,
                       normal.horizontalAdvance(u'X'), kPrintAllFlags, widths, int(table.rows.size()));
}

void CUrlListPrint::PaintPage(QPainter& painter, int page) const
{
    const SUrlPrintLayout& l = m_layout;
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(QPen(Qt::black, 0));
    const int left = l.area.left();
    const int columns = int(l.columnWidth.size());
    const int right = columns > 0 ? l.columnLeft.back() + l.columnWidth.back() : l.area.right();
    const auto cell = [&l](int column, int top) {
        return QRect(l.columnLeft[size_t(column)], top, l.columnWidth[size_t(column)], l.band);
    };

    painter.setFont(m_bold);
    int top = l.area.top();
    for (int c = 0; c < columns; ++c) {
        const QRect r = cell(c, top);
        DrawCell(painter, r, l.inset, m_table.columns[size_t(c)].align, m_table.columns[size_t(c)].title);
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
    }
    painter.drawLine(left, top, left, top + l.band);
    painter.drawLine(left, top, right, top);
    painter.drawLine(left, top + l.band, right, top + l.band);

    painter.setFont(m_normal);
    for (int row = l.FirstRow(page); row < l.EndRow(page); ++row) {
        top += l.band;
        const std::vector<QString>& cells = m_table.rows[size_t(row)];
        for (int c = 0; c < columns; ++c) {
            const QRect r = cell(c, top);
            DrawCell(painter, r, l.inset, m_table.columns[size_t(c)].align,
                     size_t(c) < cells.size() ? cells[size_t(c)] : QString());
            painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
        }
        painter.drawLine(left, top, left, top + l.band + 3);
        painter.drawLine(left, top + l.band, right, top + l.band);
    }

    // Title at the left, page number centred and date at the right all share one footer rectangle.
    const QRect footer(l.area.left(), l.FooterTop(page), l.area.width(), l.band);
    painter.drawText(footer, Qt::TextSingleLine | Qt::AlignLeft, UrlPrintTitle());
    painter.drawText(footer, Qt::TextSingleLine | Qt::AlignHCenter, QString::number(page));
    painter.drawText(footer, Qt::TextSingleLine | Qt::AlignRight, UrlPrintDateText(m_date));
    painter.restore();
}

} // namespace kestro
