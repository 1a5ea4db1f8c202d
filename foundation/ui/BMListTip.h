#pragma once
// The tip a list shows over a cell whose text does not fit. It never takes input: clicks, keys
// and the wheel reach the list beneath, which hides the tip. The tip also hides when the mouse
// leaves the cell and, with a hide delay, after that time.

#include <QRect>
#include <QTimer>
#include <QWidget>

class CBMListTip final : public QWidget
{
    Q_OBJECT
public:
    // Cell rectangles are in the coordinates of the list, or of its viewport for an item view,
    // whose cells and mouse events are the viewport's.
    explicit CBMListTip(QWidget* list);

    void SetHideDelay(int ms) { m_nHideDelay = ms; }
    // Shows the whole text at offset from the cell's left edge, unless the text is empty or fits
    // the cell, the rectangle is empty, the tip is up already or no window has the focus.
    void Show(const QRect& rcCell, const QString& text, int offset);
    QString Text() const { return m_strText; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_pList = nullptr;
    QWidget* m_pArea = nullptr; // where the cells are: the list, or its viewport
    QRect m_rcCell;
    int m_nHideDelay = 0;
    QString m_strText;
    QTimer m_hideTimer;
};
