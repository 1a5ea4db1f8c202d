/*
 * Window effects built as lists of shots, each a set of outline polygons held on screen for a
 * duration, and handed to a self-deleting overlay. One of five effects computes the figures of
 * each step with fixed-point matrices; EffectShots then replays a draw and erase schedule so each
 * shot shows the newest step with the trail not yet erased. Zooms show one rectangle outline per
 * shot. Nothing plays unless animation is enabled, by default only on xcb.
 */
#include "foundation/ui/BMWndAnimator.h"

#include "foundation/ui/BMAnimationOverlay.h"
#include "foundation/ui/BMFixedPoint.h"

#include <QGuiApplication>
#include <QRandomGenerator>

#include <optional>

using namespace fixedpoint;

namespace {

// A 1 ms delay means nothing on a screen refreshed every 16 ms; frames are shown at least this long.
constexpr int kMinFramePeriodMs = 12;
// An empty first shot holds the zoom back this long before its first outline.
constexpr int kZoomLeadMs = 50;
constexpr int kZoomFrames = 10;

std::optional<bool> g_enabled;

// The window rectangle as the effects see it: edges, centre and half extents (hh is negative).
struct CRun
{
    // Right and bottom are one past QRect's right() and bottom(): QRect(0, 0, 100, 50) gives right
    // 100, bottom 50, centre (50, 25), hw 50 and hh -25.
    explicit CRun(const QRect& rc)
        : left(rc.left()), top(rc.top()), right(rc.left() + rc.width()), bottom(rc.top() + rc.height()),
          c((left + right) / 2, (top + bottom) / 2), hw(right - c.x()), hh(top - c.y())
    {
    }
    int left;
    int top;
    int right;
    int bottom;
    QPoint c;
    int hw;
    int hh;
};

// A polygon whose ends meet is skipped; at k = 0 the scale is zero and every corner falls on the
// centre, so the first spinning frame is empty.
void AddClosed(QList<QPolygon>& figures, const QPolygon& polygon)
{
    if (polygon.isEmpty() || polygon.last() == polygon.first())
        return;
    figures.append(polygon);
}

// Both half extents zero means nothing to draw, which is the case for every rectangle of
// FiveSatellites and Grid at k = 0.
void AddCentred(QList<QPolygon>& figures, const QPoint& p, int a, int b)
{
    if (a == 0 && b == 0)
        return;
    figures.append(QPolygon({QPoint(p.x() - a, p.y() + b), QPoint(p.x() + a, p.y() + b),
                             QPoint(p.x() + a, p.y() - b), QPoint(p.x() - a, p.y() - b)}));
}

QPoint RotatedAbout(const QPoint& p, int degrees, const QPoint& c)
{
    return Transform(p, Rotation(Degrees(degrees), c.x(), c.y()));
}

QList<QPolygon> SpinningZoom(const CRun& r, int amount, int steps, int k)
{
    const int s = Fraction(k, steps);
    // Size grows with k while the turn, (k - steps)/steps of amount, shrinks toward none; frames
    // stop at k = steps - 1, so full size with no turn is never quite drawn.
    const CBMMatrix m = Product(Scale(s, s, 0, 0), Rotation(Fraction((k - steps) * amount, steps), 0, 0));
    const QPoint p1 = Transform(QPoint(r.hw, r.hh), m);
    const QPoint p2 = Transform(QPoint(r.hw, -r.hh), m);
    QList<QPolygon> figures;
    AddClosed(figures, QPolygon({r.c + p1, r.c + p2, r.c - p1, r.c - p2}));
    return figures;
}

QList<QPolygon> FiveSatellites(const CRun& r, int amount, int steps, int k)
{
    const CBMMatrix r0 = Rotation(Degrees(72), r.c.x(), r.c.y());
    // Falls from 4/3 at k = 0 toward 0, pulling the satellites in from beyond the corner as they
    // grow.
    const int d = Fraction(4 * (steps - k), 3 * steps);
    const CBMMatrix m = Product(Product(Translation(r.hw, r.hh), Scale(d, d, r.c.x(), r.c.y())),
                                Rotation(Fraction(amount * k, steps), r.c.x(), r.c.y()));
    // The first satellite comes from the corner at (right, top), moved by the scale and turn; each
    // next one is that point turned 72 degrees about the centre.
    QPoint p = Transform(r.c, m);
    QList<QPolygon> figures;
    for (int i = 0; i < 5; ++i) {
        AddCentred(figures, p, k * r.hw / steps, k * r.hh / steps);
        p = Transform(p, r0);
    }
    return figures;
}

QList<QPolygon> Grid(const CRun& r, int amount, int steps, int k)
{
    QList<QPolygon> figures;
    const int n = amount;
    if (n <= 0)
        return figures;
    // From 3 at k = 0 down toward 1, so the cells start spread three times as far from the centre
    // and close in.
    const int e = Fraction(3 * steps - 2 * k, steps);
    const CBMMatrix m = Product(Scale(e, e, 0, 0), Translation(r.c.x(), r.c.y()));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Cell centres sit at odd multiples of hw/n from the centre: for n = 4, at -3hw/4,
            // -hw/4, hw/4 and 3hw/4.
            const QPoint cell((2 * i - n + 1) * r.hw / n, (2 * j - n + 1) * r.hh / n);
            AddCentred(figures, Transform(cell, m), k * r.hw / (steps * n), k * r.hh / (steps * n));
        }
    }
    return figures;
}

