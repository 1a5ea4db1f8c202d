/*
 * Draws a frameless tooltip window over a list cell whose text is cut off, as wide as the whole
 * text. Show places the window and shows it. The filter on the list, and on its viewport for a
 * scroll area, hides it when the mouse leaves the cell or on a key, click, wheel, focus loss or
 * hide. A single-shot timer hides it after the hide delay.
 */
#include "foundation/ui/BMListTip.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Added to the text's width as room for the frame and the one-pixel inset paintEvent draws the
// text at.
constexpr int kExtraWidth = 3;

} // namespace

CBMListTip::CBMListTip(QWidget* list)
    : QWidget(list, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                        Qt::WindowDoesNotAcceptFocus),
      m_pList(list)
{
    // A scroll area's cells and mouse moves belong to its viewport, so the tip watches that; any
    // other widget is watched itself.
    const auto* area = qobject_cast<QAbstractScrollArea*>(list);
    m_pArea = area ? area->viewport() : list;
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    // The tip hides as soon as the mouse leaves its cell.
    m_pArea->setMouseTracking(true);
    m_pArea->installEventFilter(this);
    if (m_pArea != list)
        list->installEventFilter(this); // keys and the focus go to the list itself
}

void CBMListTip::Show(const QRect& rcCell, const QString& text, int offset)
{
    if (rcCell.isEmpty() || text.isEmpty() || isVisible() || !QApplication::focusWidget())
        return;
    const QFontMetrics metrics(m_pList->font());
    const int textWidth = metrics.horizontalAdvance(text);
    // E.g. with offset 5 in a 100-pixel cell, a text of 95 pixels or less fits and shows no tip.
    if (offset + textWidth <= rcCell.width())
        return;
    // The mouse may stray one pixel left of, above or below the cell and keep the tip.
    m_rcCell = rcCell.adjusted(-1, -1, 0, 1);
    m_strText = text;
    setFont(m_pList->font());
    // The rectangle is mapped from the area's coordinates to the screen, because the tip is a
    // top-level window.
    setGeometry(QRect(m_pArea->mapToGlobal(QPoint(rcCell.left() + offset, rcCell.top())),
                      QSize(textWidth + kExtraWidth, rcCell.height())));
    show();
    raise();
    if (m_nHideDelay > 0)
        m_hideTimer.start(m_nHideDelay);
}

bool CBMListTip::eventFilter(QObject* watched, QEvent* event)
{
    // Only events while the tip is up matter, and the filter never stops an event itself, so the
    // list still gets each click and key.
    if ((watched == m_pArea || watched == m_pList) && isVisible()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            // Only moves over the area count, since m_rcCell is in its coordinates.
            if (watched == m_pArea &&
                !m_rcCell.contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                hide();
            break;
        case QEvent::Leave:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::FocusOut:
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CBMListTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawText(rect().adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_strText);
}
