#include "foundation/ui/ClosedMenuSurface.h"

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QMenu>
#include <QScreen>
#include <QTest>

namespace {

void Fill(QMenu& menu)
{
    for (int i = 0; i < 12; ++i)
        menu.addAction(QStringLiteral("Entry number %1 with some text").arg(i));
}

// The menu opened, and what the screen shows of it.
QImage Shown(QMenu& menu)
{
    menu.popup(QPoint(20, 20));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::qWait(50);
    return menu.screen()->grabWindow(menu.winId()).toImage();
}

bool Settles(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 2000);
}

} // namespace

// A closed menu keeps a pixel of image, not its whole size; opened again it shows what a menu that
// never closed shows, and it shrinks again at each close.
TEST(ClosedMenuSurface, AClosedMenuKeepsAPixelAndShowsWholeWhenOpenedAgain)
{
    QMenu reference, menu;
    Fill(reference);
    Fill(menu);
    kestro::ui::ShrinkSurfaceWhenClosed(&menu);
    kestro::ui::ShrinkSurfaceWhenClosed(&menu);

    const QImage first = Shown(menu);
    const QSize whole = menu.backingStore()->size();
    EXPECT_GT(whole.width() * whole.height(), 10000);
    menu.hide();
    EXPECT_TRUE(Settles([&] { return menu.backingStore()->size() == QSize(1, 1); }));

    const QImage expected = Shown(reference);
    reference.hide();
    ASSERT_EQ(expected.size(), whole);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Shown(menu), expected);
        EXPECT_EQ(menu.backingStore()->size(), whole);
        menu.hide();
        EXPECT_TRUE(Settles([&] { return menu.backingStore()->size() == QSize(1, 1); }));
    }
    EXPECT_EQ(first, expected);
    // A menu not asked for keeps its image, as every window does.
    EXPECT_EQ(reference.backingStore()->size(), whole);
}
