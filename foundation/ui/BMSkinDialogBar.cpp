/*
 * Implements the skinned bands round the main frame: a caption bar with captions and system
 * pieces, and left, right and bottom borders. The constructor picks the pieces from the template
 * id. resizeEvent lays them out for the bar's size and the frame's maximised state, and Layout
 * also sets the active caption's close, maximise, minimise and drag rectangles, which the mouse
 * handlers test. A left press first asks the caption for actions; otherwise it starts a system
 * resize on the edges under the press. Mouse moves set the resize cursor.
 */
#include "foundation/ui/BMSkinDialogBar.h"

#include "foundation/ui/BMSkin.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {

// Top rows of the caption bar that resize the frame instead of dragging it.
constexpr int kTopGrip = 5;

// Corners pick the diagonal cursors: LeftEdge with BottomEdge, from the left bar's foot, gives
// SizeBDiagCursor. With no edges the cursor is the arrow.
Qt::CursorShape CursorFor(Qt::Edges edges)
{
    const bool left = edges.testFlag(Qt::LeftEdge);
    const bool right = edges.testFlag(Qt::RightEdge);
    const bool top = edges.testFlag(Qt::TopEdge);
    const bool bottom = edges.testFlag(Qt::BottomEdge);
    if ((left && top) || (right && bottom))
        return Qt::SizeFDiagCursor;
    if ((right && top) || (left && bottom))
        return Qt::SizeBDiagCursor;
    if (left || right)
        return Qt::SizeHorCursor;
    if (top || bottom)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

} // namespace

CBMSkinDialogBar::CBMSkinDialogBar(int templateId, QWidget* parent)
    : QWidget(parent), m_nTemplateId(templateId)
{
    CBMSkin::ApplyFace(this);
    // Tracking sends moves without a pressed button too, so the cursor follows the edges.
    setMouseTracking(true);
    switch (templateId) {
    case kCaptionBar:
        m_pieces.Add(1002, 141);
        // The inactive pieces 1013 and 1223 start hidden.
        m_pieces.Add(1013, 142, false);
        m_pieces.Add(1000, 143);
        m_pieces.Add(1223, 144, false);
        m_pieces.Add(1001, 145);
        m_pieces.Add(1014, 146);
        // The system pieces lie over the captions, active or not.
        m_pieces.Add(1009, 137);
        m_pieces.Add(1010, 136);
        // Here restore has its own control id, 1008, so it can be shown apart from maximise.
        m_pieces.Add(1008, 138);
        m_pieces.Add(1011, 133);
        break;
    case kLeftBar:
        m_pieces.Add(1003, 134);
        m_pieces.Add(1005, 135);
        break;
    case kRightBar:
        m_pieces.Add(1006, 139);
        m_pieces.Add(1007, 140);
        break;
    case kBottomBar:
        // The bottom band's only piece has id -1, and Layout spans it across the width.
        m_pieces.Add(-1, 132);
        break;
    default:
        break;
    }
}

// Reads the sizes of the bitmaps Get returns, so resource art counts. Drawn sizes give 49, 10, 13
// and 12 for the caption, left, right and bottom bands, and any other template gives 0.
int CBMSkinDialogBar::Thickness() const
{
    switch (m_nTemplateId) {
    case kCaptionBar:
        return CBMSkinBitmaps::Get(141).height();
    case kLeftBar:
        return CBMSkinBitmaps::Get(134).width();
    case kRightBar:
        return CBMSkinBitmaps::Get(139).width();
    case kBottomBar:
        return CBMSkinBitmaps::Get(132).height();
    default:
        return 0;
    }
}

void CBMSkinDialogBar::Layout(int w, int h, bool maximised)
{
    // Every edge of the drag rectangle is in bar coordinates, wherever the frame is on the screen.
    QRect drag(0, kTopGrip, 0, h - 2 * kTopGrip);
    if (m_pieces.Has(1011)) {
        // With the drawn 17-wide buttons and w 1000, close lands at x 978, maximise and restore at
        // 961 and minimise at 944, so the three abut.
        m_pieces.Move(1011, {w - m_pieces.Size(1011).width() - 5, 5});
        m_captionActive.m_rcClose = m_pieces.Rect(1011);
    }
    if (m_pieces.Has(1010)) {
        m_pieces.Move(1010, {w - 2 * m_pieces.Size(1010).width() - 5, 5});
        m_captionActive.m_rcMaximise = m_pieces.Rect(1010);
        // While maximised, maximise is hidden and the restore piece at the same place is shown.
        m_pieces.Show(1010, !maximised);
    }
    // The restore piece has no rectangle: a click there falls into the maximise rectangle.
    if (m_pieces.Has(1008)) {
        m_pieces.Move(1008, {w - 2 * m_pieces.Size(1008).width() - 5, 5});
        m_pieces.Show(1008, maximised);
    }
    if (m_pieces.Has(1009)) {
        m_pieces.Move(1009, {w - 3 * m_pieces.Size(1009).width() - 5, 5});
        m_captionActive.m_rcMinimise = m_pieces.Rect(1009);
    }
    if (m_pieces.Has(1001)) {
        m_pieces.Move(1001, {w - m_pieces.Size(1001).width(), 0});
        // With a 94-wide right end and w 1000 the drag area stops at x 904; with an 81-wide left
        // end it starts at 82.
        drag.setRight(m_pieces.Rect(1001).left() - 2);
    }
    if (m_pieces.Has(1014))
        m_pieces.Move(1014, {w - m_pieces.Size(1014).width(), 0});
    if (m_pieces.Has(1005))
        m_pieces.Move(1005, {0, h - m_pieces.Size(1005).height()});
    if (m_pieces.Has(1006))
        m_pieces.Move(1006, {w - m_pieces.Size(1006).width(), 0});
    if (m_pieces.Has(1007))
        m_pieces.Move(1007, {0, h - m_pieces.Size(1007).height()});
    if (m_pieces.Has(1000))
        drag.setLeft(m_pieces.Rect(1000).right() + 2);
    // The long pieces reach the far end of the bar however large the frame is (maximised, mostly).
    for (int id : {1002, 1013, -1})
        m_pieces.Span(id, {w, m_pieces.Size(id).height()});
    for (int id : {1003, 1006})
        m_pieces.Span(id, {m_pieces.Size(id).width(), h});
    m_captionActive.m_rcDrag = drag;
    update();
}

