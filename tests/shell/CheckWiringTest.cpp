// The URL check in the real program: document files opened in the folder view, checked against a
// local server through the frame's commands.
#include "tests/shell/ShellFixture.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "shell/CheckWiring.h"
#include "shell/CommandIds.h"
#include "shell/SearchOptionsView.h"
#include "store/FileCommands.h"
#include "store/KestroView.h"
#include "store/PasswordDlg.h"
#include "store/TabClassView.h"
#include "store/UrlSearch.h"
#include "tests/support/DocumentChecks.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QStringPrinter.h"
#include "verify/LogDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace kestro::cmd;

namespace {

// Key of the one folder that every test document holds. The bookmarks are inserted under it, and
// the list views select it.
constexpr int kFolder = 1000000;

// Acts on each modal dialog that shows while it is armed.
class CModalDriver final
{
public:
    // The timer fires every 10 ms from the event loop, so the driver only acts while the test is
    // inside a nested loop such as a modal exec or qWaitFor. Because the timer is a member, the
    // driver stays armed until it is destroyed.
    explicit CModalDriver(std::function<void(QWidget*)> act) : m_act(std::move(act))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // m_pLast keeps one dialog from being acted on again on later ticks. As a QPointer it
            // becomes null when that dialog is deleted, so a later dialog at the same address is
            // not mistaken for it.
            if (!modal || modal == m_pLast)
                return;
            m_pLast = modal;
            // seen counts distinct dialogs, which lets a test check how many times a dialog was
            // shown.
            ++seen;
            m_act(modal);
        });
        m_timer.start(10);
    }
    int seen = 0;

private:
    std::function<void(QWidget*)> m_act;
    QTimer m_timer;
    QPointer<QWidget> m_pLast;
};

