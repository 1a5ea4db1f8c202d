#include "tests/foundation/db/DbFixture.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBRecord.h"
#include "foundation/db/SiblingFile.h"
#include "resources/TemplateDatabase.h"
#include "tests/support/DocumentChecks.h"
#include "tests/support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtEndian>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::CTempDir;
using testsupport::ReadFile;
using testsupport::WriteFile;

const QString kCopyTag = QString::fromLatin1(nxdb::kCopyTag);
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
    {"sqlite in WAL mode without our tables",
     [](const QString& p) { MakeSqlite(p, "pragma journal_mode=wal; create table other (a int);"); },
     nullptr},
    {"document in WAL mode, wrong password",
     [](const QString& p) {
         WriteTemplateDatabase(p);
         MakeSqlite(p, "pragma journal_mode=wal;");
     },
     "not-the-password"},
    {"wrong password", [](const QString& p) { WriteTemplateDatabase(p); }, "not-the-password"},
    {"empty password", [](const QString& p) { WriteTemplateDatabase(p); }, ""},
};

using testsupport::kNobody;
using testsupport::RunAsNobody;

// Child bodies: 0 when the open behaves as it should, else the step that went wrong.
int ReadOnlyOpen(const QString& path, const QString& password, int folders)
{
    CNXDBConnect db;
    if (!db.OpenJet(path, QString(), password)) {
        std::fprintf(stderr, "%s", qPrintable(db.GetLastError()));
        return 1;
    }
    if (!db.IsReadOnly())
        return 2;
    CNXDBRecordset rs(&db);
    int count = -1;
    if (!rs.Open(QStringLiteral("select count(*) as n from kt_type")) ||
        !rs.GetFieldInt(QStringLiteral("n"), count))
        return 3;
    if (count != folders)
        return 4;
    CNXDBRecord record;
    if (!record.Open(QStringLiteral("kt_type"), QStringLiteral("type_id"), -1, &db) ||
        !record.SetString(QStringLiteral("type_name"), QStringLiteral("refused")))
        return 5;
    if (record.Save())
        return 6;
    return db.Close() ? 0 : 7;
}

int WritableOpen(const QString& path, const QString& password)
{
    CNXDBConnect db;
    if (!db.OpenJet(path, QString(), password)) {
        std::fprintf(stderr, "%s", qPrintable(db.GetLastError()));
        return 1;
    }
    if (db.IsReadOnly())
        return 2;
    CNXDBRecord record;
    if (!record.Open(QStringLiteral("kt_type"), QStringLiteral("type_id"), -1, &db) ||
        !record.SetString(QStringLiteral("type_name"), QStringLiteral("written by nobody")) ||
        !record.Save()) {
        std::fprintf(stderr, "%s", qPrintable(record.GetLastError()));
        return 3;
    }
    return db.Close() ? 0 : 4;
}

mode_t ModeOf(const QString& path)
{
    struct stat info = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << qPrintable(path);
    return info.st_mode & 07777;
}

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

