/*
 * Helpers for store tests that build document files from the template database and then write or
 * read them. Each helper opens a connection of its own with the document password on every call,
 * so it works apart from any view or tree under test.
 */
#include "tests/store/StoreFixture.h"

#include "foundation/db/DocumentPassword.h"
#include "resources/TemplateDatabase.h"

QString FolderSql(int id, const QString& name, int parent, const QString& flag)
{
    QString quoted = name;
    // Quotes in the name are escaped so that a name such as it's stays one SQL string literal.
    CNXDBRecordset::EscapeQuotes(quoted);
    return QStringLiteral("insert into kt_type (type_id, type_name, parent_id, edit_flag) values (%1, '%2', %3, '%4')")
        .arg(id)
        .arg(quoted)
        .arg(parent)
        .arg(flag);
}

QString StoreTest::MakeDocument(const QString& name, const QStringList& sql)
{
    const QString path = m_dir.FilePath(name);
    QString error;
    // EXPECT rather than ASSERT lets the helper still return the path, so the test carries on and
    // reports any later failures too.
    EXPECT_TRUE(WriteTemplateDatabase(path, &error)) << qPrintable(error);
    if (!sql.isEmpty())
        ExecOn(path, sql);
    return path;
}

void StoreTest::ExecOn(const QString& path, const QStringList& sql)
{
    CNXDBConnect db;
    // An ASSERT inside a void helper returns from the helper alone, so the remaining statements
    // are skipped while the calling test keeps running.
    ASSERT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword())) << qPrintable(db.GetLastError());
    CNXDBRecordset rs(&db);
    for (const QString& statement : sql)
        ASSERT_TRUE(rs.Open(statement)) << qPrintable(statement) << qPrintable(rs.GetLastError());
}

QStringList StoreTest::FolderRows(const QString& path)
{
    CNXDBConnect db;
    EXPECT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()));
    CNXDBRecordset rs(&db);
    // All four columns are joined into one aliased column r, so each row comes back as a single
    // string.
    EXPECT_TRUE(rs.Open(QStringLiteral("select type_id || '|' || type_name || '|' || parent_id || '|' || edit_flag "
                                       "as r from kt_type order by type_id")));
    QStringList rows;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        QString row;
        rs.GetFieldString(QStringLiteral("r"), row);
        rows << row;
    }
    return rows;
}

QString StoreTest::ScalarOn(const QString& path, const QString& sql)
{
    CNXDBConnect db;
    EXPECT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()));
    CNXDBRecordset rs(&db);
    QString value;
    EXPECT_TRUE(rs.Open(sql)) << qPrintable(rs.GetLastError());
    // The first column is read by name from the current row, so only the first row's value is
    // returned.
    rs.GetFieldString(rs.GetFieldName(0), value);
    return value;
}

QString StoreTest::Children(const CBMFolderNode* node)
{
    QStringList names;
    for (const auto& child : node->children)
        names << child->name;
    return names.join(u',');
}
