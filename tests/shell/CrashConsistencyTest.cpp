// Long writes (an import, Check All, a bulk delete, a compaction) killed with SIGKILL at random
// moments, twenty times each: the file must reopen whole
// (integrity "ok"), with every committed batch there in full and no row half-written.
#include "tests/shell/ShellFixture.h"

#include "exchange/CompressTask.h"
#include "exchange/ImportNetscape.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "shell/ExchangeAdapter.h"
#include "shell/MainFrame.h"
#include "store/BMDBTree.h"
#include "store/TabClassView.h"
#include "store/UrlStore.h"
#include "tests/support/DocumentChecks.h"
#include "tests/support/LocalHttpServer.h"
#include "verify/CheckUrlThread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <chrono>
#include <thread>

using testsupport::CChildProcess;

namespace {

constexpr int kRounds = 20;
constexpr int kTarget = 1000000;
constexpr int kFirstUrl = 1000001;
constexpr int kImportFolders = 8;
constexpr int kImportPerFolder = 700;
constexpr int kCheckRows = 120;
constexpr int kDeleteRows = 6000;
// Every tenth of them hidden, so that a compacted file is told from the old one.
constexpr int kCompactRows = 20000;
constexpr int kWaitMs = 120000;

enum class EOperation
{
    Import,
    CheckAll,
    BulkDelete,
    Compact
};

std::string NameOf(const ::testing::TestParamInfo<EOperation>& info)
{
    switch (info.param) {
    case EOperation::Import:
        return "Import";
    case EOperation::CheckAll:
        return "CheckAll";
    case EOperation::BulkDelete:
        return "BulkDelete";
    case EOperation::Compact:
        return "Compact";
    }
    return "Unknown";
}

class CrashConsistencyTest : public ShellTest, public ::testing::WithParamInterface<EOperation>
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_server.Routes().Get(
            R"(/page/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
                response.set_content("<title>Page " + request.matches[1].str() + "</title>\n", "text/html");
            });
        ASSERT_TRUE(m_server.Start());
        m_base = MakeBase();
        m_nBaseModifyTimes = Sql(m_base, QStringLiteral("select modify_times from kt_file")).toInt();
    }

    // The document every round starts from, with what the operation works on.
    QString MakeBase()
    {
        const QString path = MakeDocument(QStringLiteral("base.kt"));
        Sql(path,
            QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (%1, 'Target', 0)")
                .arg(kTarget));
        const int rows = GetParam() == EOperation::CheckAll     ? kCheckRows
                         : GetParam() == EOperation::BulkDelete ? kDeleteRows
                         : GetParam() == EOperation::Compact    ? kCompactRows
                                                                : 0;
        if (rows > 0) {
            Sql(path, QStringLiteral(
                          "insert into kt_url (url_id, url_name, url_address, url_type_id) with recursive "
                          "n(i) as (select 0 union all select i + 1 from n where i < %1) select %2 + i, "
                          "'row ' || i, '%3' || i, %4 from n")
                          .arg(rows - 1)
                          .arg(kFirstUrl)
                          .arg(QString::fromUtf8(m_server.Url("/page/")))
                          .arg(kTarget));
        }
        if (GetParam() == EOperation::Compact)
            Sql(path, QStringLiteral("update kt_url set edit_flag = 'D' where (url_id - %1) % 10 = 0")
                          .arg(kFirstUrl));
        if (GetParam() == EOperation::Import) {
            QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
            for (int f = 0; f < kImportFolders; ++f) {
                html += "<DT><H3>Folder " + QByteArray::number(f) + "</H3>\n<DL><p>\n";
                for (int i = 0; i < kImportPerFolder; ++i)
                    html += "<DT><A HREF=\"http://f" + QByteArray::number(f) + ".test/" +
                            QByteArray::number(i) + "\">B " + QByteArray::number(f * kImportPerFolder + i) +
                            "</A>\n";
                html += "</DL><p>\n";
            }
            EXPECT_TRUE(
                testsupport::WriteFile(m_dir.FilePath(QStringLiteral("bookmarks.html")), html + "</DL>\n"));
        }
        return path;
    }

    // Runs in the child: the operation on the file, after a report that it starts.
    int Run(const QString& path, const CChildProcess::TReport& report)
    {
        switch (GetParam()) {
        case EOperation::Import: {
            // The program's own import path: the folder view's adapter on the open document.
            const std::unique_ptr<CKestroApp> app = Start({path});
            auto* view = qobject_cast<CTabClassView*>(app->MainFrame()->FolderView());
            if (!view)
                return 2;
            CBMDBTree& tree = view->GetTree();
            CBMFolderNode* target = tree.FindFolderItem(kTarget, true, tree.FindFileRoot(0));
            if (!target)
                return 2;
            view->SelectItem(target);
            CExchangeAdapter adapter(*view, Settings());
            CImportNetscape task(&adapter);
            task.m_hStartItem = adapter.ItemOf(target);
            task.m_strPath = m_dir.FilePath(QStringLiteral("bookmarks.html"));
            task.m_nCommitIntervalMs = 0;
            adapter.BeginImport();
            report(1);
            const int result = task.Run();
            return adapter.EndImport(nullptr) && result == 1 ? 0 : 3;
        }
        case EOperation::CheckAll: {
            SCheckRunSettings settings;
            settings.documentPath = path;
            settings.databasePassword = GetDocumentDatabasePassword();
            CCheckUrlThread run(settings, nullptr);
            report(1);
            return run.InitInstance() ? 0 : 3;
        }
        case EOperation::BulkDelete: {
            CNXDBConnect db;
            if (!db.OpenJet(path, QString(), GetDocumentDatabasePassword()))
                return 2;
            QList<qint64> ids;
            for (int i = 0; i < kDeleteRows; i += 2)
                ids << kFirstUrl + i;
            report(1);
            int failed = 0;
            return kestro::DeleteUrls(&db, ids, &failed, nullptr) ? 0 : 3;
        }
        case EOperation::Compact: {
            CCompressTask task;
            task.m_strPath = path;
            report(1);
            return task.Run() == 1 ? 0 : 3;
        }
        }
        return 4;
    }

    // What the file holds after a kill, or after a run to its end (finished).
    void ExpectWhole(const QString& path, bool finished)
    {
        ASSERT_EQ(testsupport::IntegrityCheck(path), QStringList{QStringLiteral("ok")});
        switch (GetParam()) {
        case EOperation::Import: {
            const QStringList names = testsupport::Query(
                path, QStringLiteral("select url_name from kt_url where url_type_id <> %1 order by url_id")
                          .arg(kTarget));
            const int folders =
                testsupport::Query(
                    path, QStringLiteral("select type_id from kt_type where parent_id = %1").arg(kTarget))
                    .size();
            const int rows = int(names.size()) + folders;
            // Whole batches only, but the last one, which the end of the file commits.
            const int all = kImportFolders * (kImportPerFolder + 1);
            EXPECT_TRUE(finished ? rows == all : rows % CImportNetscape::kCommitEvery == 0 || rows == all)
                << rows;
            for (qsizetype i = 0; i < names.size(); ++i) {
                if (names[i] != QStringLiteral("B %1").arg(i)) {
                    ADD_FAILURE() << "bookmark " << i << " is " << names[i].toStdString();
                    break;
                }
            }
            // One for each row, and one for the import itself with its first batch.
            EXPECT_EQ(Sql(path, QStringLiteral("select modify_times from kt_file")).toInt(),
                      m_nBaseModifyTimes + rows + (rows > 0 ? 1 : 0))
                << "the counter rises in the batch's own transaction";
            break;
        }
        case EOperation::CheckAll: {
            // Results are written in batches; a page far slower than the others is passed over and
            // written later, so the checked rows need not be a prefix, but each row is whole.
            const QStringList rows = testsupport::Query(
                path, QStringLiteral("select coalesce(url_lastchktime, '') || '|' || url_isvalid || "
                                     "url_isupdated || '|' || coalesce(url_imp_title, '') from kt_url "
                                     "order by url_id"));
            ASSERT_EQ(rows.size(), kCheckRows);
            for (int i = 0; i < kCheckRows; ++i) {
                const bool checked = !rows[i].startsWith(u'|');
                if (finished) {
                    EXPECT_TRUE(checked) << i;
                }
                if (checked) {
                    EXPECT_EQ(rows[i].section(u'|', 0, 0).size(), 19) << i;
                }
                EXPECT_EQ(rows[i].section(u'|', 1),
                          checked ? QStringLiteral("YY|Page %1").arg(i) : QStringLiteral("YN|"))
                    << i;
            }
            break;
        }
        case EOperation::BulkDelete: {
            // One transaction: every selected row is gone, or every one is there.
            const int left = Sql(path, QStringLiteral("select count(*) from kt_url")).toInt();
            const int oddLeft =
                Sql(path,
                    QStringLiteral("select count(*) from kt_url where (url_id - %1) % 2 = 1").arg(kFirstUrl))
                    .toInt();
            EXPECT_EQ(oddLeft, kDeleteRows / 2);
            EXPECT_TRUE(left == kDeleteRows / 2 || (!finished && left == kDeleteRows)) << left;
            break;
        }
        case EOperation::Compact: {
            // The old rows or the compacted ones, never a mix and never none.
            const int all = Sql(path, QStringLiteral("select count(*) from kt_url")).toInt();
            const int shown =
                Sql(path, QStringLiteral("select count(*) from kt_url where coalesce(edit_flag, '') <> 'D'"))
                    .toInt();
            EXPECT_EQ(shown, kCompactRows - kCompactRows / 10);
            EXPECT_TRUE(all == shown || (!finished && all == kCompactRows)) << all;
            EXPECT_EQ(Sql(path, QStringLiteral("select count(*) from kt_url where (url_id - %1) % 10 <> 0")
                                    .arg(kFirstUrl))
                          .toInt(),
                      shown);
            break;
        }
        }
    }

    testsupport::CLocalHttpServer m_server;
    QString m_base;
    int m_nBaseModifyTimes = 0;
};

