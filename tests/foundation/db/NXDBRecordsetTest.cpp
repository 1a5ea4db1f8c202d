/*
 * Checks CNXDBRecordset against the fixture's SQLite document. Each test opens statements through
 * a recordset bound to the fixture's m_db, reads columns by name as text or int, and checks both
 * the returned flags and the exact GetLastError text. RecordsetTest adds a table v with integer,
 * text and real columns, so the conversion cases run against known column affinities. Other tests
 * cover end of rows, failed statements, closed state, record counting, walking while updating,
 * bound values, quote escaping, GetFieldByKey and agreement with nxdb::ColumnText.
 */
#include "tests/foundation/db/DbFixture.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/FieldByKey.h"
#include "foundation/db/NXDBValue.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <set>

namespace {

// Matches the text that a failed Open leaves behind: a fixed prefix, a numeric code, a message, a
// semicolon and exactly one trailing newline. It is anchored at both ends, so any extra text makes
// the match fail.
const QRegularExpression kSqlError(QStringLiteral("^执行SQL语句错误: \\d+ .+;\\n$"));

class RecordsetTest : public DbTest
{
protected:
    void SetUp() override
    {
        // The base fixture must run first so that m_db is open before table v is created in it.
        DbTest::SetUp();
        Exec(QStringLiteral("create table v (n INTEGER, t TEXT, r REAL)"));
    }
};

} // namespace