QList<QPolygon> Triangles(const CRun& r, int amount, int steps, int k)
{
    // The rim in quarters of each edge: bottom left to right, up the right, top right to left,
    // down the left.
    QList<QPoint> rim;
    // 16 rim points, so with wrap-around the 16 triangles fanned from the centre tile the
    // rectangle.
    for (int i = 0; i < 4; ++i)
        rim.append(QPoint(r.left + i * (r.right - r.left) / 4, r.bottom));
    for (int i = 0; i < 4; ++i)
        rim.append(QPoint(r.right, r.bottom + i * (r.top - r.bottom) / 4));
    for (int i = 0; i < 4; ++i)
        rim.append(QPoint(r.right + i * (r.left - r.right) / 4, r.top));
    for (int i = 0; i < 4; ++i)
        rim.append(QPoint(r.left, r.top + i * (r.bottom - r.top) / 4));

    const int b = Fraction(k, steps);
    // For a 100 by 50 window hw + hh is 25, so the start base lies 20 pixels below the centre.
    const QPoint startBase = r.c + QPoint(0, 4 * (r.hw + r.hh) / 5);
    QList<QPolygon> figures;
    for (int i = 0; i < 16; ++i) {
        const QPolygon triangle({r.c, rim[i], rim[(i + 1) % 16]});
        const QPoint centroid((triangle[0].x() + triangle[1].x() + triangle[2].x()) / 3,
                              (triangle[0].y() + triangle[1].y() + triangle[2].y()) / 3);
        const QPoint start = RotatedAbout(startBase, 33 - 22 * i, r.c);
        const CBMMatrix startMatrix = Translation(start.x() - centroid.x(), start.y() - centroid.y());
        const CBMMatrix scale = Scale(b, b, centroid.x(), centroid.y());
        CBMMatrix m;
        // First half: shrunk by b, spun about its centroid by an angle falling to zero at the
        // midpoint, and placed at its start; second half: the start translation blended with the
        // identity by (2k - steps)/steps.
        if (k < steps / 2) {
            const int angle = (kOne - Fraction(2 * k, steps)) * amount;
            m = Product(Product(scale, Rotation(angle, centroid.x(), centroid.y())), startMatrix);
        } else {
            m = Product(scale, Interpolate(Identity(), startMatrix, Fraction(2 * k - steps, steps)));
        }
        QPolygon moved;
        for (const QPoint& p : triangle)
            moved.append(Transform(p, m));
        AddClosed(figures, moved);
    }
    return figures;
}

