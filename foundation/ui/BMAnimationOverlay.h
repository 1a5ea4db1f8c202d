#pragma once
// A top-level window that shows animation shots one after the other over the screen. It takes
// no input and no focus, is shaped to the lines it shows, and deletes itself at the end.

#include "foundation/ui/BMWndAnimator.h"

#include <QTimer>
#include <QWidget>

class CBMAnimationOverlay final : public QWidget
{
    Q_OBJECT
public:
    explicit CBMAnimationOverlay(QList<CBMAnimationShot> shots);

    void Start();
    // The screen area the shots cover, with room for the pen.
    static QRect Bounds(const QList<CBMAnimationShot>& shots);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowShot(int index);
    void DrawFigures(QPainter& painter) const;

    QList<CBMAnimationShot> m_shots;
    int m_nCurrent = -1;
    QRect m_bounds;
    QTimer m_timer;
};
