/*
 * Tests that drive the Kestro application shell end to end through the ShellTest fixture, covering
 * starting and exiting, a second instance's hand-over, File New, Open and Save As, the recent and
 * reopen lists, closing all files, dropped files, the Options sheet, the tip of the day and the
 * About window. Each test builds an app with Start or MakeApp plus InitInstance and acts through
 * the frame's command table or the app's own methods. It then checks open paths, the tree,
 * settings and the message texts collected in m_messages. Tests set m_answer before an action that
 * asks a question, and set m_dialogPath before a command that shows a file dialog. Windows that
 * close are removed only after deferred-delete events are posted, so tests flush those before
 * starting again.
 */
#include "tests/shell/ShellFixture.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "platform/mail/BMMapiMail.h"
#include "shell/AboutDlg.h"
#include "shell/CommandIds.h"
#include "shell/FrameCommands.h"
#include "shell/StatusPanes.h"
#include "shell/SysOptPages.h"
#include "shell/SysOptPropDlg.h"
#include "shell/TipOfDayDlg.h"
#include "store/BMDBTreeModel.h"
#include "store/BMDBTreeView.h"
#include "tests/support/FullDisk.h"
#include "tests/support/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace kestro::cmd;

namespace {

} // namespace

// A first start with nothing saved opens a new default document and shows the window. Its
// placement and bar state are written at exit and restored by the next start.
TEST_F(ShellTest, FirstStartOpensANewDocumentShowsTheWindowAndKeepsItsPlacement)
{
    {
        auto app = Start();
        CMainFrame* frame = app->MainFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(frame->IsWorkspaceVisible());
        EXPECT_FALSE(frame->IsUrlInfoPaneVisible());
        EXPECT_TRUE(frame->IsPreviewPaneVisible());
        EXPECT_EQ(OpenPaths(*app), QStringList{DefaultDocument()});
        // A freshly made document holds exactly one kt_file row.
        EXPECT_EQ(Sql(DefaultDocument(), QStringLiteral("select count(*) from kt_file")),
                  QStringLiteral("1"));
        // The new document is usable: its root is selected, and its connection writes.
        EXPECT_TRUE(TreeOf(*app).IsFileRootSelected());
        // Writing a field proves the new document's connection is open for writing, not only
        // readable.
        EXPECT_TRUE(TreeOf(*app).UpdateFileField(QStringLiteral("file_title"), QStringLiteral("Mine"), true));
        EXPECT_TRUE(app->RecentFiles().IsEmpty()) << "a start's file is not entered in the list";
        EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));

        // A distinct geometry and a hidden workspace give the restart something to restore that
        // differs from what a first start shows.
        frame->setGeometry(120, 80, 700, 520);
        frame->ShowWorkspace(false);
        // Answers the exit question, which is expected to be the only message shown.
        m_answer = QMessageBox::Yes;
        EXPECT_TRUE(frame->close());
        EXPECT_EQ(m_messages, QStringList{QStringLiteral("Do you really want to exit?")});
        EXPECT_TRUE(TreeOf(*app).GetFiles().empty()) << "the files are closed before the window goes";
        // The frame is deleted by deferred deletion, so MainFrame() reads nullptr only once these
        // events have run.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(app->MainFrame(), nullptr);
    }
    QByteArray placement;
    // The placement must be stored under Settings/Window Position for the restart to put the
    // window back.
    EXPECT_TRUE(Settings().GetProfileBinary(QStringLiteral("Settings"), QStringLiteral("Window Position"),
                                            &placement));

    // The restart reopens what was open at the exit ("OpenFile" was never saved), makes no new
    // document, and comes back where it was.
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    EXPECT_EQ(OpenPaths(*app), QStringList{DefaultDocument()});
    // These numbers come from the setGeometry(120, 80, 700, 520) call before the exit.
    EXPECT_EQ(frame->geometry().size(), QSize(700, 520));
    EXPECT_EQ(frame->geometry().topLeft(), QPoint(120, 80));
    EXPECT_FALSE(frame->IsWorkspaceVisible()) << "bar state";
}

