#pragma once
// Dialog templates give positions in dialog units: a quarter of the font's average character
// width across, an eighth of its height down. Converting with the dialog's own font keeps texts
// inside their controls whatever font the desktop uses.

#include <QFont>
#include <QRect>

class CBMDialogUnits final
{
public:
    explicit CBMDialogUnits(const QFont& font);

    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int cx, int cy) const;
    QSize Size(int cx, int cy) const;

private:
    int m_nBaseX = 6; // average character width in pixels
    int m_nBaseY = 13; // character height in pixels
};