TEST_F(RecordsetTest, ValuesConvertToTextAndNumbers)
{
    struct Case
    {
        const char* sql;
        const char* text;
        bool intOk;
        int number;
    };
    // Trailing whitespace, including tab, CR and LF, is trimmed, but leading spaces stay, so '  17
    // ' reads as "  17" and still parses as 17. NULL reads as empty text and 0, both with success.
    // 2.5 reads as 3, so the int read rounds. Non-numeric text, the empty string and 2^32 fail the
    // int read and leave 0.
    const Case cases[] = {
        {"select NULL as x", "", true, 0},
        {"select -42 as x", "-42", true, -42},
        {"select 'padded  \t\r\n' as x", "padded", false, 0},
        {"select '  17 ' as x", "  17", true, 17},
        {"select '中文标题' as x", "中文标题", false, 0},
        {"select 2.5 as x", "2.5", true, 3},
        {"select 'abc' as x", "abc", false, 0},
        {"select '' as x", "", false, 0},
        {"select 4294967296 as x", "4294967296", false, 0}, // does not fit in 32 bits
        {"select max(n) + 1 as x from v", "", true, 0},     // over an empty table
        {"select count(*) as x from v", "0", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        CNXDBRecordset rs(&m_db);
        ASSERT_TRUE(rs.Open(QString::fromUtf8(c.sql))) << qPrintable(rs.GetLastError());
        // The starting text is not empty, so the check proves that NULL overwrites it with an
        // empty string rather than leaving it alone.
        QString text = QStringLiteral("unchanged");
        EXPECT_TRUE(rs.GetFieldString(QStringLiteral("x"), text));
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        // Starting at -1 shows that every case writes number, and that a failure writes 0.
        int number = -1;
        EXPECT_EQ(rs.GetFieldInt(QStringLiteral("X"), number), c.intOk); // names ignore case
        EXPECT_EQ(number, c.number);
        if (!c.intOk) {
            EXPECT_EQ(rs.GetLastError(), QStringLiteral("字段数据类型转换错误, 字段值不能转换成整型值!\n"));
        }
    }
}

TEST_F(RecordsetTest, ReadsAtTheEndAndOfMissingColumnsFail)
{
    CNXDBRecordset rs(&m_db);
    ASSERT_TRUE(rs.Open(QStringLiteral("select n, t from v")));
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(rs.GetRecordCount(), 0);
    // These are sentinels: a failed string read leaves its output untouched, while a failed int
    // read zeroes it, so 5 becomes 0.
    QString text = QStringLiteral("kept");
    int number = 5;
    EXPECT_FALSE(rs.GetFieldString(QStringLiteral("t"), text));
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_FALSE(rs.GetFieldInt(QStringLiteral("n"), number));
    EXPECT_EQ(number, 0);
    // Moving past the last row fails rather than staying at the end quietly.
    EXPECT_FALSE(rs.MoveNext());
    EXPECT_EQ(rs.GetLastError(), QStringLiteral("移动游标错误\n"));

    Exec(QStringLiteral("insert into v (n) values (1)"));
    // The same recordset is opened again over a row, so a name that is missing, rather than the
    // cursor position, causes this failure.
    ASSERT_TRUE(rs.Open(QStringLiteral("select n from v")));
    EXPECT_FALSE(rs.GetFieldString(QStringLiteral("nope"), text));
    EXPECT_TRUE(rs.GetLastError().startsWith(QStringLiteral("获取字段值错误: ")));
}

TEST_F(RecordsetTest, FailedStatementsReportTheirReason)
{
    // This seeds url_id 5, so the third statement below breaks the unique index.
    Exec(QStringLiteral("insert into kt_url (url_id) values (5)"));
    const char* failing[] = {
        "selec * from v",                                                  // syntax
        "select * from no_such_table",                                     // missing table
        "insert into kt_url (url_id) values (5)",                          // unique index
        "insert into kt_url (url_id, edit_flag) values (6, '')",           // empty edit_flag refused
        "insert into kt_url (url_name) values (NULL); delete from kt_url", // two statements
        "   ",
    };
    // Every failure must leave the recordset closed, with an error that matches kSqlError.
    for (const char* sql : failing) {
        SCOPED_TRACE(sql);
        CNXDBRecordset rs(&m_db);
        EXPECT_FALSE(rs.Open(QString::fromUtf8(sql)));
        EXPECT_TRUE(kSqlError.match(rs.GetLastError()).hasMatch()) << qPrintable(rs.GetLastError());
        EXPECT_TRUE(rs.IsClosed());
    }
    // The count stays at 1: none of the failed statements left a row behind, not even the
    // two-statement text whose first part would insert.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_url")), QStringLiteral("1"));
}

TEST_F(RecordsetTest, StatementsWithoutRowsLeaveItClosed)
{
    CNXDBRecordset rs(&m_db);
    // A statement that yields no rows counts as success but leaves the recordset closed.
    EXPECT_TRUE(rs.Open(QStringLiteral("insert into v (n, t) values (1, 'a');")));
    EXPECT_TRUE(rs.IsClosed());
    EXPECT_TRUE(rs.IsEOF()); // a closed recordset answers "at the end", so loops stop
    // IsEOF on a closed recordset records a cursor error yet returns true.
    EXPECT_EQ(rs.GetLastError(), QStringLiteral("判断游标位置错误\n"));
    // Closing an already closed recordset fails, and so does moving within it.
    EXPECT_FALSE(rs.Close());
    EXPECT_EQ(rs.GetLastError(), QStringLiteral("关闭数据集错误\n"));
    EXPECT_FALSE(rs.MoveFirst());

    ASSERT_TRUE(rs.Open(QStringLiteral("select * from v")));
    EXPECT_FALSE(rs.IsClosed());
    EXPECT_TRUE(rs.Close());
    EXPECT_TRUE(rs.IsClosed());
}

TEST_F(RecordsetTest, RecordCountLeavesTheCursorOnTheFirstRow)
{
    for (int i = 1; i <= 3; ++i)
        Exec(QStringLiteral("insert into v (n) values (%1)").arg(i));
    CNXDBRecordset rs(&m_db);
    ASSERT_TRUE(rs.Open(QStringLiteral("select n from v order by n")));
    // MoveNext puts the cursor on n = 2. GetRecordCount then returns the cursor to the first row,
    // so the read below gives 1, not 2.
    ASSERT_TRUE(rs.MoveNext());
    EXPECT_EQ(rs.GetRecordCount(), 3);
    int n = 0;
    EXPECT_TRUE(rs.GetFieldInt(QStringLiteral("n"), n));
    EXPECT_EQ(n, 1);
}

TEST_F(RecordsetTest, WalkSeesEveryRowOnceWhileRowsAreUpdated)
{
    // Callers change the rows they walk through a second recordset, indexed columns included.
    for (int i = 0; i < 40; ++i)
        Exec(QStringLiteral("insert into kt_url (url_id, url_address) values (%1, 'http://h/%1')")
                 .arg(1000 + i));
    CNXDBRecordset walk(&m_db);
    CNXDBRecordset write(&m_db);
    ASSERT_TRUE(walk.Open(QStringLiteral("select url_id from kt_url order by url_address")));
    std::multiset<int> seen;
    for (walk.MoveFirst(); !walk.IsEOF(); walk.MoveNext()) {
        int id = 0;
        ASSERT_TRUE(walk.GetFieldInt(QStringLiteral("url_id"), id));
        seen.insert(id);
        ASSERT_TRUE(
            write.Open(QStringLiteral("update kt_url set url_address = 'http://z/%1', url_ischecking = 'Y' "
                                      "where url_id >= %2")
                           .arg(id)
                           .arg(id)));
    }
    // Forty entries and forty distinct ids mean every row was seen exactly once.
    EXPECT_EQ(seen.size(), 40u);
    EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), 40u);
}