// Copies the base file for a round; the WAL of the base is empty, so the bytes are the file.
QString FreshCopy(const QString& base, const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    EXPECT_TRUE(QFile::copy(base, path));
    return path;
}

TEST_P(CrashConsistencyTest, KilledAtRandomMomentsTheFileKeepsWholeBatchesOnly)
{
    const QString path = m_dir.FilePath(QStringLiteral("round.kt"));

    // The operation run in a child to its end: how long it took, and the file as it must be then.
    const auto runToEnd = [&](qint64* runMs) {
        CChildProcess child([&](const CChildProcess::TReport& report) { return Run(path, report); });
        int value = 0;
        ASSERT_TRUE(child.ReadReport(value, kWaitMs));
        QElapsedTimer timer;
        timer.start();
        while (child.IsRunning() && timer.elapsed() < kWaitMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        *runMs = timer.elapsed();
        ASSERT_EQ(child.ExitCode(), 0);
        ExpectWhole(path, true);
    };

    // One run to its end tells how long the operation takes; the kills fall inside that time.
    qint64 runMs = 0;
    FreshCopy(m_base, path);
    ASSERT_NO_FATAL_FAILURE(runToEnd(&runMs));

    QRandomGenerator random(7919 + quint32(GetParam()));
    int killed = 0;
    for (int round = 0; round < kRounds && !HasFatalFailure(); ++round) {
        // Within the first three quarters: a busy machine may well run one round faster than the first.
        const int delayMs = int(random.bounded(quint32(qMax<qint64>(runMs * 3 / 4, 1))));
        SCOPED_TRACE("round " + std::to_string(round) + ", killed after " + std::to_string(delayMs) +
                     " ms of " + std::to_string(runMs));
        FreshCopy(m_base, path);
        CChildProcess child([&](const CChildProcess::TReport& report) { return Run(path, report); });
        int value = 0;
        ASSERT_TRUE(child.ReadReport(value, kWaitMs));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        const bool wasKilled = child.Kill();
        killed += int(wasKilled);
        if (!wasKilled) {
            ASSERT_EQ(child.ExitCode(), 0);
        }
        ExpectWhole(path, !wasKilled);
    }
    EXPECT_GE(killed, kRounds / 4) << "the kills should mostly come before the end";

    if (GetParam() == EOperation::Compact && !HasFatalFailure()) {
        // The copies the kills left behind do not keep a later compaction from finding a name.
        qint64 lastMs = 0;
        runToEnd(&lastMs);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, CrashConsistencyTest,
                         ::testing::Values(EOperation::Import, EOperation::CheckAll, EOperation::BulkDelete,
                                           EOperation::Compact),
                         NameOf);

} // namespace
