/*
 * Builds the solid-colour skin and the pixel helpers the skin tests share. CSolidSkin swaps each
 * listed piece for a pixmap of the same size filled with its PieceColor, so grabs show piece
 * colours. When it is destroyed, it restores all pieces.
 */
#include "tests/foundation/ui/SkinTestSupport.h"

#include "foundation/ui/BMSkin.h"
#include "foundation/ui/BMSkinStyle.h"

#include <QApplication>
#include <QPixmap>

namespace skintest {

namespace {
// The ids run from 132 to 146 without a gap.
const int kPieceIds[] = {132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146};
}

CSolidSkin::CSolidSkin()
{
    for (int id : kPieceIds) {
        QPixmap pixmap(CBMSkinBitmaps::Size(id));
        pixmap.fill(PieceColor(id));
        CBMSkinBitmaps::Replace(id, pixmap);
    }
}

CSolidSkin::~CSolidSkin()
{
    CBMSkinBitmaps::Restore();
}

QColor PieceColor(int bitmapId)
{
    // Well apart from each other, from white (titles) and from the grey face.
    const int i = bitmapId - 132;
    // Each id step raises red by 15, lowers green by 12 and cycles blue through 0, 100 and 200;
    // for example, 141 gives (155, 132, 0).
    return QColor(20 + 15 * i, 240 - 12 * i, (i % 3) * 100);
}

QColor Face()
{
    return QColor(207, 207, 207);
}

QImage Grab(QWidget& widget, const QString&)
{
    return widget.grab().toImage();
}

bool HasColor(const QImage& image, const QRect& area, const QColor& color)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // rgb() drops alpha, so only red, green and blue are compared; the bounds are
            // inclusive, and an empty area gives false.
            if (image.pixelColor(x, y).rgb() == color.rgb())
                return true;
        }
    }
    return false;
}

void UseSkinStyle()
{
    // The style is installed only when the current one is not already the skin style, so repeated
    // calls keep a single instance.
    if (!qobject_cast<CBMSkinStyle*>(QApplication::style()))
        QApplication::setStyle(new CBMSkinStyle);
}

} // namespace skintest
