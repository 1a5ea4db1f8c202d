/*
 * Gives each test a fresh template document in a temporary directory, opened with the document
 * password, plus helpers that run SQL on that connection.
 */
#include "tests/foundation/db/DbFixture.h"

#include "foundation/db/DocumentPassword.h"
#include "resources/TemplateDatabase.h"

void DbTest::SetUp()
{
    m_path = MakeDocument();
    ASSERT_TRUE(m_db.OpenJet(m_path, QString(), GetDocumentDatabasePassword())) << qPrintable(m_db.GetLastError());
}

QString DbTest::MakeDocument(const QString& name)
{
    const QString path = m_dir.FilePath(name);
    QString error;
    EXPECT_TRUE(WriteTemplateDatabase(path, &error)) << qPrintable(error);
    return path;
}

void DbTest::Exec(const QString& sql)
{
    CNXDBRecordset rs(&m_db);
    // ASSERT here returns only from Exec; the calling test goes on, marked as failed.
    ASSERT_TRUE(rs.Open(sql)) << qPrintable(sql) << ": " << qPrintable(rs.GetLastError());
}

QString DbTest::Scalar(const QString& sql)
{
    CNXDBRecordset rs(&m_db);
    QString value;
    EXPECT_TRUE(rs.Open(sql)) << qPrintable(rs.GetLastError());
    // The value is read by the first field's name, so any column alias works.
    EXPECT_TRUE(rs.GetFieldString(rs.GetFieldName(0), value)) << qPrintable(sql);
    return value;
}
