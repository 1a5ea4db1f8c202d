#pragma once
// Checks on document files that several suites make, through the database layer: the file's own
// integrity check, the rows of a statement, and a full disk on one connection.

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace testsupport {

// The lines of PRAGMA integrity_check on the file, through a connection of its own ("ok" alone
// for a whole file); the open's error when it does not open.
inline QStringList IntegrityCheck(const QString& path)
{
    CNXDBConnect db;
    if (!db.OpenJet(path, QString(), GetDocumentDatabasePassword()))
        return {db.GetLastError()};
    CNXDBRecordset rs(&db);
    if (!rs.Open(QStringLiteral("PRAGMA integrity_check")))
        return {rs.GetLastError()};
    QStringList result;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString line;
        rs.GetFieldString(0, line);
        result << line;
    }
    return result;
}

// Every row of a statement on the file, through a connection of its own, its columns joined by
// "|"; both the open and the statement are expected to work.
inline QStringList Query(const QString& path, const QString& sql)
{
    CNXDBConnect db;
    EXPECT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword())) << qPrintable(db.GetLastError());
    CNXDBRecordset rs(&db);
    EXPECT_TRUE(rs.Open(sql)) << qPrintable(sql) << ": " << qPrintable(rs.GetLastError());
    QStringList rows;
    for (; !rs.IsClosed() && !rs.IsEOF(); rs.MoveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.GetFieldCount(); ++i) {
            QString value;
            rs.GetFieldString(i, value);
            fields << value;
        }
        rows << fields.join(u'|');
    }
    return rows;
}

// A full disk: the file may grow by this many more pages through this connection, no further.
inline bool LimitGrowth(CNXDBConnect& db, int pages)
{
    CNXDBRecordset rs(&db);
    int count = 0;
    return rs.Open(QStringLiteral("PRAGMA page_count")) &&
           rs.GetFieldInt(QStringLiteral("page_count"), count) &&
           rs.Open(QStringLiteral("PRAGMA max_page_count = %1").arg(count + pages));
}

} // namespace testsupport
