// What Save As and the compact clean up beside their target before they copy: only what a run of
// theirs left, never a file of the user's or of another program, never a document open here.
#include "tests/exchange/ExchangeFixture.h"

#include "exchange/CompressTask.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/db/SiblingFile.h"

#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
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
