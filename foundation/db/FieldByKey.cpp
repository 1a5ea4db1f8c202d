/*
 * Runs one select that names the column, table and key column as given and compares the key column
 * with key as a number; for (title, links, id, 7) it sends "select title from links where id = 7".
 */
#include "foundation/db/FieldByKey.h"

#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"

QString GetFieldByKey(CNXDBConnect* connection, const QString& table, const QString& keyColumn,
                      const QString& column, int key)
{
    if (!connection)
        return {};
    CNXDBRecordset recordset(connection);
    const QString sql = QStringLiteral("select %1 from %2 where %3 = %4").arg(column, table, keyColumn).arg(key);
    QString value;
    if (!recordset.Open(sql) || recordset.IsEOF() || !recordset.GetFieldString(column, value))
        return {};
    return value;
}
