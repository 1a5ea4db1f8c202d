#pragma once
// Reads a self-referencing table (id, parent id, name) as a tree, in one query.

#include <QString>

#include <vector>

class CNXDBConnect;

struct NXDBTreeRow
{
    int id = 0;
    QString name;
    int parentRow = -1; // index of the parent's row in the result; -1 under the root
};

// The rows reachable from rootParentId, level by level: each level in the order of its parents,
// each parent's rows in the order the database returns them. Rows whose state column is 'D' or 'X',
// rows whose id or parent is NULL, and everything below them, are left out; a row is taken once whatever
// cycles the table holds. False when the query fails.
bool ReadTreeLevels(CNXDBConnect* connection, const QString& table, const QString& idColumn,
                    const QString& parentColumn, const QString& nameColumn, const QString& stateColumn,
                    int rootParentId, std::vector<NXDBTreeRow>& rows);
