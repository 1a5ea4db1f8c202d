/*
 * Reads every live row of a self-referencing table in one query and groups the rows by parent id.
 * It then walks the groups breadth-first from rootParentId, so each level's rows come before the
 * next level's. Each row records the index of its parent's row, and the taken set stops cycles and
 * repeated ids from adding a row twice.
 */
#include "foundation/db/TreeLevels.h"

#include "foundation/db/NXDBRecordset.h"

#include <unordered_map>
#include <unordered_set>

bool ReadTreeLevels(CNXDBConnect* connection, const QString& table, const QString& idColumn,
                    const QString& parentColumn, const QString& nameColumn, const QString& stateColumn,
                    int rootParentId, std::vector<NXDBTreeRow>& rows)
{
    rows.clear();
    CNXDBRecordset rs(connection);
    // A row without an id or a parent hangs nowhere: NULL would read as 0 and put it at the top.
    const QString sql =
        QStringLiteral("select %1, %2, %3 from %4 where (%5 not in ('D', 'X')) and (%1 is not null) and "
                       "(%3 is not null)")
            .arg(idColumn, nameColumn, parentColumn, table, stateColumn);
    if (!rs.Open(sql))
        return false;

    struct Child
    {
        int id;
        QString name;
    };
    std::unordered_map<int, std::vector<Child>> byParent;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        Child child{0, {}};
        int parent = 0;
        // A row whose id or parent can not be read as an integer is skipped, and so is everything
        // below it.
        if (!rs.GetFieldInt(idColumn, child.id) || !rs.GetFieldInt(parentColumn, parent))
            continue;
        rs.GetFieldString(nameColumn, child.name);
        byParent[parent].push_back(std::move(child));
    }

    std::unordered_set<int> taken;
    // For example, with root 0, row 5 under 0 and row 7 under 5: level {0,-1} gives row 0 (id 5,
    // parentRow -1), then level {5,0} gives row 1 (id 7, parentRow 0).
    std::vector<std::pair<int, int>> level{{rootParentId, -1}}; // (id, row) of this level's parents
    while (!level.empty()) {
        std::vector<std::pair<int, int>> next;
        for (const auto& [parentId, parentRow] : level) {
            const auto found = byParent.find(parentId);
            if (found == byParent.end())
                continue;
            for (Child& child : found->second) {
                // An id reached again, through a cycle or a repeated row, keeps only its first and
                // shallowest place.
                if (!taken.insert(child.id).second)
                    continue;
                rows.push_back({child.id, std::move(child.name), parentRow});
                next.emplace_back(child.id, static_cast<int>(rows.size()) - 1);
            }
        }
        level = std::move(next);
    }
    return true;
}