// A connection's page cache is small, larger only while a long batch of writes asks for it, and
// a scan's pages are handed back when asked: the system keeps the file's pages anyway.
TEST_F(DbTest, ThePageCacheIsSmallGrowsForABatchAndIsHandedBackAfterAScan)
{
    EXPECT_EQ(Scalar(QStringLiteral("pragma cache_size")), QStringLiteral("-512"));
    m_db.SetBulkWriteCache(true);
    EXPECT_EQ(Scalar(QStringLiteral("pragma cache_size")), QStringLiteral("-2048"));
    m_db.SetBulkWriteCache(false);
    EXPECT_EQ(Scalar(QStringLiteral("pragma cache_size")), QStringLiteral("-512"));

    Exec(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < 4999) "
                        "insert into kt_url (url_id, url_name, url_notes) "
                        "select 1000000 + i, 'Row ' || i, printf('%.200c', 'n') from n"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from kt_url where url_notes like '%x%'")),
              QStringLiteral("0"));
    const auto cacheUsed = [this] {
        int used = 0, highest = 0;
        sqlite3_db_status(m_db.GetHandle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
        return used;
    };
    EXPECT_GT(cacheUsed(), 256 * 1024);
    m_db.ReleaseCacheMemory();
    EXPECT_LT(cacheUsed(), 64 * 1024);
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

TEST(NXDBConnectReadOnly, AFileThatIsNotWritableOpensWithNothingLeftBehind)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the opening code as uid 65534 (permission bits do not bind root)";
    const QString password = GetDocumentDatabasePassword(); // read now: the child has no secret store
    CTempDir dir;
    // A directory anyone may write: SQLite could make -wal and -shm files there if it wanted to.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.Path()).constData(), 0777), 0);
    // A name with what a URI would otherwise take for a query, a fragment or an escape.
    const QString name = QStringLiteral("shared ?mode=rw#x%41 书签.kt");
    const QString path = dir.FilePath(name);
    ASSERT_TRUE(WriteTemplateDatabase(path));
    const QByteArray file = QFile::encodeName(path);
    {
        CNXDBConnect db; // the first writable open puts the file in WAL mode
        ASSERT_TRUE(db.OpenJet(path, QString(), password));
        CNXDBRecordset rs(&db);
        ASSERT_TRUE(rs.Open(QStringLiteral("insert into kt_type (type_id, type_name) values (1, 'one')")));
    }
    // What the directory holds, as one text that reads well in a failure.
    auto entries = [&] {
        return QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
    };
    const std::string alone = name.toStdString();
    ASSERT_EQ(entries(), alone);

    // The owner makes the file read-only and opens it: it reads, refuses writes, leaves nothing.
    ASSERT_EQ(::chown(file.constData(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(file.constData(), 0444), 0);
    const int readOnly = RunAsNobody([&] { return ReadOnlyOpen(path, password, 1); });
    ASSERT_NE(readOnly, 100) << "could not drop to uid 65534";
    EXPECT_EQ(readOnly, 0);
    EXPECT_EQ(entries(), alone);

    // Made writable again, the file takes writes at once.
    ASSERT_EQ(::chmod(file.constData(), 0644), 0);
    EXPECT_EQ(RunAsNobody([&] { return WritableOpen(path, password); }), 0);
    EXPECT_EQ(entries(), alone);

    // Another user's file, open for writing by its owner meanwhile: read through the owner's WAL,
    // and the owner's files stay the owner's.
    ASSERT_EQ(::chown(file.constData(), 0, 0), 0);
    CNXDBConnect owner;
    ASSERT_TRUE(owner.OpenJet(path, QString(), password));
    CNXDBRecordset rs(&owner);
    ASSERT_TRUE(rs.Open(QStringLiteral("insert into kt_type (type_id, type_name) values (3, 'in the wal')")));
    EXPECT_EQ(RunAsNobody([&] { return ReadOnlyOpen(path, password, 3); }), 0);
    for (const char* suffix : {"-wal", "-shm"}) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat((file + suffix).constData(), &st), 0) << suffix;
        EXPECT_EQ(st.st_uid, 0u) << suffix;
    }
    ASSERT_TRUE(
        rs.Open(QStringLiteral("insert into kt_type (type_id, type_name) values (4, 'still writable')")));
    ASSERT_TRUE(owner.Close());

    // Not open anywhere: the other user reads it and leaves nothing.
    EXPECT_EQ(RunAsNobody([&] { return ReadOnlyOpen(path, password, 4); }), 0);
    EXPECT_EQ(entries(), alone);
}

TEST(NXDBConnectReadOnly, TheReadOnlyAttributeHoldsForRootToo)
{
    CTempDir dir;
    const QString path = dir.FilePath(QStringLiteral("marked.kt"));
    ASSERT_TRUE(WriteTemplateDatabase(path));
    const QByteArray file = QFile::encodeName(path);
    ASSERT_EQ(::chmod(file.constData(), 0444), 0);
    EXPECT_FALSE(CNXDBConnect::IsWritableFile(path));
    EXPECT_FALSE(CNXDBConnect::CanOpenForWriting(path));
    {
        CNXDBConnect db;
        ASSERT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()));
        EXPECT_TRUE(db.IsReadOnly());
        CNXDBRecordset rs(&db);
        EXPECT_FALSE(rs.Open(QStringLiteral("insert into kt_type (type_id, type_name) values (1, 'one')")));
    }
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    ASSERT_EQ(::chmod(file.constData(), 0644), 0);
    EXPECT_TRUE(CNXDBConnect::CanOpenForWriting(path));
    EXPECT_FALSE(CNXDBConnect::IsWritableFile(dir.FilePath(QStringLiteral("none.kt"))));
}

