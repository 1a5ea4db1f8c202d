/*
 * Exercises CNXDBRecord, an editor for a single row of a table keyed by an integer column, against
 * the document database that the DbTest fixture opens as m_db at m_path. Each test opens a record
 * with a table, key column, key and connection (key -1 starts a new row), changes values through
 * the setters, calls Save or SaveAsNew, then checks the file with raw SQL through Exec, Scalar and
 * Column instead of through the record. Several tests open a second CNXDBConnect on the same file
 * to write, delete, alter or drop behind a held record, so the expectations cover rows and schemas
 * that change between Open and Save. New keys are expected to start at 1000000 in an empty table,
 * and failed saves are expected to leave the key at -1.
 */
#include "tests/foundation/db/DbFixture.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/FieldByKey.h"
#include "foundation/db/NXDBRecord.h"

#include <limits>

namespace {

// Table and key-column names of the two document tables most tests use: folders in kt_type and
// URLs in kt_url.
const QString kType = QStringLiteral("kt_type");
const QString kTypeId = QStringLiteral("type_id");
const QString kUrl = QStringLiteral("kt_url");
const QString kUrlId = QStringLiteral("url_id");

// Fixture that adds two shortcuts over DbTest: a folder insert that goes through the record path,
// and a single-value read that bypasses the record.
class RecordTest : public DbTest
{
protected:
    // Inserts a folder through a record, as single adds do; returns its key.
    int AddFolder(const QString& name)
    {
        CNXDBRecord record;
        EXPECT_TRUE(record.Open(kType, kTypeId, -1, &m_db));
        EXPECT_TRUE(record.SetString(QStringLiteral("type_name"), name));
        EXPECT_TRUE(record.Save()) << qPrintable(record.GetLastError());
        return record.GetKey();
    }
    // Builds the query by plain substitution, so column and where are SQL text, not bound values;
    // callers pass expressions such as "url_address || '|' || url_name".
    QString Column(const QString& table, const QString& column, const QString& where)
    {
        return Scalar(QStringLiteral("select %1 from %2 where %3").arg(column, table, where));
    }
};

} // namespace

// Opening an existing row succeeds only when its edit_flag is not a deleted mark; trailing blanks,
// as in "D  ", still count as deleted.
TEST_F(RecordTest, LoadSkipsDeletedRowsAndMissingKeys)
{
    struct Case
    {
        const char* flag;
        bool loads;
    };
    // Each case inserts its own row under a fresh key, 501 to 505, so no case can see another's
    // row.
    const Case cases[] = {{"D", false}, {"D  ", false}, {"X", true}, {"E", true}, {"A", true}};
    int key = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        Exec(QStringLiteral("insert into kt_type (type_id, type_name, edit_flag) values (%1, 'f', '%2')")
                 .arg(++key)
                 .arg(QString::fromLatin1(c.flag)));
        CNXDBRecord record;
        EXPECT_EQ(record.Open(kType, kTypeId, key, &m_db), c.loads);
        // A refused open leaves the key at -1 rather than the key that was asked for.
        EXPECT_EQ(record.GetKey(), c.loads ? key : -1);
    }

    CNXDBRecord record;
    EXPECT_FALSE(record.Open(kType, kTypeId, 99999, &m_db));
    // An empty table name fails the open even when the key would exist.
    EXPECT_FALSE(record.Open(QString(), kTypeId, 1, &m_db));

    ASSERT_TRUE(record.Open(kType, kTypeId, -1, &m_db));
    EXPECT_EQ(record.GetMode(), CNXDBRecord::MODE_NEW);
    // A new record still lists every kt_type column (24 of them), each holding the text "NULL"
    // until it is set.
    EXPECT_EQ(record.GetColumnCount(), 24);
    for (const NXDBColumn& column : record.GetColumns())
        EXPECT_EQ(column.value, QStringLiteral("NULL")) << qPrintable(column.name);
}

// New keys are one past the largest key at or above 1000000, and never fall below 1000000.
TEST_F(RecordTest, KeysCountUpAndNeverCollide)
{
    struct Case
    {
        const char* name;
        int largest; // 0: empty table
        int next;
    };
    // For example, with 1000000 and 1000005 in the table the next two folders get 1000006 and
    // 1000007. A key past 1999999 does not wrap back into the range, and a small key below the
    // range does not pull the next key under 1000000.
    const Case cases[] = {
        {"empty table", 0, 1000000},
        {"inside the range", 1000005, 1000006},
        {"one below the top", 1999998, 1999999},
        {"top of the range goes on upward", 1999999, 2000000},
        {"past the range", 2500000, 2500001},
        {"a foreign small key", 5, 1000006},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("delete from kt_type"));
        // When the largest key is above the range start, the row 1000000 is also inserted, so the
        // start is occupied and the largest key decides.
        if (c.largest > 1000000)
            Exec(QStringLiteral("insert into kt_type (type_id, type_name) values (1000000, 'first')"));
        if (c.largest)
            Exec(QStringLiteral("insert into kt_type (type_id, type_name) values (%1, 'largest')")
                     .arg(c.largest));
        EXPECT_EQ(AddFolder(QStringLiteral("new")), c.next);
        // The second insert checks that the key moves up by one instead of being reused.
        EXPECT_EQ(AddFolder(QStringLiteral("newer")), c.next + 1);
    }

    // The last key of the 32-bit range: the insert fails cleanly instead of wrapping.
    Exec(QStringLiteral("insert into kt_type (type_id) values (%1)").arg(std::numeric_limits<int>::max()));
    CNXDBRecord record;
    ASSERT_TRUE(record.Open(kType, kTypeId, -1, &m_db));
    ASSERT_TRUE(record.SetString(QStringLiteral("type_name"), QStringLiteral("no room")));
    EXPECT_EQ(record.GetNewKey(), -1);
    EXPECT_FALSE(record.Save());
    EXPECT_EQ(record.GetKey(), -1);
}

