#include "foundation/ui/BMNeoFrmWnd.h"

#include "foundation/ui/BMSkinDialogBar.h"

#include <QShowEvent>

CBMNeoFrmWnd::CBMNeoFrmWnd(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::FramelessWindowHint),
      m_pCaptionBar(new CBMSkinDialogBar(CBMSkinDialogBar::kCaptionBar, this)),
      m_pLeftBar(new CBMSkinDialogBar(CBMSkinDialogBar::kLeftBar, this)),
      m_pRightBar(new CBMSkinDialogBar(CBMSkinDialogBar::kRightBar, this)),
      m_pBottomBar(new CBMSkinDialogBar(CBMSkinDialogBar::kBottomBar, this))
{
    // The menu bar, tool bars, docks and status bar are laid out inside the bands.
    setContentsMargins(m_pLeftBar->Thickness(), m_pCaptionBar->Thickness(), m_pRightBar->Thickness(),
                       m_pBottomBar->Thickness());
    setMinimumWidth(kMinimumWidth);
    connect(this, &QWidget::windowTitleChanged, m_pCaptionBar, qOverload<>(&QWidget::update));
}

void CBMNeoFrmWnd::SetTopMost(bool topMost)
{
    m_bTopMost = topMost;
    // Changing the flag re-creates the native window: no animation for that hide and show.
    const bool visible = isVisible();
    m_effects.SetSuppressed(true);
    setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
    if (visible)
        show();
    m_effects.SetSuppressed(false);
}

bool CBMNeoFrmWnd::event(QEvent* event)
{
    if (event->type() != QEvent::Close)
        return QMainWindow::event(event);
    // The frame zooms out only when its close handler lets it close.
    m_effects.SetClosing(true);
    const bool result = QMainWindow::event(event);
    if (!event->isAccepted())
        m_effects.SetClosing(false);
    return result;
}

void CBMNeoFrmWnd::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    PlaceBars();
}

void CBMNeoFrmWnd::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        m_pCaptionBar->ShowActiveParts(isActiveWindow());
    else if (event->type() == QEvent::WindowStateChange)
        m_pCaptionBar->Layout(m_pCaptionBar->width(), m_pCaptionBar->height(), isMaximized());
}

void CBMNeoFrmWnd::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A frame shown under another window (the tip at start) is never activated, so it sets its
    // caption pieces here: all active or all inactive, never the mixed set they are built with.
    m_pCaptionBar->ShowActiveParts(isActiveWindow());
    m_effects.SetClosing(false);
    if (!event->spontaneous())
        m_effects.Shown(*this);
}

void CBMNeoFrmWnd::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (!event->spontaneous())
        m_effects.Hidden(*this);
    m_effects.SetClosing(false);
}

void CBMNeoFrmWnd::PlaceBars()
{
    const int w = width();
    const int h = height();
    const int top = m_pCaptionBar->Thickness();
    const int left = m_pLeftBar->Thickness();
    const int right = m_pRightBar->Thickness();
    const int bottom = m_pBottomBar->Thickness();
    // The caption takes the whole top, the sides the rest of the height, the bottom what is between.
    m_pCaptionBar->setGeometry(0, 0, w, top);
    m_pLeftBar->setGeometry(0, top, left, h - top);
    m_pRightBar->setGeometry(w - right, top, right, h - top);
    m_pBottomBar->setGeometry(left, h - bottom, w - left - right, bottom);
}