// Answering No to the exit question leaves the window up with its document open, and IsExiting
// goes back to false.
TEST_F(ShellTest, ExitAnsweredNoKeepsTheWindowAndClearsTheExitFlag)
{
    auto app = Start();
    m_answer = QMessageBox::No;
    app->MainFrame()->Commands().Run(kExit);
    EXPECT_TRUE(app->MainFrame()->isVisible());
    EXPECT_FALSE(app->IsExiting());
    EXPECT_EQ(OpenPaths(*app).size(), 1);
}

// A second start that finds a running instance passes its file to that instance and returns false
// with exit code 0, never building a frame.
TEST_F(ShellTest, ASecondStartHandsItsFileToTheFirstAndEnds)
{
    auto first = Start();
    const QString other = MakeDocument(QStringLiteral("other.kt"));
    // The first window is hidden so the test can see the hand-over bring it back.
    first->MainFrame()->hide();

    auto second = MakeApp();
    EXPECT_FALSE(second->InitInstance({QStringLiteral("kestro"), other}, InstanceDir()));
    EXPECT_EQ(second->ExitCode(), 0);
    EXPECT_EQ(second->MainFrame(), nullptr);

    // The hand-over reaches the first instance only through the event loop, so the test spins the
    // loop until the second file is open.
    EXPECT_TRUE(RunEventLoopUntil([&] { return OpenPaths(*first).size() == 2; }));
    EXPECT_EQ(OpenPaths(*first).last(), other);
    EXPECT_TRUE(first->MainFrame()->isVisible()) << "the first instance's window comes back";

    // A start without a file only brings the window back.
    first->MainFrame()->hide();
    // A third start with no file argument must still show the first window, without opening
    // anything more.
    auto third = MakeApp();
    EXPECT_FALSE(third->InitInstance({QStringLiteral("kestro")}, InstanceDir()));
    EXPECT_TRUE(RunEventLoopUntil([&] { return first->MainFrame()->isVisible(); }));
    EXPECT_EQ(OpenPaths(*first).size(), 2);
}

// File New onto a file already open is refused with a message and leaves that file's bytes and
// rows untouched.
TEST_F(ShellTest, FileNewOntoAnOpenFileIsRefusedAndLeavesItWhole)
{
    auto app = Start();
    // The inserted type row and the file size taken next let the test prove that the refused New
    // neither rewrote nor truncated the file.
    Sql(DefaultDocument(), QStringLiteral("insert into kt_type (type_id, type_name, parent_id) "
                                          "values (1000001, 'Kept', 0)"));
    const qint64 size = QFileInfo(DefaultDocument()).size();

    // The New dialog returns the default document's own path, which is already open.
    m_dialogPath = DefaultDocument();
    app->MainFrame()->Commands().Run(kFileNew);
    EXPECT_EQ(m_dialogs, QList<CKestroApp::EFileDialog>{CKestroApp::EFileDialog::New});
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("is open in Kestro"))) << qPrintable(m_messages[0]);
    EXPECT_EQ(OpenPaths(*app).size(), 1);
    EXPECT_EQ(QFileInfo(DefaultDocument()).size(), size);
    EXPECT_EQ(Sql(DefaultDocument(), QStringLiteral("select type_name from kt_type")),
              QStringLiteral("Kept"));
    // The same file by another name is the same file.
    QString error;
    // first/../first/Bookmarks.kt resolves to the same file, so the template write is refused
    // there too.
    EXPECT_FALSE(
        app->WriteTemplateDatabase(m_dir.FilePath(QStringLiteral("first/../first/Bookmarks.kt")), &error));

    // A new name makes a new document, opens it and remembers its directory.
    m_messages.clear();
    const QString fresh = m_dir.FilePath(QStringLiteral("fresh.kt"));
    // A new name succeeds. The file is opened, put first in the recent list, and its directory is
    // stored as KTNewFileDir with a trailing slash.
    EXPECT_TRUE(app->NewDocumentFile(fresh));
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(OpenPaths(*app).last(), fresh);
    EXPECT_EQ(app->RecentFiles().First(), fresh);
    EXPECT_EQ(Settings().GetProfileString(QStringLiteral("General"), QStringLiteral("KTNewFileDir")),
              m_dir.Path() + u'/');

    // A directory that can not be written to is reported.
    EXPECT_FALSE(app->NewDocumentFile(m_dir.FilePath(QStringLiteral("missing/dir/new.kt"))));
    // A path under missing directories can't be created, and exactly one message reports it.
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("Unable to create the file")))
        << qPrintable(m_messages[0]);
}

