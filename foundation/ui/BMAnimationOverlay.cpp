#include "foundation/ui/BMAnimationOverlay.h"

#include <QBitmap>
#include <QPainter>

CBMAnimationOverlay::CBMAnimationOverlay(QList<CBMAnimationShot> shots)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
      m_shots(std::move(shots)), m_bounds(Bounds(m_shots))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(m_bounds);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { ShowShot(m_nCurrent + 1); });
}

void CBMAnimationOverlay::Start()
{
    ShowShot(0);
}

QRect CBMAnimationOverlay::Bounds(const QList<CBMAnimationShot>& shots)
{
    QRect bounds;
    for (const CBMAnimationShot& shot : shots) {
        for (const QPolygon& figure : shot.figures) {
            const int margin = shot.penWidth + 2;
            bounds |= figure.boundingRect().adjusted(-margin, -margin, margin, margin);
        }
    }
    return bounds;
}

void CBMAnimationOverlay::ShowShot(int index)
{
    if (index >= m_shots.size() || m_bounds.isEmpty()) {
        close();
        return;
    }
    m_nCurrent = index;
    if (m_shots[index].figures.isEmpty()) {
        hide();
    } else {
        // The window is only as large as the lines, so nothing else of the screen is covered.
        QBitmap mask(m_bounds.size());
        mask.fill(Qt::color0);
        QPainter painter(&mask);
        painter.setPen(QPen(Qt::color1, m_shots[index].penWidth + 2));
        DrawFigures(painter);
        painter.end();
        setMask(mask);
        show();
        update();
    }
    m_timer.start(m_shots[index].durationMs);
}

void CBMAnimationOverlay::DrawFigures(QPainter& painter) const
{
    painter.save();
    painter.translate(-m_bounds.topLeft());
    for (const QPolygon& figure : m_shots[m_nCurrent].figures)
        painter.drawPolygon(figure);
    painter.restore();
}

void CBMAnimationOverlay::paintEvent(QPaintEvent*)
{
    if (m_nCurrent < 0)
        return;
    // Black on white, so that the outline shows on any background, as inverted lines did.
    QPainter painter(this);
    const int width = m_shots[m_nCurrent].penWidth;
    painter.setPen(QPen(Qt::white, width + 2));
    DrawFigures(painter);
    painter.setPen(QPen(Qt::black, width));
    DrawFigures(painter);
}