TEST(NXDBConnectCreate, OnlyOneOfTwoCreatorsSucceeds)
{
    CTempDir dir;
    const QString existing = dir.FilePath(QStringLiteral("there.kt"));
    ASSERT_TRUE(WriteFile(existing, "someone's file"));
    QString error;
    EXPECT_FALSE(CNXDBConnect::CreateDatabase(existing, QStringLiteral("create table t (a int);"),
                                              QStringLiteral("pw"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("already exists"))) << qPrintable(error);
    EXPECT_EQ(ReadFile(existing), QByteArray("someone's file"));

    constexpr int kRounds = 20;
    constexpr int kCreators = 4;
    for (int round = 0; round < kRounds; ++round) {
        const QString path = dir.FilePath(QStringLiteral("new%1.kt").arg(round));
        std::atomic<int> created{0};
        std::vector<std::thread> creators;
        for (int i = 0; i < kCreators; ++i) {
            creators.emplace_back([&] {
                QString ignored;
                if (CNXDBConnect::CreateDatabase(path, QStringLiteral("create table t (a int);"),
                                                 QStringLiteral("pw"), &ignored))
                    ++created;
            });
        }
        for (std::thread& t : creators)
            t.join();
        EXPECT_EQ(created.load(), 1) << "round " << round;
    }
}

// Copies are made beside the document under a new name each time, also in processes forked from
// one parent and with the files of killed runs still there; the copy keeps no temporary file.
TEST_F(DbTest, CopiesBesideADocumentNeverShareANameAcrossForkedProcesses)
{
    constexpr int kChildren = 20;
    const QString document = m_path;
    for (int i = 0; i < kChildren; ++i) {
        // Each child leaves its file behind, as a killed copy would.
        testsupport::CChildProcess child([&document](const testsupport::CChildProcess::TReport&) {
            QString path, error;
            return nxdb::MakeSiblingFile(document, kCopyTag, &path, &error) >= 0 ? 0 : 1;
        });
        ASSERT_TRUE(child.IsStarted());
        while (child.IsRunning())
            QThread::msleep(5);
        ASSERT_EQ(child.ExitCode(), 0) << "child " << i;
    }
    const QStringList pattern{QStringLiteral(".") + QFileInfo(m_path).fileName() +
                              QStringLiteral(".kestro-") + kCopyTag + QStringLiteral("??????")};
    const QDir folder(m_dir.Path());
    EXPECT_EQ(folder.entryList(pattern, QDir::Files | QDir::Hidden).size(), kChildren);

    const QString copy = m_dir.FilePath(QStringLiteral("copy.kt"));
    ASSERT_TRUE(m_db.CopyDatabaseTo(copy)) << qPrintable(m_db.GetLastError());
    EXPECT_EQ(folder.entryList({QStringLiteral(".copy.kt.*")}, QDir::Files | QDir::Hidden).size(), 0);
    CNXDBConnect reopened;
    EXPECT_TRUE(reopened.OpenJet(copy, QString(), GetDocumentDatabasePassword()))
        << qPrintable(reopened.GetLastError());
    // A copy that cannot be put in place (a folder holds the name) is removed again.
    ASSERT_TRUE(QDir(m_dir.Path()).mkdir(QStringLiteral("taken.kt")));
    EXPECT_FALSE(m_db.CopyDatabaseTo(m_dir.FilePath(QStringLiteral("taken.kt"))));
    EXPECT_EQ(folder.entryList({QStringLiteral(".taken.kt.*")}, QDir::Files | QDir::Hidden).size(), 0);
    QString path, error;
    EXPECT_LT(
        nxdb::MakeSiblingFile(m_dir.FilePath(QStringLiteral("no/such/doc.kt")), kCopyTag, &path, &error), 0);
    EXPECT_FALSE(error.isEmpty());
}

// A document holds its user's web logins: what the program makes is its owner's alone, and a
// file it replaces keeps the mode it had.
TEST_F(DbTest, NewDocumentsAndCopiesAreTheOwnersAloneAndAReplacedFileKeepsItsMode)
{
    const mode_t mask = ::umask(022);
    const QString created = m_dir.FilePath(QStringLiteral("created.kt"));
    QString error;
    ASSERT_TRUE(CNXDBConnect::CreateDatabase(created, QStringLiteral("create table t (a int);"),
                                             QStringLiteral("pw"), &error))
        << qPrintable(error);
    EXPECT_EQ(ModeOf(created), mode_t(0600));
    const QString fromTemplate = m_dir.FilePath(QStringLiteral("template.kt"));
    ASSERT_TRUE(WriteTemplateDatabase(fromTemplate));
    EXPECT_EQ(ModeOf(fromTemplate), mode_t(0600));
    const QString copy = m_dir.FilePath(QStringLiteral("copy.kt"));
    ASSERT_TRUE(m_db.CopyDatabaseTo(copy)) << qPrintable(m_db.GetLastError());
    EXPECT_EQ(ModeOf(copy), mode_t(0600));

    for (const QString& replaced : {fromTemplate, copy})
        ASSERT_EQ(::chmod(QFile::encodeName(replaced).constData(), 0640), 0);
    ASSERT_TRUE(WriteTemplateDatabase(fromTemplate));
    EXPECT_EQ(ModeOf(fromTemplate), mode_t(0640));
    ASSERT_TRUE(m_db.CopyDatabaseTo(copy)) << qPrintable(m_db.GetLastError());
    EXPECT_EQ(ModeOf(copy), mode_t(0640));
    ::umask(mask);
}

// A copy that fills the disk is removed with the journal SQLite made beside it, and the connection
// says why.
TEST_F(DbTest, ACopyOntoAFullDiskLeavesNothingBehindAndSaysWhy)
{
    Exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
                        "insert into kt_url (url_id, url_name, url_address, url_type_id) select i, 'n', "
                        "'https://x.example/' || hex(zeroblob(500)), 0 from n"));
    const QString full = m_dir.FilePath(QStringLiteral("full"));
    testsupport::CFullDisk disk(full, 64);
    if (!disk.IsReady())
        GTEST_SKIP() << "needs root, to mount a small file system";
    EXPECT_FALSE(m_db.CopyDatabaseTo(full + QStringLiteral("/copy.kt")));
    EXPECT_TRUE(m_db.GetLastError().contains(QStringLiteral("database or disk is full")))
        << qPrintable(m_db.GetLastError());
    EXPECT_EQ(QDir(full).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
}

