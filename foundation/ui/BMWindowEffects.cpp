/*
 * Plays a window's show or hide animation unless suppressed or animation is off; hiding while
 * closing puts the zoom toward the centre before the effect in one list, so they run in sequence.
 */
#include "foundation/ui/BMWindowEffects.h"

#include "foundation/ui/BMWndAnimator.h"

#include <QWidget>

void CBMWindowEffects::Shown(const QWidget& window) const
{
    if (m_bSuppressed || !CBMWndAnimator::IsEnabled())
        return;
    CBMWndAnimator().AnimateRect(window.frameGeometry());
}

void CBMWindowEffects::Hidden(const QWidget& window) const
{
    if (m_bSuppressed || !CBMWndAnimator::IsEnabled())
        return;
    CBMWndAnimator animator;
    QList<CBMAnimationShot> shots;
    if (m_bClosing)
        shots = CBMWndAnimator::CloseZoomShots(window.frameGeometry());
    shots += animator.EffectShots(window.frameGeometry());
    CBMWndAnimator::Play(shots);
}
