#pragma once
// The skin's colours and bitmaps, shared by the skinned windows and the style.

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QPixmap>

class QWidget;

class CBMSkin final
{
public:
    CBMSkin() = delete;

    // Face of dialogs, bars, buttons and statics: RGB(207,207,207).
    static QColor FaceColor();
    // The skin's colour roles over base: grey faces, white fields, fixed shades for the 3-D edges.
    static QPalette Palette(const QPalette& base = QPalette());
    // Gives a window or bar the grey face and lets it paint its background.
    static void ApplyFace(QWidget* widget);
};

// Skin bitmaps by their resource ids (132-146 window pieces, 149-152 sheet buttons). Art is
// taken from the resource ":/kestro/skin/<id>.png" when one is built in; otherwise a stand-in of
// the same size is drawn.
class CBMSkinBitmaps final
{
public:
    CBMSkinBitmaps() = delete;

    // The size the bitmap has; empty for an unknown id.
    static QSize Size(int id);
    // A null pixmap for an unknown id.
    static QPixmap Get(int id);
    // An image of the folder trees' image list (bitmap 131): 0 top root, 1 file root, 2 selected file
    // root, 3 folder, 4 open folder; the icon shows selectedImage while its item is selected.
    static QIcon TreeIcon(int image, int selectedImage);
    // Puts other art in place of a bitmap until Restore.
    static void Replace(int id, const QPixmap& pixmap);
    static void Restore();
};