// The copies of runs killed before they were put in place are removed by the next copy to that
// name, whatever its length; a copy another process is still making stays.
TEST_F(DbTest, ACopyRemovesWhatKilledCopiesLeftAndKeepsOneStillBeingMade)
{
    for (const QString& name : {QStringLiteral("copy.kt"), QString(248, u'n') + QStringLiteral(".kt")}) {
        SCOPED_TRACE(name.size());
        const QString target = m_dir.FilePath(name);
        // A killed copy in mid-write, an empty one, and one another process is making now.
        for (int i = 0; i < 2; ++i) {
            testsupport::CChildProcess killed([&](const testsupport::CChildProcess::TReport& report) {
                QString path, error;
                const int fd = nxdb::MakeSiblingFile(target, kCopyTag, &path, &error);
                if (i == 0)
                    MakeSqlite(path, "create table t (a int);");
                report(fd >= 0 ? 1 : 0);
                ::pause();
                return 0;
            });
            int made = 0;
            ASSERT_TRUE(killed.ReadReport(made, 20000));
            ASSERT_EQ(made, 1);
            ASSERT_TRUE(killed.Kill());
        }
        testsupport::CChildProcess running([&](const testsupport::CChildProcess::TReport& report) {
            QString path, error;
            report(nxdb::MakeSiblingFile(target, kCopyTag, &path, &error) >= 0 ? 1 : 0);
            ::pause();
            return 0;
        });
        int made = 0;
        ASSERT_TRUE(running.ReadReport(made, 20000));
        ASSERT_EQ(made, 1);
        const QDir folder(m_dir.Path());
        const auto leftovers = [&] {
            QStringList found;
            for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden)) {
                if (entry.startsWith(QStringLiteral(".") + name.left(100)) && entry != name)
                    found << entry;
            }
            return found;
        };
        ASSERT_EQ(leftovers().size(), 3);
        // Not the program's: a user's file of the same shape but other contents.
        const QString userFile =
            leftovers().front().left(leftovers().front().size() - 6) + QStringLiteral("userFl");
        ASSERT_TRUE(WriteFile(m_dir.FilePath(userFile), "my notes"));

        ASSERT_TRUE(m_db.CopyDatabaseTo(target)) << qPrintable(m_db.GetLastError());
        EXPECT_EQ(leftovers().size(), 2) << leftovers().join(u' ').toStdString();
        EXPECT_TRUE(leftovers().contains(userFile));
        ASSERT_TRUE(running.Kill());
        ASSERT_TRUE(m_db.CopyDatabaseTo(target)) << qPrintable(m_db.GetLastError());
        EXPECT_EQ(leftovers(), QStringList{userFile});
        CNXDBConnect copy;
        EXPECT_TRUE(copy.OpenJet(target, QString(), GetDocumentDatabasePassword()))
            << qPrintable(copy.GetLastError());
    }
}