// A Save As that fails tells why, as the connection has it.
TEST_F(ShellTest, AFailedSaveAsSaysWhy)
{
    // Each of the 300 inserted rows carries a 1000-character address (500 zero bytes written as
    // hex), so the document has bulk to copy onto the small file system.
    const QString path = MakeDocument(QStringLiteral("doc.kt"));
    Sql(path, QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
                             "insert into kt_url (url_id, url_name, url_address, url_type_id) select i, 'n', "
                             "'https://x.example/' || hex(zeroblob(500)), 0 from n"));
    auto app = Start({path});
    const QString full = m_dir.FilePath(QStringLiteral("full"));
    // CFullDisk prepares a small file system at full, and the test is skipped when it isn't ready.
    testsupport::CFullDisk disk(full, 64);
    if (!disk.IsReady())
        GTEST_SKIP() << "needs root, to mount a small file system";
    EXPECT_FALSE(app->SaveFileAs(full + QStringLiteral("/copy.kt")));
    ASSERT_EQ(m_messages.size(), 1);
    // The failure message is two lines: a summary, then the connection's own reason.
    const QStringList lines = m_messages[0].split(u'\n');
    ASSERT_EQ(lines.size(), 2) << qPrintable(m_messages[0]);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Unable to save the file as"))) << qPrintable(lines[0]);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("database or disk is full"))) << qPrintable(lines[1]);
}

// Opening a file that isn't a database shows one two-line message and leaves the status idle. The
// recent list and the open files stay as they were.
TEST_F(ShellTest, AFailedOpenIsReportedAndTheStatusSaysSo)
{
    auto app = Start();
    // The recent list is captured so the failed open can be shown to leave it unchanged.
    const QStringList recent = app->RecentFiles().Files();
    const QString broken = m_dir.FilePath(QStringLiteral("broken.kt"));
    ASSERT_TRUE(testsupport::WriteFile(broken, "this is no database"));

    m_dialogPath = broken;
    app->MainFrame()->Commands().Run(kFileOpen);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("Unable to open the file")))
        << qPrintable(m_messages[0]);
    // The connection's reason follows on a line of its own.
    const QStringList lines = m_messages[0].split(u'\n');
    ASSERT_EQ(lines.size(), 2) << qPrintable(m_messages[0]);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("file is not a database"))) << qPrintable(lines[1]);
    CMainFrame* frame = app->MainFrame();
    // A failed open must not leave the loading-finished text in pane 1; only the successful open
    // below sets it.
    EXPECT_EQ(frame->StatusMode(), kestro::status::kIdle);
    EXPECT_NE(frame->StatusText(1), QStringLiteral("Loading file over!"));
    EXPECT_EQ(app->RecentFiles().Files(), recent);
    EXPECT_EQ(OpenPaths(*app).size(), 1);
    // The directory is kept even so, with its separator.
    EXPECT_EQ(Settings().GetProfileString(QStringLiteral("General"), QStringLiteral("KTFileDir")),
              m_dir.Path() + u'/');

    const QString good = MakeDocument(QStringLiteral("good.kt"));
    // A good open sets the loading-finished status text and moves the file to the front of the
    // recent list.
    EXPECT_TRUE(app->OpenFileFromMenu(good));
    EXPECT_EQ(frame->StatusText(1), QStringLiteral("Loading file over!"));
    EXPECT_EQ(app->RecentFiles().First(), good);
}

