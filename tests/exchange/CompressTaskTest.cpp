// Compacting a document file: what the new file holds, what it keeps of the old one, and that the
// path never holds anything but one of the two whole, whatever stops the work.
#include "tests/exchange/ExchangeFixture.h"

#include "exchange/CompressTask.h"
#include "foundation/db/SiblingFile.h"
#include "tests/support/DocumentChecks.h"
#include "tests/support/QStringPrinter.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::CChildProcess;

namespace {

// Keys with gaps, every flag, quotes, NULLs and text beyond ASCII.
const QStringList kFixture = {
    QStringLiteral("update kt_file set file_id = 7, file_title = 'Mine ''quoted''', modify_times = 41"),
    QStringLiteral(
        "insert into kt_type (type_id, type_name, parent_id, edit_flag, notes) values "
        "(1000003, 'Top \"A\"', 0, 'A', NULL), (1000010, 'Deleted', 0, 'D', 'x'), "
        "(1000020, 'Hidden', 1000003, 'X', NULL), (1000025, 'Édité 中文', 1000003, 'E', 'n''ote'), "
        "(1000090, 'Last', 1000025, 'A', '')"),
    QStringLiteral(
        "insert into kt_url (url_id, url_name, url_address, url_type_id, url_notes, edit_flag, "
        "url_doclen, url_lastchktime, url_authpwd) values "
        "(1000001, 'One', 'https://one.example/', 1000003, NULL, 'A', 10, '2024-01-02 03:04:05', NULL), "
        "(1000005, 'It''s \"two\"', 'https://two.example/?a=1&b=2', 1000025, 'line\r\nnext', 'E', 0, "
        "NULL, 'digest'), "
        "(1000006, 'Gone', 'https://gone.example/', 1000003, NULL, 'D', 0, NULL, NULL), "
        "(1000007, 'Hidden', 'https://hidden.example/', 1000003, NULL, 'x', 0, NULL, NULL), "
        "(1000400, 'Ünïcode 😀', 'https://u.example/ü', 1000090, '', 'A', 99, NULL, NULL)"),
};

// Every column of every row the compaction keeps, edit_flag aside, in key order.
QStringList KeptRows(const QString& path, const QString& table, const QString& key)
{
    CNXDBConnect db;
    EXPECT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword())) << qPrintable(db.GetLastError());
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql =
        QStringLiteral("select * from %1 where upper(coalesce(edit_flag, '')) not in ('D', 'X') order by %2")
            .arg(table, key)
            .toUtf8();
    EXPECT_EQ(sqlite3_prepare_v2(db.GetHandle(), sql.constData(), -1, &stmt, nullptr), SQLITE_OK);
    QStringList rows;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList fields;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            if (qstrcmp(sqlite3_column_name(stmt, i), "edit_flag") == 0)
                continue;
            fields << (sqlite3_column_type(stmt, i) == SQLITE_NULL
                           ? QStringLiteral("<null>")
                           : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))));
        }
        rows << fields.join(u'|');
    }
    sqlite3_finalize(stmt);
    return rows;
}

// count bookmarks in the fixture's top folder, keys from 3000000, with one more column set by an
// expression of their number i.
QString ManyRows(int count, const char* column, const char* value)
{
    return QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
                          "insert into kt_url (url_id, url_name, url_address, url_type_id, %2) "
                          "select 3000000 + i, 'Row ' || i, 'https://r.example/' || i, 1000003, %3 from n")
        .arg(count - 1)
        .arg(QLatin1String(column), QLatin1String(value));
}

struct SFileState
{
    QByteArray bytes;
    mode_t mode = 0;
    struct timespec modified = {};
};

SFileState StateOf(const QString& path)
{
    struct stat info = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    return {testsupport::ReadFile(path), info.st_mode, info.st_mtim};
}