// SQLite reads a log up to its first bad frame and drops what follows without a word, and none of
// it when the header is bad; a writer would then checkpoint what it read and delete the log. Such
// a file is only read, and its log stays as it was; a log cut in its last, uncommitted frame, or
// with a bad last commit frame (what a crash in mid-commit leaves), is no damage.
TEST_F(DbTest, ALogWithCommitsBehindABadFrameOrHeaderOpensReadOnlyAndIsKept)
{
    struct SCase
    {
        const char* name;
        void (*damage)(QByteArray& log);
        bool damaged;
    };
    const SCase cases[] = {
        {"a bad byte in the first frame's page", [](QByteArray& log) { log[32 + 24 + 100] ^= 0x5a; }, true},
        {"a bad header checksum", [](QByteArray& log) { log[24] ^= 0x5a; }, true},
        {"a bad byte in the header's salt", [](QByteArray& log) { log[17] ^= 0x5a; }, true},
        {"random bytes over the header",
         [](QByteArray& log) {
             QRandomGenerator random(7);
             for (int i = 0; i < 32; ++i)
                 log[i] = char(random.bounded(256));
         },
         true},
        {"the first sector zeroed", [](QByteArray& log) { log.replace(0, 512, QByteArray(512, '\0')); },
         true},
        {"the last frame cut in half", [](QByteArray& log) { log.chop(512); }, false},
        {"a bad byte in the last commit frame", [](QByteArray& log) { log[log.size() - 100] ^= 0x5a; },
         false},
        {"a whole log", [](QByteArray&) {}, false},
    };
    ASSERT_TRUE(m_db.Close());
    int round = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = MakeDocument(QStringLiteral("logged%1.kt").arg(round++));
        testsupport::LeaveInLog(
            path, {QStringLiteral("insert into kt_type (type_id, type_name) values (1, 'one')"),
                   QStringLiteral("insert into kt_type (type_id, type_name) values (2, 'two')"),
                   QStringLiteral("insert into kt_type (type_id, type_name) values (3, 'three')")});
        const QString log = path + QStringLiteral("-wal");
        QByteArray bytes = ReadFile(log);
        ASSERT_GT(bytes.size(), 32 + 3 * (24 + 1024));
        c.damage(bytes);
        ASSERT_TRUE(WriteFile(log, bytes));

        CNXDBConnect db;
        ASSERT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()))
            << qPrintable(db.GetLastError());
        EXPECT_EQ(db.IsReadOnly(), c.damaged);
        EXPECT_EQ(db.GetDamage().contains(QStringLiteral("log")), c.damaged) << qPrintable(db.GetDamage());
        ASSERT_TRUE(db.Close());
        if (c.damaged)
            EXPECT_EQ(ReadFile(log), bytes) << "the log is kept as it is";
        else
            EXPECT_FALSE(QFileInfo::exists(log)) << "checkpointed and removed as always";
    }
}

namespace {

void ExecSqlite(sqlite3* db, const QString& sql)
{
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK)
        << qPrintable(sql) << ": " << (message ? message : "");
    sqlite3_free(message);
}

// How the log behind the header came about.
enum class ELogShape
{
    OneRound,       // three commits of a folder each
    NewRound,       // a new round of three such commits over the start of a longer one
    NewRoundOfPage, // a new round of one commit of one page over the start of a longer one
    SixCommits,     // six commits of a folder each
    TwoPages,       // one commit of two pages, over a file that holds commit 1
    SpillAfter,     // three commits of a folder each, then the rolled-back transaction
};

