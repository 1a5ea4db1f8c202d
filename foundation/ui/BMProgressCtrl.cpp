/*
 * Draws a progress bar from a position in the range lower to upper: FilledWidth turns the position
 * into filled pixels and Label picks the given text or a truncated percentage. SetPos repaints at
 * once only when the filled width differs from m_nLastWidth, which resizeEvent resets. paintEvent
 * splits the widget into the bar and the rest and draws the label twice, each time clipped to one
 * part, in the colour set for that part.
 */
#include "foundation/ui/BMProgressCtrl.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Bounds the fraction so that far-out positions still convert to int safely.
constexpr double kMaxFraction = 1e6;

double Fraction(int pos, int lower, int upper)
{
    // Worked in double so that upper - lower cannot overflow int; pos 37 in 0..100 gives 0.37.
    const double f = (double(pos) - lower) / (double(upper) - lower);
    return std::clamp(f, -kMaxFraction, kMaxFraction);
}

} // namespace

CBMProgressCtrl::CBMProgressCtrl(QWidget* parent)
    : QWidget(parent), m_crBar(palette().color(QPalette::Highlight)),
      m_crBackground(palette().color(QPalette::Base)),
      m_crTextOverBackground(palette().color(QPalette::Highlight)),
      m_crTextOverBar(palette().color(QPalette::Base))
{
    // Both paths of paintEvent fill the whole rectangle, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CBMProgressCtrl::SetRange(int lower, int upper)
{
    m_nLower = lower;
    m_nUpper = upper;
}

int CBMProgressCtrl::FilledWidth(int pos, int lower, int upper, int width)
{
    if (lower >= upper)
        return 0;
    // Truncation goes toward zero: 0.37 * 200 gives 74 pixels, 0.999 * 10 gives 9.
    return int(std::trunc(Fraction(pos, lower, upper) * width));
}

QString CBMProgressCtrl::Label(const QString& text, int pos, int lower, int upper)
{
    if (!text.isEmpty())
        return text;
    // An empty or reversed range shows "0%"; a position below the range gives a negative
    // percentage.
    const int percent = lower < upper ? int(std::trunc(Fraction(pos, lower, upper) * 100)) : 0;
    return QStringLiteral("%1%").arg(percent);
}

int CBMProgressCtrl::SetPos(int pos)
{
    const int previous = m_nPos;
    m_nPos = pos;
    const int filled = FilledWidth(pos, m_nLower, m_nUpper, width());
    // In a range of 0..1000 on 200 pixels, positions 1 to 4 all fill 0 pixels, so those moves
    // cause no repaint.
    if (filled != m_nLastWidth) {
        m_nLastWidth = filled;
        // Tasks move the bar from the UI thread between items, so paint now.
        repaint();
    }
    return previous;
}

void CBMProgressCtrl::ShowText(bool show)
{
    if (show != m_bShowText)
        update();
    m_bShowText = show;
}

void CBMProgressCtrl::SetText(const QString& text)
{
    if (text == m_strText)
        return;
    m_strText = text;
    update();
}

void CBMProgressCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The cached width was measured at the old size; -1 makes the next SetPos compare against it
    // rather than a stale width.
    m_nLastWidth = -1;
}

void CBMProgressCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect all = rect();
    if (m_nLower >= m_nUpper) {
        painter.fillRect(all, m_crBackground);
        return;
    }
    // Positions outside the range are kept, so the width can be negative or too large: 150 of
    // 0..100 on 200 pixels gives 300, clamped to 200.
    const int split = std::clamp(FilledWidth(m_nPos, m_nLower, m_nUpper, all.width()), 0, all.width());
    const QRect bar(all.left(), all.top(), split, all.height());
    const QRect rest(all.left() + split, all.top(), all.width() - split, all.height());
    painter.fillRect(bar, m_crBar);
    painter.fillRect(rest, m_crBackground);
    if (!m_bShowText)
        return;
    const QString label = Label(m_strText, m_nPos, m_nLower, m_nUpper);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    painter.setClipRect(bar);
    painter.setPen(m_crTextOverBar);
    painter.drawText(all, flags, label);
    painter.setClipRect(rest);
    painter.setPen(m_crTextOverBackground);
    painter.drawText(all, flags, label);
}
