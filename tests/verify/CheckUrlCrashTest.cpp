// A URL check killed with SIGKILL part-way: the file must open whole, with the results of every
// committed transaction and nothing of the others.
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "resources/TemplateDatabase.h"
#include "tests/support/DocumentChecks.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/TestSupport.h"
#include "verify/CheckUrlThread.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace testsupport;

namespace {

constexpr int kRows = 300;
constexpr int kBatch = 10;
constexpr int kFirstId = 1000001;
constexpr int kWaitMs = 120000;

bool IsMissing(int row)
{
    return row % 7 == 6;
}

struct SRow
{
    int id = 0;
    QString checkTime;
    QString valid;
    QString updated;
    QString checking;
    QString title;
    QString log;
};

QList<SRow> ReadRows(CNXDBConnect& db)
{
    CNXDBRecordset rs(&db);
    EXPECT_TRUE(rs.Open(QStringLiteral(
        "select url_id, coalesce(url_lastchktime, '') as t, coalesce(url_isvalid, '') as v, "
        "coalesce(url_isupdated, '') as u, coalesce(url_ischecking, '') as c, coalesce(url_imp_title, '') "
        "as title, coalesce(url_dologs, '') as log from kt_url order by url_id")))
        << qPrintable(rs.GetLastError());
    QList<SRow> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        SRow row;
        rs.GetFieldInt(QStringLiteral("url_id"), row.id);
        rs.GetFieldString(QStringLiteral("t"), row.checkTime);
        rs.GetFieldString(QStringLiteral("v"), row.valid);
        rs.GetFieldString(QStringLiteral("u"), row.updated);
        rs.GetFieldString(QStringLiteral("c"), row.checking);
        rs.GetFieldString(QStringLiteral("title"), row.title);
        rs.GetFieldString(QStringLiteral("log"), row.log);
        rows << row;
    }
    return rows;
}

int CheckedRows(CNXDBConnect& db)
{
    CNXDBRecordset rs(&db);
    int count = -1;
    if (rs.Open(QStringLiteral("select count(*) as n from kt_url where url_lastchktime is not null")) &&
        !rs.IsEOF())
        rs.GetFieldInt(QStringLiteral("n"), count);
    return count;
}

class CheckUrlCrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& routes = server.Routes();
        routes.Get(R"(/page/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            NoteAsked(std::stoi(request.matches[1].str()));
            response.set_content("<title>Page " + request.matches[1].str() + "</title>\n", "text/html");
        });
        routes.Get(R"(/missing/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            NoteAsked(std::stoi(request.matches[1].str()));
            response.status = 404;
        });
        // The last row's page answers only once the test ends, so its batch is never written
        // and the run is still going whenever the kill comes.
        routes.Get("/held", [this](const httplib::Request&, httplib::Response& response) {
            for (int i = 0; i < kWaitMs / 10 && !server.Stopping(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            response.set_content("late", "text/plain");
        });
        ASSERT_TRUE(server.Start());
    }

    QString MakeDocument()
    {
        const QString path = dir.FilePath(QStringLiteral("crash.kt"));
        QString error;
        EXPECT_TRUE(WriteTemplateDatabase(path, &error)) << qPrintable(error);
        CNXDBConnect db;
        EXPECT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()))
            << qPrintable(db.GetLastError());
        EXPECT_TRUE(db.BeginTrans());
        for (int i = 0; i < kRows; ++i) {
            const QByteArray page = i == kRows - 1 ? QByteArray("/held")
                                    : IsMissing(i) ? "/missing/" + QByteArray::number(i)
                                                   : "/page/" + QByteArray::number(i);
            CNXDBRecordset rs(&db);
            EXPECT_TRUE(
                rs.Open(QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id) "
                                       "values (%1, 'row %1', '%2', 1000000)")
                            .arg(kFirstId + i)
                            .arg(QString::fromUtf8(server.Url(page)))))
                << qPrintable(rs.GetLastError());
        }
        EXPECT_TRUE(db.CommitTrans());
        return path;
    }

    // The furthest row whose page the run has asked for.
    void NoteAsked(int row)
    {
        int seen = furthestAsked.load();
        while (row > seen && !furthestAsked.compare_exchange_weak(seen, row)) {
        }
    }

    CTempDir dir;
    std::atomic<int> furthestAsked{-1}; // before the server, whose threads note it
    CLocalHttpServer server;
};