// A document of the given page size, its log left by SQLite as a killed program leaves it; commit
// n adds the folder "commit n", or gives the file that title. A new round: one commit, a
// transaction too large for the page cache rolled back, a checkpoint, and the rest of the commits
// in the log's next round, which overwrites only the start of the longer round before it.
void MakeLoggedDocument(const QString& path, int pageSize, ELogShape shape)
{
    QString error;
    ASSERT_TRUE(WriteTemplateDatabase(path, &error)) << qPrintable(error);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ExecSqlite(db, QStringLiteral("pragma journal_mode=delete; pragma page_size=%1; vacuum").arg(pageSize));
    ExecSqlite(
        db, QStringLiteral("pragma journal_mode=wal; pragma wal_autocheckpoint=0; pragma cache_size=-512"));
    const auto commit = [db, shape](int n) {
        ExecSqlite(db, shape == ELogShape::NewRoundOfPage
                           ? QStringLiteral("update kt_file set file_title = 'commit %1'").arg(n)
                           : QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (%1, "
                                            "'commit %1', 0)")
                                 .arg(n));
    };
    // Spilled into the log before the rollback, some pages rewritten in place once spilled.
    const auto rolledBack = [db] {
        ExecSqlite(db, QStringLiteral("begin"));
        ExecSqlite(db, QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id) with "
                                      "recursive n(i) as (select 1 union all select i + 1 from n where i < "
                                      "3000) select i, 'bookmark ' || i, 'http://h' || i || '.test/' || "
                                      "hex(randomblob(40)), 1 from n"));
        ExecSqlite(db, QStringLiteral("rollback"));
    };
    commit(1);
    if (shape == ELogShape::TwoPages) {
        ExecSqlite(db, QStringLiteral("pragma wal_checkpoint(truncate); update kt_file set file_title = "
                                      "'commit 2', is_valid = 'N'"));
    } else if (shape == ELogShape::NewRound || shape == ELogShape::NewRoundOfPage) {
        rolledBack();
        ExecSqlite(db, QStringLiteral("pragma wal_checkpoint(passive)"));
    }
    const int last = shape == ELogShape::TwoPages         ? 0
                     : shape == ELogShape::NewRoundOfPage ? 2
                     : shape == ELogShape::NewRound       ? 4
                     : shape == ELogShape::SixCommits     ? 6
                                                          : 3;
    for (int n = 2; n <= last; ++n)
        commit(n);
    if (shape == ELogShape::SpillAfter)
        rolledBack();
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
}

// Where the commit frames of a log as SQLite wrote it begin.
QList<qsizetype> CommitFrames(const QByteArray& log)
{
    const qsizetype frameSize = qFromBigEndian<quint32>(log.constData() + 8) + 24;
    QList<qsizetype> frames;
    for (qsizetype at = 32; at + frameSize <= log.size(); at += frameSize) {
        if (qFromBigEndian<quint32>(log.constData() + at + 4) != 0)
            frames << at;
    }
    return frames;
}