class CompressTaskTest : public ExchangeTest
{
protected:
    // The fixture's document, mode 0640, last changed on 2001-09-09.
    QString MakeFixture()
    {
        const QString path = MakeDocument(QStringLiteral("doc.kt"), kFixture);
        const QByteArray name = QFile::encodeName(path);
        EXPECT_EQ(::chmod(name.constData(), 0640), 0);
        const struct timespec times[2] = {{1000000000, 0}, {1000000000, 123456789}};
        EXPECT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
        return path;
    }
    QStringList DirectoryEntries() const
    {
        return QDir(m_dir.Path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

TEST_F(CompressTaskTest, KeepsKeysAndValuesDropsHiddenRowsAndKeepsModeAndTimes)
{
    const QString path = MakeFixture();
    const QStringList folders = KeptRows(path, QStringLiteral("kt_type"), QStringLiteral("type_id"));
    const QStringList urls = KeptRows(path, QStringLiteral("kt_url"), QStringLiteral("url_id"));
    const SFileState before = StateOf(path);

    CRecordingContext context;
    CCompressTask task;
    task.m_pProgressDlg = &context;
    task.m_strPath = path;
    ASSERT_EQ(task.Run(), 1) << qPrintable(task.GetOutcomeMessage());
    EXPECT_TRUE(task.GetOutcomeMessage().isEmpty()) << qPrintable(task.GetOutcomeMessage());
    // Opening the new file, as the program does at once, changes none of what it kept.
    EXPECT_EQ(testsupport::IntegrityCheck(path), QStringList{QStringLiteral("ok")});
    const SFileState after = StateOf(path);
    EXPECT_NE(after.bytes, before.bytes);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);

    EXPECT_EQ(KeptRows(path, QStringLiteral("kt_type"), QStringLiteral("type_id")), folders);
    EXPECT_EQ(KeptRows(path, QStringLiteral("kt_url"), QStringLiteral("url_id")), urls);
    EXPECT_EQ(
        ScalarOn(path, QStringLiteral("select count(*) from kt_type where type_id in (1000010, 1000020)")),
        QStringLiteral("0"));
    EXPECT_EQ(
        ScalarOn(path, QStringLiteral("select count(*) from kt_url where url_id in (1000006, 1000007)")),
        QStringLiteral("0"));
    EXPECT_EQ(
        ScalarOn(path, QStringLiteral("select group_concat(distinct edit_flag) from (select edit_flag from "
                                      "kt_type union all select edit_flag from kt_url)")),
        QStringLiteral("A"));
    EXPECT_EQ(ScalarOn(path, QStringLiteral(
                                 "select file_id || '|' || file_title || '|' || modify_times from kt_file")),
              QStringLiteral("1|Mine 'quoted'|41"));

    // Every row counts toward the total; the copied ones move the bar.
    EXPECT_EQ(context.total, 10);
    EXPECT_EQ(task.GetCounter(), 6);
    ASSERT_FALSE(context.texts.isEmpty());
    EXPECT_EQ(context.texts[0], QDir::toNativeSeparators(m_dir.Path() + u'/'));
    EXPECT_EQ(context.texts[1], QStringLiteral("doc.kt"));
    EXPECT_EQ(context.texts[2], QStringLiteral("Ünïcode 😀"));
    EXPECT_EQ(context.positions.last(), 60);
    EXPECT_EQ(DirectoryEntries(), QStringList{QStringLiteral("doc.kt")});
}

// Presses Cancel the first time the bar moves.
class CCancellingContext final : public CRecordingContext
{
public:
    void SetPos(int pos) override
    {
        CRecordingContext::SetPos(pos);
        if (task)
            task->SetCancel(true);
    }
    CImpExpTask* task = nullptr;
};

TEST_F(CompressTaskTest, ACancelLeavesTheFileAsItWasAndNoCopy)
{
    QStringList sql = kFixture;
    for (int i = 0; i < 3000; ++i)
        sql << UrlSql(2000000 + i, QStringLiteral("Row %1").arg(i),
                      QStringLiteral("https://r.example/%1").arg(i), 1000003);
    const QString path = MakeDocument(QStringLiteral("doc.kt"), sql);
    const SFileState before = StateOf(path);

    CCancellingContext context;
    CCompressTask task;
    context.task = &task;
    task.m_pProgressDlg = &context;
    task.m_strPath = path;
    EXPECT_EQ(task.Run(), 0);
    EXPECT_TRUE(task.GetOutcomeMessage().isEmpty()) << "a cancel is no failure";
    EXPECT_LT(task.GetCounter(), 3006) << "the copy stopped early";
    EXPECT_EQ(StateOf(path).bytes, before.bytes);
    EXPECT_EQ(DirectoryEntries(), QStringList{QStringLiteral("doc.kt")});
}

// Breaks the copy in a way of its own before anything is copied.
class CBrokenCopy final : public CCompressTask
{
public:
    explicit CBrokenCopy(QString sql) : m_strSql(std::move(sql)) {}

protected:
    bool PrepareCopy(sqlite3* copy, QString* error) override
    {
        return m_strSql.isEmpty() ||
               sqlite3_exec(copy, m_strSql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    QString m_strSql;
};

// Puts another file at the document's name the first time the bar moves, as another program may
// while the dialog waits.
class CSwappingContext final : public CRecordingContext
{
public:
    void SetPos(int pos) override
    {
        CRecordingContext::SetPos(pos);
        if (!from.isEmpty())
            swapped =
                std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
        from.clear();
    }
    QString from;
    QString to;
    bool swapped = false;
};

TEST_F(CompressTaskTest, AFileThatTookTheDocumentsNameMeanwhileIsNotReplaced)
{
    QStringList sql = kFixture;
    sql << ManyRows(3000, "edit_flag", "'A'");
    const QString path = MakeDocument(QStringLiteral("doc.kt"), sql);
    const QString other = MakeDocument(QStringLiteral("other.kt"), kFixture);
    struct stat otherInfo = {};
    ASSERT_EQ(::stat(QFile::encodeName(other).constData(), &otherInfo), 0);

    // Whoever holds the document is never told to let go: opening it again would open the other file.
    class CCountingConnections final : public IDocumentConnections
    {
    public:
        void CloseDocument() override { calls << QStringLiteral("close"); }
        bool ReopenDocument(QString*) override
        {
            calls << QStringLiteral("reopen");
            return true;
        }
        QStringList calls;
    };
    CCountingConnections connections;

    CSwappingContext context;
    context.from = other;
    context.to = path;
    CCompressTask task(&connections);
    task.m_pProgressDlg = &context;
    task.m_strPath = path;
    EXPECT_EQ(task.Run(), 0);
    ASSERT_TRUE(context.swapped);
    EXPECT_EQ(connections.calls, QStringList());
    EXPECT_EQ(
        task.GetOutcomeMessage(),
        QStringLiteral("The file %1 was not compacted: another file took its place while it was compacted.")
            .arg(QDir::toNativeSeparators(path)));
    struct stat after = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, otherInfo.st_ino);
    // As SQLite reads it: the other file's rows, hidden ones included, not a compacted copy.
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("5"));
    EXPECT_EQ(DirectoryEntries(), QStringList{QStringLiteral("doc.kt")});
}

TEST_F(CompressTaskTest, ACopyThatFailsLeavesTheFileByteForByteAndSaysWhy)
{
    struct SCase
    {
        const char* name;
        QString copySql;     // on the copy's connection
        QString documentSql; // on the document first
        const char* reason;
    };
    const SCase cases[] = {
        {"a row refused by a trigger",
         QStringLiteral("create temp trigger refuse before insert on main.kt_url when new.url_name = 'One' "
                        "begin select raise(abort, 'no such row'); end"),
         {},
         "no such row"},
        {"a full disk", QStringLiteral("PRAGMA main.max_page_count = 1"),
         QStringLiteral(
             "with recursive n(i) as (select 0 union all select i + 1 from n where i < 999) insert into "
             "kt_url (url_id, url_name) select 3000000 + i, 'Row ' || i from n"),
         "full"},
        {"a column the template lacks",
         {},
         QStringLiteral("alter table kt_url add column extra TEXT"),
         "extra"},
        {"an index that misses rows",
         QStringLiteral("PRAGMA writable_schema = ON; update main.sqlite_master set sql = 'create index "
                        "kt_url_url_address on kt_url (url_address) where url_id < 0' where name = "
                        "'kt_url_url_address'; PRAGMA writable_schema = OFF"),
         {},
         "index kt_url_url_address holds 0 entries"},
        {"a key twice",
         {},
         QStringLiteral(
             "drop index kt_url_url_id; insert into kt_url (url_id, url_name) values (1000001, 'Twin')"),
         "UNIQUE"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = MakeFixture();
        if (!c.documentSql.isEmpty())
            ExecOn(path, c.documentSql.split(u';'));
        const SFileState before = StateOf(path);

        CBrokenCopy task(c.copySql);
        task.m_strPath = path;
        EXPECT_EQ(task.Run(), 0);
        EXPECT_TRUE(task.GetOutcomeMessage().contains(QLatin1String(c.reason), Qt::CaseInsensitive))
            << qPrintable(task.GetOutcomeMessage());
        EXPECT_TRUE(task.GetOutcomeMessage().startsWith(QStringLiteral("The file ")))
            << qPrintable(task.GetOutcomeMessage());
        EXPECT_EQ(StateOf(path).bytes, before.bytes);
        EXPECT_EQ(DirectoryEntries(), QStringList{QStringLiteral("doc.kt")});
        QFile::remove(path);
    }
}

namespace {

quint32 Get(const QByteArray& bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | quint8(bytes[at + i]);
    return value;
}

void Put(QByteArray& bytes, qsizetype at, int size, quint32 value)
{
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        bytes[at + i] = char(value & 0xff);
}

} // namespace

// A real compacted file, damaged page by page as a bad disk or a bug would damage its copy: the
// check of the copy refuses each, where SQLite's structural check or the password row tells, and
// passes the whole one.
TEST_F(CompressTaskTest, TheCopyCheckRefusesDamagedPagesAndAMissingPasswordRow)
{
    QStringList sql = kFixture;
    sql << ManyRows(600, "url_notes", "printf('%.80c', 'n')");
    const QString path = MakeDocument(QStringLiteral("doc.kt"), sql);
    CCompressTask task;
    task.m_strPath = path;
    ASSERT_EQ(task.Run(), 1) << qPrintable(task.GetOutcomeMessage());
    const QByteArray whole = testsupport::ReadFile(path);
    const qsizetype pageSize = qsizetype(Get(whole, 16, 2));
    const auto page = [&](const char* table) {
        return ScalarOn(path, QStringLiteral("select rootpage from sqlite_master where name = '%1'")
                                  .arg(QLatin1String(table)))
            .toInt();
    };
    const qsizetype urls = (page("kt_url") - 1) * pageSize;
    const qsizetype guard = (page("nxdb_guard") - 1) * pageSize;
    ASSERT_EQ(whole[urls], char(0x05)) << "the bookmarks' root is an inner page";
    ASSERT_GE(Get(whole, urls + 3, 2), 2u);
    ASSERT_EQ(whole[guard], char(0x0d));

    struct SCase
    {
        const char* name;
        std::function<void(QByteArray&)> damage; // none: the whole copy
    };
    const SCase cases[] = {
        {"whole", {}},
        // Two leaves of as many rows: the count of rows stays, one leaf's rows are lost and the
        // other's doubled.
        {"an inner page pointing twice at one leaf",
         [&](QByteArray& b) {
             const auto child = [&](quint32 cell) { return urls + Get(b, urls + 12 + 2 * cell, 2); };
             const auto rows = [&](quint32 cell) {
                 return Get(b, (Get(b, child(cell), 4) - 1) * pageSize + 3, 2);
             };
             quint32 cell = 0;
             while (cell + 2 < Get(b, urls + 3, 2) && rows(cell) != rows(cell + 1))
                 ++cell;
             ASSERT_EQ(rows(cell), rows(cell + 1));
             Put(b, child(cell + 1), 4, Get(b, child(cell), 4));
         }},
        {"rowids out of order in a leaf",
         [&](QByteArray& b) {
             const qsizetype leaf = (Get(b, urls + Get(b, urls + 12, 2), 4) - 1) * pageSize;
             const quint32 cell = Get(b, leaf + 8, 2);
             Put(b, leaf + 8, 2, Get(b, leaf + 10, 2));
             Put(b, leaf + 10, 2, cell);
         }},
        {"a free list whose trunk is a page in use",
         [&](QByteArray& b) {
             Put(b, 32, 4, Get(b, urls + Get(b, urls + 12, 2), 4));
             Put(b, 36, 4, qMax<quint32>(Get(b, 36, 4), 1));
         }},
        {"the password table's page zeroed",
         [&](QByteArray& b) { b.replace(guard, pageSize, QByteArray(pageSize, 0)); }},
        {"the password table's page emptied",
         [&](QByteArray& b) {
             Put(b, guard + 1, 2, 0);
             Put(b, guard + 3, 2, 0);
             Put(b, guard + 5, 2, quint32(pageSize));
             b[guard + 7] = 0;
         }},
    };
    const QString copyPath = m_dir.FilePath(QStringLiteral("copy.kt"));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = whole;
        if (c.damage)
            c.damage(bytes);
        ASSERT_NE(bytes == whole, bool(c.damage));
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(copyPath + QLatin1String(suffix));
        ASSERT_TRUE(testsupport::WriteFile(copyPath, bytes));
        sqlite3* copy = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2(QFile::encodeName(copyPath).constData(), &copy, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        const QByteArray attach = "ATTACH DATABASE '" + QFile::encodeName(path) + "' AS src";
        ASSERT_EQ(sqlite3_exec(copy, attach.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        const QString damage = CCompressTask::CopyDamage(copy);
        sqlite3_close(copy);
        if (!c.damage)
            EXPECT_EQ(damage, QString());
        else if (c.name == std::string_view("the password table's page emptied"))
            EXPECT_EQ(damage, QStringLiteral("it does not hold the file's database password"));
        else
            EXPECT_FALSE(damage.isEmpty());
    }
}

// Tells whoever holds the document to let go, and to come back.
class CRecordingConnections final : public IDocumentConnections
{
public:
    explicit CRecordingConnections(CNXDBConnect& db, QString path) : m_db(db), m_strPath(std::move(path)) {}
    void CloseDocument() override
    {
        calls << QStringLiteral("close");
        m_db.Close();
    }
    bool ReopenDocument(QString* error) override
    {
        calls << QStringLiteral("reopen");
        const bool opened = m_db.OpenJet(m_strPath, QString(), GetDocumentDatabasePassword());
        if (!opened && error)
            *error = m_db.GetLastError();
        return opened;
    }
    QStringList calls;

private:
    CNXDBConnect& m_db;
    QString m_strPath;
};

TEST_F(CompressTaskTest, AConnectionWithChangesInItsWalIsClosedBeforeTheRenameAndSeesTheNewFile)
{
    const QString path = MakeFixture();
    CNXDBConnect db;
    ASSERT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()));
    // Kept in the WAL: no checkpoint runs while the connection is open.
    ASSERT_EQ(sqlite3_exec(db.GetHandle(),
                           "PRAGMA wal_autocheckpoint = 0; update kt_url set url_name = 'Late' "
                           "where url_id = 1000001",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(QFileInfo(path + QStringLiteral("-wal")).size() > 0);

    CRecordingConnections connections(db, path);
    CCompressTask task(&connections);
    task.m_strPath = path;
    ASSERT_EQ(task.Run(), 1) << qPrintable(task.GetOutcomeMessage());
    EXPECT_EQ(connections.calls, (QStringList{QStringLiteral("close"), QStringLiteral("reopen")}));

    // The change in the WAL was copied, and the connection reads the new file.
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(
                  db.GetHandle(),
                  "select url_name, (select count(*) from kt_url) from kt_url where url_id = 1000001", -1,
                  &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "Late");
    EXPECT_EQ(sqlite3_column_int(stmt, 1), 3);
    sqlite3_finalize(stmt);
    db.Close();
    EXPECT_EQ(testsupport::IntegrityCheck(path), QStringList{QStringLiteral("ok")});
}

TEST_F(CompressTaskTest, AKillAtAnyMomentLeavesTheOldFileOrTheNewOneWhole)
{
    QStringList sql = kFixture;
    sql << ManyRows(20000, "edit_flag", "case when i % 10 = 0 then 'D' else 'A' end");
    const QString path = MakeDocument(QStringLiteral("doc.kt"), sql);
    const int all = ScalarOn(path, QStringLiteral("select count(*) from kt_url")).toInt();
    const int kept = int(KeptRows(path, QStringLiteral("kt_url"), QStringLiteral("url_id")).size());
    const QStringList keptUrls = KeptRows(path, QStringLiteral("kt_url"), QStringLiteral("url_id"));

    // The child compacts the file again and again; the kill lands at a different point each time.
    const auto compactAgainAndAgain = [](const QString& file) {
        return [file](const CChildProcess::TReport& report) {
            for (int run = 0;; ++run) {
                report(run);
                CCompressTask task;
                task.m_strPath = file;
                if (task.Run() != 1)
                    return 2;
            }
        };
    };

    // How long one run takes in such a child (a forked child may be slower than this process,
    // under the sanitizers by far), on a copy aside: the kills spread over the first three runs.
    const QString probeDir = m_dir.FilePath(QStringLiteral("probe"));
    const QString probe = probeDir + QStringLiteral("/probe.kt");
    ASSERT_TRUE(QDir().mkpath(probeDir));
    ASSERT_TRUE(QFile::copy(path, probe));
    qint64 runUs = 0;
    {
        CChildProcess child(compactAgainAndAgain(probe));
        ASSERT_TRUE(child.IsStarted());
        int value = 0;
        ASSERT_TRUE(child.ReadReport(value, 60000));
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(child.ReadReport(value, 60000))
            << "the probe's compaction ended with " << child.ExitCode();
        runUs = timer.nsecsElapsed() / 1000;
        ASSERT_TRUE(child.Kill());
    }
    ASSERT_TRUE(QDir(probeDir).removeRecursively());

    constexpr int kRounds = 12;
    bool sawNew = false;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        CChildProcess child(compactAgainAndAgain(path));
        ASSERT_TRUE(child.IsStarted());
        int value = 0;
        ASSERT_TRUE(child.ReadReport(value, 60000));
        ::usleep(useconds_t(runUs * (round + 1) * 3 / kRounds));
        // On a machine busier now than when the run was timed no kill may have come after a
        // rename yet: the last round then waits for the child's second run, which starts once
        // the first has replaced the file.
        if (round == kRounds - 1 && !sawNew) {
            ASSERT_TRUE(child.ReadReport(value, 60000)) << "the compaction ended with " << child.ExitCode();
            EXPECT_EQ(value, 1);
        }
        ASSERT_TRUE(child.Kill()) << "the compaction ended with " << child.ExitCode();

        EXPECT_EQ(testsupport::IntegrityCheck(path), QStringList{QStringLiteral("ok")});
        const int urls = ScalarOn(path, QStringLiteral("select count(*) from kt_url")).toInt();
        EXPECT_TRUE(urls == all || urls == kept) << urls;
        sawNew = sawNew || urls == kept;
        EXPECT_EQ(KeptRows(path, QStringLiteral("kt_url"), QStringLiteral("url_id")), keptUrls);
        // What a killed run leaves is its own hidden copy, never a file of the user's.
        for (const QString& entry : DirectoryEntries())
            EXPECT_TRUE(entry == QLatin1String("doc.kt") ||
                        entry.startsWith(QLatin1String(".doc.kt.kestro-compact-")))
                << qPrintable(entry);
    }
    EXPECT_TRUE(sawNew) << "no kill came after a rename";
}

} // namespace

// Through a symbolic link the file it names is compacted and replaced, and the link stays one;
// a name as long as the folder takes is compacted beside itself; what killed compactions left
// beside the file goes, what one still running holds stays.
TEST_F(CompressTaskTest, CompactsALinksTargetAtAnyNameLengthAndRemovesWhatKilledRunsLeft)
{
    const QString longName = QString(240, u'l') + QStringLiteral(".kt");
    for (const QString& name : {QStringLiteral("s.kt"), longName}) {
        SCOPED_TRACE(name.size());
        ASSERT_TRUE(QDir(m_dir.Path()).mkpath(QStringLiteral("real")));
        ASSERT_TRUE(QDir(m_dir.Path()).mkpath(QStringLiteral("links")));
        const QString real = m_dir.FilePath(QStringLiteral("real/") + name);
        ASSERT_TRUE(QFile::rename(MakeFixture(), real));
        const QString link = m_dir.FilePath(QStringLiteral("links/") + name);
        ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(link).constData()), 0);

        // Two killed runs, and one still going in another process.
        const auto leaveSibling = [&] {
            testsupport::CChildProcess child([&](const testsupport::CChildProcess::TReport& report) {
                QString temp, error;
                report(nxdb::MakeSiblingFile(real, QStringLiteral("compact-"), &temp, &error) >= 0 ? 1 : 0);
                ::pause();
                return 0;
            });
            int made = 0;
            EXPECT_TRUE(child.ReadReport(made, 20000));
            EXPECT_EQ(made, 1);
            child.Kill();
        };
        leaveSibling();
        leaveSibling();
        testsupport::CChildProcess running([&](const testsupport::CChildProcess::TReport& report) {
            QString temp, error;
            report(nxdb::MakeSiblingFile(real, QStringLiteral("compact-"), &temp, &error) >= 0 ? 1 : 0);
            ::pause();
            return 0;
        });
        int made = 0;
        ASSERT_TRUE(running.ReadReport(made, 20000));
        const auto siblings = [&] {
            return QDir(m_dir.FilePath(QStringLiteral("real")))
                .entryList(QDir::Files | QDir::Hidden)
                .filter(QStringLiteral("compact-"));
        };
        ASSERT_EQ(siblings().size(), 3);

        CRecordingContext context;
        CCompressTask task;
        task.m_pProgressDlg = &context;
        task.m_strPath = link;
        ASSERT_EQ(task.Run(), 1) << qPrintable(task.GetOutcomeMessage());
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays a link";
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
        EXPECT_EQ(ScalarOn(real, QStringLiteral("select count(*) from kt_url")), QStringLiteral("3"))
            << "the rows it hid are gone from the target";
        EXPECT_EQ(siblings().size(), 1) << "the running one's file stays";
        running.Kill();
        CCompressTask again;
        again.m_strPath = link;
        EXPECT_EQ(again.Run(), 1) << qPrintable(again.GetOutcomeMessage());
        EXPECT_EQ(siblings().size(), 0);
        ASSERT_TRUE(QFile::remove(link));
        ASSERT_TRUE(QFile::remove(real));
    }
}

namespace {

// What the hooks below do to the page-sized writes that SQLite's own file layer makes to a
// compaction's copy (never its -wal, -shm or journal): it records where each went, and turns the
// chosen one into zeros, as a disk that garbles a write would. SQLite's system calls take no
// argument of the caller's, so this lives beside them.
struct SCopyWrites
{
    size_t pageSize = 0;
    int zeroed = -1;
    std::vector<off_t> offsets;
    sqlite3_syscall_ptr write = nullptr;
    sqlite3_syscall_ptr pwrite = nullptr;
    sqlite3_syscall_ptr pwrite64 = nullptr;
};
SCopyWrites g_copyWrites;

bool IsCopy(int fd)
{
    char target[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t size = ::readlink(link.constData(), target, sizeof target - 1);
    if (size <= 0)
        return false;
    const std::string_view path(target, size_t(size));
    const std::string_view name = path.substr(path.rfind('/') + 1);
    return name.find(".kestro-compact-") != std::string_view::npos && !name.ends_with("-wal") &&
           !name.ends_with("-shm") && !name.ends_with("-journal");
}

// The bytes to write in place of buffer.
const void* Written(int fd, const void* buffer, size_t size, off_t at, std::vector<char>& zeros)
{
    if (size != g_copyWrites.pageSize || !IsCopy(fd))
        return buffer;
    const int index = int(g_copyWrites.offsets.size());
    g_copyWrites.offsets.push_back(at);
    if (index != g_copyWrites.zeroed)
        return buffer;
    zeros.assign(size, 0);
    return zeros.data();
}

ssize_t HookWrite(int fd, const void* buffer, size_t size)
{
    std::vector<char> zeros;
    const void* bytes = Written(fd, buffer, size, ::lseek(fd, 0, SEEK_CUR), zeros);
    return reinterpret_cast<decltype(&::write)>(g_copyWrites.write)(fd, bytes, size);
}

ssize_t HookPwrite(int fd, const void* buffer, size_t size, off_t at)
{
    std::vector<char> zeros;
    const void* bytes = Written(fd, buffer, size, at, zeros);
    return reinterpret_cast<decltype(&::pwrite)>(g_copyWrites.pwrite)(fd, bytes, size, at);
}

ssize_t HookPwrite64(int fd, const void* buffer, size_t size, off64_t at)
{
    std::vector<char> zeros;
    const void* bytes = Written(fd, buffer, size, off_t(at), zeros);
    return reinterpret_cast<decltype(&::pwrite64)>(g_copyWrites.pwrite64)(fd, bytes, size, at);
}

// The hooks in SQLite's file layer while it lives.
class CCopyWriteHook final
{
public:
    CCopyWriteHook(size_t pageSize, int zeroed) : m_pVfs(sqlite3_vfs_find(nullptr))
    {
        g_copyWrites = {pageSize, zeroed, {}, nullptr, nullptr, nullptr};
        const std::pair<const char*, std::pair<sqlite3_syscall_ptr*, sqlite3_syscall_ptr>> calls[] = {
            {"write", {&g_copyWrites.write, reinterpret_cast<sqlite3_syscall_ptr>(&HookWrite)}},
            {"pwrite", {&g_copyWrites.pwrite, reinterpret_cast<sqlite3_syscall_ptr>(&HookPwrite)}},
            {"pwrite64", {&g_copyWrites.pwrite64, reinterpret_cast<sqlite3_syscall_ptr>(&HookPwrite64)}},
        };
        for (const auto& [name, call] : calls) {
            *call.first = m_pVfs->xGetSystemCall(m_pVfs, name);
            if (*call.first) {
                EXPECT_EQ(m_pVfs->xSetSystemCall(m_pVfs, name, call.second), SQLITE_OK) << name;
            }
        }
    }
    ~CCopyWriteHook() { m_pVfs->xSetSystemCall(m_pVfs, nullptr, nullptr); }
    CCopyWriteHook(const CCopyWriteHook&) = delete;
    CCopyWriteHook& operator=(const CCopyWriteHook&) = delete;

    const std::vector<off_t>& Offsets() const { return g_copyWrites.offsets; }

private:
    sqlite3_vfs* m_pVfs;
};

// The bookmarks the garbling tests compact: enough for pages of every kind.
QStringList GarbledFixture()
{
    QStringList sql = kFixture;
    sql << ManyRows(3000, "url_notes", "printf('%.60c', 'n')");
    return sql;
}

// A document compacted once unharmed under the hook: its bytes before, where each page write of
// its copy went, and the copy as it was written.
struct SUnharmedCopy
{
    bool compacted = false;
    QByteArray before;
    size_t pageSize = 0;
    std::vector<off_t> offsets;
    QByteArray copied;

    // A page written again later would mend its own damage.
    bool WrittenOnce(size_t write) const
    {
        return std::count(offsets.begin(), offsets.end(), offsets[write]) == 1;
    }
};

SUnharmedCopy CompactUnharmed(const QString& path)
{
    SUnharmedCopy unharmed;
    unharmed.before = testsupport::ReadFile(path);
    const quint32 pageField = Get(unharmed.before, 16, 2);
    unharmed.pageSize = pageField == 1 ? 65536 : pageField;
    CCopyWriteHook hook(unharmed.pageSize, -1);
    CCompressTask task;
    task.m_strPath = path;
    unharmed.compacted = task.Run() == 1;
    EXPECT_TRUE(unharmed.compacted) << qPrintable(task.GetOutcomeMessage());
    unharmed.offsets = hook.Offsets();
    unharmed.copied = testsupport::ReadFile(path);
    return unharmed;
}

struct SGarbledRun
{
    int result = -1;
    QString outcome;
    bool written = false; // the zeroed write came
};

// The document put back as it was before, compacted with the chosen write of its copy zeroed.
SGarbledRun CompactGarbled(const QString& path, const SUnharmedCopy& unharmed, int point)
{
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    EXPECT_TRUE(testsupport::WriteFile(path, unharmed.before));
    CCopyWriteHook hook(unharmed.pageSize, point);
    CCompressTask task;
    task.m_strPath = path;
    SGarbledRun run;
    run.result = task.Run();
    run.outcome = task.GetOutcomeMessage();
    run.written = hook.Offsets().size() > size_t(point);
    return run;
}

} // namespace

// One page of the copy written as zeros, at its first, a middle and its last page written once:
// the copy is read back from the file, so the compaction refuses and the document keeps its bytes.
TEST_F(CompressTaskTest, ACopyWithAPageGarbledOnItsWayToTheFileDoesNotReplaceTheDocument)
{
    const QString path = MakeDocument(QStringLiteral("doc.kt"), GarbledFixture());
    const SUnharmedCopy unharmed = CompactUnharmed(path);
    ASSERT_TRUE(unharmed.compacted);
    EXPECT_EQ(testsupport::IntegrityCheck(path), QStringList{QStringLiteral("ok")});
    std::vector<int> once;
    for (size_t i = 0; i < unharmed.offsets.size(); ++i) {
        if (unharmed.WrittenOnce(i))
            once.push_back(int(i));
    }
    ASSERT_GE(once.size(), 10u) << "the copy's pages went to the file in a way the hook does not see";

    for (const int point : {once.front(), once[once.size() / 2], once.back()}) {
        SCOPED_TRACE(point);
        const SGarbledRun run = CompactGarbled(path, unharmed, point);
        EXPECT_EQ(run.result, 0);
        ASSERT_TRUE(run.written) << "the chosen write came";
        EXPECT_TRUE(run.outcome.startsWith(QStringLiteral("The file "))) << qPrintable(run.outcome);
        EXPECT_TRUE(run.outcome.contains(QLatin1String("copy"))) << qPrintable(run.outcome);
        EXPECT_TRUE(testsupport::ReadFile(path) == unharmed.before) << "the document's bytes changed";
        EXPECT_EQ(DirectoryEntries(), QStringList{QStringLiteral("doc.kt")});
    }
}

// One page of the copy garbled so that the read-back's first count fails while the counts after it
// read: the outcome names that count's own error, as SQLite gives it for the same damage, not
// what the connection says once a later statement went well.
TEST_F(CompressTaskTest, ACopyRefusedAsDamagedNamesTheErrorOfTheCheckThatFailed)
{
    const QString path = MakeDocument(QStringLiteral("doc.kt"), GarbledFixture());
    const SUnharmedCopy unharmed = CompactUnharmed(path);
    ASSERT_TRUE(unharmed.compacted);
    const qsizetype pageSize = qsizetype(unharmed.pageSize);

    // The copy as the read-back finds it with one page lost, read by SQLite in the read-back's
    // order: the first page written once whose loss fails the folders' count alone.
    const QString probeDir = m_dir.FilePath(QStringLiteral("probe"));
    ASSERT_TRUE(QDir().mkpath(probeDir));
    const QString probe = probeDir + QStringLiteral("/probe.kt");
    int point = -1;
    QString expected;
    for (size_t i = 0; i < unharmed.offsets.size() && point < 0; ++i) {
        const qsizetype at = qsizetype(unharmed.offsets[i]);
        if (!unharmed.WrittenOnce(i) || at + pageSize > unharmed.copied.size())
            continue;
        QByteArray bytes = unharmed.copied;
        bytes.replace(at, pageSize, QByteArray(pageSize, 0));
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(probe + QLatin1String(suffix));
        ASSERT_TRUE(testsupport::WriteFile(probe, bytes));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(probe).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        QStringList failed;
        for (const char* count : {"select count(*) from main.kt_type", "select count(*) from main.kt_url",
                                  "select count(*) from main.kt_file"}) {
            sqlite3_stmt* stmt = nullptr;
            const bool read = sqlite3_prepare_v2(db, count, -1, &stmt, nullptr) == SQLITE_OK &&
                              sqlite3_step(stmt) == SQLITE_ROW;
            failed << (read ? QString() : QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        if (!failed[0].isEmpty() && failed[1].isEmpty() && failed[2].isEmpty()) {
            point = int(i);
            expected = failed[0];
        }
    }
    ASSERT_TRUE(QDir(probeDir).removeRecursively());
    ASSERT_GE(point, 0) << "no page of the copy fails the folders' count alone";
    ASSERT_NE(expected, QStringLiteral("not an error"));

    const SGarbledRun run = CompactGarbled(path, unharmed, point);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.outcome, QStringLiteral("The file %1 was not compacted: the copy is damaged (%2).")
                               .arg(QDir::toNativeSeparators(path), expected));
    EXPECT_TRUE(testsupport::ReadFile(path) == unharmed.before) << "the document's bytes changed";
    EXPECT_EQ(DirectoryEntries(), QStringList{QStringLiteral("doc.kt")});
}

namespace {

// Whether the process holds a descriptor of the file, as its /proc folder shows.
bool HoldsDescriptor(pid_t pid, const QString& path)
{
    struct stat file = {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return false;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat info = {};
        if (::stat(QFile::encodeName(fds + u'/' + fd).constData(), &info) == 0 &&
            info.st_dev == file.st_dev && info.st_ino == file.st_ino)
            return true;
    }
    return false;
}

// Whether a process other than this one holds a lock on any byte of the file.
bool LockedByAnother(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool locked = fd >= 0 && ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    if (fd >= 0)
        ::close(fd);
    return locked;
}

} // namespace

// Another program holds the document open through SQLite, idle after a read (its WAL empty) or
// having read nothing at all (a descriptor and no lock), and commits a change after the
// compaction's attempt: the change must be in the file, which SQLite finds whole. Without it the
// file is compacted.
TEST_F(CompressTaskTest, AFileAnotherProcessHoldsOpenIsNotReplacedAndItsNextChangeStays)
{
    enum class EHolder
    {
        None,
        AfterARead,
        WithNothingRead,
    };
    for (const EHolder holding : {EHolder::AfterARead, EHolder::WithNothingRead, EHolder::None}) {
        const bool held = holding != EHolder::None;
        SCOPED_TRACE(holding == EHolder::AfterARead        ? "held by another process after a read"
                     : holding == EHolder::WithNothingRead ? "held by another process that read nothing"
                                                           : "held by none");
        const QString path = MakeFixture();
        const QByteArray name = QFile::encodeName(path);
        int go[2] = {-1, -1};
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
        std::unique_ptr<CChildProcess> holder;
        if (held) {
            holder = std::make_unique<CChildProcess>([&](const CChildProcess::TReport& report) {
                ::close(go[1]);
                sqlite3* db = nullptr;
                if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
                    return 2;
                sqlite3_busy_timeout(db, 20000);
                if (holding == EHolder::AfterARead &&
                    sqlite3_exec(db, "select count(*) from kt_url", nullptr, nullptr, nullptr) != SQLITE_OK)
                    return 3;
                report(int(::getpid()));
                char byte = 0;
                while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
                }
                const int rc = sqlite3_exec(db,
                                            "insert into kt_url (url_id, url_name, url_type_id, edit_flag) "
                                            "values (4000000, 'Held', 1000003, 'A')",
                                            nullptr, nullptr, nullptr);
                report(rc == SQLITE_OK && sqlite3_close(db) == SQLITE_OK ? 1 : 0);
                return 0;
            });
            int pid = 0;
            ASSERT_TRUE(holder->ReadReport(pid, 20000));
            ASSERT_GT(pid, 0);
            ASSERT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0) << "its log is empty";
            ASSERT_TRUE(HoldsDescriptor(pid_t(pid), path));
            if (holding == EHolder::WithNothingRead) {
                EXPECT_FALSE(LockedByAnother(path)) << "it holds no lock on the file";
                EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm"))) << "nor has it opened the log";
            }
        }
        ::close(go[0]);
        struct stat original = {};
        ASSERT_EQ(::stat(name.constData(), &original), 0);

        CCompressTask task;
        task.m_strPath = path;
        const int result = task.Run();
        ::close(go[1]);
        struct stat after = {};
        ASSERT_EQ(::stat(name.constData(), &after), 0);
        if (!held) {
            EXPECT_EQ(result, 1) << qPrintable(task.GetOutcomeMessage());
            EXPECT_NE(after.st_ino, original.st_ino);
            EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("3"));
        } else {
            int committed = 0;
            ASSERT_TRUE(holder->ReadReport(committed, 20000))
                << "the holder ended with " << holder->ExitCode();
            EXPECT_EQ(committed, 1);
            EXPECT_EQ(result, 0);
            EXPECT_EQ(task.GetOutcomeMessage(),
                      QStringLiteral("The file %1 was not compacted: it is still in use "
                                     "by another program.")
                          .arg(QDir::toNativeSeparators(path)));
            EXPECT_EQ(after.st_ino, original.st_ino);
            // As SQLite reads the file once the holder is gone: its change, and every row it had.
            EXPECT_EQ(ScalarOn(path, QStringLiteral("select url_name from kt_url where url_id = 4000000")),
                      QStringLiteral("Held"));
            EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("6"));
        }
        EXPECT_EQ(testsupport::IntegrityCheck(path), QStringList{QStringLiteral("ok")});
        EXPECT_EQ(DirectoryEntries(), QStringList{QStringLiteral("doc.kt")});
        QFile::remove(path);
    }
}