// Only the columns that were set are written on insert; the others keep the values the table gives
// them, checked here for edit_flag, check_interval, interval_value and parent_id.
TEST_F(RecordTest, InsertWritesChangedColumnsAndLeavesDefaults)
{
    // Quotes and non-Latin text in the name must come back unchanged, which would fail if the
    // value were pasted into SQL text unescaped.
    const int key = AddFolder(QStringLiteral("O'Neil's 书签"));
    EXPECT_EQ(key, 1000000);
    EXPECT_EQ(Column(kType, QStringLiteral("type_name"), QStringLiteral("type_id = 1000000")),
              QStringLiteral("O'Neil's 书签"));
    EXPECT_EQ(Column(kType, QStringLiteral("edit_flag"), QStringLiteral("type_id = 1000000")),
              QStringLiteral("A"));
    EXPECT_EQ(Column(kType, QStringLiteral("check_interval"), QStringLiteral("type_id = 1000000")),
              QStringLiteral("1"));
    EXPECT_EQ(Column(kType, QStringLiteral("interval_value"), QStringLiteral("type_id = 1000000")),
              QStringLiteral("D"));
    EXPECT_EQ(Column(kType, QStringLiteral("parent_id"), QStringLiteral("type_id = 1000000")),
              QStringLiteral("0"));

    // Empty values: an integer column becomes NULL, a text column ''.
    CNXDBRecord record;
    ASSERT_TRUE(record.Open(kUrl, kUrlId, -1, &m_db));
    ASSERT_TRUE(record.SetString(QStringLiteral("url_doclen"), QString()));
    ASSERT_TRUE(record.SetString(QStringLiteral("url_notes"), QString()));
    ASSERT_TRUE(record.Save()) << qPrintable(record.GetLastError());
    // typeof shows the stored class: an empty value in an integer column is stored as SQL NULL,
    // while the same empty value in a text column is stored as an empty string.
    EXPECT_EQ(Scalar(QStringLiteral("select typeof(url_doclen) || ',' || typeof(url_notes) from kt_url")),
              QStringLiteral("null,text"));
    EXPECT_EQ(Column(kUrl, QStringLiteral("url_isvalid"), QStringLiteral("url_id = 1000000")),
              QStringLiteral("Y"));
}

// An update writes only the columns changed since Open and marks the row as edited, so concurrent
// changes to other columns survive.
TEST_F(RecordTest, UpdateWritesOnlyWhatChanged)
{
    Exec(QStringLiteral("insert into kt_url (url_id, url_name, url_notes, url_isvalid, edit_flag) "
                        "values (1000000, 'Old', 'line one\n', 'Y', 'A')"));
    CNXDBRecord record;
    ASSERT_TRUE(record.Open(kUrl, kUrlId, 1000000, &m_db));
    QString notes;
    ASSERT_TRUE(record.GetString(QStringLiteral("url_notes"), notes));
    // The row was stored with "line one\n"; the record hands back the text without its final line
    // break.
    EXPECT_EQ(notes, QStringLiteral("line one")); // trailing line break removed on read

    // Another connection (the check thread) writes while the record is held.
    {
        // The second connection is closed at the end of this block, before the held record saves.
        CNXDBConnect checker;
        ASSERT_TRUE(checker.OpenJet(m_path, QString(), GetDocumentDatabasePassword()));
        CNXDBRecordset rs(&checker);
        ASSERT_TRUE(rs.Open(QStringLiteral("update kt_url set url_isvalid = 'N' where url_id = 1000000")));
    }

    ASSERT_TRUE(record.SetString(QStringLiteral("url_name"), QStringLiteral("It's “new” 名字")));
    ASSERT_TRUE(record.Save()) << qPrintable(record.GetLastError());
    EXPECT_EQ(record.GetMode(), CNXDBRecord::MODE_CLEAN);
    EXPECT_EQ(Column(kUrl, QStringLiteral("url_name"), QStringLiteral("url_id = 1000000")),
              QStringLiteral("It's “new” 名字"));
    EXPECT_EQ(Column(kUrl, QStringLiteral("edit_flag"), QStringLiteral("url_id = 1000000")),
              QStringLiteral("E"));
    // url_isvalid keeps the other connection's 'N', because the record never set it and so did not
    // write its stale 'Y'.
    EXPECT_EQ(Column(kUrl, QStringLiteral("url_isvalid"), QStringLiteral("url_id = 1000000")),
              QStringLiteral("N"));
    // The stored notes still end in the line break, which shows that an unchanged column is not
    // rewritten with its trimmed read form.
    EXPECT_EQ(Scalar(QStringLiteral("select url_notes = 'line one' || char(10) from kt_url")),
              QStringLiteral("1"));

    // A clean record saves nothing and succeeds.
    Exec(QStringLiteral("update kt_url set edit_flag = 'A'"));
    EXPECT_TRUE(record.Save());
    EXPECT_EQ(Column(kUrl, QStringLiteral("edit_flag"), QStringLiteral("url_id = 1000000")),
              QStringLiteral("A"));
}

