/*
 * Supplies the skin's face colour and palette, and its bitmaps by resource id. Get looks an id up
 * in one cache that Replace and Restore share. On a miss it rejects ids that Size gives no size.
 * Otherwise it loads the built-in PNG if there is one, or paints one of the listed size with
 * DrawStandIn, and caches either result. TreeIcon builds icons from tree images that come from
 * resources or, failing that, from the application style's standard pixmaps.
 */
#include "foundation/ui/BMSkin.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <iterator>

namespace {

// A function-local static, so the cache is built on first use whatever order other statics
// initialise in; it is keyed by bitmap id.
QHash<int, QPixmap>& Cache()
{
    static QHash<int, QPixmap> cache;
    return cache;
}

// Active caption pieces fade from kActiveLight at the top to kActive at the bottom, and inactive
// ones do the same in grey. kBorder is the ground of every drawn bitmap below id 149.
const QColor kActive(0, 96, 176);
const QColor kActiveLight(60, 150, 220);
const QColor kInactive(120, 120, 120);
const QColor kInactiveLight(170, 170, 170);
const QColor kBorder(0, 70, 140);

void FillGradient(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(rect, gradient);
}

void DrawButtonGlyph(QPainter& painter, const QRect& rect, int id)
{
    // Draws a raised box: white top and left edges, dark bottom and right edges. For the 17x19
    // buttons DrawStandIn passes QRect(0,0,16,18), so the edges fall on column 15 and row 17, and
    // the last column and row keep the border fill.
    painter.fillRect(rect, CBMSkin::FaceColor());
    painter.setPen(Qt::white);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(QColor(64, 64, 64));
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.setPen(QPen(Qt::black, 2));
    // Insets the glyph 5 px, and 6 px at the bottom. On QRect(0,0,16,18) it spans x 5 to 10 and y
    // 5 to 11.
    const QRect glyph = rect.adjusted(5, 5, -5, -6);
    switch (id) {
    case 133: // close
        painter.drawLine(glyph.topLeft(), glyph.bottomRight());
        painter.drawLine(glyph.topRight(), glyph.bottomLeft());
        break;
    case 136: // maximise
        painter.drawRect(glyph);
        break;
    case 137: // minimise
        painter.drawLine(glyph.bottomLeft(), glyph.bottomRight());
        break;
    case 138: // restore
        // Restore draws two overlapping 1 px rectangles, offset 2 px from each other.
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(glyph.adjusted(2, 0, 0, -2));
        painter.drawRect(glyph.adjusted(0, 2, -2, 0));
        break;
    default:
        break;
    }
}

void DrawSheetGlyph(QPainter& painter, const QRect& rect, int id)
{
    // These glyphs are drawn on the transparent ground DrawStandIn gives ids from 149 up. OK and
    // cancel use fixed points laid out for a 16x16 pixmap.
    painter.setRenderHint(QPainter::Antialiasing);
    switch (id) {
    case 149: // save as default
        painter.fillRect(rect.adjusted(2, 1, -2, -1), QColor(40, 70, 150));
        painter.fillRect(rect.adjusted(5, 2, -5, -8), Qt::white);
        break;
    case 150: // ok
        painter.setPen(QPen(QColor(0, 130, 0), 2.5));
        painter.drawPolyline(QPolygon({QPoint(3, 8), QPoint(7, 12), QPoint(13, 4)}));
        break;
    case 151: // cancel
        painter.setPen(QPen(QColor(190, 0, 0), 2.5));
        painter.drawLine(4, 4, 12, 12);
        painter.drawLine(12, 4, 4, 12);
        break;
    case 152: // help
        painter.setBrush(QColor(0, 96, 176));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(rect.adjusted(1, 1, -1, -1));
        painter.setPen(Qt::white);
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("?"));
        break;
    default:
        break;
    }
}

QPixmap DrawStandIn(int id)
{
    const QSize size = CBMSkinBitmaps::Size(id);
    QPixmap pixmap(size);
    // Sheet images get a transparent ground. Every lower id starts as a solid border-colour block,
    // and borders and bottom corners keep only that.
    pixmap.fill(id >= 149 ? Qt::transparent : kBorder);
    QPainter painter(&pixmap);
    const QRect rect(QPoint(0, 0), size);
    switch (id) {
    case 141:
    case 143:
    case 145:
        FillGradient(painter, rect, kActiveLight, kActive);
        break;
    case 142:
    case 144:
    case 146:
        FillGradient(painter, rect, kInactiveLight, kInactive);
        break;
    case 133:
    case 136:
    case 137:
    case 138:
        // The one-pixel trim keeps the box's right and bottom lines inside the pixmap.
        DrawButtonGlyph(painter, rect.adjusted(0, 0, -1, -1), id);
        break;
    case 149:
    case 150:
    case 151:
    case 152:
        DrawSheetGlyph(painter, rect, id);
        break;
    default: // borders and bottom corners stay in the border colour
        break;
    }
    return pixmap;
}

} // namespace

