/*
 * Checks the folder history on its own, with no view or file. The nodes exist only so that entries
 * have distinct addresses. The tests check that the history keeps the ten newest entries newest
 * first, that its menu texts number them from 1, that stepping in either direction stops at the
 * ends, and that forgetting a node removes every entry pointing to it.
 */
#include "store/BMFolderHistory.h"
#include "store/BMFolderTree.h"

#include <gtest/gtest.h>

namespace {

// Twelve default nodes whose addresses serve as history targets; nothing reads their fields.
struct Nodes
{
    CBMFolderNode items[12];
};

} // namespace

TEST(BMFolderHistory, KeepsTheTenNewestFirst)
{
    Nodes n;
    CBMFolderHistory history;
    EXPECT_FALSE(history.CanForward());
    EXPECT_FALSE(history.CanBack());
    EXPECT_EQ(history.Step(true), nullptr);
    for (int i = 0; i < 11; ++i)
        history.Add(&n.items[i], QStringLiteral("F%1").arg(i));
    // Eleven adds keep ten: F0, the oldest, is dropped, so entry 0 is F10 and entry 9 is F1.
    ASSERT_EQ(history.GetCount(), 10);
    EXPECT_EQ(history.GetMenuText(0), QStringLiteral("&1 F10"));
    EXPECT_EQ(history.GetMenuText(9), QStringLiteral("&10 F1"));
    EXPECT_EQ(history.GetTreeItem(0), &n.items[10]);
    // An index past the last entry gives a null node.
    EXPECT_EQ(history.GetTreeItem(10), nullptr);
}

TEST(BMFolderHistory, StepsStopAtBothEnds)
{
    Nodes n;
    CBMFolderHistory history;
    history.Add(&n.items[0], QStringLiteral("A"));
    history.Add(&n.items[1], QStringLiteral("B"));
    history.Add(&n.items[0], QStringLiteral("A")); // the same folder again is a new entry
    ASSERT_EQ(history.GetCount(), 3);
    EXPECT_TRUE(history.CanForward());
    EXPECT_FALSE(history.CanBack());
    // Stepping forward moves from the newest entry toward older ones: from A to B, then to the
    // first A.
    EXPECT_EQ(history.Step(true), &n.items[1]);
    EXPECT_EQ(history.Step(true), &n.items[0]);
    EXPECT_FALSE(history.CanForward());
    EXPECT_EQ(history.Step(true), &n.items[0]); // stays on the last entry
    EXPECT_EQ(history.GetPosition(), 2);
    // Stepping back moves toward the newest entry until position 0.
    EXPECT_EQ(history.Step(false), &n.items[1]);
    EXPECT_EQ(history.Step(false), &n.items[0]);
    EXPECT_EQ(history.Step(false), &n.items[0]); // stays on the newest
    EXPECT_EQ(history.GetPosition(), 0);

    history.Forget({&n.items[0]});
    // Forgetting a node removes both entries for it, leaving B as the only entry.
    EXPECT_EQ(history.GetCount(), 1);
    EXPECT_EQ(history.GetEntry(0).name, QStringLiteral("B"));
}