class CheckWiringTest : public ShellTest
{
protected:
    // The routes are registered before Start. /page/N answers with a title containing N, /missing
    // answers 404, and /slow holds back its answer.
    void SetUp() override
    {
        ShellTest::SetUp();
        auto& routes = m_server.Routes();
        // The pattern captures the digits in matches[1], so /page/3 answers with the title "Page
        // 3", which the check stores as that bookmark's url_imp_title.
        routes.Get(R"(/page/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("<title>Page " + request.matches[1].str() + "</title>\n", "text/html");
        });
        routes.Get("/missing",
                   [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
        // Answers after ten seconds, unless the server stops first.
        routes.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            // The counter is atomic because this handler runs on the server's thread while tests
            // poll it from the UI thread. Tests wait for it to know that the run is blocked on
            // this request.
            ++m_nSlowSeen;
            // The handler sleeps in 10 ms steps and checks Stopping at every step, so a shutdown
            // waits at most about one step instead of the whole delay.
            for (int i = 0; i < 1000 && !m_server.Stopping(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            response.set_content("late", "text/plain");
        });
        ASSERT_TRUE(m_server.Start());
    }

    // A document with one folder whose bookmarks have these server paths; ids from 1000001.
    QString MakeCheckDocument(const QString& name, const QStringList& paths, const QStringList& extraSql = {})
    {
        // The rows go in through Exec on a connection of its own that ends when Exec returns,
        // before the program opens the file.
        const QString path = MakeDocument(name);
        QStringList sql{QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (%1, "
                                       "'Sites', 0)")
                            .arg(kFolder)};
        // Row i gets id 1000001 + i, the name "row <id>" and the server URL of paths[i]. For
        // example, the third path becomes id 1000003 named "row 1000003".
        for (int i = 0; i < paths.size(); ++i)
            sql << QStringLiteral(
                       "insert into kt_url (url_id, url_name, url_address, url_type_id, edit_flag) "
                       "values (%1, 'row %1', '%2', %3, 'A')")
                       .arg(1000001 + i)
                       .arg(QString::fromUtf8(m_server.Url(paths[i].toUtf8())))
                       .arg(kFolder);
        // extraSql runs after the inserts, so it can change the rows just made or add triggers
        // that act on them.
        Exec(path, sql + extraSql);
        return path;
    }

    static void Exec(const QString& path, const QStringList& sql)
    {
        CNXDBConnect db;
        // ASSERT inside a void helper returns from the helper only, not from the test that called
        // it. A failed statement skips the remaining statements, and the test goes on.
        ASSERT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()));
        CNXDBRecordset rs(&db);
        for (const QString& statement : sql)
            ASSERT_TRUE(rs.Open(statement)) << qPrintable(statement) << qPrintable(rs.GetLastError());
    }

    // The first column of the first row, through a connection of its own.
    static QString Scalar(const QString& path, const QString& sql)
    {
        CNXDBConnect db;
        EXPECT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()));
        CNXDBRecordset rs(&db);
        QString value;
        // An empty result or a failed query leaves value as an empty string, which is what tests
        // then compare against.
        if (rs.Open(sql) && !rs.IsEOF())
            rs.GetFieldString(0, value);
        return value;
    }

    // One column of every bookmark in url_id order, joined by '|'.
    static QString Column(const QString& path, const QString& column)
    {
        // coalesce turns NULL into '', so a NULL keeps its place between separators. For example,
        // three rows holding NULL, 'object not found' and NULL give '|object not found|'.
        return Scalar(path, QStringLiteral("select group_concat(v, '|') from (select coalesce(%1, '') as v "
                                           "from kt_url order by url_id)")
                                .arg(column));
    }

    static int ModifyTimes(const QString& path)
    {
        // The counter is read through its own connection. An empty result reads as 0.
        return Scalar(path, QStringLiteral("select modify_times from kt_file")).toInt();
    }

    // The program started on a file, with the check wired in through the frame's ready hook.
    std::unique_ptr<CKestroApp> StartOn(const QString& path)
    {
        auto app = MakeApp();
        // The hook runs inside InitInstance once the frame is ready and keeps the wiring that
        // Install returns. The EXPECT after InitInstance checks that the hook ran.
        app->SetFrameReadyHook([this](CMainFrame& frame) { m_pWiring = CCheckWiring::Install(frame); });
        // A close handler is passed only when a test has set one, and only the window-closing test
        // does.
        if (m_closeFile)
            app->SetCloseFileHandler(m_closeFile);
        EXPECT_TRUE(app->InitInstance({QStringLiteral("kestro"), path}, InstanceDir()));
        EXPECT_NE(m_pWiring, nullptr);
        return app;
    }

    static CTabClassView& ViewOf(CKestroApp& app)
    {
        // The cast result is dereferenced without a check, so the frame's folder view must be a
        // CTabClassView.
        return *qobject_cast<CTabClassView*>(app.MainFrame()->FolderView());
    }

    // The bookmark list in the frame's list pane, showing the folder.
    static CKestroView* ShowList(CKestroApp& app, const QString& path)
    {
        CMainFrame* frame = app.MainFrame();
        // The list is created without a parent and handed to the frame as its list pane. The state
        // source gives the frame this list's selected-row count and report mode.
        auto* list = new CKestroView(nullptr, &app.Settings());
        frame->SetUrlListPane(list);
        frame->SetListStateSource([list] {
            return SListState{static_cast<int>(list->GetSelectedRows().size()), list->IsReportMode()};
        });
        EXPECT_TRUE(list->OnFolderSelected(ViewOf(app).GetTree().GetCurFileRef(), kFolder,
                                           QStringLiteral("Sites\\")));
        return list;
    }

    static void SelectRow(CKestroView& list, int row)
    {
        // The selection is cleared first, so the given row becomes the only one selected and the
        // selected-row count is 1.
        list.GetSelectionModel()->clearSelection();
        list.GetSelectionModel()->select(list.GetModel().index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    bool WaitForEnd(int ms = 10000)
    {
        // IsChecking is polled while events are processed, because a run only counts as ended once
        // its end has reached the UI thread.
        return QTest::qWaitFor([this] { return !m_pWiring->Commands().IsChecking(); }, ms);
    }

    testsupport::CLocalHttpServer m_server;
    std::atomic<int> m_nSlowSeen{0};
    CCheckWiring* m_pWiring = nullptr;
    // Empty by default; StartOn passes it to the app only when a test has set it.
    CKestroApp::CloseFileHandler m_closeFile;
};

} // namespace