// Values containing %1, %4 or %9 must be stored literally; any QString::arg-style substitution
// applied after the values are inserted would replace them.
TEST_F(RecordTest, PercentSignsInValuesSaveIntact)
{
    // Encoded addresses are full of "%2F"; no value may be taken for a placeholder of the SQL text.
    const QString texts[] = {QStringLiteral("http://a.example/?u=http%3A%2F%2Fb.example%2F"),
                             QStringLiteral("50%1 off %4"), QStringLiteral("%9%99 100%")};
    CNXDBRecord record;
    ASSERT_TRUE(record.Open(kUrl, kUrlId, -1, &m_db));
    ASSERT_TRUE(record.SetString(QStringLiteral("url_address"), texts[0]));
    ASSERT_TRUE(record.Save()) << qPrintable(record.GetLastError());
    // The row is created once, then reopened for each text, so every case goes through the update
    // path.
    const int key = record.GetKey();
    for (const QString& text : texts) {
        SCOPED_TRACE(qPrintable(text));
        ASSERT_TRUE(record.Open(kUrl, kUrlId, key, &m_db));
        ASSERT_TRUE(record.SetString(QStringLiteral("url_address"), text));
        ASSERT_TRUE(record.SetString(QStringLiteral("url_name"), text));
        ASSERT_TRUE(record.Save()) << qPrintable(record.GetLastError());
        // Both columns are read in one query joined by '|', so one comparison checks that neither
        // was altered.
        EXPECT_EQ(Column(kUrl, QStringLiteral("url_address || '|' || url_name"),
                         QStringLiteral("url_id = %1").arg(key)),
                  text + u'|' + text);
    }
}

// Setters fail before Open, on the key column, on a column name of the wrong case and on unknown
// names, and a failed setter leaves the record clean.
TEST_F(RecordTest, SettersRefuseTheKeyAndUnknownColumns)
{
    AddFolder(QStringLiteral("folder"));
    CNXDBRecord record;
    EXPECT_FALSE(record.SetString(QStringLiteral("type_name"), QStringLiteral("not loaded")));
    ASSERT_TRUE(record.Open(kType, kTypeId, 1000000, &m_db));
    EXPECT_FALSE(record.SetString(kTypeId, QStringLiteral("5")));
    EXPECT_FALSE(record.SetInt(kTypeId, 5));
    EXPECT_FALSE(record.SetString(QStringLiteral("TYPE_NAME"), QStringLiteral("x"))); // names are exact
    EXPECT_FALSE(record.SetString(QStringLiteral("no_such"), QStringLiteral("x")));
    EXPECT_EQ(record.GetMode(), CNXDBRecord::MODE_CLEAN);

    QString text;
    int number = -1;
    EXPECT_FALSE(record.GetString(QStringLiteral("no_such"), text));
    // GetInt on an unknown column is asserted to return true and set the output to 0, unlike
    // GetString, which returns false.
    EXPECT_TRUE(record.GetInt(QStringLiteral("no_such"), number));
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(record.GetInt(QStringLiteral("check_interval"), number));
    EXPECT_EQ(number, 1);
}

// A text set into an integer column must reach the database as one value, not as extra SQL; the
// Save result is ignored, and only the untouched type_name matters here.
TEST_F(RecordTest, TextInANumberColumnIsQuotedNotRun)
{
    const int key = AddFolder(QStringLiteral("target"));
    CNXDBRecord record;
    ASSERT_TRUE(record.Open(kType, kTypeId, key, &m_db));
    ASSERT_TRUE(record.SetString(QStringLiteral("check_interval"), QStringLiteral("1, type_name = 'owned'")));
    record.Save();
    EXPECT_EQ(Column(kType, QStringLiteral("type_name"), QStringLiteral("type_id = %1").arg(key)),
              QStringLiteral("target"));
}

