/*
 * Checks the database that WriteTemplateDatabase produces. The fixture writes a fresh template
 * into a temporary directory and opens it with the document password. The tests then read the
 * column order of the three tables, the single seeded kt_file row, the defaults that new rows
 * take, and the keys that the first inserted records receive. Two tests without the fixture cover
 * a write into a directory that does not exist and a write over a file that has leftover -wal and
 * -shm files next to it. The Columns and Value helpers read through a recordset on the connection
 * they are given.
 */
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecord.h"
#include "foundation/db/NXDBRecordset.h"
#include "resources/TemplateDatabase.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

namespace {

using testsupport::CTempDir;

// Lists a table's columns in their declared order by opening a query whose where clause is always
// false: no rows come back, but the field names do. Failures are reported with EXPECT, so the
// caller still gets a list, possibly empty, to compare.
QStringList Columns(CNXDBConnect& db, const QString& table)
{
    CNXDBRecordset rs(&db);
    EXPECT_TRUE(rs.Open(QStringLiteral("select * from %1 where 0").arg(table)));
    QStringList names;
    for (int i = 0; i < rs.GetFieldCount(); ++i)
        names << rs.GetFieldName(i);
    return names;
}

// Returns the first field of the query's current row as text. The field is looked up by the name
// of column 0, so a count(*) or a concatenated expression works too. If Open fails, value stays
// empty and the caller's comparison fails as well.
QString Value(CNXDBConnect& db, const QString& sql)
{
    CNXDBRecordset rs(&db);
    QString value;
    EXPECT_TRUE(rs.Open(sql)) << qPrintable(rs.GetLastError());
    EXPECT_TRUE(rs.GetFieldString(rs.GetFieldName(0), value)) << qPrintable(sql);
    return value;
}

class TemplateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test writes its own file in its own temporary directory, so no test sees rows that
        // another test inserted.
        m_path = m_dir.FilePath(QStringLiteral("new.kt"));
        QString error;
        ASSERT_TRUE(WriteTemplateDatabase(m_path, &error)) << qPrintable(error);
        ASSERT_TRUE(m_db.OpenJet(m_path, QString(), GetDocumentDatabasePassword())) << qPrintable(m_db.GetLastError());
    }
    CTempDir m_dir;
    QString m_path;
    CNXDBConnect m_db;
};

} // namespace

TEST_F(TemplateTest, TablesHaveTheirColumnsInOrder)
{
    // Joining the names with single spaces checks their number, spelling and order in one
    // comparison; adding, dropping or moving a column fails it.
    EXPECT_EQ(Columns(m_db, QStringLiteral("kt_file")).join(u' '),
              QStringLiteral("file_id file_title file_subject file_class file_keywords file_notes user_name "
                             "user_address user_company user_info is_need_openpwd open_pwd is_need_modpwd "
                             "modify_pwd last_modifier modify_times is_compress is_ecrypt is_valid "
                             "monitor_type_id enable_monitor_cb"));
    EXPECT_EQ(Columns(m_db, QStringLiteral("kt_type")).join(u' '),
              QStringLiteral("type_id type_name parent_id keywords need_pwd type_pwd edit_flag notes auto_check "
                             "check_interval interval_value star_datetime do_update do_failed show_msgbox "
                             "play_wave wave_path send_mail mailto mail_whys mail_visited download_file "
                             "download_path download_visited"));
    EXPECT_EQ(Columns(m_db, QStringLiteral("kt_url")).join(u' '),
              QStringLiteral("url_id url_name url_address url_type_id url_level url_notes url_keywords edit_flag "
                             "url_updatettl url_updateaddr url_needauth url_authname url_authpwd url_isvalid "
                             "url_isduplicated url_ischecking url_isupdated url_lastacctime url_lastchktime "
                             "url_lastmfytime url_doctype url_doclen url_dologs url_auto_check "
                             "url_chk_interval url_interval_value url_star_datetime url_chk_method "
                             "url_chk_ignore url_imp_title url_imp_addr url_imp_desc url_imp_keywds "
                             "url_imp_others url_do_update url_do_failed url_show_msgbox url_play_wave "
                             "url_wave_path url_send_mail url_mailto url_mail_whys url_mail_visited "
                             "url_downld_file url_downld_path url_downld_visited"));
}

TEST_F(TemplateTest, HoldsTheOneFileRowAndNothingElse)
{
    // count(*) is read back through GetFieldString, so the counts are compared as strings.
    EXPECT_EQ(Value(m_db, QStringLiteral("select count(*) from kt_file")), QStringLiteral("1"));
    EXPECT_EQ(Value(m_db, QStringLiteral("select count(*) from kt_type")), QStringLiteral("0"));
    EXPECT_EQ(Value(m_db, QStringLiteral("select count(*) from kt_url")), QStringLiteral("0"));
    // The || operator concatenates the columns. The last three flags are joined without separators
    // and appear together at the end of the expected string.
    EXPECT_EQ(Value(m_db, QStringLiteral("select file_id || '|' || file_title || '|' || file_subject || '|' || "
                                         "file_class || '|' || file_keywords || '|' || modify_times || '|' || "
                                         "is_compress || is_ecrypt || is_valid from kt_file")),
              QStringLiteral("1|尚未命名文件|尚未设置主题|Kestro1.0文件类型|Kestro,Belmoro|0|NNY"));
    // Every other column of the row is NULL.
    EXPECT_EQ(Value(m_db, QStringLiteral("select (file_notes is null) + (user_name is null) + (user_address is null) + "
                                         "(user_company is null) + (user_info is null) + (is_need_openpwd is null) + "
                                         "(open_pwd is null) + (is_need_modpwd is null) + (modify_pwd is null) + "
                                         "(last_modifier is null) + (monitor_type_id is null) + "
                                         "(enable_monitor_cb is null) from kt_file")),
              QStringLiteral("12"));
}