TEST_F(RecordsetTest, SnapshotOutlivesItsOwnerReopenedOnAnotherFile)
{
    Exec(QStringLiteral("insert into v (t) values ('from the first file')"));
    CNXDBRecordset rs(&m_db);
    ASSERT_TRUE(rs.Open(QStringLiteral("select t from v")));

    const QString other = MakeDocument(QStringLiteral("other.kt"));
    // With the owner closed, the row the recordset had already fetched can still be read.
    ASSERT_TRUE(m_db.Close());
    QString text;
    EXPECT_TRUE(rs.GetFieldString(QStringLiteral("t"), text));
    EXPECT_EQ(text, QStringLiteral("from the first file"));

    // With the owner closed, a new Open fails and leaves an error in the usual SQL-error form.
    EXPECT_FALSE(rs.Open(QStringLiteral("select t from v"))); // owner closed
    EXPECT_TRUE(kSqlError.match(rs.GetLastError()).hasMatch());

    // Once m_db is reopened on the second file, the recordset runs against that file, not the one
    // it first read.
    ASSERT_TRUE(m_db.OpenJet(other, QString(), GetDocumentDatabasePassword()));
    EXPECT_FALSE(rs.Open(QStringLiteral("select t from v"))); // v exists only in the first file
    ASSERT_TRUE(rs.Open(QStringLiteral("select file_title from kt_file")));
    EXPECT_TRUE(rs.GetFieldString(QStringLiteral("file_title"), text));
    EXPECT_EQ(text, QStringLiteral("尚未命名文件"));
}

TEST(NXDBRecordsetQuotes, EscapeQuotesDoublesEverySingleQuote)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("O'Neil"), QStringLiteral("O''Neil")},
        {QStringLiteral("''"), QStringLiteral("''''")},
        {QStringLiteral("no quotes"), QStringLiteral("no quotes")},
        {QString(), QString()},
    };
    for (const auto& [in, out] : cases) {
        QString text = in;
        // EscapeQuotes is static and rewrites its argument in place. An empty QString stays empty.
        CNXDBRecordset::EscapeQuotes(text);
        EXPECT_EQ(text, out);
    }
}

TEST_F(RecordsetTest, GetFieldByKeyReadsOneColumnOrNothing)
{
    Exec(QStringLiteral("insert into kt_type (type_id, type_name) values (1000000, 'News  ')"));
    // Trailing spaces in the stored name are trimmed on the way out.
    EXPECT_EQ(GetFieldByKey(&m_db, QStringLiteral("kt_type"), QStringLiteral("type_id"),
                            QStringLiteral("type_name"), 1000000),
              QStringLiteral("News"));
    // An unknown key, an unknown column and a null database all return an empty string, not an
    // error value.
    EXPECT_EQ(GetFieldByKey(&m_db, QStringLiteral("kt_type"), QStringLiteral("type_id"),
                            QStringLiteral("type_name"), 7),
              QString());
    EXPECT_EQ(GetFieldByKey(&m_db, QStringLiteral("kt_type"), QStringLiteral("type_id"),
                            QStringLiteral("missing"), 1000000),
              QString());
    EXPECT_EQ(GetFieldByKey(nullptr, QStringLiteral("kt_type"), QStringLiteral("type_id"),
                            QStringLiteral("type_name"), 1000000),
              QString());
}

