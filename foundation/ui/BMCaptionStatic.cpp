/*
 * Decides what mouse input on a skinned caption does, carries that out on a window, and paints the
 * caption's title. PressActions and DoubleClickAction read a point against the hot rectangles and
 * return actions, and Apply performs each one on the target widget. PaintSkin draws the skin
 * pieces first and then the title of each caption whose piece is visible, choosing the text
 * through TitleToDraw.
 */
#include "foundation/ui/BMCaptionStatic.h"

#include "foundation/ui/BMSkinPieces.h"

#include <QFont>
#include <QPainter>
#include <QWidget>
#include <QWindow>

QString CBMCaptionStatic::TitleToDraw(const QString& mainTitle) const
{
    // In dialog mode an empty text stays empty, and DrawTitle then draws nothing.
    if (m_strText.isEmpty() && m_nMode == kFrameMode)
        return mainTitle;
    return m_strText;
}

QList<CBMCaptionAction> CBMCaptionStatic::PressActions(const QPoint& p, bool maximised) const
{
    // A press on the close rectangle yields Close alone, even where other rectangles overlap it.
    if (m_rcClose.contains(p))
        return {CBMCaptionAction::Close};
    QList<CBMCaptionAction> actions;
    // Overlapping rectangles give several actions, in this order: maximise or restore, then
    // minimise, then drag.
    if (m_rcMaximise.contains(p))
        actions.append(maximised ? CBMCaptionAction::Restore : CBMCaptionAction::Maximise);
    if (m_rcMinimise.contains(p))
        actions.append(CBMCaptionAction::Minimise);
    // A maximised window stays where it is.
    if (m_rcDrag.contains(p) && !maximised)
        actions.append(CBMCaptionAction::Drag);
    return actions;
}

CBMCaptionAction CBMCaptionStatic::DoubleClickAction(const QPoint& p, bool maximised, bool resizable) const
{
    // Only a double click on the drag area of a resizable window toggles maximised.
    if (!resizable || !m_rcDrag.contains(p))
        return CBMCaptionAction::None;
    return maximised ? CBMCaptionAction::Restore : CBMCaptionAction::Maximise;
}

void CBMCaptionStatic::DrawTitle(QPainter& painter, const QPoint& captionOrigin, const QString& text)
{
    if (text.isEmpty())
        return;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(18);
    font.setBold(true);
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QPoint topLeft = captionOrigin + QPoint(80, 14);
    painter.drawText(QRect(topLeft, QSize(4096, 64)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     text);
    painter.restore();
}

void CBMCaptionStatic::PaintSkin(QPainter& painter, const CBMSkinPieces& pieces,
                                 const CBMCaptionStatic& active, const CBMCaptionStatic& inactive,
                                 const QString& mainTitle)
{
    pieces.Paint(painter);
    // The titles go on top of the painted pieces, the active one first.
    if (pieces.IsVisible(1002))
        DrawTitle(painter, pieces.Rect(1002).topLeft(), active.TitleToDraw(mainTitle));
    if (pieces.IsVisible(1013))
        DrawTitle(painter, pieces.Rect(1013).topLeft(), inactive.TitleToDraw(mainTitle));
}

void CBMCaptionStatic::Apply(CBMCaptionAction action, QWidget* target)
{
    // A null target ignores the action.
    if (!target)
        return;
    switch (action) {
    case CBMCaptionAction::Close:
        target->close();
        break;
    case CBMCaptionAction::Maximise:
        target->showMaximized();
        break;
    case CBMCaptionAction::Restore:
        target->showNormal();
        break;
    case CBMCaptionAction::Minimise:
        target->showMinimized();
        break;
    case CBMCaptionAction::Drag:
        // The window system moves the window and ends the move itself, so neither the offset nor
        // a lost mouse capture can go wrong.
        if (QWindow* window = target->windowHandle())
            window->startSystemMove();
        break;
    case CBMCaptionAction::None:
        break;
    }
}
