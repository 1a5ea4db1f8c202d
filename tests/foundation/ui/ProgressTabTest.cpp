/*
 * Checks the progress bar's fill arithmetic, when it repaints and how it colours the split between
 * fill and background, then checks the tab control's label colours, text rectangle and icon
 * placement. The progress tests start with the static FilledWidth and Label helpers, then use a
 * subclass that counts paint events, then read pixels from grabbed images. The tab test installs
 * the skin style first. It then reads grabbed pixels and calls TextRect and DrawItem directly on
 * hand-built QStyleOptionTab values.
 */
#include "foundation/ui/BMProgressCtrl.h"
#include "foundation/ui/BMTabCtrl.h"
#include "tests/foundation/ui/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QStyleOptionTab>

using namespace skintest;

namespace {

// Counts every paint so a test can tell whether a call repainted; the base paintEvent still runs,
// so the bar draws as usual.
class CCountingProgress final : public CBMProgressCtrl
{
public:
    int m_nPaints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++m_nPaints;
        CBMProgressCtrl::paintEvent(event);
    }
};

TEST(ProgressTest, FilledWidthAndLabel)
{
    struct Case
    {
        int pos, lower, upper, width;
        int filled;
        const char* label;
    };
    // The expected widths scale pos - lower over upper - lower onto width and drop the fraction: 1
    // of 100 over 300 px gives 3, and 999 of 1000 gives 299.7 and so 299.
    const Case cases[] = {
        {0, 0, 100, 300, 0, "0%"},
        {1, 0, 100, 300, 3, "1%"},
        {50, 0, 100, 300, 150, "50%"},
        {999, 0, 1000, 300, 299, "99%"}, // 99.9 percent shows 99
        {100, 0, 100, 300, 300, "100%"},
        {150, 0, 100, 300, 450, "150%"},                          // not clamped
        {5, 5, 5, 300, 0, "0%"},                                  // equal bounds: no division
        {5, 10, 0, 300, 0, "0%"},                                 // reversed
        {INT_MAX, INT_MIN, INT_MIN + 1, 300, 300000000, nullptr}, // far out, still defined
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CBMProgressCtrl::FilledWidth(c.pos, c.lower, c.upper, c.width), c.filled)
            << c.pos << "/" << c.upper;
        // The extreme case carries no label, so only its width is checked.
        if (c.label) {
            EXPECT_EQ(CBMProgressCtrl::Label(QString(), c.pos, c.lower, c.upper), QLatin1String(c.label));
        }
    }
    // A set text replaces the percentage entirely, whatever the position.
    EXPECT_EQ(CBMProgressCtrl::Label(QStringLiteral("Importing"), 50, 0, 100), QStringLiteral("Importing"));
}

TEST(ProgressTest, RepaintsOnlyWhenTheFilledWidthChanges)
{
    CCountingProgress bar;
    bar.resize(50, 16); // two positions a pixel
    bar.show();
    // Lets the paint from showing happen before any count is taken.
    QApplication::processEvents();
    bar.SetPos(10);
    // No processEvents lies between the SetPos calls and the counts, so the test needs SetPos to
    // paint at once rather than queue an update.
    const int after = bar.m_nPaints;
    EXPECT_EQ(bar.SetPos(11), 10) << "returns the previous position";
    EXPECT_EQ(bar.m_nPaints, after) << "5.5 px truncates to the same 5";
    // 12 of 100 over 50 px is 6 px, one more than before, so exactly one paint follows.
    bar.SetPos(12);
    EXPECT_EQ(bar.m_nPaints, after + 1);

    bar.resize(60, 16);
    QApplication::processEvents();
    const int resized = bar.m_nPaints;
    // The position is unchanged, but 12 of 100 over 60 px is 7 px against the 6 drawn at the old
    // width.
    bar.SetPos(12);
    EXPECT_EQ(bar.m_nPaints, resized + 1) << "after a resize the next move repaints";

    bar.SetText(QStringLiteral("Text"));
    QApplication::processEvents();
    const int texted = bar.m_nPaints;
    bar.SetText(QStringLiteral("Text"));
    QApplication::processEvents();
    EXPECT_EQ(bar.m_nPaints, texted) << "the same text does not repaint";
}