// The last commit SQLite itself reads from the document's bytes with this log beside them, on a
// copy in a directory of its own.
int LastCommitSqliteReads(const QString& dir, const QByteArray& main, const QByteArray& log)
{
    EXPECT_TRUE(QDir().mkpath(dir));
    const QString path = dir + QStringLiteral("/copy.kt");
    EXPECT_TRUE(WriteFile(path, main));
    EXPECT_TRUE(WriteFile(path + QStringLiteral("-wal"), log));
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    int last = -1;
    if (sqlite3_prepare_v2(db,
                           "select coalesce(max(cast(substr(name, 8) as integer)), 0) from (select type_name "
                           "as name from kt_type union all select file_title from kt_file) where name like "
                           "'commit %'",
                           -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        last = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return last;
}

} // namespace

// A damaged log header makes SQLite read none of the log. Whatever lies behind the header (one
// round of frames, or a new round over the start of an older, longer one), the open is read-only
// exactly when SQLite would read fewer commits than from the log as it was written, and then the
// log is kept.
TEST_F(DbTest, ALogBehindADamagedHeaderIsJudgedByWhatSQLiteWouldHaveRead)
{
    struct SCase
    {
        QString name;
        int pageSize;
        ELogShape shape;
        void (*damage)(QByteArray& log); // nullptr: the log as SQLite wrote it
    };
    const auto checksum = [](QByteArray& log) { log[24] = char(log[24] ^ 0x5a); };
    const auto salt = [](QByteArray& log) { log[17] = char(log[17] ^ 0x5a); };
    const auto random = [](QByteArray& log) {
        QRandomGenerator bytes(7);
        for (int i = 0; i < 32; ++i)
            log[i] = char(bytes.bounded(256));
    };
    const auto sector = [](QByteArray& log) { log.replace(0, 512, QByteArray(512, '\0')); };
    // SQLite stops at the fifth commit and reads nothing of the sixth, whose salt no longer
    // matches the header's.
    const auto lastTwo = [](QByteArray& log) {
        const QList<qsizetype> commits = CommitFrames(log);
        ASSERT_EQ(commits.size(), 6);
        log[commits[4] + 24 + 100] = char(log[commits[4] + 24 + 100] ^ 0x5a);
        log[commits[5] + 9] = char(log[commits[5] + 9] ^ 0x5a);
    };
    // The last commit frame, followed by the rolled-back transaction's frames, reads as no
    // commit.
    const auto lastMark = [](QByteArray& log) {
        const QList<qsizetype> commits = CommitFrames(log);
        ASSERT_EQ(commits.size(), 3);
        log.replace(commits[2] + 4, 4, QByteArray(4, '\0'));
    };
    QList<SCase> cases;
    for (const int pageSize : {512, 4096, 65536}) {
        const QString size = QStringLiteral(", page size %1").arg(pageSize);
        cases
            << SCase{QStringLiteral("a bad header checksum") + size, pageSize, ELogShape::OneRound, checksum}
            << SCase{QStringLiteral("a bad byte in the salt") + size, pageSize, ELogShape::OneRound, salt}
            << SCase{QStringLiteral("random bytes over the header") + size, pageSize, ELogShape::OneRound,
                     random}
            << SCase{QStringLiteral("the first sector zeroed") + size, pageSize, ELogShape::OneRound, sector}
            << SCase{QStringLiteral("a new round over a longer one, a bad byte in the salt") + size, pageSize,
                     ELogShape::NewRound, salt}
            << SCase{QStringLiteral("a new round of one page over a longer one, a bad byte in the salt") +
                         size,
                     pageSize, ELogShape::NewRoundOfPage, salt}
            << SCase{QStringLiteral("a new round of one page over a longer one, a bad header checksum") +
                         size,
                     pageSize, ELogShape::NewRoundOfPage, checksum}
            << SCase{QStringLiteral(
                         "a new round of one page over a longer one, random bytes over the header") +
                         size,
                     pageSize, ELogShape::NewRoundOfPage, random}
            << SCase{QStringLiteral("a new round over a longer one, random bytes over the header") + size,
                     pageSize, ELogShape::NewRound, random}
            << SCase{QStringLiteral("a new round over a longer one, the first sector zeroed") + size,
                     pageSize, ELogShape::NewRound, sector}
            << SCase{QStringLiteral("a new round of one page over a longer one, the first sector zeroed") +
                         size,
                     pageSize, ELogShape::NewRoundOfPage, sector}
            << SCase{QStringLiteral("a bad byte in the page of the fifth of six commit frames and in "
                                    "the salt of the sixth") +
                         size,
                     pageSize, ELogShape::SixCommits, lastTwo}
            << SCase{QStringLiteral("one commit of two pages, the first sector zeroed") + size, pageSize,
                     ELogShape::TwoPages, sector}
            << SCase{QStringLiteral("the last commit's mark cleared, a rolled-back transaction after it") +
                         size,
                     pageSize, ELogShape::SpillAfter, lastMark}
            << SCase{QStringLiteral("the last commit frame damaged, a rolled-back transaction after it") +
                         size,
                     pageSize, ELogShape::SpillAfter,
                     [](QByteArray& log) {
                         const QList<qsizetype> commits = CommitFrames(log);
                         ASSERT_EQ(commits.size(), 3);
                         log[commits[2] + 24 + 7] = char(log[commits[2] + 24 + 7] ^ 0x5a);
                     }}
            << SCase{QStringLiteral("the last commit frame made to look an earlier round's, a rolled-back "
                                    "transaction after it") +
                         size,
                     pageSize, ELogShape::SpillAfter,
                     [](QByteArray& log) {
                         const QList<qsizetype> commits = CommitFrames(log);
                         ASSERT_EQ(commits.size(), 3);
                         char* frame = log.data() + commits[2];
                         qToBigEndian<quint32>(qFromBigEndian<quint32>(log.constData() + 16) - 1, frame + 8);
                         frame[12] = char(frame[12] ^ 0x5a);
                         frame[24 + 7] = char(frame[24 + 7] ^ 0x5a);
                     }}
            << SCase{QStringLiteral("a whole log") + size, pageSize, ELogShape::OneRound, nullptr}
            << SCase{QStringLiteral("a whole log with a rolled-back transaction after its commits") + size,
                     pageSize, ELogShape::SpillAfter, nullptr}
            << SCase{QStringLiteral("a whole log of six commits") + size, pageSize, ELogShape::SixCommits,
                     nullptr}
            << SCase{QStringLiteral("a whole log of one commit of two pages") + size, pageSize,
                     ELogShape::TwoPages, nullptr}
            << SCase{QStringLiteral("a whole new round over a longer one") + size, pageSize,
                     ELogShape::NewRound, nullptr}
            << SCase{QStringLiteral("a whole new round of one page over a longer one") + size, pageSize,
                     ELogShape::NewRoundOfPage, nullptr};
    }
    ASSERT_TRUE(m_db.Close());
    int round = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(qPrintable(c.name));
        const QString path = m_dir.FilePath(QStringLiteral("logged%1.kt").arg(round));
        MakeLoggedDocument(path, c.pageSize, c.shape);
        const QString log = path + QStringLiteral("-wal");
        const QByteArray main = ReadFile(path);
        const QByteArray written = ReadFile(log);
        if (c.shape == ELogShape::TwoPages) {
            ASSERT_EQ(written.size(), 32 + 2 * (24 + c.pageSize)) << "one commit of two pages";
        }
        QByteArray bytes = written;
        if (c.damage)
            c.damage(bytes);
        ASSERT_TRUE(WriteFile(log, bytes));

        const QString truth = m_dir.FilePath(QStringLiteral("truth%1").arg(round++));
        const int fromWritten = LastCommitSqliteReads(truth + QStringLiteral("/written"), main, written);
        const int fromDamaged = LastCommitSqliteReads(truth + QStringLiteral("/damaged"), main, bytes);
        ASSERT_GE(fromWritten, 2);
        const bool fewer = fromDamaged < fromWritten;

        CNXDBConnect db;
        ASSERT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()))
            << qPrintable(db.GetLastError());
        const bool told = db.IsReadOnly() && db.GetDamage().contains(QStringLiteral("log"));
        EXPECT_EQ(told, fewer) << "SQLite reads to commit " << fromDamaged << " of " << fromWritten << "; "
                               << qPrintable(db.GetDamage());
        EXPECT_EQ(db.GetUnreadLog(), told ? db.GetDamage() : QString());
        if (told) {
            EXPECT_TRUE(
                db.GetDamage().contains(QStringLiteral("; %1 committed ").arg(fromWritten - fromDamaged)))
                << "as many as SQLite reads fewer: " << qPrintable(db.GetDamage());
        }
        ASSERT_TRUE(db.Close());
        if (told) {
            EXPECT_EQ(ReadFile(log), bytes) << "the log is kept byte for byte";
            EXPECT_EQ(ReadFile(path), main);
        } else {
            EXPECT_EQ(LastCommitSqliteReads(truth + QStringLiteral("/after"), ReadFile(path), ReadFile(log)),
                      fromWritten);
        }
    }
}

// A log without its -shm in a folder this user may not write can not be read (SQLite opens the
// file as it stands): the open says so.
TEST_F(DbTest, ALogThatCanNotBeReadIsToldOf)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the opening code as uid 65534";
    const QString password = GetDocumentDatabasePassword();
    ASSERT_TRUE(m_db.Close());
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.Path()).constData(), 0755), 0);
    const QString path = MakeDocument(QStringLiteral("logged.kt"));
    testsupport::LeaveInLog(path,
                            {QStringLiteral("insert into kt_type (type_id, type_name) values (1, 'one')")});
    ASSERT_TRUE(QFile::remove(path + QStringLiteral("-shm")));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    const int code = testsupport::RunAsNobody([&] {
        CNXDBConnect db;
        if (!db.OpenJet(path, QString(), password))
            return 1;
        if (!db.IsReadOnly())
            return 2;
        return db.GetNotice().contains(QStringLiteral("can not be read")) ? 0 : 3;
    });
    ASSERT_NE(code, 100) << "could not drop to uid 65534";
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm")));
}