void CBMSkinDialogBar::ShowActiveParts(bool active)
{
    m_pieces.Show(1000, active);
    m_pieces.Show(1223, !active);
    m_pieces.Show(1002, active);
    m_pieces.Show(1013, !active);
    m_pieces.Show(1001, active);
    m_pieces.Show(1014, !active);
    update();
}

Qt::Edges CBMSkinDialogBar::ResizeEdges(const QPoint& p, bool maximised) const
{
    // A press outside the bar, or on a maximised frame, resizes nothing.
    if (maximised || !rect().contains(p))
        return {};
    switch (m_nTemplateId) {
    case kLeftBar:
        // The left bar's lower corner piece is also the bottom edge. With the 12-high drawn corner
        // and h 800, presses from y 788 resize both edges.
        return p.y() >= height() - m_pieces.Size(1005).height() ? (Qt::LeftEdge | Qt::BottomEdge)
                                                                : Qt::LeftEdge;
    case kRightBar:
        return p.y() >= height() - m_pieces.Size(1007).height() ? (Qt::RightEdge | Qt::BottomEdge)
                                                                : Qt::RightEdge;
    case kBottomBar:
        return Qt::BottomEdge;
    case kCaptionBar: {
        // The ends of the caption continue the side borders; its top rows are the top border.
        Qt::Edges edges;
        // A press at (3, 2) gives TopEdge with LeftEdge. The caption's drag area starts at y 5, so
        // these rows do not reach it.
        if (p.y() < kTopGrip)
            edges |= Qt::TopEdge;
        if (p.x() < CBMSkinBitmaps::Get(134).width())
            edges |= Qt::LeftEdge;
        if (p.x() >= width() - CBMSkinBitmaps::Get(139).width())
            edges |= Qt::RightEdge;
        return edges;
    }
    default:
        return {};
    }
}

bool CBMSkinDialogBar::FrameMaximised() const
{
    // Asks the top-level window, since a band is a child of the frame.
    return window()->isMaximized();
}

void CBMSkinDialogBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CBMCaptionStatic::PaintSkin(painter, m_pieces, m_captionActive, m_captionInactive,
                                window()->windowTitle());
}

void CBMSkinDialogBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout(width(), height(), FrameMaximised());
}

void CBMSkinDialogBar::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    // A press on a caption rectangle returns before the resize check, so it never resizes.
    const QList<CBMCaptionAction> actions = m_captionActive.PressActions(p, FrameMaximised());
    if (!actions.isEmpty()) {
        for (CBMCaptionAction action : actions) {
            // The window system takes the mouse for a move, so starting it at the press would eat
            // the second click of a double-click.
            if (action == CBMCaptionAction::Drag)
                m_dragFrom = p;
            else
                CBMCaptionStatic::Apply(action, window());
        }
        return;
    }
    const Qt::Edges edges = ResizeEdges(p, FrameMaximised());
    // Without a native window handle the press does nothing.
    if (edges && window()->windowHandle())
        window()->windowHandle()->startSystemResize(edges);
}

void CBMSkinDialogBar::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // Only a left release clears a pending drag.
    if (event->button() == Qt::LeftButton)
        m_dragFrom.reset();
}

void CBMSkinDialogBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    // Drops a pending drag, so a double-click on the caption does not also move the frame.
    m_dragFrom.reset();
    // The frame keeps its sizing border, so the caption toggles maximise.
    const QPoint p = event->position().toPoint();
    CBMCaptionStatic::Apply(m_captionActive.DoubleClickAction(p, FrameMaximised(), true), window());
}

void CBMSkinDialogBar::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    // A move with the left button up drops a drag start whose release this bar never saw.
    if (m_dragFrom && !(event->buttons() & Qt::LeftButton))
        m_dragFrom.reset();
    // If the drag distance is 10, a press at (100, 20) starts the move at (106, 24), a Manhattan
    // length of 10.
    if (m_dragFrom &&
        (event->position().toPoint() - *m_dragFrom).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragFrom.reset();
        CBMCaptionStatic::Apply(CBMCaptionAction::Drag, window());
        return;
    }
    // Runs only when no move starts, and is reached on every move thanks to mouse tracking.
    setCursor(CursorFor(ResizeEdges(event->position().toPoint(), FrameMaximised())));
}