TEST(ProgressTest, GrabSplitsFillAndTextColours)
{
    CBMProgressCtrl bar;
    bar.resize(200, 20);
    const QColor barColor = bar.palette().color(QPalette::Highlight);
    const QColor background = bar.palette().color(QPalette::Base);
    // Hiding the text keeps the label off the sampled pixels.
    bar.ShowText(false);
    for (int pos : {0, 50, 100}) {
        bar.SetPos(pos);
        const QImage image = bar.grab().toImage();
        // With the default range of 0 to 100 and a width of 200 px, each position is two pixels,
        // so the fill ends just before x = pos * 2.
        const int split = pos * 2;
        // At 0 there is no filled pixel and at 100 no background pixel, so each side is checked
        // only when it exists.
        if (split > 0) {
            EXPECT_EQ(image.pixelColor(split - 1, 10), barColor) << pos;
        }
        if (split < 200) {
            EXPECT_EQ(image.pixelColor(split, 10), background) << pos;
        }
    }

    // A wide label across the split changes colour at the edge of the fill.
    bar.ShowText(true);
    bar.SetText(QStringLiteral("MMMMMMMMMMMMMMMM"));
    bar.SetPos(50);
    const QImage image = Grab(bar, QStringLiteral("progress-split"));
    // Over the fill the label takes the background colour, and over the background it takes the
    // bar colour; the two 60 px areas lie either side of x = 100.
    EXPECT_TRUE(HasColor(image, QRect(40, 0, 60, 20), background)) << "text over the bar";
    EXPECT_TRUE(HasColor(image, QRect(100, 0, 60, 20), barColor)) << "text over the background";

    // Equal bounds paint the background only.
    bar.SetRange(0, 0);
    EXPECT_FALSE(HasColor(bar.grab().toImage(), QRect(0, 0, 200, 20), barColor));
}

TEST(TabCtrlTest, LabelsTakeTheirColoursAndPlaces)
{
    // TextRect and DrawItem are checked with the skin style as the application style.
    UseSkinStyle();
    CBMTabCtrl tabs;
    // The first colour goes to the selected tab and the second to the others; the first tab added
    // is the current one.
    tabs.SetColors(QColor(0, 0, 255), QColor(255, 0, 0));
    tabs.addTab(QStringLiteral("First"));
    tabs.addTab(QStringLiteral("Second"));
    tabs.resize(tabs.sizeHint());
    const QImage image = Grab(tabs, QStringLiteral("tab-labels"));
    const QRect first = tabs.tabRect(0);
    const QRect second = tabs.tabRect(1);
    EXPECT_TRUE(HasColor(image, first, QColor(0, 0, 255)));
    EXPECT_FALSE(HasColor(image, first, QColor(255, 0, 0)));
    EXPECT_TRUE(HasColor(image, second, QColor(255, 0, 0)));
    EXPECT_FALSE(HasColor(image, second, QColor(0, 0, 255)));

    QStyleOptionTab option;
    option.rect = QRect(0, 0, 100, 20);
    option.state = QStyle::State_Selected;
    EXPECT_EQ(tabs.TextRect(option), option.rect) << "no icon: the whole tab";
    option.state = QStyle::State_None;
    // An unselected tab's text area starts 2 px lower and loses those 2 px of height.
    EXPECT_EQ(tabs.TextRect(option), QRect(0, 2, 100, 18)) << "other tabs drop by the edge";
    QPixmap icon(16, 16);
    icon.fill(Qt::green);
    option.icon = QIcon(icon);
    option.iconSize = QSize(16, 16);
    option.fontMetrics = tabs.fontMetrics();
    // With an icon, the text starts after a space's width of margin plus the 16 px icon.
    EXPECT_EQ(tabs.TextRect(option).left(), tabs.fontMetrics().horizontalAdvance(QLatin1Char(' ')) + 16);

    // Images sit one edge below the tab's top, the selected tab's too.
    for (bool selected : {true, false}) {
        option.state = selected ? QStyle::State_Selected : QStyle::State_None;
        // A white canvas makes every pixel the icon leaves uncovered read white.
        QImage canvas(100, 20, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        tabs.DrawItem(painter, option);
        // The painter must end before pixels are read back.
        painter.end();
        const int x = tabs.fontMetrics().horizontalAdvance(QLatin1Char(' '));
        // x is the icon's left edge; row 1 above it stays white and row 2 is green in both states.
        EXPECT_EQ(canvas.pixelColor(x, 1), QColor(Qt::white)) << selected;
        EXPECT_EQ(canvas.pixelColor(x, 2), QColor(Qt::green)) << selected;
    }
}

} // namespace
