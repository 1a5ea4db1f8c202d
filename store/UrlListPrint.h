#pragma once
// The printed URL list: the rows in the list's order, the shown columns scaled to the page width,
// a bold header, ruled cells with their texts cut by an ellipsis, and a footer line with the
// title, the page number and the date directly under the last row. The layout is a pure function
// of the page and font sizes; the painter draws one page of it on any paint device.

#include <QDate>
#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

class CBMListView;
class QPaintDevice;
class QPainter;

struct SUrlPrintColumn
{
    QString title;
    int width = 0;             // in the list, pixels
    int align = Qt::AlignLeft; // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter
};

// What is printed: the list's shown columns in the order they show, and its rows' cell texts.
struct SUrlPrintTable
{
    std::vector<SUrlPrintColumn> columns;
    std::vector<std::vector<QString>> rows;
};

struct SUrlPrintLayout
{
    QRect area;          // the page inside the margins, device pixels
    int band = 1;        // height of the header, each row and the footer
    int inset = 0;       // a cell text's distance from the cell's borders
    int rowsPerPage = 1; // at least one, however small the page
    int pageCount = 1;   // at least one: an empty list prints its header and footer
    int rowCount = 0;
    std::vector<int> columnLeft, columnWidth;

    // Rows [first, end) of page p (from 1).
    int FirstRow(int page) const;
    int EndRow(int page) const;
    int FooterTop(int page) const;
};

namespace kestro {

// Print flags; every print job sets all of them.
inline constexpr int kPrintTitleFlag = 4;
inline constexpr int kPrintPageNumberFlag = 8;
inline constexpr int kPrintDateFlag = 16;
inline constexpr int kPrintAllFlags = 31;

// The print title, and the footer's date ("06/03/2003": day, month, year).
QString UrlPrintTitle();
QString UrlPrintDateText(const QDate& date);

// The page inside margins of 15, 10, 10 and 10 mm (left, top, right, bottom).
QRect UrlPrintArea(const QRect& page, double dpiX, double dpiY);

// Rows per page from the height of a row (rowHeight) and of the header and footer (headerHeight); the
// columns' printed widths are their list widths scaled to the area, or equal shares when those
// are all 0.
SUrlPrintLayout LayoutUrlPrint(const QRect& area, int rowHeight, int headerHeight, int band, int inset,
                               int flags, const std::vector<int>& listWidths, int rowCount);

// The list as shown: columns in the header's order, rows in the list's.
SUrlPrintTable UrlPrintTableOf(const CBMListView& list);

// Prints the list's pages on one device: the fonts and the layout of that device.
class CUrlListPrint final
{
public:
    CUrlListPrint(const SUrlPrintTable& table, QPaintDevice& device,
                  const QDate& date = QDate::currentDate());

    const SUrlPrintLayout& Layout() const { return m_layout; }
    const QFont& NormalFont() const { return m_normal; }
    // Draws page p (from 1) with a painter open on the device.
    void PaintPage(QPainter& painter, int page) const;

private:
    const SUrlPrintTable& m_table;
    QDate m_date;
    QFont m_normal, m_bold;
    SUrlPrintLayout m_layout;
};

} // namespace kestro