TEST_F(CheckWiringTest, CheckAllWritesTheResultsAndTheFrameFollowsTheRun)
{
    const QString path =
        MakeCheckDocument(QStringLiteral("a.kt"),
                          {QStringLiteral("/page/1"), QStringLiteral("/missing"), QStringLiteral("/page/3")});
    auto app = StartOn(path);
    CMainFrame* frame = app->MainFrame();
    CCommandTable& table = frame->Commands();
    CKestroView* list = ShowList(*app, path);
    // The spy is created before the run, so any model reset during or after the run is counted.
    QSignalSpy reloads(&list->GetModel(), &QAbstractItemModel::modelReset);
    // The counter is read before the run. One whole run must raise it by exactly one, not once per
    // row.
    const int counter = ModifyTimes(path);

    EXPECT_TRUE(table.IsEnabled(kCheckAll));
    EXPECT_FALSE(table.IsEnabled(kStopCheck));
    ASSERT_TRUE(table.Run(kCheckAll));
    // Until the run's end has come back to the UI thread, the run is on.
    EXPECT_TRUE(m_pWiring->Commands().IsChecking());
    EXPECT_FALSE(table.IsEnabled(kCheckAll));
    EXPECT_TRUE(table.IsEnabled(kStopCheck));
    // The animation state is updated by explicit calls here, so it is checked right after each
    // call rather than left to a timer.
    frame->UpdateCheckAnimation();
    EXPECT_TRUE(frame->StatusAnimation());

    ASSERT_TRUE(WaitForEnd());
    frame->UpdateCheckAnimation();
    EXPECT_FALSE(frame->StatusAnimation());
    EXPECT_TRUE(table.IsEnabled(kCheckAll));
    EXPECT_FALSE(table.IsEnabled(kStopCheck));
    EXPECT_EQ(frame->StatusText(1),
              QStringLiteral("Check over: 3 / 3 checked, 2 valid, 1 failed, 2 changed"));

    EXPECT_EQ(Column(path, QStringLiteral("url_isvalid")), QStringLiteral("Y|N|Y"));
    // Only the 404 row gets log text. Rows that passed keep NULL, which Column shows as empty.
    EXPECT_EQ(Column(path, QStringLiteral("url_dologs")), QStringLiteral("|object not found|"));
    EXPECT_EQ(Column(path, QStringLiteral("url_imp_title")), QStringLiteral("Page 1||Page 3"));
    EXPECT_EQ(Column(path, QStringLiteral("url_ischecking")), QStringLiteral("N|N|N"));
    EXPECT_EQ(ModifyTimes(path), counter + 1);
    // The list shows the results once the run is over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reloads.count() > 0; }, 2000));
}

