#pragma once
// Checks on document files that several suites make, through the database layer: the file's own
// integrity check, the rows of a statement, and a full disk on one connection; and a log left
// beside a file by plain SQLite.

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <sqlite3.h>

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

// Commits each statement on its own through plain SQLite into the file's log and leaves the log
// there, as a program that was killed would: the -wal and -shm stay beside the file.
inline void LeaveInLog(const QString& path, const QStringList& statements)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "pragma journal_mode=wal; pragma wal_autocheckpoint=0", nullptr, nullptr, nullptr),
        SQLITE_OK);
    for (const QString& sql : statements)
        ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << qPrintable(sql);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
}

} // namespace testsupport
