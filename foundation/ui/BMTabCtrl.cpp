/*
 * Tab bar on the skin face, with no base line, whose labels the style paints through DrawItem:
 * text in one of two colours, unselected tabs' text kept kEdge lower, icons inset by a blank's
 * width.
 */
#include "foundation/ui/BMTabCtrl.h"

#include "foundation/ui/BMSkin.h"

#include <QPainter>
#include <QStyleOptionTab>

namespace {

constexpr int kEdge = 2;

int IconIndent(const QStyleOptionTab& tab, const QFontMetrics& metrics)
{
    // No icon, no indent: TextRect then keeps the tab's left edge.
    return tab.icon.isNull() ? 0 : metrics.horizontalAdvance(QLatin1Char(' '));
}

} // namespace

CBMTabCtrl::CBMTabCtrl(QWidget* parent) : QTabBar(parent)
{
    CBMSkin::ApplyFace(this);
    setDrawBase(false);
}

void CBMTabCtrl::SetColors(const QColor& selected, const QColor& other)
{
    m_crSelected = selected;
    m_crOther = other;
    update();
}

QRect CBMTabCtrl::TextRect(const QStyleOptionTab& tab) const
{
    QRect rect = tab.rect;
    if (!tab.state.testFlag(QStyle::State_Selected))
        rect.setTop(rect.top() + kEdge);
    if (!tab.icon.isNull())
        rect.setLeft(rect.left() + IconIndent(tab, tab.fontMetrics) + tab.iconSize.width());
    return rect;
}

void CBMTabCtrl::DrawItem(QPainter& painter, const QStyleOptionTab& tab) const
{
    const bool selected = tab.state.testFlag(QStyle::State_Selected);
    // Saved and restored so the pen set below does not stay on the caller's painter.
    painter.save();
    if (!tab.icon.isNull()) {
        // Every image is lowered by the edge; only the selected tab's text goes back up.
        const QPoint at(tab.rect.left() + IconIndent(tab, tab.fontMetrics), tab.rect.top() + kEdge);
        painter.drawPixmap(at, tab.icon.pixmap(tab.iconSize, devicePixelRatio()));
    }
    painter.setPen(selected ? m_crSelected : m_crOther);
    const Qt::Alignment vertical = selected ? Qt::AlignVCenter : Qt::AlignBottom;
    painter.drawText(TextRect(tab), Qt::AlignHCenter | vertical | Qt::TextSingleLine | Qt::TextShowMnemonic,
                     tab.text);
    painter.restore();
}