// Opening a file that is already open, whether by its own path or through a symlink, selects its
// existing root instead of adding a second one. This holds for File Open, the recent menu and a
// direct OpenDocumentFile.
TEST_F(ShellTest, AFileOpenAlreadySelectsItsRootInsteadOfASecondOne)
{
    // The three routes by which a file can be opened.
    enum class EWay
    {
        Menu,
        Recent,
        Direct
    };
    // One route, tried once with the real path and once with the symlink.
    struct Case
    {
        const char* name;
        EWay way;
        bool throughLink;
    };
    const Case cases[] = {
        {"File Open, same path", EWay::Menu, false},
        {"File Open, symlink", EWay::Menu, true},
        {"recent file, same path", EWay::Recent, false},
        {"recent file, symlink", EWay::Recent, true},
        // What the start file and a second start's hand-over run.
        {"open, same path", EWay::Direct, false},
        {"open, symlink", EWay::Direct, true},
    };
    const QString a = MakeDocument(QStringLiteral("a.kt"));
    const QString b = MakeDocument(QStringLiteral("b.kt"));
    const QString link = m_dir.FilePath(QStringLiteral("link.kt"));
    // The symlink gives a second spelling of a.kt, so matching must be by file and not by string.
    ASSERT_TRUE(QFile::link(a, link));
    // Each case starts a fresh app on a.kt, so no state carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        // Both spellings are in the recent list, so the menu can open either.
        Settings().WriteProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1"), link);
        Settings().WriteProfileString(QStringLiteral("Recent File List"), QStringLiteral("File2"), a);
        auto app = Start({a});
        // Opening b makes the second file current, index 1, so reselecting a is seen as a move to
        // index 0.
        ASSERT_TRUE(app->OpenDocumentFile(b));
        ASSERT_EQ(OpenPaths(*app), (QStringList{a, b}));
        CBMDBTree& tree = TreeOf(*app);
        ASSERT_EQ(tree.GetCurIndex(), 1);

        const QString spelling = c.throughLink ? link : a;
        switch (c.way) {
        case EWay::Menu:
            m_dialogPath = spelling;
            app->MainFrame()->Commands().Run(kFileOpen);
            break;
        case EWay::Recent: {
            // Recent menu actions are numbered from kRecentFile by list position, so the
            // spelling's index picks its action.
            const int index = static_cast<int>(app->RecentFiles().Files().indexOf(spelling));
            ASSERT_GE(index, 0);
            app->MainFrame()->Commands().Action(kRecentFile + index)->trigger();
            break;
        }
        case EWay::Direct:
            EXPECT_TRUE(app->OpenDocumentFile(spelling));
            break;
        }
        EXPECT_EQ(OpenPaths(*app), (QStringList{a, b}));
        // Still two file roots under the top root: no duplicate was added.
        EXPECT_EQ(tree.GetTopRoot()->children.size(), 2u);
        EXPECT_EQ(tree.GetCurIndex(), 0);
        EXPECT_TRUE(tree.IsFileRootSelected());
        EXPECT_EQ(tree.GetSelectedItem(), tree.FindFileRoot(0));
        // The recent list records the spelling that was used, even when it was the link.
        EXPECT_EQ(app->RecentFiles().First(), spelling);
        EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
        // Every file is closed so the app ends cleanly before the next case.
        EXPECT_TRUE(app->CloseAllFiles());
    }
}

// A recent entry whose file is gone is removed from the list, from settings and from the menu once
// opening it fails.
TEST_F(ShellTest, ARecentFileThatNoLongerOpensLeavesTheList)
{
    const QString gone = m_dir.FilePath(QStringLiteral("gone.kt"));
    Settings().WriteProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1"), gone);
    auto app = Start();
    EXPECT_TRUE(OpenPaths(*app).isEmpty()) << "OpenFile is off, and the list is not empty: nothing opens";
    QAction* entry = app->MainFrame()->Commands().Action(kRecentFile);
    // UpdateAll refreshes the enabled state, so the entry reads enabled before it is triggered.
    app->MainFrame()->Commands().UpdateAll();
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_TRUE(entry->text().endsWith(QStringLiteral("gone.kt")));
    entry->trigger();
    EXPECT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(app->RecentFiles().IsEmpty());
    EXPECT_EQ(Settings().GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1")),
              QString());
    EXPECT_FALSE(entry->isEnabled());
}

