/*
 * Checks CBMListTip, a tip window shown over a list cell whose text does not fit. Show takes the
 * cell in list coordinates, the text and a left offset. It shows nothing for empty text, an empty
 * cell, text that fits, or when no widget has focus. A shown tip ends on a mouse move outside the
 * cell, a click or key on the list, or when its hide delay runs out. Most tests use a plain
 * focused widget as the list; the last one uses a QListWidget, whose cells and moves belong to its
 * viewport.
 */
#include "foundation/ui/BMListTip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>

namespace {

class ListTipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_list.resize(300, 200);
        m_list.show();
        QApplication::setActiveWindow(&m_list);
        m_list.setFocus();
        QApplication::processEvents();
    }

    void MoveTo(const QPoint& pos)
    {
        QMouseEvent move(QEvent::MouseMove, pos, m_list.mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&m_list, &move);
    }

    QString LongText() const { return QString(60, QLatin1Char('W')); }

    QWidget m_list;
    // Declared after m_list, so the tip is built after the widget it watches and destroyed before
    // it.
    CBMListTip m_tip{&m_list};
};

TEST_F(ListTipTest, ShowsOnlyOverATruncatedCell)
{
    const QRect cell(10, 20, 80, 18);
    m_tip.Show(cell, QString(), 5);
    EXPECT_FALSE(m_tip.isVisible()) << "empty text";
    m_tip.Show(QRect(10, 20, 0, 18), LongText(), 5);
    EXPECT_FALSE(m_tip.isVisible()) << "empty cell";
    m_tip.Show(cell, QStringLiteral("i"), 5);
    EXPECT_FALSE(m_tip.isVisible()) << "text that fits";

    m_tip.Show(cell, LongText(), 5);
    ASSERT_TRUE(m_tip.isVisible());
    // The width is the text's advance in the list font plus 3. The tip starts 5 pixels right of
    // the cell, at 10+5 = 15, level with the cell's top, mapped to global, and takes the cell's
    // 18-pixel height.
    const int width = m_list.fontMetrics().horizontalAdvance(LongText()) + 3;
    EXPECT_EQ(m_tip.geometry(), QRect(m_list.mapToGlobal(QPoint(15, 20)), QSize(width, 18)));

    // While a tip is visible, a new Show is ignored, so the tip keeps the first text.
    m_tip.Show(QRect(10, 60, 80, 18), QStringLiteral("other ") + LongText(), 5);
    EXPECT_EQ(m_tip.Text(), LongText()) << "already visible";
}

TEST_F(ListTipTest, NotShownWithoutFocus)
{
    m_list.clearFocus();
    QApplication::setActiveWindow(nullptr);
    QApplication::processEvents();
    // Without a focus widget Show must refuse, but some platforms keep one anyway, which makes the
    // check meaningless there.
    if (QApplication::focusWidget())
        GTEST_SKIP() << "the platform keeps a focus widget";
    m_tip.Show(QRect(10, 20, 80, 18), LongText(), 5);
    EXPECT_FALSE(m_tip.isVisible());
}

TEST_F(ListTipTest, TakesNoInputAndSurvivesClicks)
{
    m_tip.SetHideDelay(0);
    m_tip.Show(QRect(10, 20, 80, 18), LongText(), 5);
    ASSERT_TRUE(m_tip.isVisible());
    // The window flag, the widget attribute and NoFocus together keep clicks and keys going to the
    // list.
    EXPECT_TRUE(m_tip.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(m_tip.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(m_tip.focusPolicy(), Qt::NoFocus);

    // A click that reaches the tip anyway leaves it usable.
    QTest::mouseClick(&m_tip, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(m_tip.isVisible());

    // A click on the list hides it; the next cell shows a tip again.
    QTest::mouseClick(&m_list, Qt::LeftButton, {}, QPoint(20, 25));
    EXPECT_FALSE(m_tip.isVisible());
    m_tip.Show(QRect(10, 60, 80, 18), LongText(), 5);
    EXPECT_TRUE(m_tip.isVisible());

    QTest::keyClick(&m_list, Qt::Key_Down);
    EXPECT_FALSE(m_tip.isVisible()) << "keys reach the list and hide the tip";
}

TEST_F(ListTipTest, HidesWhenTheMouseLeavesTheCellOrTheDelayEnds)
{
    m_tip.Show(QRect(10, 20, 80, 18), LongText(), 5);
    MoveTo(QPoint(30, 25));
    EXPECT_TRUE(m_tip.isVisible()) << "inside the cell";
    // The cell counts one pixel wider to the left, top and bottom.
    MoveTo(QPoint(9, 19));
    EXPECT_TRUE(m_tip.isVisible()) << "one pixel left of and above the cell";
    // The cell covers x 10..89 and y 20..37. The kept area is x 9..89 and y 19..38, so (90,25) is
    // the first column outside it on the right.
    MoveTo(QPoint(89, 38));
    EXPECT_TRUE(m_tip.isVisible()) << "one pixel below the cell";
    MoveTo(QPoint(90, 25));
    EXPECT_FALSE(m_tip.isVisible()) << "right of the cell";

    m_tip.Show(QRect(10, 20, 80, 18), LongText(), 5);
    MoveTo(QPoint(30, 80));
    EXPECT_FALSE(m_tip.isVisible());

    m_tip.SetHideDelay(20);
    m_tip.Show(QRect(10, 20, 80, 18), LongText(), 5);
    ASSERT_TRUE(m_tip.isVisible());
    // qWaitFor runs the event loop until the 20 ms delay hides the tip, or fails once its wait
    // runs out.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_tip.isVisible(); }));
}

TEST(ListTipOverAnItemView, HidesWhenTheMouseLeavesTheCell)
{
    // An item view's cells and mouse moves are those of its viewport.
    QListWidget list;
    list.addItem(QString(60, QLatin1Char('W')));
    list.resize(120, 100);
    list.show();
    QApplication::setActiveWindow(&list);
    list.setFocus();
    QApplication::processEvents();
    CBMListTip tip(&list);
    // Lays out the items now, so visualItemRect gives the real cell before the first paint.
    list.doItemsLayout();
    QWidget* viewport = list.viewport();
    // Clipped to the viewport, so the cell is the part that can actually be seen.
    const QRect cell = list.visualItemRect(list.item(0)).intersected(viewport->rect());
    const auto moveTo = [viewport](const QPoint& pos) {
        QMouseEvent move(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    };

    ASSERT_FALSE(cell.isEmpty());
    ASSERT_TRUE(QApplication::focusWidget());
    tip.Show(cell, list.item(0)->text(), 5);
    ASSERT_TRUE(tip.isVisible());
    // The same 5-pixel offset applies, here taken from viewport coordinates.
    EXPECT_EQ(tip.pos(), viewport->mapToGlobal(cell.topLeft() + QPoint(5, 0)));
    moveTo(cell.center());
    EXPECT_TRUE(tip.isVisible());
    moveTo(QPoint(cell.center().x(), cell.bottom() + 10));
    EXPECT_FALSE(tip.isVisible());

    tip.Show(cell, list.item(0)->text(), 5);
    ASSERT_TRUE(tip.isVisible());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell.center());
    EXPECT_FALSE(tip.isVisible()) << "a click on a cell hides the tip";
}

} // namespace
