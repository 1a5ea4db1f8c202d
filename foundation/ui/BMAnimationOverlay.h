#pragma once
// A top-level window that shows animation shots one after the other over the screen. It takes
// no input and no focus, is shaped to the lines it shows, and deletes itself at the end. The
// shots follow a clock: one that comes late is passed over, and the run ends when its time is up
// however few shots were shown, so a busy moment never leaves lines on the screen for longer.

#include "foundation/ui/BMWndAnimator.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

class CBMAnimationOverlay final : public QWidget
{
    Q_OBJECT
public:
    explicit CBMAnimationOverlay(QList<CBMAnimationShot> shots);

    void Start();
    // Milliseconds since the start; a steady clock unless a test sets its own.
    void SetClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    int CurrentShot() const { return m_nCurrent; }
    // The screen area the shots cover, with room for the pen.
    static QRect Bounds(const QList<CBMAnimationShot>& shots);
    // The area of a shot's lines with a border of at least one pixel, in window coordinates.
    static QRegion LineRegion(const CBMAnimationShot& shot, const QRect& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Advance();
    void ShowShot(int index);

    QList<CBMAnimationShot> m_shots;
    QList<qint64> m_ends; // when each shot is over, from the start
    int m_nCurrent = -1;
    QRect m_bounds;
    QTimer m_timer;
    QElapsedTimer m_elapsed;
    std::function<qint64()> m_clock;
};
