// What Save As and the compact clean up beside their target before they copy: only what a run of
// theirs left, never a file of the user's or of another program, never a document open here.
#include "tests/exchange/ExchangeFixture.h"

#include "exchange/CompressTask.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/db/SiblingFile.h"
#include "store/BMDBTree.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Whether any process holds a lock on the bytes of the file, asked from a forked child: a child
// holds none of this process's locks, so this process's own count for it.
bool IsLocked(const QString& path, off_t start, off_t length)
{
    const QByteArray name = QFile::encodeName(path);
    testsupport::CChildProcess child([&](const testsupport::CChildProcess::TReport& report) {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = start;
        lock.l_len = length;
        report(fd >= 0 && ::fcntl(fd, F_GETLK, &lock) == 0 ? (lock.l_type != F_UNLCK ? 1 : 0) : 2);
        return 0;
    });
    int locked = -1;
    EXPECT_TRUE(child.ReadReport(locked, 20000));
    EXPECT_NE(locked, 2) << qPrintable(path);
    return locked == 1;
}

// The locks a connection in WAL mode holds while it is open: its shared lock on the database (the
// range above SQLite's pending byte) and on the -shm's byte that marks it as a user of the log.
bool HoldsItsLocks(const QString& path)
{
    return IsLocked(path, 0x40000002, 510) && IsLocked(path + QStringLiteral("-shm"), 128, 1);
}

enum class EMade
{
    UserFile,     // a user's own copy of the document
    Partial,      // the first part of one, as a copier's temporary file holds
    OpenDocument, // a copy open here as a document, with a committed change in its log
    KilledCopy,   // what a copy of ours left when it was killed, its journal beside it
    LostJournal,  // the journal of a copy of ours that is gone
};

struct SLeftoverCase
{
    const char* name; // nullptr: the name the program makes with the tag
    const char* tag;
    EMade made;
    bool stays;
};

const SLeftoverCase kLeftovers[] = {
    {".copy.kt.backup", nullptr, EMade::UserFile, true},
    {".copy.kt.Ab3dE9", nullptr, EMade::Partial, true},
    {".copy.kt.before", nullptr, EMade::OpenDocument, true},
    {".copy.kt.kestro-copy-Op3nEd", nullptr, EMade::OpenDocument, true},
    {".copy.kt.kestro-compact-Op3nEd", nullptr, EMade::OpenDocument, true},
    {nullptr, nxdb::kCopyTag, EMade::KilledCopy, false},
    {nullptr, "compact-", EMade::KilledCopy, false},
    {".copy.kt.kestro-copy-Fa1led-journal", nullptr, EMade::LostJournal, false},
};

constexpr int kChangedFolder = 4242;

} // namespace

TEST_F(ExchangeTest, SaveAsAndTheCompactRemoveOnlyTheirOwnLeftoversAndNeverAnOpenDocument)
{
    const QString source = MakeDocument(QStringLiteral("doc.kt"));
    const QByteArray document = ReadFile(source);
    const QString target = m_dir.FilePath(QStringLiteral("copy.kt"));
    std::vector<QString> paths;
    std::vector<std::unique_ptr<CNXDBConnect>> open;
    for (const SLeftoverCase& c : kLeftovers) {
        QString path = c.name ? m_dir.FilePath(QString::fromLatin1(c.name)) : QString();
        switch (c.made) {
        case EMade::UserFile:
            ASSERT_TRUE(WriteFile(path, document));
            break;
        case EMade::Partial:
            ASSERT_TRUE(WriteFile(path, document.left(4096)));
            break;
        case EMade::OpenDocument: {
            ASSERT_TRUE(WriteFile(path, document));
            auto& db = open.emplace_back(std::make_unique<CNXDBConnect>());
            ASSERT_TRUE(db->OpenJet(path, QString(), GetDocumentDatabasePassword()))
                << qPrintable(db->GetLastError());
            CNXDBRecordset rs(db.get());
            ASSERT_TRUE(
                rs.Open(QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (%1, "
                                       "'kept', 0)")
                            .arg(kChangedFolder)))
                << qPrintable(rs.GetLastError());
            ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
            ASSERT_TRUE(HoldsItsLocks(path));
            break;
        }
        case EMade::KilledCopy: {
            QString error;
            const int fd = nxdb::MakeSiblingFile(target, QString::fromLatin1(c.tag), &path, &error);
            ASSERT_GE(fd, 0) << qPrintable(error);
            ASSERT_TRUE(WriteFile(path, document));
            ASSERT_TRUE(WriteFile(path + QStringLiteral("-journal"), QByteArray(512, '\0')));
            ::close(fd); // as the kill does
            break;
        }
        case EMade::LostJournal:
            ASSERT_TRUE(WriteFile(path, QByteArray(512, '\0')));
            break;
        }
        paths.push_back(path);
    }

    CNXDBConnect saving;
    ASSERT_TRUE(saving.OpenJet(source, QString(), GetDocumentDatabasePassword()));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(saving.CopyDatabaseTo(target)) << qPrintable(saving.GetLastError());
        CCompressTask compact;
        compact.m_strPath = target;
        ASSERT_EQ(compact.Run(), 1) << qPrintable(compact.GetOutcomeMessage());
    }

    size_t opened = 0;
    for (size_t i = 0; i < std::size(kLeftovers); ++i) {
        const SLeftoverCase& c = kLeftovers[i];
        const QString& path = paths[i];
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(QFileInfo::exists(path), c.stays);
        if (c.made == EMade::KilledCopy) {
            EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
        }
        if (c.made != EMade::OpenDocument)
            continue;
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
        EXPECT_TRUE(HoldsItsLocks(path)) << "the document's locks are still held";
        CNXDBConnect& db = *open[opened++];
        CNXDBRecordset rs(&db);
        ASSERT_TRUE(rs.Open(
            QStringLiteral("select count(*) as n from kt_type where type_id = %1").arg(kChangedFolder)))
            << qPrintable(rs.GetLastError());
        int count = 0;
        EXPECT_TRUE(rs.GetFieldInt(QStringLiteral("n"), count));
        EXPECT_EQ(count, 1) << "the change in its log is there";
    }
}