// /slow comes first, so the run is held on its first row; that leaves time to try a second start.
TEST_F(CheckWiringTest, ASecondCheckAllIsRefusedWhileOneRunsAndStopEndsIt)
{
    const QString path =
        MakeCheckDocument(QStringLiteral("slow.kt"), {QStringLiteral("/slow"), QStringLiteral("/page/2")});
    auto app = StartOn(path);
    CCommandTable& table = app->MainFrame()->Commands();
    const int counter = ModifyTimes(path);

    ASSERT_TRUE(table.Run(kCheckAll));
    // Waiting for the request ensures the run has marked its rows and is blocked before the
    // refusals are tried.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_nSlowSeen > 0; }, 5000));
    EXPECT_FALSE(table.Run(kCheckAll)) << "the command is off while a run is on";
    EXPECT_FALSE(m_pWiring->Commands().CheckAll()) << "and a direct call is refused too";
    // While the run is on, every row of the batch is marked 'Y' in the file, and a separate
    // connection can read that.
    EXPECT_EQ(Column(path, QStringLiteral("url_ischecking")), QStringLiteral("Y|Y"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return app->MainFrame()->StatusText(1) == QStringLiteral("Checking URLs: 0 / 2"); }, 2000))
        << app->MainFrame()->StatusText(1).toStdString();

    // The timer shows that Stop does not wait out the ten-second handler; 3000 ms leaves slack
    // while staying well below that.
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(table.Run(kStopCheck));
    ASSERT_TRUE(WaitForEnd(5000));
    EXPECT_LT(timer.elapsed(), 3000);
    // /slow was requested only once, and the status shows that no row was checked, so the stopped
    // run neither retried nor went on to /page/2.
    EXPECT_EQ(m_nSlowSeen, 1);
    // A stopped run still raises the counter once.
    EXPECT_EQ(ModifyTimes(path), counter + 1);
    // The stopped batch is not written, and not left marked.
    EXPECT_EQ(Column(path, QStringLiteral("url_ischecking")), QStringLiteral("N|N"));
    EXPECT_EQ(Column(path, QStringLiteral("url_lastchktime")), QStringLiteral("|"));
    EXPECT_TRUE(table.IsEnabled(kCheckAll));
    EXPECT_EQ(app->MainFrame()->StatusText(1),
              QStringLiteral("Check stopped: 0 / 2 checked, 0 valid, 0 failed, 0 changed"));
}

// The extra update sets the second row's url_id to the text 'k'. The run then ends after the first
// row, with a reason containing "does not grow", and both the status bar and the program log must
// show that reason.
TEST_F(CheckWiringTest, WhyARunEndedEarlyShowsInTheStatusBarAndStaysInTheProgramLog)
{
    const QString path =
        MakeCheckDocument(QStringLiteral("keys.kt"), {QStringLiteral("/page/1"), QStringLiteral("/page/2")},
                          {QStringLiteral("update kt_url set url_id = 'k' where url_id = 1000002")});
    auto app = StartOn(path);
    ASSERT_TRUE(app->MainFrame()->Commands().Run(kCheckAll));
    ASSERT_TRUE(WaitForEnd());
    const QString text = app->MainFrame()->StatusText(1);
    EXPECT_TRUE(text.startsWith(QLatin1String("Check ended early (1 / 2 checked, 1 valid")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("does not grow"))) << text.toStdString();
    QString shown;
    // The driver is armed before ShowProgramLog because the log dialog runs modally. shown is
    // filled before the call returns.
    CModalDriver driver([&](QWidget* modal) {
        if (auto* log = qobject_cast<CLogDlg*>(modal)) {
            shown = log->GetLogText();
            log->reject();
        }
    });
    m_pWiring->ShowProgramLog();
    EXPECT_TRUE(shown.contains(QLatin1String("does not grow"))) << shown.toStdString();
}

TEST_F(CheckWiringTest, ClosingTheWindowDuringARunStopsAndJoinsItBeforeTheFilesClose)
{
    const QString path = MakeCheckDocument(QStringLiteral("close.kt"), {QStringLiteral("/slow")});
    bool closed = false;
    bool checkingAtClose = true;
    // The handler records whether the run was still on when the first file was being closed.
    m_closeFile = [this, &closed, &checkingAtClose] {
        checkingAtClose = m_pWiring->Commands().IsChecking();
        closed = true;
        return false; // leaves the file to the tree's own end
    };
    auto app = StartOn(path);
    QPointer<CMainFrame> frame = app->MainFrame();
    ASSERT_TRUE(frame->Commands().Run(kCheckAll));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_nSlowSeen > 0; }, 5000));

    QElapsedTimer timer;
    timer.start();
    // The answer is set to Yes before close, and close is then expected to succeed.
    m_answer = QMessageBox::Yes;
    // close must return within 3 s even though /slow holds its reply for ten. The run is stopped
    // and joined inside close, before the close handler runs.
    EXPECT_TRUE(frame->close());
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(checkingAtClose) << "the run was over before the first file closed";
    // The frame is deleted later, so the QPointer is polled until it becomes null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.isNull(); }, 2000));
    EXPECT_EQ(Column(path, QStringLiteral("url_ischecking")), QStringLiteral("N"));
}

