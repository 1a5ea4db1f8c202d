#include "foundation/ui/BMAnimationOverlay.h"

#include <QBitmap>
#include <QPainter>
#include <QTransform>

namespace {

// The shape is kept in cells of this many pixels: every shape change uncovers the windows below,
// and each rectangle the shape loses comes back to them as an expose event of its own, which
// their toolkit merges one by one. Cells cut the rectangles of a slanted line by this factor.
constexpr int kCell = 4;

// Marks the cells that a square brush of side `width`, centred on every pixel of the segment
// (Bresenham's steps), touches, in a one-bit image of cells.
void StrokeSegment(QImage& cells, const QPoint& from, const QPoint& to, int width)
{
    const int reach = width / 2;
    const auto brush = [&](int x, int y) {
        const int left = qMax(0, (x - reach) / kCell);
        const int right = qMin(cells.width() - 1, (x - reach + width - 1) / kCell);
        const int top = qMax(0, (y - reach) / kCell);
        const int bottom = qMin(cells.height() - 1, (y - reach + width - 1) / kCell);
        for (int row = top; row <= bottom; ++row) {
            uchar* line = cells.scanLine(row);
            for (int column = left; column <= right; ++column)
                line[column >> 3] |= uchar(1u << (column & 7));
        }
    };
    int x = from.x();
    int y = from.y();
    const int dx = qAbs(to.x() - x);
    const int dy = -qAbs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1;
    const int sy = y < to.y() ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        brush(x, y);
        if (x == to.x() && y == to.y())
            break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

} // namespace

CBMAnimationOverlay::CBMAnimationOverlay(QList<CBMAnimationShot> shots)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
      m_shots(std::move(shots)), m_bounds(Bounds(m_shots))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(m_bounds);
    qint64 end = 0;
    for (const CBMAnimationShot& shot : m_shots)
        m_ends.append(end += qMax(shot.durationMs, 1));
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CBMAnimationOverlay::Advance);
    m_clock = [this] { return m_elapsed.elapsed(); };
}

void CBMAnimationOverlay::Start()
{
    m_elapsed.start();
    Advance();
}

QRect CBMAnimationOverlay::Bounds(const QList<CBMAnimationShot>& shots)
{
    QRect bounds;
    for (const CBMAnimationShot& shot : shots) {
        for (const QPolygon& figure : shot.figures) {
            const int margin = shot.penWidth + 2;
            bounds |= figure.boundingRect().adjusted(-margin, -margin, margin, margin);
        }
    }
    return bounds;
}

QRegion CBMAnimationOverlay::LineRegion(const CBMAnimationShot& shot, const QRect& bounds)
{
    QImage cells((bounds.width() + kCell - 1) / kCell, (bounds.height() + kCell - 1) / kCell,
                 QImage::Format_MonoLSB);
    if (cells.isNull())
        return {};
    cells.setColor(0, QColor(Qt::white).rgb());
    cells.setColor(1, QColor(Qt::black).rgb());
    cells.fill(0);
    const QPoint origin = bounds.topLeft();
    for (const QPolygon& figure : shot.figures) {
        for (int i = 0; i < figure.size(); ++i)
            StrokeSegment(cells, figure[i] - origin, figure[(i + 1) % figure.size()] - origin,
                          shot.penWidth + 2);
    }
    return QTransform::fromScale(kCell, kCell).map(QRegion(QBitmap::fromImage(std::move(cells))));
}

void CBMAnimationOverlay::Advance()
{
    const qint64 now = m_clock();
    // The shot due now; those whose time went by meanwhile are never shown.
    int due = m_nCurrent < 0 ? 0 : m_nCurrent;
    while (due < m_ends.size() && m_ends[due] <= now)
        ++due;
    if (due >= m_ends.size() || m_bounds.isEmpty()) {
        hide();
        close();
        return;
    }
    if (due != m_nCurrent)
        ShowShot(due);
    m_timer.start(int(qMax<qint64>(1, m_ends[due] - now)));
}

void CBMAnimationOverlay::ShowShot(int index)
{
    m_nCurrent = index;
    if (m_shots[index].figures.isEmpty()) {
        hide();
        return;
    }
    // The window is only as large as the lines, so nothing else of the screen is covered.
    setMask(LineRegion(m_shots[index], m_bounds));
    show();
    update();
}

void CBMAnimationOverlay::paintEvent(QPaintEvent*)
{
    if (m_nCurrent < 0)
        return;
    // Black lines edged in white (the shape gives the edge), so that they show on any
    // background, as inverted lines did.
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.translate(-m_bounds.topLeft());
    painter.setPen(QPen(Qt::black, m_shots[m_nCurrent].penWidth));
    for (const QPolygon& figure : m_shots[m_nCurrent].figures)
        painter.drawPolygon(figure);
}