// SaveAsNew inserts a copy of the loaded row, with pending changes, under a new key and then
// points the record at the copy.
TEST_F(RecordTest, SaveAsNewCopiesALoadedRow)
{
    const int key = AddFolder(QStringLiteral("original"));
    CNXDBRecord record;
    ASSERT_TRUE(record.Open(kType, kTypeId, -1, &m_db));
    EXPECT_FALSE(record.SaveAsNew()); // a new record has no row to copy

    ASSERT_TRUE(record.Open(kType, kTypeId, key, &m_db));
    ASSERT_TRUE(record.SetString(QStringLiteral("notes"), QStringLiteral("copied")));
    ASSERT_TRUE(record.SaveAsNew()) << qPrintable(record.GetLastError());
    // The copy gets the next free key, here the original's key plus one, because the original is
    // the only row.
    EXPECT_EQ(record.GetKey(), key + 1);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_type")), QStringLiteral("2"));
    // The copy carries the original name, the 'A' flag and the changed notes, for
    // "originalAcopied".
    EXPECT_EQ(Column(kType, QStringLiteral("type_name || edit_flag || notes"),
                     QStringLiteral("type_id = %1").arg(key + 1)),
              QStringLiteral("originalAcopied"));
    // The original row's notes stay unset, so the change went only to the copy.
    EXPECT_EQ(Column(kType, QStringLiteral("notes"), QStringLiteral("type_id = %1").arg(key)), QString());

    // The record now addresses the copy.
    ASSERT_TRUE(record.SetString(QStringLiteral("type_name"), QStringLiteral("renamed copy")));
    ASSERT_TRUE(record.Save());
    EXPECT_EQ(Column(kType, QStringLiteral("type_name"), QStringLiteral("type_id = %1").arg(key + 1)),
              QStringLiteral("renamed copy"));
}

// CopyFrom pairs columns by name, ignoring case and position, and keeps the target's own spelling
// of each name.
TEST_F(RecordTest, CopyFromMatchesColumnsByNameAndKeepsTheTargetsNames)
{
    // A source file made by another version: its columns in another order and spelling, one of
    // them with a name that would be SQL if it were written unquoted.
    const char* hostile = "note) values (1); drop table kt_url; --";
    const QString sourcePath = MakeDocument(QStringLiteral("source.kt"));
    CNXDBConnect source;
    ASSERT_TRUE(source.OpenJet(sourcePath, QString(), GetDocumentDatabasePassword()));
    CNXDBRecordset rs(&source);
    ASSERT_TRUE(
        rs.Open(QStringLiteral("create table target (\"%1\" TEXT, Name TEXT, EDIT_FLAG TEXT, T_ID INTEGER)")
                    .arg(QLatin1String(hostile))));
    ASSERT_TRUE(rs.Open(QStringLiteral("insert into target values ('hostile', 'payload', 'A', 1)")));
    ASSERT_TRUE(
        rs.Open(QStringLiteral("create table other (t_id INTEGER, name TEXT, edit_flag TEXT, extra TEXT)")));
    ASSERT_TRUE(rs.Open(QStringLiteral("insert into other values (1, 'x', 'A', 'y')")));
    // The target table in the main file has the same four columns as the source but in another
    // order and with lower-case names.
    Exec(QStringLiteral("create table target (t_id INTEGER, name TEXT, edit_flag TEXT, \"%1\" TEXT)")
             .arg(QLatin1String(hostile)));

    CNXDBRecord from;
    ASSERT_TRUE(from.Open(QStringLiteral("target"), QStringLiteral("t_id"), 1, &source));
    CNXDBRecord to;
    ASSERT_TRUE(to.Open(QStringLiteral("target"), QStringLiteral("t_id"), -1, &m_db));
    ASSERT_TRUE(to.CopyFrom(from)) << qPrintable(to.GetLastError());
    // The source spells this column Name; after the copy the target still calls it name.
    EXPECT_EQ(to.GetColumns()[1].name, QStringLiteral("name"));
    // The mode is set to MODE_UPDATE so that SaveAsNew, which refuses a new record, will insert
    // the copied values.
    to.SetMode(CNXDBRecord::MODE_UPDATE);
    ASSERT_TRUE(to.SaveAsNew()) << qPrintable(to.GetLastError());
    // The copy takes a fresh key, so t_id 1 from the source becomes 1000000, giving
    // "payload1000000Ahostile".
    EXPECT_EQ(Scalar(QStringLiteral("select name || t_id || edit_flag || \"%1\" from target")
                         .arg(QLatin1String(hostile))),
              QStringLiteral("payload1000000Ahostile"));
    // kt_url must still exist after statements that contain the hostile name.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from sqlite_master where name = 'kt_url'")),
              QStringLiteral("1"));

    // A source that lacks a column the target needs fails with the reason, and nothing is saved.
    CNXDBRecord lacking;
    ASSERT_TRUE(lacking.Open(QStringLiteral("other"), QStringLiteral("t_id"), 1, &source));
    ASSERT_TRUE(to.Open(QStringLiteral("target"), QStringLiteral("t_id"), -1, &m_db));
    EXPECT_FALSE(to.CopyFrom(lacking));
    // The error text names the column the source lacks, here the hostile one.
    EXPECT_TRUE(to.GetLastError().contains(QLatin1String(hostile))) << qPrintable(to.GetLastError());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from target")), QStringLiteral("1"));

    // Different column counts, or a type class that differs part-way, refuse.
    CNXDBRecord folder;
    ASSERT_TRUE(folder.Open(kType, kTypeId, -1, &m_db));
    // kt_type has 24 columns and the source target table has four, so the copy is refused.
    EXPECT_FALSE(folder.CopyFrom(from));
    Exec(QStringLiteral("create table shifted (a INTEGER, b INTEGER, c TEXT)"));
    // The source spells a as A and types b as TEXT where the target has INTEGER.
    ASSERT_TRUE(rs.Open(QStringLiteral("create table shifted (c TEXT, A INTEGER, b TEXT)")));
    ASSERT_TRUE(rs.Open(QStringLiteral("insert into shifted values ('c', 1, 'b')")));
    CNXDBRecord shiftedFrom;
    ASSERT_TRUE(shiftedFrom.Open(QStringLiteral("shifted"), QStringLiteral("a"), 1, &source));
    CNXDBRecord shifted;
    ASSERT_TRUE(shifted.Open(QStringLiteral("shifted"), QStringLiteral("a"), -1, &m_db));
    // The copy walks the target's columns in order and stops at b, the first pair whose type class
    // differs.
    EXPECT_FALSE(shifted.CopyFrom(shiftedFrom));
    // The value of a, copied before the mismatch, stays in the record; a failed CopyFrom is not
    // undone.
    EXPECT_EQ(shifted.GetColumns()[0].value, QStringLiteral("1")); // copied up to the mismatch
}