TEST_F(CheckWiringTest, TheProgramEndingWithoutACloseStillEndsTheRun)
{
    const QString path = MakeCheckDocument(QStringLiteral("end.kt"), {QStringLiteral("/slow")});
    auto app = StartOn(path);
    ASSERT_TRUE(app->MainFrame()->Commands().Run(kCheckAll));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_nSlowSeen > 0; }, 5000));
    QElapsedTimer timer;
    timer.start();
    // Destroying the app without closing the frame must still stop the run and clear its marks,
    // without waiting for /slow.
    app.reset();
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(Column(path, QStringLiteral("url_ischecking")), QStringLiteral("N"));
}

// other is opened first and path second, and path becomes the current file. The check runs on that
// file, which Save As then renames.
TEST_F(CheckWiringTest, CloseFileAndSaveAsOfTheFileUnderCheckEndTheRunFirst)
{
    const QString other = MakeCheckDocument(QStringLiteral("other.kt"), {QStringLiteral("/page/1")});
    const QString path = MakeCheckDocument(QStringLiteral("checked.kt"), {QStringLiteral("/slow")});
    auto app = StartOn(other);
    ASSERT_TRUE(app->OpenDocumentFile(path));
    CTabClassView& view = ViewOf(*app);
    CBMDBTree& tree = view.GetTree();
    CCommandTable& table = app->MainFrame()->Commands();
    CCheckUrlCommands& check = m_pWiring->Commands();

    // Save As: the copy is made once the run is over, so it holds no marks of it.
    const QString copy = m_dir.FilePath(QStringLiteral("copy.kt"));
    ASSERT_TRUE(table.Run(kCheckAll));
    // m_nSlowSeen counts requests across both runs, so the second run is recognised by the count
    // reaching 2.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_nSlowSeen == 1; }, 5000));
    m_dialogPath = copy;
    ASSERT_TRUE(table.Run(kSaveAs));
    // Save As returns with the run already over. The tree now points at the copy, and neither the
    // copy nor the original holds a 'Y' mark.
    EXPECT_FALSE(check.IsChecking());
    EXPECT_EQ(tree.GetCurFilePath(), copy);
    EXPECT_EQ(Column(copy, QStringLiteral("url_ischecking")), QStringLiteral("N"));
    EXPECT_EQ(Column(path, QStringLiteral("url_ischecking")), QStringLiteral("N"));

    // Closing another file leaves the run alone; closing the file under check ends it first.
    ASSERT_TRUE(table.Run(kCheckAll));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_nSlowSeen == 2; }, 5000));
    // Selecting the first file root makes other the current file, so Close File acts on it and not
    // on the file under check.
    view.SelectItem(tree.FindFileRoot(0));
    ASSERT_EQ(tree.GetCurFilePath(), other);
    // Closing other leaves the run going. The remaining file is the copy, because Save As switched
    // the tree to it.
    ASSERT_TRUE(table.Run(kCloseFile));
    EXPECT_TRUE(check.IsChecking());
    ASSERT_EQ(tree.GetFiles().size(), 1u);
    ASSERT_EQ(tree.GetCurFilePath(), copy);
    // Closing the file under check ends the run before the file goes, leaving no open files and no
    // marks.
    ASSERT_TRUE(table.Run(kCloseFile));
    EXPECT_FALSE(check.IsChecking());
    EXPECT_TRUE(tree.GetFiles().empty());
    EXPECT_EQ(Column(copy, QStringLiteral("url_ischecking")), QStringLiteral("N"));
}

