#pragma once
// A tab bar on the grey skin face whose labels have one colour for the selected tab and one for
// the others. The style calls DrawItem for each label.

#include <QColor>
#include <QTabBar>

class QStyleOptionTab;

class CBMTabCtrl : public QTabBar
{
    Q_OBJECT
public:
    explicit CBMTabCtrl(QWidget* parent = nullptr);

    void SetColors(const QColor& selected, const QColor& other);
    QColor SelectedColor() const { return m_crSelected; }
    QColor OtherColor() const { return m_crOther; }

    // The label: icon after one blank's width, the selected text centred, the others at the
    // bottom of the tab lowered by the edge width.
    void DrawItem(QPainter& painter, const QStyleOptionTab& tab) const;
    // Where the text of a tab goes, given its whole rectangle.
    QRect TextRect(const QStyleOptionTab& tab) const;

private:
    QColor m_crSelected{0, 0, 255};
    QColor m_crOther{50, 50, 50};
};
