/*
 * Derives the base units from the dialog's font: across, half the mean width of the 52 letters,
 * rounded; down, the line height. X and Y then scale by a quarter and an eighth, rounded to the
 * nearest pixel.
 */
#include "foundation/ui/BMDialogUnits.h"

#include <QFontMetrics>

CBMDialogUnits::CBMDialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Example: if the alphabet is 312 px wide, 312 / 26 = 12 and (12 + 1) / 2 = 6. X(4) is then
    // (24 + 2) / 4 = 6 px.
    m_nBaseX = qMax(1, (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2);
    m_nBaseY = qMax(1, metrics.height());
}

int CBMDialogUnits::X(int units) const
{
    return (units * m_nBaseX + 2) / 4;
}

int CBMDialogUnits::Y(int units) const
{
    return (units * m_nBaseY + 4) / 8;
}

QRect CBMDialogUnits::Rect(int x, int y, int cx, int cy) const
{
    return QRect(X(x), Y(y), X(cx), Y(cy));
}

QSize CBMDialogUnits::Size(int cx, int cy) const
{
    return QSize(X(cx), Y(cy));
}
