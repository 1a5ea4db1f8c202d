#pragma once
// Drawing primitives and geometry of the flat look. Colours are palette roles read at each paint:
// Light = button highlight, Midlight = 3-D light, Button = face, Dark = shadow, Shadow = 3-D dark
// shadow, Base = window.

#include <QPalette>
#include <QRect>

class QPainter;

namespace bmflat {

// One-pixel top and left edges in light, right and bottom edges in dark.
void Outline(QPainter& painter, const QRect& rect, const QColor& light, const QColor& dark);
// Two nested outlines.
void Frame2(QPainter& painter, const QRect& rect, const QPalette& palette, QPalette::ColorRole c1,
            QPalette::ColorRole c2, QPalette::ColorRole c3, QPalette::ColorRole c4);
// Three nested outlines; roles in order outer light, outer dark, ..., inner dark.
void Frame3(QPainter& painter, const QRect& rect, const QPalette& palette,
            const QPalette::ColorRole (&roles)[6]);
// The raised box of buttons, arrows and thumbs.
void RaisedBox(QPainter& painter, const QRect& rect, const QPalette& palette, bool hot);

// A header item or tool button: raised, deeper when hot.
void ItemBox(QPainter& painter, const QRect& rect, const QPalette& palette, bool hot);

// The frame of a plain control: flat, sunken when hot, face grey when disabled or read-only.
struct CBMPlainLook
{
    bool hot = false;
    bool small = false;
    bool enabled = true;
    bool readOnly = false;
};
void PlainFrame(QPainter& painter, const QRect& rect, const QPalette& palette, const CBMPlainLook& look);

// The 12 x 12 radio rim at origin, set pixel by pixel.
void RadioRim(QPainter& painter, const QPoint& origin, const QPalette& palette, bool hot, bool enabled);

// Where the arrows and the thumb of a flat scroll bar lie along its length. Ranges are in the
// window-system sense: max is the last position the page may start at plus page - 1.
struct CBMScrollGeometry
{
    int arrow = 0;
    bool thumb = false;
    int thumbPos = 0; // from the end of the first arrow
    int thumbLen = 0;
};
struct CBMScrollInfo
{
    int length = 0;
    int extent = 16; // arrow box and default thumb size
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
    bool control = true; // a scroll-bar control rather than a window's own bar
    bool enabled = true;
};
CBMScrollGeometry FlatScrollGeometry(const CBMScrollInfo& info);

} // namespace bmflat