TEST_F(RecordsetTest, BoundStatementsTakeValuesNeverText)
{
    Exec(QStringLiteral("create table b (x)")); // no affinity: values keep the type they were bound with
    CNXDBRecordset rs(&m_db);
    // The values are null, int, 2^40 (1099511627776), real, text holding a quote and a literal %1,
    // a blob with an embedded NUL, and an empty QString.
    const QVariantList values{
        QVariant(), 42, qlonglong(1) << 40, 2.5, QStringLiteral("it's %1 书"), QByteArray("\x00\x01", 2),
        QString()};
    for (const QVariant& value : values) {
        SCOPED_TRACE(
            qPrintable(value.typeName() ? QString::fromLatin1(value.typeName()) : QStringLiteral("null")));
        // Each bound insert must succeed, change exactly one row and leave the recordset closed.
        ASSERT_TRUE(rs.Open(QStringLiteral("insert into b (x) values (?)"), {value}))
            << qPrintable(rs.GetLastError());
        EXPECT_EQ(rs.GetChangedRows(), 1);
        EXPECT_TRUE(rs.IsClosed());
    }
    ASSERT_TRUE(
        rs.Open(QStringLiteral("select typeof(x) || ':' || quote(x) as x from b where rowid = ?"), {5}));
    QString text;
    ASSERT_TRUE(rs.GetFieldString(QStringLiteral("x"), text));
    EXPECT_EQ(text, QStringLiteral("text:'it''s %1 书'"));
    ASSERT_TRUE(rs.Open(QStringLiteral("select group_concat(typeof(x)) as x from b")));
    ASSERT_TRUE(rs.GetFieldString(QStringLiteral("x"), text));
    // The types follow the list order. The final empty QString is stored as text, not NULL.
    EXPECT_EQ(text, QStringLiteral("null,integer,integer,real,text,blob,text"));

    // The number of values must match the statement, and one text is one statement.
    EXPECT_FALSE(rs.Open(QStringLiteral("insert into b (x) values (?)"), {1, 2}));
    EXPECT_TRUE(kSqlError.match(rs.GetLastError()).hasMatch()) << qPrintable(rs.GetLastError());
    EXPECT_FALSE(rs.Open(QStringLiteral("delete from b where x = ?; drop table b"), {1}));
    // Only the row holding integer 42 matches, so exactly one row changes. The count of 7 shows
    // that the rejected delete removed nothing.
    EXPECT_TRUE(rs.Open(QStringLiteral("update b set x = ? where x = ?"), {7, 42}));
    EXPECT_EQ(rs.GetChangedRows(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from b")), QStringLiteral("7"));

    // Many different texts: the connection's kept statements start over, and every one still runs.
    for (int i = 0; i < 600; ++i) {
        // Each pass builds a distinct text and binds 1, so pass i reads i + 1; for example, i =
        // 599 reads 600.
        ASSERT_TRUE(rs.Open(QStringLiteral("select ? + %1 as x").arg(i), {1}));
        int number = 0;
        ASSERT_TRUE(rs.GetFieldInt(QStringLiteral("x"), number));
        ASSERT_EQ(number, i + 1);
    }
}

TEST_F(DbTest, ATextThatStartsWithAZeroWidthNoBreakSpaceKeepsIt)
{
    const QString name = QStringLiteral("\uFEFFname");
    CNXDBRecordset rs(&m_db);
    // The value is bound rather than spliced into the SQL, so it reaches storage exactly as given.
    ASSERT_TRUE(rs.Open(QStringLiteral("insert into kt_type (type_id, type_name) values (1, ?)"), {name}));
    ASSERT_TRUE(rs.Open(QStringLiteral("select type_name, length(type_name) as n from kt_type")));
    QString read;
    ASSERT_TRUE(rs.GetFieldString(QStringLiteral("type_name"), read));
    EXPECT_EQ(read, name);
    // A length of 5 means U+FEFF counts as one stored character next to the four letters, so it
    // was not stripped.
    EXPECT_EQ(Scalar(QStringLiteral("select length(type_name) from kt_type")), QStringLiteral("5"));
}

TEST_F(RecordsetTest, AStatementsColumnReadsAsTheRecordsetReadsIt)
{
    // A list is stepped straight from its statement: each text must read as through a recordset.
    const char* const values[] = {
        "NULL",        "-42",
        "4294967296",  "2.5",
        "1e300",       "'padded  \t\r\n'",
        "'  17 '",     "'中文标题'",
        "''",          "x'414243'",
        "x'41202020'", "char(65279) || 'bom'",
        "char(65279)", "'a' || char(0) || 'b'",
    };
    // Each value is read once through a recordset, then stepped from a raw statement on the same
    // connection, and the two texts must be equal.
    for (const char* value : values) {
        SCOPED_TRACE(value);
        const QString sql = QStringLiteral("select %1 as x").arg(QString::fromUtf8(value));
        CNXDBRecordset rs(&m_db);
        ASSERT_TRUE(rs.Open(sql)) << qPrintable(rs.GetLastError());
        QString expected;
        ASSERT_TRUE(rs.GetFieldString(QStringLiteral("x"), expected));

        sqlite3_stmt* stmt = nullptr;
        // GetHandle exposes the connection's sqlite3 pointer. A length of -1 makes SQLite read the
        // SQL up to its terminating NUL.
        ASSERT_EQ(sqlite3_prepare_v2(m_db.GetHandle(), sql.toUtf8().constData(), -1, &stmt, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_EQ(nxdb::ColumnText(stmt, 0), expected);
        sqlite3_finalize(stmt);
    }
}