QList<QPolygon> TenRectangles(const CRun& r, int amount, int steps, int k)
{
    const int s = Fraction(k, steps);
    // For a 100 by 50 window the start base lies 41 pixels below the centre; the ten starts are
    // spaced 36 degrees apart.
    const QPoint startBase = r.c + QPoint(0, 5 * (r.hw + r.hh) / 3);
    const CBMMatrix turn = Product(Scale(s, s, 0, 0), Rotation((kOne - s) * amount, 0, 0));
    const QPoint corners[] = {{-r.hw, r.hh}, {r.hw, r.hh}, {r.hw, -r.hh}, {-r.hw, -r.hh}};
    QList<QPolygon> figures;
    for (int i = 0; i < 10; ++i) {
        const QPoint start = RotatedAbout(startBase, 36 * i, r.c);
        // q moves from the start toward the centre as s grows, weighting the start by 1 - s and
        // the centre by s.
        const QPoint q(MulDiv(start.x(), kOne - s, kOne) + MulDiv(r.c.x(), s, kOne),
                       MulDiv(start.y(), kOne - s, kOne) + MulDiv(r.c.y(), s, kOne));
        const CBMMatrix m = Product(turn, Translation(q.x(), q.y()));
        QPolygon moved;
        for (const QPoint& p : corners)
            moved.append(Transform(p, m));
        AddClosed(figures, moved);
    }
    return figures;
}

} // namespace

// Sets the amount each effect reads: a turn of 360 for 0 and 4, 180 for 1 and 3, and the grid side
// 4 for 2; other numbers keep the previous amount.
void CBMWndAnimator::SetEffect(int effect)
{
    m_nEffect = effect;
    switch (effect) {
    case 0:
    case 4:
        m_nAmount = 360;
        break;
    case 1:
    case 3:
        m_nAmount = 180;
        break;
    case 2:
        m_nAmount = 4;
        break;
    default:
        break;
    }
}

// Defaults: 20 steps, a trail of 1, a 1 ms delay that EffectShots raises to kMinFramePeriodMs, and
// -1 for a random effect on each play.
void CBMWndAnimator::Reset()
{
    m_nSteps = 20;
    m_nTrail = 1;
    m_nDelay = 1;
    m_nEffect = -1;
}

int CBMWndAnimator::AnimateRect(const QRect& rc)
{
    int effect = -1;
    Play(EffectShots(rc, &effect));
    return effect;
}

void CBMWndAnimator::ZoomRect(const QRect& from, const QRect& to, int delayMs)
{
    Play(ZoomShots(from, to, delayMs));
}

QList<CBMAnimationShot> CBMWndAnimator::EffectShots(const QRect& rc, int* effectPlayed)
{
    const bool random = m_nEffect == -1;
    if (random) {
        // The m_random hook, when set, replaces the global generator, whose range is 0 to 32767.
        const int pick = m_random ? m_random() : static_cast<int>(QRandomGenerator::global()->bounded(32768));
        SetEffect(pick % kEffectCount);
    }
    const int effect = m_nEffect;
    QList<QList<QPolygon>> frames;
    for (int k = 0; k < m_nSteps; ++k)
        frames.append(EffectFrame(effect, rc, m_nAmount, m_nSteps, k));
    // Back to -1 so the next play picks again; the amount set by the pick stays.
    if (random)
        m_nEffect = -1;
    if (effectPlayed)
        *effectPlayed = effect;

    // What is on the screen while the original slept: the frames drawn and not yet erased.
    QList<CBMAnimationShot> shots;
    QList<int> live;
    // With 20 steps and a trail of 1 this gives 21 shots: {0}, {0, 1}, {1, 2} ... {18, 19}, {19}.
    const QList<CBMFrameOp> ops = Schedule(m_nSteps, m_nTrail);
    // At the default 1 ms delay each shot lasts 12 ms, about 250 ms for 21 shots.
    const int period = qMax(m_nDelay, kMinFramePeriodMs);
    for (int i = 0, op = 0; i < m_nSteps + m_nTrail; ++i) {
        // Each iteration's draws come before its erase, so the new step is in the shot before the
        // oldest one leaves.
        for (; op < ops.size() && ops[op].iteration == i && ops[op].draw; ++op)
            live.append(ops[op].frame);
        CBMAnimationShot shot;
        shot.durationMs = period;
        for (int frame : live)
            shot.figures += frames[frame];
        shots.append(shot);
        for (; op < ops.size() && ops[op].iteration == i; ++op)
            live.removeOne(ops[op].frame);
    }
    return shots;
}