TEST_F(CheckWiringTest, CompressFileOfTheFileUnderCheckEndsTheRunFirst)
{
    const QString path = MakeCheckDocument(QStringLiteral("checked.kt"), {QStringLiteral("/slow")});
    auto app = StartOn(path);
    CCommandTable& table = app->MainFrame()->Commands();
    ASSERT_TRUE(table.Run(kCheckAll));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_nSlowSeen == 1; }, 5000));

    ASSERT_TRUE(table.IsEnabled(kCompressFile));
    ASSERT_TRUE(table.Run(kCompressFile));
    EXPECT_FALSE(m_pWiring->Commands().IsChecking());
    // No message text may have been collected while compressing; the messages are printed if any
    // were.
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
    // The new file holds what the ended run wrote, and no mark of a run still going on.
    EXPECT_EQ(Column(path, QStringLiteral("url_ischecking")), QStringLiteral("N"));
    // The compressed file must pass the integrity check with the single answer "ok", and the
    // tree's connection must be open again afterwards.
    EXPECT_EQ(testsupport::IntegrityCheck(path), QStringList{QStringLiteral("ok")});
    EXPECT_TRUE(ViewOf(*app).GetTree().GetConnection()->IsOpen());
}

TEST_F(CheckWiringTest, TheModifyPasswordGatesTheRunAndEachRunCountsOnce)
{
    // The file requires a modify password, stored as the digest that CPasswordDlg makes from
    // "secret".
    const QString path =
        MakeCheckDocument(QStringLiteral("locked.kt"), {QStringLiteral("/page/1")},
                          {QStringLiteral("update kt_file set is_need_modpwd = 'Y', modify_pwd = '%1'")
                               .arg(CPasswordDlg::StoredDigest(QStringLiteral("secret")))});
    auto app = StartOn(path);
    CCommandTable& table = app->MainFrame()->Commands();
    const int counter = ModifyTimes(path);

    {
        // Rejecting the dialog must stop the run before any request is made and before the counter
        // changes. The driver stops polling when this scope ends.
        CModalDriver refuse([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
        table.Run(kCheckAll);
        EXPECT_EQ(refuse.seen, 1);
    }
    EXPECT_FALSE(m_pWiring->Commands().IsChecking());
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_EQ(ModifyTimes(path), counter);

    {
        CModalDriver give([](QWidget* dialog) {
            auto* password = qobject_cast<CPasswordDlg*>(dialog);
            ASSERT_NE(password, nullptr);
            password->Edit(CPasswordDlg::IDC_ENTERED)->setText(QStringLiteral("secret"));
            password->accept();
        });
        // The driver enters the password into the dialog's entry field and accepts, so the run
        // starts.
        ASSERT_TRUE(table.Run(kCheckAll));
        EXPECT_EQ(give.seen, 1);
        ASSERT_TRUE(WaitForEnd());
        // The same open file does not ask again.
        ASSERT_TRUE(table.Run(kCheckAll));
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(give.seen, 1);
    }
    EXPECT_EQ(m_server.Requests().size(), 2u);
    EXPECT_EQ(ModifyTimes(path), counter + 2);
    EXPECT_EQ(Column(path, QStringLiteral("url_isvalid")), QStringLiteral("Y"));
}

TEST_F(CheckWiringTest, AReadOnlyFileIsNotChecked)
{
    const QString path = MakeCheckDocument(QStringLiteral("ro.kt"), {QStringLiteral("/page/1")});
    // The owner may not write it; the program keeps that state even where it could write anyway.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    auto app = StartOn(path);
    CCommandTable& table = app->MainFrame()->Commands();
    // The command keeps its handler but is disabled, and Run refuses it, so no request reaches the
    // server.
    EXPECT_TRUE(table.HasHandler(kCheckAll));
    EXPECT_FALSE(table.IsEnabled(kCheckAll));
    EXPECT_FALSE(table.Run(kCheckAll));
    EXPECT_FALSE(m_pWiring->Commands().IsChecking());
    EXPECT_TRUE(m_server.Requests().empty());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(CheckWiringTest, TheLogCommandsShowARowsLogAndWhyARunEndedEarly)
{
    // A write of the second row fails, which ends the run with its reason.
    const QString path = MakeCheckDocument(
        QStringLiteral("log.kt"),
        {QStringLiteral("/missing"), QStringLiteral("/page/2"), QStringLiteral("/page/3")},
        {QStringLiteral(
            "create trigger no_room before update of url_lastchktime on kt_url when new.url_id = 1000002 "
            "begin select raise(abort, 'no room'); end")});
    auto app = StartOn(path);
    CCommandTable& table = app->MainFrame()->Commands();
    CKestroView* list = ShowList(*app, path);
    // The trigger aborts the url_lastchktime update for row 1000002 only. The first row's result
    // is written, and the run ends at the second row.
    ASSERT_EQ(list->GetModel().rowCount(), 3);
    ASSERT_TRUE(table.Run(kCheckAll));
    ASSERT_TRUE(WaitForEnd());
    // The test waits until the list has been reloaded after the run and again shows all three
    // rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->GetModel().rowCount() == 3; }, 2000));

    QStringList shown;
    CModalDriver read([&shown](QWidget* dialog) {
        auto* log = qobject_cast<CLogDlg*>(dialog);
        ASSERT_NE(log, nullptr);
        // Each log dialog must have no parent widget.
        EXPECT_EQ(log->parentWidget(), nullptr);
        shown << log->LogEdit()->toPlainText();
        log->reject();
    });
    // kUrlLog stays disabled until a row is selected, because the list state source reports the
    // selected-row count.
    EXPECT_FALSE(table.IsEnabled(kUrlLog)) << "no row selected";
    SelectRow(*list, 0);
    EXPECT_TRUE(table.Run(kUrlLog));
    SelectRow(*list, 2);
    EXPECT_TRUE(table.Run(kUrlLog));
    EXPECT_TRUE(table.Run(kProgramLog));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], QStringLiteral("object not found"));
    // The third row's log is empty because the run ended at the second row.
    EXPECT_EQ(shown[1], QString()) << "the third row was never checked";
    // The program log names the failed row's id and the trigger's message.
    EXPECT_TRUE(shown[2].contains(QStringLiteral("1000002"))) << qPrintable(shown[2]);
    EXPECT_TRUE(shown[2].contains(QStringLiteral("no room"))) << qPrintable(shown[2]);
}

TEST_F(CheckWiringTest, OpeningAFileClearsMarksThatNoRunOwns)
{
    // stale.kt has every row marked as being checked while no run exists, and opening it must
    // clear those marks.
    const QString stale = MakeCheckDocument(QStringLiteral("stale.kt"), {QStringLiteral("/page/1")},
                                            {QStringLiteral("update kt_url set url_ischecking = 'Y'")});
    const QString path = MakeCheckDocument(QStringLiteral("busy.kt"), {QStringLiteral("/slow")});
    auto app = StartOn(stale);
    EXPECT_EQ(Column(stale, QStringLiteral("url_ischecking")), QStringLiteral("N"));

    // The same file opened again while a run checks it keeps the run's marks.
    ASSERT_TRUE(app->OpenDocumentFile(path));
    ASSERT_TRUE(app->MainFrame()->Commands().Run(kCheckAll));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_nSlowSeen > 0; }, 5000));
    // Opening the same path again while a run is checking it must leave that run's marks in place.
    ASSERT_TRUE(app->OpenDocumentFile(path));
    EXPECT_EQ(Column(path, QStringLiteral("url_ischecking")), QStringLiteral("Y"));
    EXPECT_TRUE(m_pWiring->Commands().IsChecking());
    // StopAndWait returns only after the run is over, so the marks are cleared by the time Column
    // reads them.
    m_pWiring->Commands().StopAndWait();
    EXPECT_EQ(Column(path, QStringLiteral("url_ischecking")), QStringLiteral("N"));
}