// A rejected insert leaves the record as it was, apart from the key, so the caller can fix a value
// and save again.
TEST_F(RecordTest, FailedSaveKeepsValuesAndClearsTheKey)
{
    Exec(QStringLiteral("create table strict (id INTEGER, name TEXT NOT NULL, other TEXT, edit_flag TEXT)"));
    CNXDBRecord record;
    ASSERT_TRUE(record.Open(QStringLiteral("strict"), QStringLiteral("id"), -1, &m_db));
    ASSERT_TRUE(record.SetString(QStringLiteral("other"), QStringLiteral("kept")));
    // name is NOT NULL and was never set, so the insert fails.
    EXPECT_FALSE(record.Save());
    EXPECT_EQ(record.GetKey(), -1);
    EXPECT_EQ(record.GetMode(), CNXDBRecord::MODE_INSERT);
    // 19 is SQLite's constraint-violation code, placed after the record's error prefix.
    EXPECT_TRUE(record.GetLastError().startsWith(QStringLiteral("执行SQL语句错误: 19 ")))
        << qPrintable(record.GetLastError());
    QString other;
    ASSERT_TRUE(record.GetString(QStringLiteral("other"), other));
    EXPECT_EQ(other, QStringLiteral("kept"));

    ASSERT_TRUE(record.SetString(QStringLiteral("name"), QStringLiteral("now valid")));
    EXPECT_TRUE(record.Save()) << qPrintable(record.GetLastError());
    // The retry gets 1000000 because the failed insert wrote no row.
    EXPECT_EQ(record.GetKey(), 1000000);
}

// Opening an existing record on another connection moves it there; its Save must not write to the
// first file.
TEST_F(RecordTest, ReusedRecordFollowsItsNewConnection)
{
    const QString otherPath = MakeDocument(QStringLiteral("other.kt"));
    CNXDBConnect other;
    ASSERT_TRUE(other.OpenJet(otherPath, QString(), GetDocumentDatabasePassword()));
    CNXDBRecord record;
    ASSERT_TRUE(record.Open(kType, kTypeId, -1, &m_db));
    ASSERT_TRUE(record.Open(kType, kTypeId, -1, &other));
    ASSERT_TRUE(record.SetString(QStringLiteral("type_name"), QStringLiteral("in the other file")));
    ASSERT_TRUE(record.Save());
    // The main file's kt_type stays empty, so the record did not keep using m_db.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_type")), QStringLiteral("0"));
    EXPECT_EQ(GetFieldByKey(&other, kType, kTypeId, QStringLiteral("type_name"), 1000000),
              QStringLiteral("in the other file"));
}

