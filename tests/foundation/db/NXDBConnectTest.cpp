#include "tests/foundation/db/DbFixture.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBRecord.h"
#include "resources/TemplateDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace {

using testsupport::CTempDir;
using testsupport::ReadFile;
using testsupport::WriteFile;

const QRegularExpression kOpenError(QStringLiteral("^连接数据库失败: -?\\d+ .+;\\n$"));

// Makes an SQLite file from the given SQL (not through the layer).
void MakeSqlite(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

struct RefusedFile
{
    const char* name;
    void (*make)(const QString& path);
    const char* password; // nullptr: the document password
};

const RefusedFile kRefused[] = {
    {"missing path", [](const QString&) {}, nullptr},
    {"empty file", [](const QString& p) { WriteFile(p, {}); }, nullptr},
    {"random bytes", [](const QString& p) { WriteFile(p, QByteArray(5000, '\x5a') + "not a database"); },
     nullptr},
    {"sqlite without our tables", [](const QString& p) { MakeSqlite(p, "create table other (a int);"); },
     nullptr},
    {"kt_ tables without the password table",
     [](const QString& p) {
         MakeSqlite(p, "create table kt_file (file_id int); create table kt_type (type_id int);"
                       "create table kt_url (url_id int);");
     },
     nullptr},
    {"wrong password", [](const QString& p) { WriteTemplateDatabase(p); }, "not-the-password"},
    {"empty password", [](const QString& p) { WriteTemplateDatabase(p); }, ""},
};

} // namespace

TEST(NXDBConnectRefusal, FilesThatAreNotDocumentsFailAndStayUntouched)
{
    for (const RefusedFile& c : kRefused) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const QString path = dir.FilePath(QStringLiteral("file.kt"));
        c.make(path);
        const bool existed = QFile::exists(path);
        const QByteArray before = ReadFile(path);
        const QStringList entriesBefore = QDir(dir.Path()).entryList(QDir::Files);

        CNXDBConnect db;
        const QString password = c.password ? QString::fromUtf8(c.password) : GetDocumentDatabasePassword();
        EXPECT_FALSE(db.OpenJet(path, QString(), password));
        EXPECT_FALSE(db.IsOpen());
        EXPECT_TRUE(kOpenError.match(db.GetLastError()).hasMatch()) << qPrintable(db.GetLastError());

        EXPECT_EQ(QFile::exists(path), existed);
        EXPECT_EQ(ReadFile(path), before);
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), entriesBefore); // no journal or WAL left
    }
}

TEST(NXDBConnectRefusal, DirectoryIsNotADocument)
{
    CTempDir dir;
    CNXDBConnect db;
    EXPECT_FALSE(db.OpenJet(dir.Path(), QString(), GetDocumentDatabasePassword()));
    EXPECT_TRUE(kOpenError.match(db.GetLastError()).hasMatch());
}

TEST_F(DbTest, OpenUsesWalAndReopensOnAnotherFile)
{
    EXPECT_TRUE(m_db.IsOpen());
    EXPECT_EQ(Scalar(QStringLiteral("pragma journal_mode")), QStringLiteral("wal"));

    // Names with ';' and blanks are legal file names and must open.
    const QString second = MakeDocument(QStringLiteral("a; b = c.kt"));
    Exec(QStringLiteral("insert into kt_type (type_id, type_name) values (7, 'first file')"));
    ASSERT_TRUE(m_db.OpenJet(second, QString(), GetDocumentDatabasePassword()))
        << qPrintable(m_db.GetLastError());
    EXPECT_EQ(m_db.GetPath(), second);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_type")), QStringLiteral("0"));

    EXPECT_TRUE(m_db.Close());
    EXPECT_FALSE(m_db.IsOpen());
    EXPECT_TRUE(m_db.Close()); // closing a closed connection is fine
}

TEST_F(DbTest, ConnectionStringFormOpensTheDataSource)
{
    CNXDBConnect other;
    const QString cs = QStringLiteral("Provider = Microsoft.Jet.OLEDB.4.0; \t\tData Source = %1; "
                                      "Jet OLEDB:Database Password = %2")
                           .arg(m_path, GetDocumentDatabasePassword());
    EXPECT_TRUE(other.Open(cs, QString(), QString())) << qPrintable(other.GetLastError());
    EXPECT_TRUE(other.IsOpen());
}

TEST_F(DbTest, TransactionCommitsOrRollsBackAsOne)
{
    ASSERT_TRUE(m_db.BeginTrans());
    EXPECT_TRUE(m_db.InTransaction());
    Exec(QStringLiteral("insert into kt_type (type_id, type_name) values (1, 'a')"));
    Exec(QStringLiteral("insert into kt_type (type_id, type_name) values (2, 'b')"));
    ASSERT_TRUE(m_db.RollbackTrans());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_type")), QStringLiteral("0"));

    ASSERT_TRUE(m_db.BeginTrans());
    Exec(QStringLiteral("insert into kt_type (type_id, type_name) values (1, 'a')"));
    ASSERT_TRUE(m_db.CommitTrans());
    EXPECT_FALSE(m_db.InTransaction());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_type")), QStringLiteral("1"));

    EXPECT_FALSE(m_db.CommitTrans()); // nothing to commit
    EXPECT_TRUE(m_db.GetLastError().startsWith(QStringLiteral("执行SQL语句错误: ")));
}

TEST_F(DbTest, TwoConnectionsOnTwoThreadsWriteTheSameFile)
{
    // The UI thread and the check thread each have a connection; neither may fail on a busy file.
    constexpr int kRowsPerThread = 150;
    std::atomic<int> failures{0};
    auto writer = [&](const QString& folderName) {
        CNXDBConnect db;
        if (!db.OpenJet(m_path, QString(), GetDocumentDatabasePassword())) {
            ++failures;
            return;
        }
        CNXDBRecordset rs(&db);
        for (int i = 0; i < kRowsPerThread; ++i) {
            const QString sql = QStringLiteral("insert into kt_url (url_id, url_name) values (%1, '%2')")
                                    .arg(folderName == QLatin1String("a") ? i : 100000 + i)
                                    .arg(folderName);
            if (!rs.Open(sql))
                ++failures;
        }
    };
    std::thread first(writer, QStringLiteral("a"));
    std::thread second(writer, QStringLiteral("b"));
    // Meanwhile this thread keeps reading.
    for (int i = 0; i < 50; ++i)
        Scalar(QStringLiteral("select count(*) from kt_url"));
    first.join();
    second.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_url")), QString::number(2 * kRowsPerThread));
}
