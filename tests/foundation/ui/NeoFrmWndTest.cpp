/*
 * Checks the skinned frame window CBMNeoFrmWnd and its CBMSkinDialogBar bands: a caption band on
 * top, and left, right and bottom bands around the content. The bar tests lay out single bands and
 * check, as plain numbers, piece rectangles, caption hit boxes, press and double-click actions and
 * resize edges. The frame tests hold the fixture's CSolidSkin and grab the shown frame, comparing
 * pixels with PieceColor of piece numbers. They cover active and inactive captions, a frame larger
 * than the band bitmaps, and maximising and restoring. The last test checks the minimum width and
 * that toggling topmost keeps the frame shown and frameless.
 */
#include "foundation/ui/BMNeoFrmWnd.h"
#include "foundation/ui/BMSkinDialogBar.h"
#include "foundation/ui/BMStatusBar.h"
#include "tests/foundation/ui/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>

using namespace skintest;

namespace {

TEST(SkinDialogBarTest, CaptionBarLayoutMaximisedAndNot)
{
    CBMSkinDialogBar bar(CBMSkinDialogBar::kCaptionBar, nullptr);
    for (int w : {400, 1000}) {
        for (bool maximised : {false, true}) {
            bar.Layout(w, 49, maximised);
            const CBMSkinPieces& pieces = bar.Pieces();
            // Pieces sit at fixed offsets from the right edge, so piece 1011 is at x = w - 22 at
            // both 400 and 1000. Pieces 1010 and 1008 share one place, and the maximised flag
            // picks which of them is visible.
            EXPECT_EQ(pieces.Rect(1011).topLeft(), QPoint(w - 22, 5)) << w;
            EXPECT_EQ(pieces.Rect(1010).topLeft(), QPoint(w - 39, 5)) << w;
            EXPECT_EQ(pieces.Rect(1008).topLeft(), QPoint(w - 39, 5)) << w;
            EXPECT_EQ(pieces.Rect(1009).topLeft(), QPoint(w - 56, 5)) << w;
            EXPECT_EQ(pieces.Rect(1001).topLeft(), QPoint(w - 94, 0)) << w;
            EXPECT_EQ(pieces.Rect(1014).topLeft(), QPoint(w - 94, 0)) << w;
            EXPECT_EQ(pieces.IsVisible(1010), !maximised) << w;
            EXPECT_EQ(pieces.IsVisible(1008), maximised) << w;

            const CBMCaptionStatic& caption = bar.ActiveCaption();
            // Between the corners, in bar coordinates: edges 82, 5, w - 95, 44.
            EXPECT_EQ(caption.m_rcDrag, QRect(82, 5, w - 95 - 82, 39)) << w;
            // The three caption boxes are 17 by 19, at x = w - 22, w - 39 and w - 56, exactly 17
            // apart.
            EXPECT_EQ(caption.m_rcClose, QRect(w - 22, 5, 17, 19)) << w;
            EXPECT_EQ(caption.m_rcMaximise, QRect(w - 39, 5, 17, 19)) << w;
            EXPECT_EQ(caption.m_rcMinimise, QRect(w - 56, 5, 17, 19)) << w;

            using Actions = QList<CBMCaptionAction>;
            EXPECT_EQ(caption.PressActions({w - 14, 10}, maximised), Actions{CBMCaptionAction::Close});
            // The middle box asks for Restore when the frame is maximised and for Maximise
            // otherwise.
            EXPECT_EQ(caption.PressActions({w - 30, 10}, maximised),
                      Actions{maximised ? CBMCaptionAction::Restore : CBMCaptionAction::Maximise});
            EXPECT_EQ(caption.PressActions({w - 50, 10}, maximised), Actions{CBMCaptionAction::Minimise});
            // A press in the free caption area drags only when the frame is not maximised. A
            // double click there toggles between maximised and restored.
            EXPECT_EQ(caption.PressActions({w / 2, 20}, maximised),
                      maximised ? Actions{} : Actions{CBMCaptionAction::Drag});
            EXPECT_EQ(caption.DoubleClickAction({w / 2, 20}, maximised, true),
                      maximised ? CBMCaptionAction::Restore : CBMCaptionAction::Maximise);
        }
    }
}

TEST(SkinDialogBarTest, BandsResizeTheFrameFromTheirEdges)
{
    CBMSkinDialogBar left(CBMSkinDialogBar::kLeftBar, nullptr);
    CBMSkinDialogBar right(CBMSkinDialogBar::kRightBar, nullptr);
    CBMSkinDialogBar bottom(CBMSkinDialogBar::kBottomBar, nullptr);
    CBMSkinDialogBar caption(CBMSkinDialogBar::kCaptionBar, nullptr);
    // These sizes fit a 640 by 480 frame: 49 + 431 = 480 high, and 10 + 617 + 13 = 640 wide.
    left.resize(10, 431);
    right.resize(13, 431);
    bottom.resize(617, 12);
    caption.resize(640, 49);
    struct Case
    {
        const CBMSkinDialogBar* bar;
        QPoint p;
        Qt::Edges edges;
    };
    // Points a few pixels from the frame's outer edge resize from that edge. Near the lower end of
    // a side band the bottom edge is added, and a caption corner adds the left edge. A point in
    // the middle of the caption resizes nothing.
    const Case cases[] = {
        {&left, {5, 100}, Qt::LeftEdge},
        {&left, {5, 425}, Qt::LeftEdge | Qt::BottomEdge},
        {&right, {6, 100}, Qt::RightEdge},
        {&right, {6, 425}, Qt::RightEdge | Qt::BottomEdge},
        {&bottom, {300, 6}, Qt::BottomEdge},
        {&caption, {300, 2}, Qt::TopEdge},
        {&caption, {3, 2}, Qt::TopEdge | Qt::LeftEdge},
        {&caption, {3, 30}, Qt::LeftEdge},
        {&caption, {636, 30}, Qt::RightEdge},
        {&caption, {300, 20}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bar->ResizeEdges(c.p, false), c.edges)
            << c.bar->TemplateId() << " " << c.p.x() << "," << c.p.y();
        // A maximised frame offers no resize edges anywhere.
        EXPECT_EQ(c.bar->ResizeEdges(c.p, true), Qt::Edges{}) << "maximised";
    }
}

class NeoFrmWndTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { UseSkinStyle(); }
    // Held as a member so the skin stays in place for the whole of each test.
    CSolidSkin m_skin;
};