// Columns named created_* and modified_* are filled from SetAuditInfo: the created_ ones on
// insert, the modified_ ones on update.
TEST_F(RecordTest, AuditColumnsAreFilledOnInsertAndUpdate)
{
    Exec(QStringLiteral("create table audited (id INTEGER, name TEXT, created_by INTEGER, created_time TEXT, "
                        "created_from TEXT, modified_by INTEGER, modified_time TEXT, modified_from TEXT)"));
    CNXDBRecord record;
    ASSERT_TRUE(record.Open(QStringLiteral("audited"), QStringLiteral("id"), -1, &m_db));
    record.SetAuditInfo({7, QStringLiteral("desk"), 9, QStringLiteral("laptop")});
    ASSERT_TRUE(record.SetString(QStringLiteral("name"), QStringLiteral("a")));
    ASSERT_TRUE(record.Save()) << qPrintable(record.GetLastError());
    // After the insert, created_by is 7, created_from is desk, created_time is 19 characters long
    // and modified_by is still NULL, shown as '-'.
    EXPECT_EQ(Scalar(QStringLiteral("select created_by || created_from || length(created_time) || "
                                    "ifnull(modified_by, '-') from audited")),
              QStringLiteral("7desk19-"));
    ASSERT_TRUE(record.SetString(QStringLiteral("name"), QStringLiteral("b")));
    ASSERT_TRUE(record.Save()) << qPrintable(record.GetLastError());
    // After the update, modified_by is 9, modified_from is laptop and modified_time is 19
    // characters long.
    EXPECT_EQ(
        Scalar(QStringLiteral("select modified_by || modified_from || length(modified_time) from audited")),
        QStringLiteral("9laptop19"));
}

// Values are passed as bound parameters, so quotes, placeholders, SQL fragments and any script
// round-trip unchanged through insert, update and read.
TEST_F(RecordTest, BoundValuesRoundTripThroughInsertUpdateAndRead)
{
    // Texts that once changed the statement they were formatted into, and texts from other scripts.
    const QString texts[] = {
        QStringLiteral("O'Neil's \"page\""),
        QStringLiteral("50%1 off %2, %%3"),
        QStringLiteral("'); delete from kt_url; --"),
        QStringLiteral("?, ?) -- :name @x $y"),
        QString::fromUtf8("\x01\x02\x1b[0m\x7f \\x00 \xc3\xbf\xc3\xbe \\'"),
        QStringLiteral("书签管理器 「测试」 ブックマーク 😀"),
    };
    CNXDBRecord record;
    for (const QString& text : texts) {
        SCOPED_TRACE(qPrintable(text));
        // A fresh Open with key -1 for each text adds a new row, so the final count equals the
        // number of texts.
        ASSERT_TRUE(record.Open(kUrl, kUrlId, -1, &m_db));
        ASSERT_TRUE(record.SetString(QStringLiteral("url_name"), text));
        ASSERT_TRUE(record.SetString(QStringLiteral("url_address"), text + text));
        ASSERT_TRUE(record.Save()) << qPrintable(record.GetLastError());
        const int key = record.GetKey();

        CNXDBRecordset rs(&m_db);
        ASSERT_TRUE(
            rs.Open(QStringLiteral("select url_name, url_address from kt_url where url_id = ?"), {key}));
        QString name, address;
        ASSERT_TRUE(rs.GetFieldString(QStringLiteral("url_name"), name));
        ASSERT_TRUE(rs.GetFieldString(QStringLiteral("url_address"), address));
        EXPECT_EQ(name, text);
        EXPECT_EQ(address, text + text);

        // Update through a record opened on the row, then read back through another record.
        ASSERT_TRUE(record.Open(kUrl, kUrlId, key, &m_db));
        // The angle brackets make a lost first or last character visible.
        ASSERT_TRUE(record.SetString(QStringLiteral("url_notes"), u'<' + text + u'>'));
        ASSERT_TRUE(record.Save()) << qPrintable(record.GetLastError());
        CNXDBRecord reread;
        ASSERT_TRUE(reread.Open(kUrl, kUrlId, key, &m_db));
        QString notes;
        ASSERT_TRUE(reread.GetString(QStringLiteral("url_notes"), notes));
        EXPECT_EQ(notes, u'<' + text + u'>');
        ASSERT_TRUE(reread.GetString(QStringLiteral("url_name"), name));
        EXPECT_EQ(name, text);
    }
    // A count other than one row per text would show that a text ran as SQL or a save updated the
    // wrong row.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_url")), QString::number(std::size(texts)));

    // The text forms still show the values as SQL literals, quotes doubled.
    ASSERT_TRUE(record.SetString(QStringLiteral("url_name"), QStringLiteral("O'Neil's page")));
    // BuildUpdateSQL is a text rendering of the update: column names in double quotes and values
    // as literals with single quotes doubled.
    EXPECT_TRUE(record.BuildUpdateSQL().contains(QLatin1String("\"url_name\" = 'O''Neil''s page'")))
        << qPrintable(record.BuildUpdateSQL());
}

