/*
 * Checks that ReadTreeLevels keeps only rows that have an id and hang from parent 0 through
 * visible ancestors, where an 'X' flag hides a row and everything below it.
 */
#include "tests/foundation/db/DbFixture.h"

#include "foundation/db/TreeLevels.h"

TEST_F(DbTest, TreeLevelsLeaveOutRowsThatHangNowhere)
{
    // parent_id NULL reads as 0 through the value rules; such a folder is no top-level folder.
    Exec(QStringLiteral("insert into kt_type (type_id, type_name, parent_id, edit_flag) values "
                        "(1, 'top', 0, 'A'), (2, 'child', 1, 'E'), (3, 'null parent', NULL, 'A'), "
                        "(4, 'below null', 3, 'A'), (5, 'orphan', 999, 'A'), (6, 'hidden', 0, 'X'), "
                        "(7, 'below hidden', 6, 'A'), (NULL, 'no id', 0, 'A'), (8, 'second top', 0, 'A')"));
    std::vector<NXDBTreeRow> rows;
    ASSERT_TRUE(ReadTreeLevels(&m_db, QStringLiteral("kt_type"), QStringLiteral("type_id"),
                               QStringLiteral("parent_id"), QStringLiteral("type_name"),
                               QStringLiteral("edit_flag"), 0, rows));
    QStringList names;
    for (const NXDBTreeRow& row : rows)
        names << row.name + u'@' + QString::number(row.parentRow);
    // Both top rows come before the child, so rows are listed level by level; child@0 names index
    // 0, "top", as its parent, and -1 marks a top-level row.
    EXPECT_EQ(names.join(u','), QStringLiteral("top@-1,second top@-1,child@0"));
}