QColor CBMSkin::FaceColor()
{
    return QColor(207, 207, 207);
}

QPalette CBMSkin::Palette(const QPalette& base)
{
    QPalette palette = base;
    palette.setColor(QPalette::Window, FaceColor());
    palette.setColor(QPalette::Button, FaceColor());
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, QColor(227, 227, 227));
    palette.setColor(QPalette::Mid, QColor(167, 167, 167));
    palette.setColor(QPalette::Dark, QColor(128, 128, 128));
    palette.setColor(QPalette::Shadow, QColor(64, 64, 64));
    palette.setColor(QPalette::Disabled, QPalette::Base, FaceColor());
    return palette;
}

void CBMSkin::ApplyFace(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, FaceColor());
    palette.setColor(QPalette::Button, FaceColor());
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Get returns a null pixmap for any id that gets an empty size here. Drawn pixmaps take these
// sizes, while art loaded from resources keeps its own.
QSize CBMSkinBitmaps::Size(int id)
{
    switch (id) {
    case 132:
        return {1024, 12};
    case 133:
    case 136:
    case 137:
    case 138:
        return {17, 19};
    case 134:
        return {10, 800};
    case 135:
        return {10, 12};
    case 139:
        return {13, 800};
    case 140:
        return {13, 12};
    case 141:
        return {1024, 49};
    case 142:
        return {1025, 49};
    case 143:
    case 144:
        return {81, 49};
    case 145:
    case 146:
        return {94, 49};
    case 149:
        return {16, 15};
    case 150:
    case 151:
    case 152:
        return {16, 16};
    default:
        return {};
    }
}

QPixmap CBMSkinBitmaps::Get(int id)
{
    auto it = Cache().find(id);
    if (it != Cache().end())
        return *it;
    // An unknown id is not cached, so only Replace can put such an id in the cache.
    if (Size(id).isEmpty())
        return {};
    const QString art = QStringLiteral(":/kestro/skin/%1.png").arg(id);
    // Resource art comes first whenever it is present.
    QPixmap pixmap = QFile::exists(art) ? QPixmap(art) : DrawStandIn(id);
    // A drawn pixmap is cached as well, so each id is painted only once until Restore.
    Cache().insert(id, pixmap);
    return pixmap;
}

namespace {

// Tree images come from the program's resources when they hold them, else from the style.
QPixmap TreeImage(int image)
{
    const QString art = QStringLiteral(":/kestro/skin/131-%1.png").arg(image);
    if (QFile::exists(art))
        return QPixmap(art);
    // Indexed by image number, so the file root and the selected file root share the drive icon.
    static const QStyle::StandardPixmap kStandIns[] = {QStyle::SP_ComputerIcon, QStyle::SP_DriveHDIcon,
                                                       QStyle::SP_DriveHDIcon, QStyle::SP_DirClosedIcon,
                                                       QStyle::SP_DirOpenIcon};
    // A negative number, or one of 5 or more, gives a null pixmap.
    if (image < 0 || image >= static_cast<int>(std::size(kStandIns)))
        return {};
    return QApplication::style()->standardIcon(kStandIns[image]).pixmap(16);
}

} // namespace

QIcon CBMSkinBitmaps::TreeIcon(int image, int selectedImage)
{
    // The Normal pixmap comes from image and the Selected one from selectedImage, so a tree item
    // changes picture while it is selected.
    QIcon icon(TreeImage(image));
    icon.addPixmap(TreeImage(selectedImage), QIcon::Selected);
    return icon;
}

void CBMSkinBitmaps::Replace(int id, const QPixmap& pixmap)
{
    // Overwrites any cached entry. CBMSkinPieces::Paint calls Get on every paint, so pieces show
    // the new art at their next repaint.
    Cache().insert(id, pixmap);
}

void CBMSkinBitmaps::Restore()
{
    // Drops every entry, replaced or loaded alike, so each id is loaded or drawn again on its next
    // Get.
    Cache().clear();
}
