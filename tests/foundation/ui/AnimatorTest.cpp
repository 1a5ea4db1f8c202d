/*
 * Checks the 16.16 fixed-point helpers, the animator's frame and shot builders, and the overlay
 * that plays a list of shots. The builders are pure functions checked as values. The overlay tests
 * show real widgets and give the overlay a fake clock, so shots advance only when the test moves
 * time, and they expect the overlay to delete itself once its last shot has passed.
 */
#include "foundation/ui/BMAnimationOverlay.h"
#include "foundation/ui/BMFixedPoint.h"
#include "foundation/ui/BMWndAnimator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QWindow>

using namespace fixedpoint;

namespace {

TEST(FixedPointTest, MulDivRoundsHalfAwayFromZero)
{
    struct Case
    {
        int a, b, c, expected;
    };
    // Each case is a * b / c: 10.5 rounds to 11 and -10.5 to -11, 2/3 rounds up to 1 but 1/3 down
    // to 0, a zero divisor gives -1, and 0x20000 / 3 = 43690.67 becomes 43691.
    const Case cases[] = {
        {7, 3, 2, 11},
        {-7, 3, 2, -11},
        {3, 1, -2, -2},
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {5, 1, 0, -1},
        {0x10000, 1, 3, 21845},
        {0x10000, 2, 3, 43691},
        // The product does not fit in 32 bits.
        {0x40000000, 8, 16, 0x20000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
    // Fraction is a / b with 0x10000 as one, so 1/2 is 0x8000; a zero divisor gives 0 here.
    EXPECT_EQ(Fraction(0, 5), 0);
    EXPECT_EQ(Fraction(5, 0), 0);
    EXPECT_EQ(Fraction(1, 2), 0x8000);
}

TEST(FixedPointTest, TransformsMovePointsAsExpected)
{
    struct Case
    {
        const char* name;
        CBMMatrix m;
        QPoint in, out;
    };
    // Product applies its first matrix first: doubling (1,1) gives (2,2) and moving by (3,4) then
    // gives (5,6), while moving first gives (4,5) and doubling that gives (8,10); halving about
    // (10,10) takes (30,50) to (20,30).
    const Case cases[] = {
        {"no turn", Rotation(Degrees(0), 10, 10), {20, 10}, {20, 10}},
        {"quarter turn about (10,10)", Rotation(Degrees(90), 10, 10), {20, 10}, {10, 20}},
        {"half turn about (10,10)", Rotation(Degrees(180), 10, 10), {20, 10}, {0, 10}},
        {"half size about (10,10)", Scale(0x8000, 0x8000, 10, 10), {30, 50}, {20, 30}},
        {"double about origin", Scale(0x20000, 0x20000, 0, 0), {3, -4}, {6, -8}},
        {"scale then move", Product(Scale(0x20000, 0x20000, 0, 0), Translation(3, 4)), {1, 1}, {5, 6}},
        {"move then scale", Product(Translation(3, 4), Scale(0x20000, 0x20000, 0, 0)), {1, 1}, {8, 10}},
        {"two moves", Product(Translation(5, 7), Translation(1, 2)), {0, 0}, {6, 9}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Transform(c.in, c.m), c.out) << c.name;

    const CBMMatrix a = Translation(100, -50);
    const CBMMatrix b = Scale(0x8000, 0x30000, 7, 9);
    // The weight is the first matrix's share: kOne gives a, 0 gives b, and 0x8000 of a 100-pixel
    // move shifts (40,0) by 50.
    EXPECT_EQ(Interpolate(a, b, kOne), a);
    EXPECT_EQ(Interpolate(a, b, 0), b);
    EXPECT_EQ(Transform({40, 0}, Interpolate(Identity(), Translation(100, 0), 0x8000)), QPoint(90, 0));
}

TEST(WndAnimatorTest, ScheduleDrawsEveryFrameOnceAndErasesItOnceAfterwards)
{
    const std::pair<int, int> runs[] = {{20, 1}, {1, 1}, {5, 3}, {3, 5}};
    for (auto [steps, trail] : runs) {
        const QList<CBMFrameOp> ops = CBMWndAnimator::Schedule(steps, trail);
        for (int frame = 0; frame < steps; ++frame) {
            QList<qsizetype> draws;
            QList<qsizetype> erases;
            for (qsizetype i = 0; i < ops.size(); ++i) {
                if (ops[i].frame == frame)
                    (ops[i].draw ? draws : erases).append(i);
            }
            ASSERT_EQ(draws.size(), 1) << steps << "/" << trail << " frame " << frame;
            ASSERT_EQ(erases.size(), 1) << steps << "/" << trail << " frame " << frame;
            EXPECT_LT(draws[0], erases[0]);
            // A frame's erase comes exactly trail iterations after its draw, even when the trail
            // is longer than the run.
            EXPECT_EQ(ops[erases[0]].iteration - ops[draws[0]].iteration, trail);
        }
        EXPECT_EQ(ops.last().iteration, steps + trail - 1);
    }

    QStringList order;
    for (const CBMFrameOp& op : CBMWndAnimator::Schedule(4, 1))
        order << QStringLiteral("%1%2").arg(op.draw ? 'D' : 'E').arg(op.frame);
    // Iteration 0 holds D0, iterations 1 to 3 hold Dk before E(k-1), and the last iteration, 4 + 1
    // - 1 = 4, only erases frame 3.
    EXPECT_EQ(order.join(' '), QStringLiteral("D0 D1 E0 D2 E1 D3 E2 E3"));
}

TEST(WndAnimatorTest, ZoomStopsAtNineTenths)
{
    const QRect from(0, 0, 100, 200);
    const QRect to(40, 90, 20, 20);
    const QList<QRect> frames = CBMWndAnimator::ZoomFrames(from, to);
    ASSERT_EQ(frames.size(), 10);
    EXPECT_EQ(frames[0], from);
    // Edges (left, top, right, bottom) worked out by hand.
    EXPECT_EQ(frames[5], QRect(QPoint(20, 45), QPoint(79, 154)));
    // Frame k lies k tenths of the way on each edge: at k = 8 the left edge moves 0.8 * 40 = 32
    // and the right edge goes from 99 to 67, so frame 9 still stops short of the target.
    EXPECT_EQ(frames[8], QRect(QPoint(32, 72), QPoint(67, 127)));
    EXPECT_EQ(frames[9], QRect(QPoint(36, 81), QPoint(63, 118)));
    for (const QRect& frame : frames)
        EXPECT_NE(frame, to);

    // After the empty first shot, the outlines start from the window inset by 2 pixels on each
    // side, so 204 x 104 becomes 200 x 100.
    const QList<CBMAnimationShot> shots = CBMWndAnimator::CloseZoomShots(QRect(100, 100, 204, 104));
    ASSERT_EQ(shots.size(), 11);
    EXPECT_TRUE(shots[0].figures.isEmpty()); // the pause before the first frame
    EXPECT_EQ(shots[1].figures.value(0), CBMWndAnimator::Outline(QRect(102, 102, 200, 100)));
}

TEST(WndAnimatorTest, EffectsDrawTheirFiguresAndSkipDegenerateOnes)
{
    struct Case
    {
        int effect, amount, figures;
    };
    // These are the expected figure counts at frame 10 of 20; frame 0 and an empty window draw
    // none for any effect.
    const Case cases[] = {{0, 360, 1}, {1, 180, 5}, {2, 4, 16}, {3, 180, 16}, {4, 360, 10}};
    const QRect window(100, 100, 300, 200);
    const QRect empty(50, 50, 0, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(CBMWndAnimator::EffectFrame(c.effect, window, c.amount, 20, 10).size(), c.figures)
            << "effect " << c.effect;
        EXPECT_EQ(CBMWndAnimator::EffectFrame(c.effect, window, c.amount, 20, 0).size(), 0)
            << "effect " << c.effect << " starts from nothing";
        for (int k = 0; k < 20; ++k)
            EXPECT_TRUE(CBMWndAnimator::EffectFrame(c.effect, empty, c.amount, 20, k).isEmpty()) << c.effect;
    }

    // A square window's ten rectangles start on its centre.
    const QRect square(0, 0, 200, 200);
    for (const QPolygon& figure : CBMWndAnimator::EffectFrame(4, square, 360, 20, 1))
        EXPECT_LE((figure.boundingRect().center() - square.center()).manhattanLength(), 2);
    // The grid's last cells tile the window closely.
    const QRect grid = CBMWndAnimator::EffectFrame(2, window, 4, 20, 19).first().boundingRect();
    EXPECT_NEAR(grid.left(), window.left(), 15);
    EXPECT_NEAR(grid.bottom(), window.bottom(), 15);
}

TEST(WndAnimatorTest, EffectAmountsAndTheRandomPick)
{
    CBMWndAnimator animator;
    const std::pair<int, int> amounts[] = {{0, 360}, {1, 180}, {2, 4}, {3, 180}, {4, 360}};
    for (auto [effect, amount] : amounts) {
        animator.SetEffect(effect);
        EXPECT_EQ(animator.GetAmount(), amount);
    }
    // An unknown effect such as 9 falls back to an amount of 360.
    animator.SetEffect(9);
    EXPECT_EQ(animator.GetAmount(), 360);

    animator.Reset();
    EXPECT_EQ(animator.GetEffect(), -1);
    // With the random source returning 7, AnimateRect picks effect 2 and takes its amount of 4,
    // but GetEffect stays -1, so the pick is not stored.
    animator.SetRandomSource([] { return 7; });
    EXPECT_EQ(animator.AnimateRect(QRect(0, 0, 100, 100)), 2);
    EXPECT_EQ(animator.GetEffect(), -1);
    EXPECT_EQ(animator.GetAmount(), 4);

    // 20 frames with a trail of one: 21 shots, each but the first and last showing two frames.
    animator.SetEffect(1);
    // Effect 1 draws five figures at frame 10, so the middle shot holds two frames of five each;
    // the first shot holds only frame 0, which draws nothing, and the last holds a single frame.
    const QList<CBMAnimationShot> shots = animator.EffectShots(QRect(0, 0, 300, 200));
    ASSERT_EQ(shots.size(), 21);
    EXPECT_EQ(shots[0].figures.size(), 0);
    EXPECT_EQ(shots[10].figures.size(), 10);
    EXPECT_EQ(shots[20].figures.size(), 5);
    EXPECT_EQ(animator.GetEffect(), 1);
}

TEST(WndAnimatorTest, OverlayPlaysWithoutTakingInputAndGoesAway)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        EXPECT_FALSE(CBMWndAnimator::IsEnabled()); // off where no overlay can show
    }
    CBMWndAnimator::SetEnabled(false);
    const auto overlays = [] {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* overlay = qobject_cast<CBMAnimationOverlay*>(widget)) {
                EXPECT_TRUE(overlay->windowFlags().testFlag(Qt::WindowTransparentForInput));
                ++count;
            }
        }
        return count;
    };
    // Polls every 20 ms for up to 250 rounds, about five seconds, then returns how many overlays
    // remain.
    const auto waitUntilGone = [&] {
        for (int i = 0; i < 250 && overlays() > 0; ++i)
            QTest::qWait(20);
        return overlays();
    };
    ASSERT_EQ(waitUntilGone(), 0); // earlier tests' animations, where the platform plays them
    CBMWndAnimator().ZoomRect(QRect(10, 10, 200, 100), QRect(100, 50, 20, 20), 1);
    EXPECT_EQ(overlays(), 0);