// CloseAllFiles returns for any number of open files, including none, and stops when a close
// reports failure.
TEST_F(ShellTest, CloseAllFilesEndsForEveryCountAndWhenACloseFails)
{
    auto app = Start();
    CBMDBTree& tree = TreeOf(*app);
    // This first call closes the start's default document, so the next call sees no file open.
    app->CloseAllFiles();
    EXPECT_TRUE(app->CloseAllFiles()) << "no file open";
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(app->OpenDBFile(MakeDocument(QStringLiteral("f%1.kt").arg(i))));
    ASSERT_EQ(tree.GetFiles().size(), 3u);
    EXPECT_TRUE(app->CloseAllFiles());
    EXPECT_TRUE(tree.GetFiles().empty());
    EXPECT_EQ(tree.GetConnection(), nullptr);

    // A close that never closes anything does not hold the program.
    ASSERT_TRUE(app->OpenDBFile(MakeDocument(QStringLiteral("g.kt"))));
    int calls = 0;
    // The handler counts its calls and returns false without closing anything. The single call
    // seen next shows CloseAllFiles doesn't retry a failing close.
    app->SetCloseFileHandler([&] { return ++calls, false; });
    EXPECT_FALSE(app->CloseAllFiles());
    EXPECT_EQ(calls, 1);
}

// DetermineStartFile picks a command-line file first. Otherwise it reopens the first file open at
// the last exit, but only when OpenFile is 1; with OpenFile 0 nothing opens.
TEST_F(ShellTest, StartFileComesFromTheCommandLineOrTheRecentList)
{
    const QString section = QStringLiteral("SystemOption");
    const QString recent = QStringLiteral("Recent File List");
    // args is the command line, openFile the saved option, file1 the first entry of the Open File
    // List, and expected the result.
    struct Case
    {
        QStringList args;
        int openFile;
        QString file1;
        SStartFile expected;
    };
    // file1 is what was open at the last exit.
    const Case cases[] = {
        {{}, 0, {}, {}},
        {{}, 0, QStringLiteral("/r.kt"), {}},
        {{}, 1, {}, {}}, // nothing to reopen
        {{}, 1, QStringLiteral("/r.kt"), {true, QStringLiteral("/r.kt"), {}}},
        {{QStringLiteral("/a.kt")}, 0, {}, {true, QStringLiteral("/a.kt"), {}}},
        {{QStringLiteral("/a.kt")}, 1, QStringLiteral("/r.kt"), {true, QStringLiteral("/a.kt"), {}}},
    };
    for (const Case& c : cases) {
        Settings().WriteProfileInt(section, QStringLiteral("OpenFile"), c.openFile);
        Settings().WriteProfileString(QStringLiteral("Open File List"), QStringLiteral("File1"), c.file1);
        // The recent list names no start file of its own.
        Settings().WriteProfileString(recent, QStringLiteral("File1"), QStringLiteral("/recent.kt"));
        const SStartFile start = CKestroApp::DetermineStartFile(c.args, Settings());
        // Only hasStartFile and path are compared; the reopen list isn't checked here.
        EXPECT_EQ(start.hasStartFile, c.expected.hasStartFile) << qPrintable(c.args.join(u' ')) << c.openFile;
        EXPECT_EQ(start.path, c.expected.path);
    }
}

// A file named on the command line is opened at start, after the frame is ready, and no default
// document is made.
TEST_F(ShellTest, AFileOnTheCommandLineOpensAtStart)
{
    const QString path = MakeDocument(QStringLiteral("start.kt"));
    auto app = MakeApp();
    int filesWhenReady = -1;
    // The hook records how many files are open when the frame is ready. Zero shows the start file
    // opens only after this point.
    app->SetFrameReadyHook([&](CMainFrame& frame) {
        filesWhenReady = static_cast<int>(frame.FolderView()->GetTree().GetFiles().size());
    });
    ASSERT_TRUE(app->InitInstance({QStringLiteral("kestro"), path}, InstanceDir()));
    EXPECT_EQ(filesWhenReady, 0) << "the pieces plug in before the start file opens";
    EXPECT_EQ(OpenPaths(*app), QStringList{path});
    EXPECT_EQ(app->StartFile().path, path);
    EXPECT_FALSE(QFileInfo::exists(DefaultDocument()));
}