// A text that does not parse as a number is refused for an integer column, and the whole statement
// fails, so the other columns are not written either.
TEST_F(RecordTest, IntegerColumnsRefuseWhatIsNotANumber)
{
    struct Case
    {
        const char* text;
        // Accepted texts are stored as the value's SQL type name followed by its value;
        // surrounding blanks are dropped, for example "  -7 " becomes integer-7.
        const char* stored; // typeof || value after the save; nullptr: refused
    };
    // Hex, double signs, inner blanks and full-width digits are refused. An empty text or "NULL"
    // stores NULL, "1.5" stores a real, and 99999999999 fits because the column is not limited to
    // 32 bits.
    const Case cases[] = {
        {"abc", nullptr},
        {"12abc", nullptr},
        {"1, type_name = 'owned'", nullptr},
        {"0x10", nullptr},
        {"--1", nullptr},
        {"1 2", nullptr},
        {"１２", nullptr},
        {"42", "integer42"},
        {"  -7 ", "integer-7"},
        {"", "null"},
        {"NULL", "null"},
        {"1.5", "real1.5"},
        {"99999999999", "integer99999999999"},
    };
    const int key = AddFolder(QStringLiteral("target"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Resets the row before each case, so a refused save can be told apart by the unchanged
        // "integer1Abefore".
        Exec(QStringLiteral("update kt_type set check_interval = 1, edit_flag = 'A', notes = 'before'"));
        CNXDBRecord record;
        ASSERT_TRUE(record.Open(kType, kTypeId, key, &m_db));
        ASSERT_TRUE(record.SetString(QStringLiteral("notes"), QStringLiteral("after")));
        ASSERT_TRUE(record.SetString(QStringLiteral("check_interval"), QString::fromUtf8(c.text)));
        const QString row = QStringLiteral(
            "select typeof(check_interval) || ifnull(check_interval, '') || edit_flag || notes "
            "from kt_type");
        if (c.stored) {
            EXPECT_TRUE(record.Save()) << qPrintable(record.GetLastError());
            EXPECT_EQ(Scalar(row), QString::fromUtf8(c.stored) + QStringLiteral("Eafter"));
        } else {
            EXPECT_FALSE(record.Save());
            EXPECT_EQ(record.GetKey(), -1);
            // 20 is SQLite's datatype-mismatch code.
            EXPECT_TRUE(record.GetLastError().startsWith(QStringLiteral("执行SQL语句错误: 20 ")))
                << qPrintable(record.GetLastError());
            EXPECT_EQ(Scalar(row), QStringLiteral("integer1Abefore")); // nothing written
        }
    }

    // A new row with a bad number is not inserted at all.
    CNXDBRecord record;
    ASSERT_TRUE(record.Open(kUrl, kUrlId, -1, &m_db));
    ASSERT_TRUE(record.SetString(QStringLiteral("url_name"), QStringLiteral("page")));
    // "12 KB" in the integer url_doclen makes the insert fail, so no row is added with the valid
    // name either.
    ASSERT_TRUE(record.SetString(QStringLiteral("url_doclen"), QStringLiteral("12 KB")));
    EXPECT_FALSE(record.Save());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_url")), QStringLiteral("0"));
}

// GetInt reads an optional sign and leading digits and stops at the first other character, so
// "12abc" gives 12 and "1.9" gives 1. A value outside 32 bits returns false and sets 0.
TEST_F(RecordTest, GetIntReadsLeadingDigitsAndFailsOutOfRange)
{
    struct Case
    {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"99999999999", false, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999999", false, 0},
        {"12abc", true, 12},
        {"abc", true, 0},
        {"", true, 0},
        {"  -5x", true, -5},
        {"+7", true, 7},
        {"1.9", true, 1},
    };
    const int key = AddFolder(QStringLiteral("folder"));
    CNXDBRecord record;
    ASSERT_TRUE(record.Open(kType, kTypeId, key, &m_db));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(record.SetString(QStringLiteral("notes"), QString::fromUtf8(c.text)));
        // Starting from 12345 shows that every case, failures included, overwrites the output.
        int value = 12345;
        EXPECT_EQ(record.GetInt(QStringLiteral("notes"), value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

// An update that matches no row counts as a failure rather than a silent success, and the row is
// not inserted again.
TEST_F(RecordTest, UpdateOfAVanishedRowFails)
{
    const int key = AddFolder(QStringLiteral("soon gone"));
    CNXDBRecord record;
    ASSERT_TRUE(record.Open(kType, kTypeId, key, &m_db));

    // Another window, or the check thread, deletes the row meanwhile.
    CNXDBConnect other;
    ASSERT_TRUE(other.OpenJet(m_path, QString(), GetDocumentDatabasePassword()));
    CNXDBRecordset rs(&other);
    ASSERT_TRUE(rs.Open(QStringLiteral("delete from kt_type where type_id = ?"), {key}));
    // One changed row confirms that the delete happened before the held record saves.
    EXPECT_EQ(rs.GetChangedRows(), 1);

    ASSERT_TRUE(record.SetString(QStringLiteral("type_name"), QStringLiteral("renamed")));
    EXPECT_FALSE(record.Save());
    EXPECT_EQ(record.GetKey(), -1);
    // The mode stays MODE_UPDATE after the failure, while the key goes to -1.
    EXPECT_EQ(record.GetMode(), CNXDBRecord::MODE_UPDATE);
    EXPECT_TRUE(record.GetLastError().startsWith(QStringLiteral("执行SQL语句错误: ")))
        << qPrintable(record.GetLastError());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_type")), QStringLiteral("0"));
}

// Each Open with key -1 rereads the table's columns, so a column added on any connection appears
// in the next new row.
TEST_F(RecordTest, NewRowsFollowASchemaChange)
{
    // The columns of a table are kept per connection; a change of the schema, made on this
    // connection or another one, must be seen by the next new row.
    Exec(QStringLiteral("create table grow (id INTEGER, a TEXT)"));
    CNXDBRecord record;
    ASSERT_TRUE(record.Open(QStringLiteral("grow"), QStringLiteral("id"), -1, &m_db));
    EXPECT_EQ(record.GetColumnCount(), 2);

    Exec(QStringLiteral("alter table grow add column b INTEGER"));
    ASSERT_TRUE(record.Open(QStringLiteral("grow"), QStringLiteral("id"), -1, &m_db));
    ASSERT_EQ(record.GetColumnCount(), 3);
    // The added column reports NXDB_CLASS_INTEGER, taken from its declared INTEGER type.
    EXPECT_EQ(record.GetColumns()[2].typeClass, NXDB_CLASS_INTEGER);

    CNXDBConnect other;
    ASSERT_TRUE(other.OpenJet(m_path, QString(), GetDocumentDatabasePassword()));
    CNXDBRecordset rs(&other);
    ASSERT_TRUE(rs.Open(QStringLiteral("alter table grow add column c TEXT")));
    ASSERT_TRUE(record.Open(QStringLiteral("grow"), QStringLiteral("id"), -1, &m_db));
    ASSERT_EQ(record.GetColumnCount(), 4);
    ASSERT_TRUE(record.SetString(QStringLiteral("c"), QStringLiteral("seen")));
    ASSERT_TRUE(record.Save()) << qPrintable(record.GetLastError());
    EXPECT_EQ(Scalar(QStringLiteral("select c from grow")), QStringLiteral("seen"));

    // A table that goes away fails the next open.
    ASSERT_TRUE(rs.Open(QStringLiteral("drop table grow")));
    // With the table dropped, the column lookup fails and so does Open.
    EXPECT_FALSE(record.Open(QStringLiteral("grow"), QStringLiteral("id"), -1, &m_db));
}

// Save inside a transaction the caller began neither commits nor ends it, so a rollback removes
// both folders.
TEST_F(RecordTest, SaveInsideACallersTransactionLeavesItToTheCaller)
{
    ASSERT_TRUE(m_db.BeginTrans());
    EXPECT_EQ(AddFolder(QStringLiteral("first")), 1000000);
    EXPECT_EQ(AddFolder(QStringLiteral("second")), 1000001);
    EXPECT_TRUE(m_db.InTransaction());
    ASSERT_TRUE(m_db.RollbackTrans());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_type")), QStringLiteral("0"));

    // On its own, a failed insert leaves no transaction open behind it.
    Exec(QStringLiteral("insert into kt_type (type_id, type_name) values (2147483647, 'last key')"));
    CNXDBRecord record;
    ASSERT_TRUE(record.Open(kType, kTypeId, -1, &m_db));
    ASSERT_TRUE(record.SetString(QStringLiteral("type_name"), QStringLiteral("no room")));
    EXPECT_FALSE(record.Save());
    // No transaction is left open after the failed save.
    EXPECT_FALSE(m_db.InTransaction());
}

// After another connection drops a column, reopening the row gives three names and three values
// that still match.
TEST_F(RecordTest, ExistingRowsFollowAColumnDroppedElsewhere)
{
    // The row lookup is a kept statement; after another connection drops a column, names and values
    // must still pair up.
    Exec(QStringLiteral("create table shrink (id INTEGER, a TEXT, b TEXT, c TEXT)"));
    Exec(QStringLiteral("insert into shrink values (1, 'va', 'vb', 'vc')"));
    CNXDBRecord record;
    ASSERT_TRUE(record.Open(QStringLiteral("shrink"), QStringLiteral("id"), 1, &m_db));
    ASSERT_EQ(record.GetColumnCount(), 4);

    CNXDBConnect other;
    ASSERT_TRUE(other.OpenJet(m_path, QString(), GetDocumentDatabasePassword()));
    CNXDBRecordset rs(&other);
    ASSERT_TRUE(rs.Open(QStringLiteral("alter table shrink drop column b")));
    // Reopening the same row has to see the new shape; reading c as "vc" shows that names and
    // values did not shift out of step.
    ASSERT_TRUE(record.Open(QStringLiteral("shrink"), QStringLiteral("id"), 1, &m_db));
    ASSERT_EQ(record.GetColumnCount(), 3);
    QString c;
    ASSERT_TRUE(record.GetString(QStringLiteral("c"), c));
    EXPECT_EQ(c, QStringLiteral("vc"));
}