TEST_F(TemplateTest, NewRowsTakeTheColumnDefaults)
{
    // One recordset runs all three inserts; Open is used both for statements that return no rows
    // and for queries.
    CNXDBRecordset rs(&m_db);
    ASSERT_TRUE(rs.Open(QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (1, 'f', 0)")));
    // Only the listed keys are given, so every other column takes its default. The defaults are
    // compared together as one concatenated string.
    EXPECT_EQ(Value(m_db, QStringLiteral("select need_pwd || edit_flag || auto_check || check_interval || "
                                         "interval_value || do_update || download_visited from kt_type")),
              QStringLiteral("NAN1DNN"));
    // Only url_id is supplied, so every compared kt_url column, including url_type_id and
    // url_level, comes from its default.
    ASSERT_TRUE(rs.Open(QStringLiteral("insert into kt_url (url_id) values (1)")));
    EXPECT_EQ(Value(m_db, QStringLiteral("select url_type_id || url_level || edit_flag || url_isvalid || "
                                         "url_isduplicated || url_ischecking || url_doclen || url_chk_interval || "
                                         "url_interval_value || url_chk_method from kt_url")),
              QStringLiteral("00AYNN01D0"));
    // file_id is left out of this insert, and the expected string starts with 0 in file_id's
    // place, followed by the default class text.
    ASSERT_TRUE(rs.Open(QStringLiteral("insert into kt_file (file_title) values ('x')")));
    // The seeded row has a different title, so the filter selects only the newly inserted row.
    EXPECT_EQ(Value(m_db, QStringLiteral("select file_id || file_class || is_need_openpwd || monitor_type_id || "
                                         "enable_monitor_cb from kt_file where file_title = 'X'")), // NOCASE
              QStringLiteral("0Kestro1.0文件类型N-1N"));
}

TEST_F(TemplateTest, FilesFromTheTemplateAllocateTheSameIdentifiers)
{
    // A second file written from the same template, opened on its own connection, must assign the
    // same keys as the first file.
    const QString second = m_dir.FilePath(QStringLiteral("second.kt"));
    ASSERT_TRUE(WriteTemplateDatabase(second));
    CNXDBConnect other;
    ASSERT_TRUE(other.OpenJet(second, QString(), GetDocumentDatabasePassword()));
    for (CNXDBConnect* db : {&m_db, &other}) {
        // Each record is opened with -1 as its key; after Save, GetKey reports the key it was
        // given. In both files the first two folders get 1000000 and 1000001.
        for (int expected : {1000000, 1000001}) {
            CNXDBRecord folder;
            ASSERT_TRUE(folder.Open(QStringLiteral("kt_type"), QStringLiteral("type_id"), -1, db));
            ASSERT_TRUE(folder.SetString(QStringLiteral("type_name"), QStringLiteral("f")));
            ASSERT_TRUE(folder.Save());
            EXPECT_EQ(folder.GetKey(), expected);
        }
        // Keys are counted per table: the first bookmark also gets 1000000, even though two
        // folders have already used 1000000 and 1000001.
        CNXDBRecord url;
        ASSERT_TRUE(url.Open(QStringLiteral("kt_url"), QStringLiteral("url_id"), -1, db));
        ASSERT_TRUE(url.SetInt(QStringLiteral("url_type_id"), 1000000));
        ASSERT_TRUE(url.Save());
        EXPECT_EQ(url.GetKey(), 1000000);
    }
}

TEST(TemplateDatabase, WritingWhereNoFileCanBeMadeFails)
{
    CTempDir dir;
    QString error;
    // The missing subdirectories are not created, so the write fails and error is filled with a
    // reason.
    EXPECT_FALSE(WriteTemplateDatabase(dir.FilePath(QStringLiteral("missing/dir/new.kt")), &error));
    EXPECT_FALSE(error.isEmpty());
    // The embedded template bytes are still non-empty, so the failure comes from the target path
    // and not from an empty template.
    EXPECT_FALSE(TemplateDatabaseBytes().isEmpty());
}

TEST(TemplateDatabase, ReplacingAFileTakesItsLeftoverLogWithIt)
{
    CTempDir dir;
    const QString path = dir.FilePath(QStringLiteral("old.kt"));
    // The side files are named by appending -wal and -shm to the full path, giving old.kt-wal and
    // old.kt-shm. None of the three files holds valid database data.
    ASSERT_TRUE(testsupport::WriteFile(path, "old contents"));
    ASSERT_TRUE(testsupport::WriteFile(path + QStringLiteral("-wal"), "a log of the old file"));
    ASSERT_TRUE(testsupport::WriteFile(path + QStringLiteral("-shm"), "its index"));
    // After the write, both side files must be gone and the new file must open with the document
    // password.
    ASSERT_TRUE(WriteTemplateDatabase(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-shm")));
    CNXDBConnect db;
    EXPECT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword())) << qPrintable(db.GetLastError());
}