// Dropping URLs on the window opens the local files among them and passes over remote addresses
// without a message.
TEST_F(ShellTest, FilesDroppedOnTheWindowOpen)
{
    auto app = Start();
    const QString dropped = MakeDocument(QStringLiteral("dropped.kt"));
    QMimeData data;
    // Only the first URL is a local file; the second is a remote address.
    data.setUrls({QUrl::fromLocalFile(dropped), QUrl(QStringLiteral("https://example.org/x.kt"))});
    ASSERT_TRUE(app->MainFrame()->acceptDrops());
    app->MainFrame()->OpenDroppedFiles(data);
    // Two paths: the start's default document plus the dropped file.
    EXPECT_EQ(OpenPaths(*app).size(), 2);
    EXPECT_EQ(OpenPaths(*app).last(), dropped);
    EXPECT_EQ(app->RecentFiles().First(), dropped);
    EXPECT_TRUE(m_messages.isEmpty()) << "a remote address is not a file to open";
}

// While OpenFile was never saved, a start reopens every file that was open at the last exit, in
// order.
TEST_F(ShellTest, UntilOpenFileIsSavedAStartReopensTheFilesOpenAtTheLastExit)
{
    const QString a = MakeDocument(QStringLiteral("a.kt"));
    const QString b = MakeDocument(QStringLiteral("b.kt"));
    {
        auto app = Start({a});
        ASSERT_TRUE(app->OpenDBFile(b));
        m_answer = QMessageBox::Yes;
        EXPECT_TRUE(app->MainFrame()->close());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // FilesOpenAtExit reads back the list stored at exit: a then b.
    EXPECT_EQ(CKestroApp::FilesOpenAtExit(Settings()), (QStringList{a, b}));
    {
        auto app = Start();
        EXPECT_EQ(OpenPaths(*app), (QStringList{a, b}));
        // An exit with one file open leaves no trace of the other.
        app->MainFrame()->FolderView()->GetTree().RemoveFile(1);
        // m_answer is still Yes from the first exit, so this close goes through.
        EXPECT_TRUE(app->MainFrame()->close());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(CKestroApp::FilesOpenAtExit(Settings()), QStringList{a});

    // A value the Options sheet saved rules: 0 opens nothing, 1 what was open at the exit, as
    // while it was never saved.
    const QString section = QStringLiteral("SystemOption");
    Settings().WriteProfileInt(section, QStringLiteral("OpenFile"), 0);
    EXPECT_FALSE(CKestroApp::DetermineStartFile({}, Settings()).hasStartFile);
    Settings().WriteProfileInt(section, QStringLiteral("OpenFile"), 1);
    Settings().WriteProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1"), b);
    // With OpenFile set to 1, the start path is a from the exit list, not b from the recent list,
    // and the reopen list holds only a.
    const SStartFile start = CKestroApp::DetermineStartFile({}, Settings());
    EXPECT_EQ(start.path, a);
    EXPECT_EQ(start.reopen, QStringList{a});
}

// The Options sheet shows the open-file box ticked even when the option was never saved, and OK
// keeps reopening as before. An option changed there applies to the next file opened without a
// restart.
TEST_F(ShellTest, TheOptionsSheetShowsTheReopeningItDoesAndAnOptionHoldsFromTheNextOpen)
{
    const QString a = MakeDocument(QStringLiteral("a.kt"));
    const QString b = MakeDocument(QStringLiteral("b.kt"));
    const QString deep = MakeDocument(QStringLiteral("deep.kt"));
    // deep.kt gets type 1000001 with child 1000002, so its top folder has something to expand.
    Sql(deep,
        QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (1000001, 'Top', 0)"));
    Sql(deep, QStringLiteral(
                  "insert into kt_type (type_id, type_name, parent_id) values (1000002, 'Low', 1000001)"));
    // Handlers queued with Then run on the dialog of that type once it shows; Pending counts those
    // not yet run.
    testsupport::CModalDriver driver;
    // Queues one Options sheet visit: apply the change to the General page, then press OK.
    const auto sheet = [&](const std::function<void(CPgSysOptPropGeneral&)>& change) {
        driver.Then<CSysOptPropDlg>([change](CSysOptPropDlg& dialog) {
            change(*dialog.GeneralPage());
            dialog.OkButton().click();
        });
    };
    {
        auto app = Start({a});
        ASSERT_TRUE(app->OpenDBFile(b));
        // OK with the box as it shows, and another option changed.
        sheet([](CPgSysOptPropGeneral& general) {
            // The box reads ticked though OpenFile was never saved, matching the reopening the app
            // already does.
            EXPECT_TRUE(general.Check(CPgSysOptPropGeneral::IDC_OPEN_FILE)->isChecked());
            // Changing another option makes OK write settings, so the restart shows that the write
            // keeps the same files reopening.
            general.Check(CPgSysOptPropGeneral::IDC_PREVIEW_URL)->setChecked(true);
        });
        ASSERT_TRUE(app->MainFrame()->Commands().Run(kOptions));
        EXPECT_EQ(driver.Pending(), 0);
        m_answer = QMessageBox::Yes;
        EXPECT_TRUE(app->MainFrame()->close());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    auto app = Start();
    EXPECT_EQ(OpenPaths(*app), (QStringList{a, b})) << "the same files reopen";

    // The tree opens expanded from the next file on, with no restart.
    CBMDBTree& tree = TreeOf(*app);
    sheet([](CPgSysOptPropGeneral& general) {
        general.Check(CPgSysOptPropGeneral::IDC_EXP_TREE)->setChecked(true);
    });
    ASSERT_TRUE(app->MainFrame()->Commands().Run(kOptions));
    ASSERT_TRUE(app->OpenDocumentFile(deep));
    CBMDBTreeView* view = app->MainFrame()->FolderView();
    // FindFileRoot(2) is deep.kt's root, the third file after a and b.
    CBMFolderNode* top = tree.FindFolderItem(1000001, true, tree.FindFileRoot(2));
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(view->isExpanded(view->GetModel().IndexOf(top)));
}

// Clear Recent Files empties the list only after a Yes. Later starts, whether reopening or opening
// a command-line file, don't put files back on it.
TEST_F(ShellTest, ClearRecentFilesEmptiesTheMenuAfterAYesAndARestartKeepsItEmpty)
{
    const QString r = MakeDocument(QStringLiteral("r.kt"));
    const QString s = MakeDocument(QStringLiteral("s.kt"));
    auto app = Start();
    ASSERT_TRUE(app->OpenFileFromMenu(r));
    ASSERT_TRUE(app->OpenFileFromMenu(s));
    CCommandTable& table = app->MainFrame()->Commands();
    ASSERT_FALSE(app->RecentFiles().IsEmpty());
    m_answer = QMessageBox::No;
    // A No leaves the list as it was.
    EXPECT_TRUE(table.Run(kClearRecentFile));
    EXPECT_FALSE(app->RecentFiles().IsEmpty());
    m_answer = QMessageBox::Yes;
    EXPECT_TRUE(table.Run(kClearRecentFile));
    EXPECT_TRUE(app->RecentFiles().IsEmpty());
    EXPECT_FALSE(table.Action(kRecentFile)->isEnabled());
    EXPECT_TRUE(
        Settings().GetProfileString(QStringLiteral("Recent File List"), QStringLiteral("File1")).isEmpty());

    // A restart reopens the files, and one with a file on its command line opens that one: neither
    // goes back onto the list.
    const auto restart = [&](const QStringList& arguments) {
        EXPECT_TRUE(app->MainFrame()->close());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
        app = Start(arguments);
    };
    restart({});
    // The reopen list, unlike the recent list, still holds all three files that were open at the
    // exit.
    EXPECT_EQ(OpenPaths(*app), (QStringList{DefaultDocument(), r, s}));
    EXPECT_TRUE(app->RecentFiles().IsEmpty());
    restart({r});
    EXPECT_EQ(OpenPaths(*app), QStringList{r});
    EXPECT_TRUE(app->RecentFiles().IsEmpty());
    // With the reopening off a start opens nothing, not even the first start's document again.
    Settings().WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("OpenFile"), 0);
    restart({});
    EXPECT_TRUE(OpenPaths(*app).isEmpty());
    EXPECT_TRUE(app->RecentFiles().IsEmpty());
    // UpdateAll refreshes the actions, so the disabled check reads the current state.
    app->MainFrame()->Commands().UpdateAll();
    EXPECT_FALSE(app->MainFrame()->Commands().Action(kRecentFile)->isEnabled());
}

// The tip shows at start until its box is cleared in the dialog, and the Help menu command shows
// it either way.
TEST_F(ShellTest, TheTipShowsAtStartWhileItsBoxIsTickedAndAlwaysFromTheHelpMenu)
{
    // With this StartUp value the first start shows the tip, as the count of 1 below checks.
    Settings().WriteProfileInt(QStringLiteral("Tip"), QStringLiteral("StartUp"), 0);
    testsupport::CModalDriver driver;
    int shown = 0;
    // Counts each showing, clears the startup box and accepts, so the cleared box is saved.
    const auto untick = [&](CTipOfDayDlg& dialog) {
        ++shown;
        dialog.StartupCheck()->setChecked(false);
        dialog.accept();
    };
    driver.Then<CTipOfDayDlg>(untick);
    auto app = Start();
    EXPECT_EQ(shown, 1);
    // The first app is dropped and its deletions flushed before the second start reads the tip
    // setting.
    app.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    app = Start();
    EXPECT_EQ(shown, 1) << "not at start once the box is cleared";
    // A new handler is queued because the menu command must show the tip even though the box is
    // cleared.
    driver.Then<CTipOfDayDlg>(untick);
    EXPECT_TRUE(app->MainFrame()->Commands().Run(kTipOfTheDay));
    EXPECT_EQ(shown, 2);
}

// The About window serves as the splash during a start and is hidden by the time the frame is
// ready. A click closes it, and its mail link sends a mail through the frame commands' mail
// factory.
TEST_F(ShellTest, TheAboutWindowIsTheSplashItsClickClosesItAndItsMailLinkMailsUs)
{
    Settings().WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("NoSplash"), 0);
    // Reports whether any visible top-level widget is a CAboutDlg.
    const auto visibleAbout = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<CAboutDlg*>(widget) && widget->isVisible())
                return true;
        }
        return false;
    };
    auto app = MakeApp();
    bool splashShown = false;
    // Checked when the frame is ready, the splash must still be showing; after InitInstance it
    // must be gone.
    app->SetFrameReadyHook([&](CMainFrame&) { splashShown = visibleAbout(); });
    ASSERT_TRUE(app->InitInstance({QStringLiteral("kestro")}, InstanceDir()));
    EXPECT_TRUE(splashShown);
    EXPECT_FALSE(visibleAbout()) << "gone once the window shows";

    auto* commands = app->MainFrame()->findChild<CFrameCommands*>();
    ASSERT_NE(commands, nullptr);
    // A mail client that takes every mail.
    struct SClient final : IMailTransport
    {
        bool IsAvailable(bool) const override { return true; }
        quint32 Send(const SMailMessage&, bool, QString*) override { return SUCCESS_SUCCESS; }
    };
    int mails = 0;
    // Each mail builds a new CBMMapiMail over the accepting client and counts one call, so mails
    // counts the sends.
    commands->SetMailFactory([&] {
        ++mails;
        return std::make_unique<CBMMapiMail>(std::make_unique<SClient>());
    });
    testsupport::CModalDriver driver;
    driver.Then<CAboutDlg>([&](CAboutDlg& about) {
        EXPECT_TRUE(about.Link(CAboutDlg::IDC_WEB_LINK)->text().contains(CFrameCommands::kWebAddress));
        QLabel* mail = about.Link(CAboutDlg::IDC_MAIL_LINK);
        EXPECT_TRUE(mail->text().contains(CFrameCommands::kSuggestionAddress));
        // Emitting linkActivated with the mailto address acts as a click on the mail link and
        // should create exactly one mail.
        emit mail->linkActivated(QStringLiteral("mailto:") + CFrameCommands::kSuggestionAddress);
        // The click on the dialog body closes it, which lets Run return and leaves the driver with
        // nothing pending.
        QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(5, 5));
    });
    EXPECT_TRUE(app->MainFrame()->Commands().Run(kAbout));
    EXPECT_EQ(driver.Pending(), 0);
    EXPECT_EQ(mails, 1);
}
