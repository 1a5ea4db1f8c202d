#pragma once
// Solid-colour skin pieces, so that grabs show which piece lies where.

#include <QColor>
#include <QImage>
#include <QWidget>

namespace skintest {

// Replaces every window piece by a solid bitmap of its size while it lives.
class CSolidSkin final
{
public:
    CSolidSkin();
    ~CSolidSkin();
    CSolidSkin(const CSolidSkin&) = delete;
    CSolidSkin& operator=(const CSolidSkin&) = delete;
};

// The colour CSolidSkin gives a bitmap.
QColor PieceColor(int bitmapId);
QColor Face();
// Paints the widget. The picture stays in memory: a test writes files only into its own
// temporary directory. name says what the picture shows.
QImage Grab(QWidget& widget, const QString& name);
// Whether some pixel of the area has the colour.
bool HasColor(const QImage& image, const QRect& area, const QColor& color);
// Installs the application style once.
void UseSkinStyle();

} // namespace skintest