    CBMWndAnimator::SetEnabled(true);
    CBMWndAnimator().ZoomRect(QRect(10, 10, 200, 100), QRect(100, 50, 20, 20), 1);
    // Disabling again leaves the running overlay alone; it still has to close by itself.
    CBMWndAnimator::SetEnabled(false);
    EXPECT_EQ(overlays(), 1);
    EXPECT_EQ(waitUntilGone(), 0);
}

TEST(WndAnimatorTest, OverlayKeepsToItsClockShapesItselfToTheLinesAndEndsOnTime)
{
    const QRect first(100, 100, 200, 120);
    const QRect second(120, 110, 160, 100);
    // Judging by the clock steps below, 10 is each shot's length, so the shots span 0 to 10, 10 to
    // 20 and 20 to 30.
    const QList<CBMAnimationShot> shots{{{CBMWndAnimator::Outline(first)}, 10, 1},
                                        {{CBMWndAnimator::Outline(second)}, 10, 1},
                                        {{CBMWndAnimator::Outline(first)}, 10, 1}};
    qint64 now = 0;
    QPointer<CBMAnimationOverlay> overlay = new CBMAnimationOverlay(shots);
    overlay->SetClock([&] { return now; });
    overlay->Start();
    EXPECT_EQ(overlay->CurrentShot(), 0);
    ASSERT_TRUE(overlay->isVisible());
    // It takes no input and no focus.
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_NE(overlay->windowHandle(), nullptr);
    EXPECT_TRUE(overlay->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_NE(QApplication::activeWindow(), overlay.data());
    // Only the lines are covered, never the inside of the figure.
    const QPoint origin = overlay->geometry().topLeft();
    // The mask is in the overlay's own coordinates, hence the subtracted origin; the first outline
    // spans x 100 to 299 and y 100 to 219, so (100,160) is on its left edge, (200,100) on its top
    // edge and (200,160) inside it.
    EXPECT_TRUE(overlay->mask().contains(QPoint(100, 160) - origin));
    EXPECT_TRUE(overlay->mask().contains(QPoint(200, 100) - origin));
    EXPECT_FALSE(overlay->mask().contains(QPoint(200, 160) - origin));

    // A busy moment: the second shot's time went by unseen, so the third comes next.
    now = 25;
    // 25 falls in the span 20 to 30, so the overlay jumps from shot 0 straight to shot 2.
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay && overlay->CurrentShot() == 2; }, 1000));
    // Its time is up: nothing stays on the screen.
    now = 40;
    // 40 is past the end at 30; the QPointer goes null once the deferred delete runs, so the
    // overlay deleted itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay || !overlay->isVisible(); }, 1000));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(overlay.isNull());

    // A run whose every shot is late ends at its first look at the clock.
    now = 0;
    overlay = new CBMAnimationOverlay(shots);
    overlay->SetClock([&] { return now; });
    // The clock passes every shot before Start runs, so nothing is ever shown and the overlay is
    // deleted at once.
    now = 1000;
    overlay->Start();
    EXPECT_FALSE(overlay->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(overlay.isNull());
}

} // namespace
