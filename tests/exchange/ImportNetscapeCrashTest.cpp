// An import killed with SIGKILL part-way: the file must open whole, with exactly the batches that
// were committed before the kill.
#include "tests/exchange/ExchangeFixture.h"

#include "exchange/ImportNetscape.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "tests/support/DocumentChecks.h"
#include "tests/support/QStringPrinter.h"

#include <unistd.h>

using testsupport::CChildProcess;

namespace {

constexpr int kTarget = 1000000;
constexpr int kFolders = 40;
constexpr int kPerFolder = 750; // batches end inside folders, not on their edges
constexpr int kRows = kFolders * (kPerFolder + 1);
constexpr int kReportWaitMs = 120000;

// One folder or bookmark of the generated file, in file order, as the fixture's tables show it.
struct SItem
{
    bool folder = false;
    QString row;
};

QList<SItem> Items()
{
    QList<SItem> items;
    for (int f = 0; f < kFolders; ++f) {
        const QString folder = QStringLiteral("Folder %1").arg(f);
        items.append({true, folder});
        for (int i = 0; i < kPerFolder; ++i) {
            const QString note =
                i % 5 == 0 ? QStringLiteral("Note %1.%2").arg(f).arg(i) : QStringLiteral("<null>");
            items.append({false, QStringLiteral("%1|Bookmark %2.%3|https://f%2.example.test/page/%3|%4")
                                     .arg(folder)
                                     .arg(f)
                                     .arg(i)
                                     .arg(note)});
        }
    }
    return items;
}

// Tells the first row that differs instead of printing every row.
void ExpectSameRows(const QStringList& actual, const QStringList& expected)
{
    EXPECT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < qMin(actual.size(), expected.size()); ++i) {
        if (actual[i] != expected[i]) {
            ADD_FAILURE() << "row " << i << ": " << actual[i].toStdString() << " instead of "
                          << expected[i].toStdString();
            return;
        }
    }
}

QByteArray BookmarkFile()
{
    QByteArray file = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                      "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n";
    for (int f = 0; f < kFolders; ++f) {
        const QByteArray folder = QByteArray::number(f);
        file += "    <DT><H3 ADD_DATE=\"1700000000\">Folder " + folder + "</H3>\n    <DL><p>\n";
        for (int i = 0; i < kPerFolder; ++i) {
            const QByteArray item = QByteArray::number(i);
            file += "        <DT><A HREF=\"https://f" + folder + ".example.test/page/" + item +
                    "\" ADD_DATE=\"1700000001\">Bookmark " + folder + "." + item + "</A>\n";
            if (i % 5 == 0)
                file += "        <DD>Note " + folder + "." + item + "\n";
        }
        file += "    </DL><p>\n";
    }
    return file + "</DL><p>\n";
}

// Runs in the child: reports -rows as a commit starts and rows once it returned true, and never
// adds the file's last bookmark, so the import is still running whenever the kill comes.
class CReportingSink final : public CTestSink
{
public:
    CReportingSink(CDocumentExchangeStore& store, const CChildProcess::TReport& report)
        : CTestSink(store), m_report(report)
    {
    }

    TFolderItem AddFolder(const QString& name, TFolderItem parent, QString* error) override
    {
        const TFolderItem item = CTestSink::AddFolder(name, parent, error);
        if (item != kNoFolderItem)
            ++m_nRows;
        return item;
    }
    bool AddUrl(const QString& name, const QString& address, int folderId, const QString* note,
                QString* error) override
    {
        if (m_nRows + 1 == kRows) {
            for (;;)
                ::pause();
        }
        if (!CTestSink::AddUrl(name, address, folderId, note, error))
            return false;
        ++m_nRows;
        return true;
    }
    bool Commit(QString* error) override
    {
        m_report(-m_nRows);
        if (!CTestSink::Commit(error))
            return false;
        m_report(m_nRows);
        return true;
    }

private:
    CChildProcess::TReport m_report;
    int m_nRows = 0;
};