namespace {

// Where a run forked off for the purpose stops for good, as a kill would stop it: at one of the
// system calls SQLite's file layer makes on the run's own copy. The calls take no argument of the
// caller's, so the rule and the way to say "stopped" live beside them, in the child alone.
struct SStopAt
{
    std::function<bool(std::string_view call, std::string_view name)> here;
    const testsupport::CChildProcess::TReport* report = nullptr;
    sqlite3_syscall_ptr open = nullptr;
    sqlite3_syscall_ptr unlink = nullptr;
};
SStopAt g_stopAt;

std::string_view BaseName(const char* path)
{
    const std::string_view name(path);
    return name.substr(name.rfind('/') + 1);
}

[[noreturn]] void Stop()
{
    (*g_stopAt.report)(1);
    for (;;)
        ::pause();
}

int StoppingOpen(const char* path, int flags, int mode)
{
    const int fd = reinterpret_cast<int (*)(const char*, int, int)>(g_stopAt.open)(path, flags, mode);
    if (fd >= 0 && g_stopAt.here("open", BaseName(path)))
        Stop();
    return fd;
}

int StoppingUnlink(const char* path)
{
    if (g_stopAt.here("unlink", BaseName(path)))
        Stop();
    return reinterpret_cast<int (*)(const char*)>(g_stopAt.unlink)(path);
}

void StopAt(std::function<bool(std::string_view, std::string_view)> here,
            const testsupport::CChildProcess::TReport& report)
{
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    g_stopAt = {std::move(here), &report, vfs->xGetSystemCall(vfs, "open"),
                vfs->xGetSystemCall(vfs, "unlink")};
    vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&StoppingOpen));
    vfs->xSetSystemCall(vfs, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(&StoppingUnlink));
}

enum class EKilledRun
{
    Compact, // killed while it reads its copy back, the copy's log beside it
    SaveAs,  // killed with its copy written whole, before its journal goes
};

struct SKilledCase
{
    const char* name;
    EKilledRun run;
    const char* held; // what another process holds open: nullptr nothing, "" the copy, or its file
};

const SKilledCase kKilled[] = {
    {"a compact killed at its read-back", EKilledRun::Compact, nullptr},
    {"a Save As killed before its journal went", EKilledRun::SaveAs, nullptr},
    {"a killed compact's copy that another process has open", EKilledRun::Compact, ""},
    {"a killed compact whose log another process has open", EKilledRun::Compact, "-wal"},
    {"a killed Save As's copy that another process has open", EKilledRun::SaveAs, ""},
};

QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// Runs of the compact and of Save As killed on their way, for real, leave their hidden copies beside
// the document; opening the document removes them, but not one that another process holds open,
// nor a file of the same make that the program did not name.
TEST_F(ExchangeTest, OpeningADocumentRemovesWhatKilledCompactsAndSavesLeftButNothingHeldOrNotOurs)
{
    const QString path = MakeDocument(QStringLiteral("doc.kt"), {FolderSql(7, QStringLiteral("Kept"), 0)});
    const QString source = MakeDocument(QStringLiteral("source.kt"));
    const QByteArray document = ReadFile(path);

    std::vector<QStringList> left; // each case's files, the copy first
    ASSERT_TRUE(QDir(m_dir.Path()).mkdir(QStringLiteral("aside")));
    const QDir aside(m_dir.FilePath(QStringLiteral("aside")));
    for (const SKilledCase& c : kKilled) {
        SCOPED_TRACE(c.name);
        const QStringList before = Entries(m_dir.Path());
        testsupport::CChildProcess child([&](const testsupport::CChildProcess::TReport& report) {
            if (c.run == EKilledRun::Compact) {
                // The copy is opened to be written, then again to be read back.
                int copyOpens = 0;
                StopAt(
                    [copyOpens](std::string_view call, std::string_view name) mutable {
                        if (call != "open" || name.find(".kestro-compact-") == std::string_view::npos)
                            return false;
                        if (name.ends_with("-shm"))
                            return copyOpens == 2;
                        copyOpens += name.ends_with("-wal") ? 0 : 1;
                        return false;
                    },
                    report);
                CCompressTask task;
                task.m_strPath = path;
                task.Run();
                return 2;
            }
            StopAt(
                [](std::string_view call, std::string_view name) {
                    return call == "unlink" && name.find(".kestro-copy-") != std::string_view::npos &&
                           name.ends_with("-journal");
                },
                report);
            CNXDBConnect saving;
            if (!saving.OpenJet(source, QString(), GetDocumentDatabasePassword()))
                return 3;
            saving.CopyDatabaseTo(path);
            return 2;
        });
        int stopped = 0;
        ASSERT_TRUE(child.ReadReport(stopped, 60000)) << "the run ended with " << child.ExitCode();
        ASSERT_TRUE(child.Kill());

        QStringList files = Entries(m_dir.Path());
        for (const QString& entry : before)
            files.removeAll(entry);
        // The source of the Save As keeps its log, which is no concern here.
        files = files.filter(QRegularExpression(QStringLiteral("^\\.doc\\.kt\\.")));
        const QString copy = c.run == EKilledRun::Compact ? QStringLiteral(".doc.kt.kestro-compact-")
                                                          : QStringLiteral(".doc.kt.kestro-copy-");
        ASSERT_EQ(files.size(), c.run == EKilledRun::Compact ? 3 : 2) << qPrintable(files.join(u' '));
        ASSERT_TRUE(files[0].startsWith(copy) && files[0].size() == copy.size() + 6) << qPrintable(files[0]);
        EXPECT_EQ(files.mid(1),
                  c.run == EKilledRun::Compact
                      ? (QStringList{files[0] + QStringLiteral("-shm"), files[0] + QStringLiteral("-wal")})
                      : QStringList{files[0] + QStringLiteral("-journal")});
        // A database as large as the document, which stayed as it was.
        EXPECT_TRUE(ReadFile(m_dir.FilePath(files[0])).startsWith("SQLite format 3"));
        EXPECT_GE(QFileInfo(m_dir.FilePath(files[0])).size(), document.size() / 2);
        EXPECT_EQ(ReadFile(path), document);
        // Out of the way of the next run, which would remove it as the open does.
        for (const QString& file : files)
            ASSERT_TRUE(QFile::rename(m_dir.FilePath(file), aside.filePath(file)));
        left.push_back(files);
    }
    for (const QStringList& files : left) {
        for (const QString& file : files)
            ASSERT_TRUE(QFile::rename(aside.filePath(file), m_dir.FilePath(file)));
    }

    // The first copy's bytes under names of the same make that the program does not give, and,
    // where this test may say so, under its name but another user's.
    std::vector<std::pair<QString, QByteArray>> notOurs;
    const QString leftCopy = left[0][0];
    const QString random = leftCopy.right(6);
    QStringList names = {QStringLiteral(".doc.kt.compact-") + random, leftCopy + QStringLiteral("x"),
                         QStringLiteral(".doc.kt.kestro-compact-") + random.left(5),
                         QStringLiteral(".other.kt.kestro-compact-") + random};
    for (const QString& name : names) {
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            const QByteArray bytes = ReadFile(m_dir.FilePath(leftCopy + suffix));
            ASSERT_TRUE(WriteFile(m_dir.FilePath(name + suffix), bytes));
            notOurs.emplace_back(name + suffix, bytes);
        }
    }
    if (::geteuid() == 0) {
        const QString others = QStringLiteral(".doc.kt.kestro-compact-") + random.right(3) + random.left(3);
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            const QByteArray bytes = ReadFile(m_dir.FilePath(leftCopy + suffix));
            ASSERT_TRUE(WriteFile(m_dir.FilePath(others + suffix), bytes));
            ASSERT_EQ(::chown(QFile::encodeName(m_dir.FilePath(others + suffix)).constData(), 65534, 65534),
                      0);
            notOurs.emplace_back(others + suffix, bytes);
        }
    }

    // Held open with no lock, as a program that opened it and has read nothing holds it.
    QStringList held;
    for (size_t i = 0; i < std::size(kKilled); ++i) {
        if (kKilled[i].held)
            held << m_dir.FilePath(left[i][0] + QLatin1String(kKilled[i].held));
    }
    auto holder =
        std::make_unique<testsupport::CChildProcess>([&](const testsupport::CChildProcess::TReport& report) {
            for (const QString& file : held) {
                if (::open(QFile::encodeName(file).constData(), O_RDWR) < 0) {
                    report(-errno);
                    return 2;
                }
            }
            report(1);
            for (;;)
                ::pause();
        });
    int holding = 0;
    ASSERT_TRUE(holder->ReadReport(holding, 20000)) << "the holder ended with " << holder->ExitCode();
    ASSERT_EQ(holding, 1) << qPrintable(held.join(u' '));

    const auto opened = [&] {
        CBMDBTree tree(nullptr, nullptr);
        EXPECT_TRUE(tree.OpenFile(path)) << qPrintable(tree.GetOpenError());
        EXPECT_EQ(tree.GetFiles().size(), 1u);
    };
    opened();
    for (size_t i = 0; i < std::size(kKilled); ++i) {
        SCOPED_TRACE(kKilled[i].name);
        for (const QString& file : left[i])
            EXPECT_EQ(QFileInfo::exists(m_dir.FilePath(file)), kKilled[i].held != nullptr)
                << qPrintable(file);
    }
    for (const auto& [name, bytes] : notOurs) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(ReadFile(m_dir.FilePath(name)), bytes);
    }
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select type_name from kt_type where type_id = 7")),
              QStringLiteral("Kept"));

    // Once nobody holds them, the next open removes those too.
    ASSERT_TRUE(holder->Kill());
    holder.reset();
    opened();
    for (size_t i = 0; i < std::size(kKilled); ++i) {
        for (const QString& file : left[i])
            EXPECT_FALSE(QFileInfo::exists(m_dir.FilePath(file))) << qPrintable(file);
    }
    for (const auto& [name, bytes] : notOurs)
        EXPECT_TRUE(QFileInfo::exists(m_dir.FilePath(name))) << qPrintable(name);
}

