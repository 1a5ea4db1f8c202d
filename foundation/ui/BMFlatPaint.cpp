/*
 * Paints the flat look's pieces from palette roles and works out a flat scroll bar's layout.
 * Outline is the base: Frame2 and Frame3 nest two or three outlines, each inset by one pixel, and
 * RaisedBox, ItemBox and PlainFrame pick the roles for Frame2 from the control's state. RadioRim
 * sets single pixels through DrawPoints, and FlatScrollGeometry is plain arithmetic on a
 * CBMScrollInfo.
 */
#include "foundation/ui/BMFlatPaint.h"

#include "foundation/ui/BMFixedPoint.h"

#include <QPainter>

#include <algorithm>

namespace bmflat {

namespace {

constexpr int kMinThumb = 8;

using Points = std::initializer_list<QPoint>;

// Each point becomes a 1 x 1 fill at origin plus the point.
void DrawPoints(QPainter& painter, const QPoint& origin, Points points, const QColor& color)
{
    for (const QPoint& p : points)
        painter.fillRect(QRect(origin + p, QSize(1, 1)), color);
}

} // namespace

void Outline(QPainter& painter, const QRect& rect, const QColor& light, const QColor& dark)
{
    // An empty or inverted rect draws nothing.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // The light edges stop one pixel short, while the dark right column and bottom row run the
    // full length, so the top-right and bottom-left ends are dark. A 4 x 3 rect gets light at x 0
    // to 2 of the top row and y 0 to 1 of the left column.
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), light);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height() - 1), light);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), dark);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), dark);
}

void Frame2(QPainter& painter, const QRect& rect, const QPalette& palette, QPalette::ColorRole c1,
            QPalette::ColorRole c2, QPalette::ColorRole c3, QPalette::ColorRole c4)
{
    Outline(painter, rect, palette.color(c1), palette.color(c2));
    Outline(painter, rect.adjusted(1, 1, -1, -1), palette.color(c3), palette.color(c4));
}

void Frame3(QPainter& painter, const QRect& rect, const QPalette& palette,
            const QPalette::ColorRole (&roles)[6])
{
    Frame2(painter, rect, palette, roles[0], roles[1], roles[2], roles[3]);
    Outline(painter, rect.adjusted(2, 2, -2, -2), palette.color(roles[4]), palette.color(roles[5]));
}

void RaisedBox(QPainter& painter, const QRect& rect, const QPalette& palette, bool hot)
{
    // Hot deepens the outer ring to face and 3-D dark shadow; otherwise the inner ring is plain
    // face colour.
    if (hot)
        Frame2(painter, rect, palette, QPalette::Button, QPalette::Shadow, QPalette::Light, QPalette::Dark);
    else
        Frame2(painter, rect, palette, QPalette::Light, QPalette::Dark, QPalette::Button, QPalette::Button);
}

void ItemBox(QPainter& painter, const QRect& rect, const QPalette& palette, bool hot)
{
    if (hot)
        Frame2(painter, rect, palette, QPalette::Light, QPalette::Shadow, QPalette::Midlight, QPalette::Dark);
    else
        RaisedBox(painter, rect, palette, false);
}

void PlainFrame(QPainter& painter, const QRect& rect, const QPalette& palette, const CBMPlainLook& look)
{
    QPalette::ColorRole light = QPalette::Midlight;
    QPalette::ColorRole dark = QPalette::Midlight;
    // The outer ring is always Dark over Light, sunken; only the inner ring changes, and hot wins
    // over disabled or read-only, which win over small.
    if (look.hot) {
        light = QPalette::Shadow;
    } else if (!look.enabled || look.readOnly) {
        light = dark = QPalette::Button;
    } else if (look.small) {
        light = QPalette::Light;
    }
    Frame2(painter, rect, palette, QPalette::Dark, QPalette::Light, light, dark);
}

void RadioRim(QPainter& painter, const QPoint& origin, const QPalette& palette, bool hot, bool enabled)
{
    // Hot darkens the inner top-left arc; a rim that is neither hot nor enabled uses the face
    // colour there and Light on the outer bottom-right.
    const QColor innerTopLeft = palette.color(hot       ? QPalette::Shadow
                                              : enabled ? QPalette::Base
                                                        : QPalette::Button);
    const QColor outerBottomRight = palette.color(!hot && !enabled ? QPalette::Light : QPalette::Base);
    DrawPoints(painter, origin,
               {{1, 9},
                {1, 8},
                {0, 7},
                {0, 6},
                {0, 5},
                {0, 4},
                {1, 3},
                {1, 2},
                {2, 1},
                {3, 1},
                {4, 0},
                {5, 0},
                {6, 0},
                {7, 0},
                {8, 1},
                {9, 1}},
               palette.color(QPalette::Dark));
    DrawPoints(painter, origin,
               {{2, 8},
                {1, 7},
                {1, 6},
                {1, 5},
                {1, 4},
                {2, 3},
                {2, 2},
                {3, 2},
                {4, 1},
                {5, 1},
                {6, 1},
                {7, 1},
                {8, 2},
                {9, 2}},
               innerTopLeft);
    DrawPoints(painter, origin,
               {{2, 9},
                {3, 9},
                {4, 10},
                {5, 10},
                {6, 10},
                {7, 10},
                {8, 9},
                {9, 9},
                {9, 8},
                {10, 7},
                {10, 6},
                {10, 5},
                {10, 4},
                {9, 3}},
               palette.color(QPalette::Button));
    DrawPoints(painter, origin,
               {{2, 10},
                {3, 10},
                {4, 11},
                {5, 11},
                {6, 11},
                {7, 11},
                {8, 10},
                {9, 10},
                {10, 9},
                {10, 8},
                {11, 7},
                {11, 6},
                {11, 5},
                {11, 4},
                {10, 3},
                {10, 2}},
               outerBottomRight);
}

CBMScrollGeometry FlatScrollGeometry(const CBMScrollInfo& info)
{
    CBMScrollGeometry geometry;
    // Arrows are extent long unless two would not fit, and then each takes half the length: length
    // 20 with extent 16 gives arrows of 10 and no track.
    geometry.arrow = info.length < 2 * info.extent ? info.length / 2 : info.extent;
    // A disabled scroll-bar control shows arrows only; a window's own bar still gets its thumb.
    if (info.control && !info.enabled)
        return geometry;
    const int range = info.max - info.min + 1;
    if (range <= 0)
        return geometry;
    const int track = info.length - 2 * geometry.arrow;
    if (track <= 0)
        return geometry;
    // No page gives the default thumb of extent pixels; otherwise the thumb takes the page's share
    // of the track, at least kMinThumb. Length 100, extent 16, min 0, max 99, page 25: range 100,
    // track 68, thumb 17.
    int thumb = info.page == 0 ? info.extent : std::max(fixedpoint::MulDiv(info.page, track, range), kMinThumb);
    // A thumb that fills the track is dropped on a window's own bar and clamped to the track on a
    // control.
    if (thumb >= track) {
        if (!info.control)
            return geometry;
        thumb = track;
    }
    geometry.thumb = true;
    // A page covering the whole range puts the thumb at the start, one pixel short of its length.
    if (info.page >= range) {
        geometry.thumbPos = 0;
        geometry.thumbLen = thumb - 1;
    } else {
        // The position scales over the free track: with the numbers above and pos 50, 50 x 51 / 75
        // = 34.
        geometry.thumbPos = fixedpoint::MulDiv(info.pos - info.min, track - thumb, range - info.page);
        geometry.thumbLen = thumb;
    }
    return geometry;
}

} // namespace bmflat