QList<CBMAnimationShot> CBMWndAnimator::ZoomShots(const QRect& from, const QRect& to, int delayMs)
{
    QList<CBMAnimationShot> shots{CBMAnimationShot{{}, kZoomLeadMs, 2}};
    for (const QRect& frame : ZoomFrames(from, to))
        shots.append(CBMAnimationShot{{Outline(frame)}, qMax(delayMs, 1), 2});
    return shots;
}

QList<CBMAnimationShot> CBMWndAnimator::CloseZoomShots(const QRect& windowRect)
{
    // Inset 2 pixels on every side, then zoomed to a 20 by 20 square on its centre at 10 ms per
    // frame: 11 shots lasting 150 ms in all.
    const QRect from = windowRect.adjusted(2, 2, -2, -2);
    const CRun r(from);
    return ZoomShots(from, QRect(r.c.x() - 10, r.c.y() - 10, 20, 20), 10);
}

void CBMWndAnimator::Play(const QList<CBMAnimationShot>& shots)
{
    if (!IsEnabled() || shots.isEmpty())
        return;
    // The overlay deletes itself when the last shot has been shown.
    (new CBMAnimationOverlay(shots))->Start();
}

void CBMWndAnimator::SetEnabled(bool enabled)
{
    g_enabled = enabled;
}

bool CBMWndAnimator::IsEnabled()
{
    // First call without SetEnabled: on only under the xcb platform, and the answer is kept for
    // later calls.
    if (!g_enabled)
        g_enabled = QGuiApplication::platformName() == QLatin1String("xcb");
    return *g_enabled;
}

// Iteration i draws step i while i < steps and erases step i - trail once i >= trail, so every
// step stays on screen for trail + 1 iterations.
QList<CBMFrameOp> CBMWndAnimator::Schedule(int steps, int trail)
{
    QList<CBMFrameOp> ops;
    for (int i = 0; i < steps + trail; ++i) {
        if (i < steps)
            ops.append({i, true, i});
        if (i >= trail)
            ops.append({i, false, i - trail});
    }
    return ops;
}

QList<QRect> CBMWndAnimator::ZoomFrames(const QRect& from, const QRect& to)
{
    const CRun a(from);
    const CRun b(to);
    // Truncates toward zero: from left 0 to 100, t = 0.5 gives 50 and t = 0.9, the last frame,
    // gives 90.
    const auto edge = [](int x, int y, double t) { return static_cast<int>(x + t * (y - x)); };
    QList<QRect> frames;
    for (int i = 0; i < kZoomFrames; ++i) {
        const double t = i * 0.1;
        const int left = edge(a.left, b.left, t);
        const int top = edge(a.top, b.top, t);
        frames.append(QRect(left, top, edge(a.right, b.right, t) - left, edge(a.bottom, b.bottom, t) - top));
    }
    return frames;
}

// Unknown effects give no figures, so every shot is empty.
QList<QPolygon> CBMWndAnimator::EffectFrame(int effect, const QRect& rc, int amount, int steps, int frame)
{
    const CRun r(rc);
    switch (effect) {
    case 0:
        return SpinningZoom(r, amount, steps, frame);
    case 1:
        return FiveSatellites(r, amount, steps, frame);
    case 2:
        return Grid(r, amount, steps, frame);
    case 3:
        return Triangles(r, amount, steps, frame);
    case 4:
        return TenRectangles(r, amount, steps, frame);
    default:
        return {};
    }
}

QPolygon CBMWndAnimator::Outline(const QRect& rc)
{
    const CRun r(rc);
    return QPolygon(
        {QPoint(r.left, r.top), QPoint(r.right, r.top), QPoint(r.right, r.bottom), QPoint(r.left, r.bottom)});
}