// The user searched, then checked: when the run ends, and when it is stopped, the list still shows
// the hits under the search's caption, each with the state now stored in the file.
TEST_F(CheckWiringTest, TheSearchHitsStayListedWithTheirStoredStatesWhenARunEndsOrIsStopped)
{
    // The body runs twice: once to the end, and once stopped while held on an extra /slow row.
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "to the end");
        QStringList paths{QStringLiteral("/page/1"), QStringLiteral("/missing"), QStringLiteral("/page/3"),
                          QStringLiteral("/missing")};
        if (stop)
            paths << QStringLiteral("/slow");
        const QString name = stop ? QStringLiteral("stop.kt") : QStringLiteral("end.kt");
        // Every row but the third is a hit.
        const QString path = MakeCheckDocument(
            name, paths,
            {QStringLiteral("update kt_url set url_name = 'hit ' || url_id where url_id <> 1000003")});
        // The counter is reset on each pass because both passes use the same fixture.
        m_nSlowSeen = 0;
        auto app = StartOn(path);
        CMainFrame* frame = app->MainFrame();
        CTabClassView& view = ViewOf(*app);
        CBMDBTree& tree = view.GetTree();
        // Selecting the folder fills the frame's list pane, and the test then takes that pane from
        // the frame.
        view.SelectItem(tree.FindFolderItem(kFolder, true, tree.FindFileRoot(0)));
        auto* list = qobject_cast<CKestroView*>(frame->UrlListPane());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetModel().rowCount(), paths.size());

        // Tab 1 of the workspace must be the search pane; otherwise the cast gives null and the
        // assertion fails.
        auto* pane = qobject_cast<CSearchOptionsView*>(frame->WorkspaceTabs()->widget(1));
        ASSERT_NE(pane, nullptr);
        pane->SetWaitDelay(0);
        qobject_cast<QLineEdit*>(pane->Control(CSearchOptionsView::IDC_TEXT))->setText(QStringLiteral("hit"));
        // The first entry in the field list is checked before Search Now is clicked; the hits
        // below show that the search matches the names.
        qobject_cast<QListWidget*>(pane->Control(CSearchOptionsView::IDC_FIELDS))
            ->item(0)
            ->setCheckState(Qt::Checked);
        qobject_cast<QPushButton*>(pane->Control(CSearchOptionsView::IDC_SEARCH_NOW))->click();
        // The expected caption is built from the hit count, paths.size() - 1.
        const QString caption = kestro::SearchResultCaption(paths.size() - 1);
        ASSERT_EQ(frame->CaptionText(), caption);
        const QStringList hits = ListNames(*list);
        ASSERT_EQ(hits.size(), paths.size() - 1);
        ASSERT_FALSE(hits.contains(QStringLiteral("row 1000003")));

        QSignalSpy reloads(&list->GetModel(), &QAbstractItemModel::modelReset);
        ASSERT_TRUE(frame->Commands().Run(kCheckAll));
        if (stop) {
            ASSERT_TRUE(QTest::qWaitFor([this] { return m_nSlowSeen > 0; }, 5000));
            ASSERT_TRUE(frame->Commands().Run(kStopCheck));
        }
        ASSERT_TRUE(WaitForEnd());
        ASSERT_TRUE(QTest::qWaitFor([&] { return reloads.count() > 0; }, 2000));
        if (!stop) {
            // The stored states are checked as a whole only for the full run. The loop below
            // compares each listed row with its stored value in both passes.
            ASSERT_EQ(Column(path, QStringLiteral("url_isvalid")), QStringLiteral("Y|N|Y|N"));
        }

        EXPECT_EQ(ListNames(*list), hits);
        EXPECT_EQ(frame->CaptionText(), caption);
        // FindColumn(8) must find a column. Its cell text must read Yes when the stored
        // url_isvalid is 'Y', and No for any other value, including NULL, which Scalar reads as
        // empty.
        const int valid = list->GetModel().FindColumn(8);
        ASSERT_GE(valid, 0);
        for (int row = 0; row < list->GetModel().rowCount(); ++row) {
            const QString stored =
                Scalar(path, QStringLiteral("select url_isvalid from kt_url where url_id = %1")
                                 .arg(list->GetModel().ItemData(row)));
            EXPECT_EQ(list->GetModel().CellText(row, valid),
                      stored == QStringLiteral("Y") ? QStringLiteral("Yes") : QStringLiteral("No"))
                << row;
        }
    }
}