// A document opened through a link to it in another folder: what a killed compact left beside the
// file the link names goes, and so does what a killed Save As left beside the link. A link to the
// folder alone leaves the one folder to clean.
TEST_F(ExchangeTest, OpeningADocumentThroughALinkRemovesTheLeftoversBesideTheFileAndBesideTheLink)
{
    struct SLinkCase
    {
        const char* name;
        bool folderLink; // the link names the document's folder, not the document
    };
    const SLinkCase cases[] = {{"a link to the document", false}, {"a link to its folder", true}};
    const QString made = MakeDocument(QStringLiteral("doc.kt"));
    const QByteArray document = ReadFile(made);
    int round = 0;
    for (const SLinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString real = m_dir.FilePath(QStringLiteral("real%1").arg(round));
        const QString links = m_dir.FilePath(QStringLiteral("links%1").arg(round));
        ++round;
        ASSERT_TRUE(QDir().mkdir(real));
        const QString target = real + QStringLiteral("/doc.kt");
        ASSERT_TRUE(QFile::copy(made, target));
        QString opened;
        if (c.folderLink) {
            ASSERT_TRUE(QFile::link(real, links));
            opened = links + QStringLiteral("/doc.kt");
        } else {
            ASSERT_TRUE(QDir().mkdir(links));
            opened = links + QStringLiteral("/doc.kt");
            ASSERT_TRUE(QFile::link(target, opened));
        }

        // A killed compact's copy beside the file, a killed Save As's beside the name opened.
        QStringList left;
        for (const auto& [beside, tag] :
             {std::pair{target, nxdb::kCompactTag}, std::pair{opened, nxdb::kCopyTag}}) {
            QString path, error;
            const int fd = nxdb::MakeSiblingFile(beside, QString::fromLatin1(tag), &path, &error);
            ASSERT_GE(fd, 0) << qPrintable(error);
            ASSERT_TRUE(WriteFile(path, document));
            ::close(fd); // as the kill does
            left << path;
        }
        ASSERT_TRUE(left[0].startsWith(real + QStringLiteral("/.doc.kt.kestro-compact-")))
            << qPrintable(left[0]);

        CBMDBTree tree(nullptr, nullptr);
        ASSERT_TRUE(tree.OpenFile(opened)) << qPrintable(tree.GetOpenError());
        for (const QString& path : left)
            EXPECT_FALSE(QFileInfo::exists(path)) << qPrintable(path);
        EXPECT_EQ(Entries(real).filter(QRegularExpression(QStringLiteral("^\\."))), QStringList());
    }
}
