#include "foundation/ui/BMListRow.h"

#include <gtest/gtest.h>

namespace {

QString Repeated(const char* piece, int times)
{
    return QString::fromUtf8(piece).repeated(times);
}

} // namespace

// A row's texts come back exactly as they went in, whatever their length or characters; a
// column past the last reads empty, and writing one there grows the row.
TEST(BMListRowTest, TextsComeBackAsTheyWentIn)
{
    const std::vector<std::vector<QString>> cases = {
        {},
        {QString()},
        {QString(), QString(), QString()},
        {QStringLiteral("Name"), QStringLiteral("http://a.test/"), QString(), QStringLiteral("No")},
        {QString::fromUtf8("书签 ✓ 😀"), QString(QChar(0xfeff)) + QStringLiteral("starts with a mark"),
         QString(QChar(0xfeff))},
        {QString(QChar(0)) + QStringLiteral("a nul") + QChar(0), QStringLiteral("\r\n\t")},
        // Lengths that take one, two and three bytes to write.
        {Repeated("x", 127), Repeated("y", 128), Repeated("z", 16383), Repeated("w", 16384)},
        {Repeated("字", 70000), QStringLiteral("after the long one")},
    };
    CBMListRowBuilder builder; // one builder for every row, half its texts given as UTF-8
    for (size_t i = 0; i < cases.size(); ++i) {
        const CBMListRow row(42, cases[i]);
        EXPECT_EQ(row.ItemData(), 42);
        for (size_t column = 0; column < cases[i].size(); ++column) {
            const QByteArray utf8 = cases[i][column].toUtf8();
            if (column % 2)
                builder.AppendUtf8(std::string_view(utf8.constData(), size_t(utf8.size())));
            else
                builder.Append(cases[i][column]);
        }
        const CBMListRow built = builder.Take(43);
        EXPECT_EQ(built.ItemData(), 43);
        EXPECT_EQ(built.Values(), cases[i]) << "case " << i;
        EXPECT_EQ(row.Values(), cases[i]) << "case " << i;
        for (size_t column = 0; column < cases[i].size(); ++column)
            EXPECT_EQ(row.Value(int(column)), cases[i][column]) << "case " << i << " column " << column;
        EXPECT_TRUE(row.Value(int(cases[i].size())).isNull());
        EXPECT_TRUE(row.Value(-1).isNull());
    }

    CBMListRow row(7, {QStringLiteral("a"), QStringLiteral("b")});
    row.SetValue(0, Repeated("long ", 100));
    row.SetValue(3, QStringLiteral("d"));
    EXPECT_EQ(row.Values(), (std::vector<QString>{Repeated("long ", 100), "b", "", "d"}));
    row.SetValue(-1, QStringLiteral("ignored"));
    EXPECT_EQ(row.Values().size(), 4u);

    // A copy has texts of its own: changing it leaves the row it came from as it was.
    CBMListRow copy = row;
    copy.SetValue(1, QStringLiteral("changed"));
    EXPECT_EQ(row.Value(1), QStringLiteral("b"));
    EXPECT_EQ(copy.ItemData(), 7);
    CBMListRow assigned(8, {QStringLiteral("x")});
    assigned = copy;
    assigned = *&assigned;
    copy = CBMListRow();
    EXPECT_EQ(assigned.Values(), (std::vector<QString>{Repeated("long ", 100), "changed", "", "d"}));
    EXPECT_TRUE(copy.Values().empty());
    const CBMListRow moved = std::move(assigned);
    EXPECT_EQ(moved.Value(1), QStringLiteral("changed"));
}