TEST_F(NeoFrmWndTest, BandsRingTheFrameAndTheContentSitsInside)
{
    CBMNeoFrmWnd frame;
    frame.setWindowTitle(QStringLiteral("Kestro"));
    frame.menuBar()->addMenu(QStringLiteral("&File"));
    auto* status = new CBMStatusBar(&frame);
    frame.setStatusBar(status);
    frame.setCentralWidget(new QWidget(&frame));
    frame.move(300, 400);
    frame.resize(640, 480);
    frame.show();
    QApplication::processEvents();
    // Forces the active set of caption pieces. The grab after ShowActiveParts(false) below then
    // checks the inactive set.
    frame.CaptionBar()->ShowActiveParts(true);

    const QImage image = Grab(frame, QStringLiteral("skin-frame-solid"));
    EXPECT_EQ(image.pixelColor(320, 45), PieceColor(141));
    EXPECT_EQ(image.pixelColor(40, 40), PieceColor(143));
    EXPECT_EQ(image.pixelColor(610, 40), PieceColor(145));
    EXPECT_EQ(image.pixelColor(640 - 14, 10), PieceColor(133));
    EXPECT_EQ(image.pixelColor(5, 240), PieceColor(134));
    EXPECT_EQ(image.pixelColor(634, 240), PieceColor(139));
    EXPECT_EQ(image.pixelColor(320, 474), PieceColor(132));
    EXPECT_EQ(image.pixelColor(5, 474), PieceColor(135));
    EXPECT_EQ(image.pixelColor(634, 474), PieceColor(140));
    EXPECT_TRUE(HasColor(image, QRect(80, 14, 150, 24), Qt::white)); // the frame's title

    // The content area starts inside the left band and the caption, at (10,49), and is 640 - 10 -
    // 13 = 617 wide and 480 - 49 - 12 = 419 high.
    const QRect inside(10, 49, 640 - 23, 480 - 61);
    EXPECT_TRUE(inside.contains(frame.menuBar()->geometry())) << "menu bar";
    EXPECT_TRUE(inside.contains(frame.centralWidget()->geometry())) << "client";
    EXPECT_TRUE(inside.contains(status->geometry())) << "status bar";
    EXPECT_EQ(image.pixelColor(status->geometry().topLeft() + QPoint(3, 3)), Face());

    // The drag rectangle stays in bar coordinates wherever the frame is.
    EXPECT_EQ(frame.CaptionBar()->ActiveCaption().m_rcDrag, QRect(82, 5, 640 - 95 - 82, 39));

    frame.CaptionBar()->ShowActiveParts(false);
    const QImage inactive = frame.grab().toImage();
    EXPECT_EQ(inactive.pixelColor(320, 45), PieceColor(142));
    EXPECT_EQ(inactive.pixelColor(40, 40), PieceColor(144));
    EXPECT_TRUE(HasColor(inactive, QRect(80, 14, 150, 24), Qt::white));
}