TEST_F(CheckUrlCrashTest, AKilledRunLeavesWholeResultsInUrlIdOrder)
{
    const QString path = MakeDocument();
    SCheckRunSettings settings;
    settings.documentPath = path;
    settings.databasePassword = GetDocumentDatabasePassword();
    settings.limits.receiveTimeoutMs = kWaitMs;
    settings.limits.totalTimeoutMs = kWaitMs;
    ASSERT_EQ(settings.batchSize, kBatch);

    // The run on the child's main thread, as the worker would run it; no actions.
    CChildProcess child([&](const CChildProcess::TReport&) {
        CCheckUrlThread run(settings, nullptr);
        run.InitInstance();
        return 3;
    });
    ASSERT_TRUE(child.IsStarted());

    int seen = 0;
    {
        CNXDBConnect poll;
        ASSERT_TRUE(poll.OpenJet(path, QString(), GetDocumentDatabasePassword()));
        // Closing this last connection must not checkpoint: the reopen below meets the WAL as
        // the killed run left it.
        sqlite3_db_config(poll.GetHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        QElapsedTimer timer;
        timer.start();
        while ((seen = CheckedRows(poll)) < 2 * kBatch && child.IsRunning() && timer.elapsed() < kWaitMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(seen, 2 * kBatch) << (child.IsRunning()
                                            ? "no results in time"
                                            : "the run ended with " + std::to_string(child.ExitCode()));
        ASSERT_TRUE(child.Kill());
    }

    EXPECT_EQ(testsupport::IntegrityCheck(path), QStringList{QStringLiteral("ok")});
    CNXDBConnect db;
    ASSERT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword())) << qPrintable(db.GetLastError());

    const QList<SRow> rows = ReadRows(db);
    ASSERT_EQ(rows.size(), kRows);
    // Results are written a few rows a transaction, in url_id order but for a page far slower
    // than the others, which is passed over and written when it ends: every row is whole.
    int checked = 0, last = -1;
    for (int i = 0; i < kRows; ++i) {
        if (!rows[i].checkTime.isEmpty()) {
            ++checked;
            last = i;
        }
    }
    EXPECT_GE(checked, seen);
    EXPECT_TRUE(rows.back().checkTime.isEmpty()) << "the held page was never written";

    for (int i = 0; i < kRows; ++i) {
        const SRow& row = rows[i];
        ASSERT_EQ(row.id, kFirstId + i);
        if (!row.checkTime.isEmpty()) {
            // Each row's own result, whole.
            EXPECT_EQ(row.checkTime.size(), 19) << row.id;
            EXPECT_EQ(row.checking, QStringLiteral("N")) << row.id;
            if (IsMissing(i)) {
                EXPECT_EQ(row.valid + row.updated + u'|' + row.title + u'|' + row.log,
                          QStringLiteral("NN||object not found"))
                    << row.id;
            } else {
                EXPECT_EQ(row.valid + row.updated + u'|' + row.title + u'|' + row.log,
                          QStringLiteral("YY|Page %1|").arg(i))
                    << row.id;
            }
            continue;
        }
        EXPECT_EQ(row.valid + row.updated + u'|' + row.title + u'|' + row.log, QStringLiteral("YN||"))
            << row.id;
        // The rows read ahead of the written ones (a few batches) were marked as under check;
        // nothing cleared them, a later run or open does.
        if (i > 0 && row.checking == QStringLiteral("Y")) {
            EXPECT_TRUE(!rows[i - 1].checkTime.isEmpty() || rows[i - 1].checking == QStringLiteral("Y"))
                << row.id << ": marks only where the reading went";
        }
        // Rows are read a few batches ahead of the pages asked for, however far behind them the
        // writes are (a busy machine may hold them back).
        if (i >= std::max(last, furthestAsked.load()) + 1 + 10 * kBatch) {
            EXPECT_EQ(row.checking, QStringLiteral("N")) << row.id;
        }
    }
}

} // namespace