class ImportNetscapeCrashTest : public ExchangeTest
{
protected:
    enum class EKillAt
    {
        // Just after a commit returned, while the next batch is being added.
        Batch,
        // As a commit starts: it lands before, inside or after it.
        Commit
    };

    void ImportAndKill(EKillAt when);
};

void ImportNetscapeCrashTest::ImportAndKill(EKillAt when)
{
    const QString path =
        MakeDocument(QStringLiteral("crash.kt"), {FolderSql(kTarget, QStringLiteral("Target"), 0)});
    const QString html = m_dir.FilePath(QStringLiteral("bookmarks.html"));
    ASSERT_TRUE(testsupport::WriteFile(html, BookmarkFile()));
    const int urlsBefore = ScalarOn(path, QStringLiteral("select count(*) from kt_url")).toInt();
    const int foldersBefore = ScalarOn(path, QStringLiteral("select count(*) from kt_type")).toInt();
    const int modifiedBefore = ScalarOn(path, QStringLiteral("select modify_times from kt_file")).toInt();

    // No connection to the file is open here: the child starts from a clean process state and
    // the reopen below is the first one after the kill.
    CChildProcess child([&](const CChildProcess::TReport& report) {
        CDocumentExchangeStore store;
        if (!store.Open(path, nullptr))
            return 2;
        CReportingSink sink(store, report);
        CRecordingContext context;
        CImportNetscape task(&sink);
        task.m_pProgressDlg = &context;
        task.m_hStartItem = store.FindFolder(kTarget);
        task.m_strPath = html;
        task.m_nCommitIntervalMs = 0;
        task.Run();
        return 3;
    });
    ASSERT_TRUE(child.IsStarted());

    int committed = 0;
    int commits = 0;
    int starts = 0;
    while (when == EKillAt::Batch ? commits < 3 : starts < 3) {
        int value = 0;
        const bool read = child.ReadReport(value, kReportWaitMs);
        ASSERT_TRUE(read) << (child.IsRunning()
                                  ? "no commit in time"
                                  : "the import ended with " + std::to_string(child.ExitCode()));
        if (value < 0) {
            ++starts;
        } else {
            ++commits;
            committed = value;
        }
    }
    ASSERT_TRUE(child.Kill());
    EXPECT_EQ(committed % CImportNetscape::kCommitEvery, 0);

    EXPECT_EQ(testsupport::IntegrityCheck(path), QStringList{QStringLiteral("ok")});

    const QStringList folders = FolderPaths(path, kTarget);
    const QStringList bookmarks = BookmarkTable(path, kTarget);
    const int rows = int(folders.size() + bookmarks.size());
    // Commits more may have come between the last report and the kill, but only whole ones.
    EXPECT_GE(rows, committed);
    EXPECT_EQ(rows % CImportNetscape::kCommitEvery, 0) << rows;
    EXPECT_LT(rows, kRows) << "the kill came before the end";

    // The rows are the file's first ones, in its order, as a run that is not killed adds them.
    QStringList expectedFolders;
    QStringList expectedBookmarks;
    const QList<SItem> items = Items();
    for (int i = 0; i < rows && i < items.size(); ++i)
        (items[i].folder ? expectedFolders : expectedBookmarks) << items[i].row;
    ExpectSameRows(folders, expectedFolders);
    ExpectSameRows(bookmarks, expectedBookmarks);
    // Nothing anywhere else, and the modify counter went up in the same transactions.
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_url")).toInt(),
              urlsBefore + bookmarks.size());
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_type")).toInt(),
              foldersBefore + folders.size());
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select modify_times from kt_file")).toInt(),
              modifiedBefore + rows);
}

TEST_F(ImportNetscapeCrashTest, AKillWhileABatchIsAddedKeepsEveryCommittedBatchAndNothingMore)
{
    ImportAndKill(EKillAt::Batch);
}

TEST_F(ImportNetscapeCrashTest, AKillAsACommitStartsKeepsThatBatchWholeOrNotAtAll)
{
    ImportAndKill(EKillAt::Commit);
}

} // namespace