TEST_F(NeoFrmWndTest, BandsReachTheEndsOfAFrameLargerThanTheirBitmaps)
{
    // Larger than every band bitmap (1024 wide, 800 high), as a maximised frame on a large screen.
    const int w = 1500;
    // Each band is sampled along its whole run: the caption across the full width, the side bands
    // from y 49 down, and the bottom band between x 10 and w - 13.
    const int h = 1100;
    CBMNeoFrmWnd frame;
    frame.setCentralWidget(new QWidget(&frame));
    frame.resize(w, h);
    frame.show();
    QApplication::processEvents();
    frame.CaptionBar()->ShowActiveParts(true);
    const QImage image = Grab(frame, QStringLiteral("skin-frame-large"));
    ASSERT_EQ(image.size(), QSize(w, h));

    struct Band
    {
        const char* name;
        QPoint from;
        QPoint step;
        int count;
        QList<QColor> colours;
    };
    const Band bands[] = {
        {"caption", {0, 45}, {1, 0}, w, {PieceColor(143), PieceColor(141), PieceColor(145)}},
        {"left", {5, 49}, {0, 1}, h - 49, {PieceColor(134), PieceColor(135)}},
        {"right", {w - 6, 49}, {0, 1}, h - 49, {PieceColor(139), PieceColor(140)}},
        {"bottom", {10, h - 6}, {1, 0}, w - 23, {PieceColor(132)}},
    };
    for (const Band& band : bands) {
        for (int i = 0; i < band.count; ++i) {
            const QPoint p = band.from + i * band.step;
            // Every sample must be one of the band's own piece colours, so any gap past the end of
            // a bitmap fails the test.
            ASSERT_TRUE(band.colours.contains(image.pixelColor(p)))
                << band.name << " at " << p.x() << "," << p.y();
        }
    }
    EXPECT_EQ(image.pixelColor(w - 40, 40), PieceColor(145));
    EXPECT_EQ(image.pixelColor(5, h - 6), PieceColor(135));
    EXPECT_EQ(image.pixelColor(w - 6, h - 6), PieceColor(140));

    frame.CaptionBar()->ShowActiveParts(false);
    const QImage inactive = frame.grab().toImage();
    const QList<QColor> inactiveCaption = {PieceColor(144), PieceColor(142), PieceColor(146)};
    for (int x = 0; x < w; ++x)
        ASSERT_TRUE(inactiveCaption.contains(inactive.pixelColor(x, 45))) << "inactive caption at " << x;
}

TEST_F(NeoFrmWndTest, AShownFrameShowsOneSetOfCaptionPieces)
{
    CBMNeoFrmWnd frame;
    frame.resize(640, 480);
    frame.show();
    const QImage image = frame.grab().toImage();
    // No event pass runs before the grab, so the frame may or may not be active yet. Whichever it
    // is, all three samples must come from the same set of pieces.
    const bool active = frame.isActiveWindow();
    EXPECT_EQ(image.pixelColor(40, 40), PieceColor(active ? 143 : 144));
    EXPECT_EQ(image.pixelColor(320, 45), PieceColor(active ? 141 : 142));
    EXPECT_EQ(image.pixelColor(610, 40), PieceColor(active ? 145 : 146));
}

TEST_F(NeoFrmWndTest, MaximisingShowsTheRestorePieceAndRestoringTheMaximisePiece)
{
    CBMNeoFrmWnd frame;
    frame.setCentralWidget(new QWidget(&frame));
    frame.resize(400, 300);
    frame.show();
    QApplication::processEvents();
    frame.showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(frame.isMaximized());
    // The width is read after maximising, because the maximised size depends on the screen.
    const int w = frame.width();
    EXPECT_EQ(Grab(frame, QStringLiteral("skin-frame-maximised")).pixelColor(w - 30, 10), PieceColor(138));
    frame.showNormal();
    QApplication::processEvents();
    // Restoring must bring back the 400 by 300 size from before maximising.
    EXPECT_EQ(frame.size(), QSize(400, 300));
    EXPECT_EQ(frame.grab().toImage().pixelColor(400 - 30, 10), PieceColor(136));
}

TEST_F(NeoFrmWndTest, KeepsItsMinimumWidthAndTheTopmostFlag)
{
    CBMNeoFrmWnd frame;
    frame.resize(640, 480);
    frame.show();
    // Asking for a width of 200 is clamped up to kMinimumWidth, while the requested height of 300
    // is kept.
    frame.resize(200, 300);
    EXPECT_EQ(frame.width(), CBMNeoFrmWnd::kMinimumWidth);
    EXPECT_EQ(frame.height(), 300);

    EXPECT_FALSE(frame.IsTopMost());
    // In Qt, changing the window flags hides a shown widget, so after SetTopMost the frame must be
    // visible again and still frameless.
    frame.SetTopMost(!frame.IsTopMost());
    EXPECT_TRUE(frame.IsTopMost());
    EXPECT_TRUE(frame.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(frame.isVisible());
    frame.SetTopMost(!frame.IsTopMost());
    EXPECT_FALSE(frame.IsTopMost());
    EXPECT_FALSE(frame.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(frame.windowFlags().testFlag(Qt::FramelessWindowHint));
}

} // namespace
