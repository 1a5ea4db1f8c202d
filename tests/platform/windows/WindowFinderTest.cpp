/*
 * Tests CBMWindowFinder with a fake CBMWindowEnumerator. The fake returns one child window for
 * parent 7 and four windows for any other parent. Find appends the ids whose class and title equal
 * the given values exactly, case included, and nullopt matches any value. Without an X11 display,
 * both the finder and the enumerator from CreateWindowEnumerator find nothing.
 */
#include "platform/windows/BMWindowFinder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {

class CFakeEnumerator final : public CBMWindowEnumerator
{
public:
    QList<BMWindowInfo> Enumerate(WId parent) const override
    {
        if (parent == 7)
            return {{71, "Edit", ""}};
        return {{1, "Navigator", "Kestro - Mozilla"},
                {2, "Navigator", "Other"},
                {3, "navigator", "Kestro - Mozilla"},
                {4, "Xterm", ""}};
    }
};

} // namespace

TEST(WindowFinderTest, MatchesClassAndTitleExactly)
{
    struct Case
    {
        std::optional<QString> className;
        std::optional<QString> title;
        WId parent;
        QList<WId> expected;
    };
    // An empty title matches only windows whose title is empty, unlike nullopt. The lowercase
    // 'navigator' window is not matched by 'Navigator'.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 0, {1, 2, 3, 4}},
        {"Navigator", std::nullopt, 0, {1, 2}},
        {std::nullopt, "Kestro - Mozilla", 0, {1, 3}},
        {"Navigator", "Kestro - Mozilla", 0, {1}},
        {"Xterm", "", 0, {4}},
        {"Edit", std::nullopt, 7, {71}},
    };
    CBMWindowFinder finder(std::make_unique<CFakeEnumerator>());
    for (const Case& c : cases) {
        // Starting the list with 99 shows that Find appends rather than replacing.
        QList<WId> result{99};
        finder.Find(&result, c.className, c.title, c.parent);
        EXPECT_EQ(QList<WId>{99} + c.expected, result);
    }
}

TEST(WindowFinderTest, FindsNothingWithoutAnX11Display)
{
    // Skipped on the xcb platform, where real windows would be found.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        GTEST_SKIP() << "an X11 display is there";
    QList<WId> result;
    CBMWindowFinder().Find(&result, std::nullopt, std::nullopt);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_TRUE(CreateWindowEnumerator()->Enumerate(0).isEmpty());
}
