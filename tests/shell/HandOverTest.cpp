#include "tests/shell/ShellFixture.h"

#include "exchange/ProgressDlg.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/util/MessageBox.h"
#include "shell/CommandIds.h"
#include "shell/ExchangeCommands.h"
#include "shell/MainFrame.h"
#include "shell/SingleInstance.h"
#include "shell/StorePanes.h"
#include "shell/TrayIcon.h"
#include "store/BMDBTreeView.h"
#include "store/KestroView.h"
#include "tests/support/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <poll.h>
#include <unistd.h>

using namespace kestro::cmd;

namespace {

// What a later start does: sends path to the running instance over the real socket. The send
// blocks, so it runs on a thread of its own while this thread's events run in a loop of their
// own, inside whatever the program is doing at the time. Unlike a later start, it waits for the
// instance to close the connection, which it does once it has taken the whole message.
bool HandOverFromALaterStart(const QString& instanceDir, const QString& path)
{
    const QString server = CSingleInstance(instanceDir).ServerPath();
    bool ok = false;
    QEventLoop loop;
    std::unique_ptr<QThread> later(QThread::create([&] {
        const int fd = testsupport::ConnectUnixSocket(server);
        if (fd < 0)
            return;
        const QByteArray message = "KESTRO-OPEN\n" + path.toUtf8().toPercentEncoding() + '\n';
        if (write(fd, message.constData(), size_t(message.size())) == message.size()) {
            // The instance closes the connection once it has the whole message.
            pollfd closed{fd, POLLIN, 0};
            char byte = 0;
            ok = poll(&closed, 1, 10000) == 1 && read(fd, &byte, 1) == 0;
        }
        close(fd);
    }));
    QObject::connect(later.get(), &QThread::finished, &loop, &QEventLoop::quit);
    later->start();
    loop.exec();
    later->wait();
    return ok;
}

class HandOverTest : public ShellTest
{
protected:
    // A document whose title is title and whose folders 1 and 2 are named after it.
    QString MakeFile(const QString& name, const QString& title)
    {
        const QString path = MakeDocument(name);
        Sql(path, QStringLiteral("update kt_file set file_title = '%1'").arg(title));
        for (int id : {1, 2})
            Sql(path, QStringLiteral("insert into kt_type (type_id, type_name, parent_id, edit_flag) "
                                     "values (%1, '%2-%1', 0, 'A')")
                          .arg(id)
                          .arg(title));
        return path;
    }
    static QString Folders(const QString& path)
    {
        return Sql(path, QStringLiteral("select group_concat(type_name, ',') from "
                                        "(select type_name from kt_type order by type_id)"));
    }
};

} // namespace

TEST_F(HandOverTest, AHandOverWhileAQuestionIsOpenWaitsUntilTheCommandIsDone)
{
    const QString a = MakeFile(QStringLiteral("a.kt"), QStringLiteral("A"));
    const QString b = MakeFile(QStringLiteral("b.kt"), QStringLiteral("B"));
    const QString c = MakeFile(QStringLiteral("c.kt"), QStringLiteral("C"));
    auto app = Start({a});
    CBMDBTree& tree = TreeOf(*app);
    app->MainFrame()->FolderView()->SelectItem(tree.FindFolderItem(1, true, tree.FindFileRoot(0)));
    QApplication::processEvents();
    ASSERT_EQ(tree.GetSelectedFolderId(), 1);

    // The real box this time, worked from inside its own loop.
    const MessageBoxHandler recording = SetMessageBoxHandler({});
    testsupport::CModalDriver driver;
    QString asked;
    bool handed = false;
    QStringList openWhileAsked;
    driver.Then<QMessageBox>([&](QMessageBox& box) {
        asked = box.text();
        handed = HandOverFromALaterStart(InstanceDir(), b) && HandOverFromALaterStart(InstanceDir(), c);
        openWhileAsked = OpenPaths(*app);
        box.button(QMessageBox::Yes)->click();
    });
    ASSERT_TRUE(app->MainFrame()->Commands().Run(kDelete));
    SetMessageBoxHandler(recording);
    EXPECT_EQ(driver.Pending(), 0);
    EXPECT_EQ(asked, QStringLiteral("Are you sure to delete the selected folder?"));
    EXPECT_TRUE(handed);
    EXPECT_EQ(openWhileAsked, QStringList{a}) << "nothing opens while the question is open";

    // Once the command is done, the handed files open as files of their own, in their order.
    ASSERT_TRUE(RunEventLoopUntil([&] { return OpenPaths(*app).size() == 3; }));
    EXPECT_EQ(OpenPaths(*app), (QStringList{a, b, c}));
    EXPECT_TRUE(app->MainFrame()->isVisible());
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));

    // The delete went to the file it was asked about.
    EXPECT_EQ(Folders(a), QStringLiteral("A-2"));
    EXPECT_EQ(Folders(b), QStringLiteral("B-1,B-2"));
    EXPECT_EQ(Folders(c), QStringLiteral("C-1,C-2"));
}

// A second start while a name is typed in place, in the folder tree and then in the URL list:
// nothing opens until the name is taken, and then the handed file opens.
TEST_F(HandOverTest, AHandOverWhileANameIsTypedInPlaceWaitsForTheName)
{
    const QString a = MakeFile(QStringLiteral("a.kt"), QStringLiteral("A"));
    const QString b = MakeFile(QStringLiteral("b.kt"), QStringLiteral("B"));
    const QString c = MakeFile(QStringLiteral("c.kt"), QStringLiteral("C"));
    Sql(a, QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id) values "
                          "(1, 'Old name', 'http://h/1', 1)"));
    auto app = Start({a});
    CBMDBTreeView* view = app->MainFrame()->FolderView();
    CBMDBTree& tree = TreeOf(*app);
    CBMFolderNode* folder = tree.FindFolderItem(1, true, tree.FindFileRoot(0));
    view->SelectItem(folder);
    app->MainFrame()->activateWindow();
    QApplication::processEvents();
    const auto settle = [] {
        QElapsedTimer timer;
        timer.start();
        RunEventLoopUntil([&] { return timer.elapsed() > 300; });
    };

    view->BeginRename(folder);
    QPointer<QLineEdit> editor = view->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("Renamed A"));
    ASSERT_TRUE(HandOverFromALaterStart(InstanceDir(), b));
    settle();
    EXPECT_EQ(OpenPaths(*app), QStringList{a}) << "nothing opens while the folder's name is typed";
    ASSERT_TRUE(editor && editor->isVisible()) << "the editor stays open";
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(RunEventLoopUntil([&] { return OpenPaths(*app).size() == 2; }));
    EXPECT_EQ(Folders(a), QStringLiteral("Renamed A,A-2"));

    // The URL list of a's folder, its one row renamed in place.
    view->SelectItem(tree.FindFolderItem(1, true, tree.FindFileRoot(0)));
    QApplication::processEvents();
    CKestroView* list = app->StorePanes()->UrlList();
    ASSERT_EQ(list->GetModel().rowCount(), 1);
    list->GetSelectionModel()->select(list->GetModel().index(0, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->BeginRename();
    editor = list->GetDetailsView()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("New name"));
    ASSERT_TRUE(HandOverFromALaterStart(InstanceDir(), c));
    settle();
    EXPECT_EQ(OpenPaths(*app).size(), 2) << "nothing opens while the bookmark's name is typed";
    ASSERT_TRUE(editor && editor->isVisible());
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(RunEventLoopUntil([&] { return OpenPaths(*app).size() == 3; }));
    EXPECT_EQ(Sql(a, QStringLiteral("select url_name from kt_url where url_id = 1")),
              QStringLiteral("New name"));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
}

TEST_F(HandOverTest, AHandOverDuringTheSaveAsDialogWaitsUntilTheCopyIsMade)
{
    const QString a = MakeFile(QStringLiteral("a.kt"), QStringLiteral("Alpha"));
    const QString b = MakeFile(QStringLiteral("b.kt"), QStringLiteral("Beta"));
    const QString copy = m_dir.FilePath(QStringLiteral("copy.kt"));
    auto app = Start({a});

    // The hook stands for a dialog that shows no modal widget of ours.
    bool handed = false;
    QStringList openInDialog;
    app->SetFileDialog([&](CKestroApp::EFileDialog kind, const QString&) {
        EXPECT_EQ(kind, CKestroApp::EFileDialog::SaveAs);
        handed = HandOverFromALaterStart(InstanceDir(), b);
        openInDialog = OpenPaths(*app);
        return copy;
    });
    ASSERT_TRUE(app->MainFrame()->Commands().Run(kSaveAs));
    EXPECT_TRUE(handed);
    EXPECT_EQ(openInDialog, QStringList{a});
    EXPECT_EQ(OpenPaths(*app), QStringList{copy}) << "the saved file goes on under its new name";

    ASSERT_TRUE(RunEventLoopUntil([&] { return OpenPaths(*app).size() == 2; }));
    EXPECT_EQ(OpenPaths(*app), (QStringList{copy, b}));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));

    // The copy is of the file that was current when Save As began.
    EXPECT_EQ(Sql(copy, QStringLiteral("select file_title from kt_file")), QStringLiteral("Alpha"));
    EXPECT_EQ(Folders(copy), QStringLiteral("Alpha-1,Alpha-2"));
    EXPECT_EQ(Sql(a, QStringLiteral("select file_title from kt_file")), QStringLiteral("Alpha"));
    EXPECT_EQ(Sql(b, QStringLiteral("select file_title from kt_file")), QStringLiteral("Beta"));
}

TEST_F(HandOverTest, AHandOverDuringTheStartUpIsCarriedOutAfterTheStartFile)
{
    const QString start = MakeFile(QStringLiteral("start.kt"), QStringLiteral("Start"));
    const QString later = MakeFile(QStringLiteral("later.kt"), QStringLiteral("Later"));
    auto app = MakeApp();
    bool handed = false;
    int openWhenHanded = -1;
    app->SetFrameReadyHook([&](CMainFrame& frame) {
        handed = HandOverFromALaterStart(InstanceDir(), later);
        openWhenHanded = static_cast<int>(frame.FolderView()->GetTree().GetFiles().size());
    });
    ASSERT_TRUE(app->InitInstance({QStringLiteral("kestro"), start}, InstanceDir()));
    EXPECT_TRUE(handed) << "the socket listens while the program starts";
    EXPECT_EQ(openWhenHanded, 0);

    ASSERT_TRUE(RunEventLoopUntil([&] { return OpenPaths(*app).size() == 2; }));
    EXPECT_EQ(OpenPaths(*app), (QStringList{start, later}));
    EXPECT_EQ(app->RecentFiles().Files(), QStringList{later}) << "the start file is not entered in the list";
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
    EXPECT_EQ(Sql(later, QStringLiteral("select file_title from kt_file")), QStringLiteral("Later"));
}

// A later start while an import's progress dialog is up: the import goes on into its own file to
// the end, and the handed file opens after it, holding nothing of the import.
TEST_F(HandOverTest, AHandOverDuringAnImportWaitsUntilTheImportIsDone)
{
    const QString a = MakeFile(QStringLiteral("a.kt"), QStringLiteral("A"));
    const QString b = MakeFile(QStringLiteral("b.kt"), QStringLiteral("B"));
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (int folder = 0; folder < 20; ++folder) {
        html += "<DT><H3>Imported " + QByteArray::number(folder) + "</H3>\n<DL><p>\n";
        for (int i = 0; i < 150; ++i)
            html += "<DT><A HREF=\"https://x.example/" + QByteArray::number(folder * 1000 + i) + "\">x</A>\n";
        html += "</DL><p>\n";
    }
    html += "</DL><p>\n";
    const QString source = m_dir.FilePath(QStringLiteral("bookmarks.html"));
    ASSERT_TRUE(testsupport::WriteFile(source, html));
    auto app = Start({a});
    CBMDBTree& tree = TreeOf(*app);
    app->MainFrame()->FolderView()->SelectItem(tree.FindFolderItem(1, true, tree.FindFileRoot(0)));
    QApplication::processEvents();
    auto* commands = app->MainFrame()->findChild<CExchangeCommands*>();
    ASSERT_NE(commands, nullptr);
    commands->SetPathDialog([&](bool, const QString&, const QString&) { return source; });

    testsupport::CModalDriver driver;
    bool handed = false;
    QStringList openDuringImport;
    driver.Then<CProgressDlg>([&](CProgressDlg&) {
        handed = HandOverFromALaterStart(InstanceDir(), b);
        openDuringImport = OpenPaths(*app);
    });
    ASSERT_TRUE(app->MainFrame()->Commands().Run(kImportNetscape));
    EXPECT_EQ(driver.Pending(), 0);
    EXPECT_TRUE(handed);
    EXPECT_EQ(openDuringImport, QStringList{a});
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));

    ASSERT_TRUE(RunEventLoopUntil([&] { return OpenPaths(*app).size() == 2; }));
    EXPECT_EQ(OpenPaths(*app), (QStringList{a, b}));
    EXPECT_EQ(Sql(a, QStringLiteral("select count(*) from kt_url")), QStringLiteral("3000"));
    EXPECT_EQ(Sql(a, QStringLiteral("select count(*) from kt_type")), QStringLiteral("22"));
    EXPECT_EQ(Sql(a, QStringLiteral("select modify_times from kt_file")), QStringLiteral("3021"))
        << "one for each folder and bookmark, and one for the import";
    EXPECT_EQ(Sql(b, QStringLiteral("select count(*) from kt_url")), QStringLiteral("0"));
    EXPECT_EQ(Folders(b), QStringLiteral("B-1,B-2"));
    EXPECT_EQ(Sql(b, QStringLiteral("select modify_times from kt_file")), QStringLiteral("0"));
}

// A window hidden into the tray, which has gone since: a later start shows it again, restored
// from minimised whatever state it was hidden in, and a maximised one stays maximised.
TEST_F(HandOverTest, AHandOverShowsAWindowHiddenIntoATrayThatHasGoneRestored)
{
    const struct
    {
        const char* name;
        Qt::WindowStates hiddenIn;
    } cases[] = {
        {"normal", Qt::WindowNoState},
        {"minimised", Qt::WindowMinimized},
        {"maximised", Qt::WindowMaximized},
        {"maximised, then minimised", Qt::WindowMaximized | Qt::WindowMinimized},
    };
    Settings().WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("CloseWnd"), 1);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = MakeFile(QStringLiteral("f%1.kt").arg(++n), QStringLiteral("F"));
        auto app = Start();
        CMainFrame* frame = app->MainFrame();
        bool tray = false;
        frame->Tray().SetTrayProbe([&tray] { return tray; });
        // Minimised once while there was no tray: it stays on the task bar, and is restored.
        frame->showMinimized();
        QApplication::processEvents();
        ASSERT_TRUE(frame->isVisible());
        frame->setWindowState(Qt::WindowNoState);

        // A tray comes; the window goes into it in the state of the case.
        tray = true;
        ASSERT_TRUE(frame->Tray().IsAvailable());
        if (c.hiddenIn & Qt::WindowMaximized)
            frame->setWindowState(Qt::WindowMaximized);
        if (c.hiddenIn & Qt::WindowMinimized)
            frame->setWindowState(c.hiddenIn); // minimising hides it into the tray
        else
            EXPECT_FALSE(frame->close()); // so does closing
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }, 2000));

        // The tray ends; a later start hands a file over.
        tray = false;
        ASSERT_TRUE(HandOverFromALaterStart(InstanceDir(), path));
        ASSERT_TRUE(RunEventLoopUntil([&] { return OpenPaths(*app).contains(path); }));
        EXPECT_TRUE(frame->isVisible());
        EXPECT_FALSE(frame->isMinimized());
        EXPECT_EQ(frame->windowState() & ~Qt::WindowActive, c.hiddenIn & ~Qt::WindowMinimized);
        EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
        frame->Tray().SetTrayProbe({}); // the flag goes before the frame
    }
}

// A window that went into the tray comes back where it was and as it was, through the tray icon
// and through a later start, however it went there. While it is withdrawn the window manager
// forgets both: it reports the window unmaximised, and may move it, behind the program's back.
// An exit from the tray keeps them as well, for the next start.
TEST_F(HandOverTest, AWindowShownAgainFromTheTrayComesBackWhereAndAsItWent)
{
    const QRect normal(230, 170, 610, 430);
    const struct
    {
        const char* name;
        bool maximized;
        bool byClosing;  // else by minimising
        bool byHandOver; // else by the tray icon
    } cases[] = {
        {"normal, minimised, the icon", false, false, false},
        {"normal, closed, a later start", false, true, true},
        {"maximised, minimised, the icon", true, false, false},
        {"maximised, minimised, a later start", true, false, true},
        {"maximised, closed, the icon", true, true, false},
    };
    Settings().WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("CloseWnd"), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = Start();
        CMainFrame* frame = app->MainFrame();
        frame->Tray().SetTrayProbe([] { return true; });
        frame->setGeometry(normal);
        if (c.maximized)
            frame->setWindowState(Qt::WindowMaximized);
        QApplication::processEvents();
        ASSERT_EQ(frame->isMaximized(), c.maximized);

        auto goToTray = [&] {
            if (c.byClosing)
                EXPECT_FALSE(frame->close());
            else
                frame->setWindowState(frame->windowState() | Qt::WindowMinimized);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }, 2000));
            // What the window manager's withdrawal leaves the toolkit believing.
            frame->setWindowState(Qt::WindowNoState);
            frame->setGeometry(QRect(0, 0, 1024, 700));
        };
        goToTray();
        if (c.byHandOver) {
            ASSERT_TRUE(HandOverFromALaterStart(InstanceDir(), QString()));
        } else {
            emit frame->Tray().Activated();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isVisible(); }, 2000));
        QApplication::processEvents();
        EXPECT_FALSE(frame->isMinimized());
        EXPECT_EQ(frame->isMaximized(), c.maximized);
        EXPECT_EQ(c.maximized ? frame->normalGeometry() : frame->geometry(), normal);
        if (c.maximized) {
            frame->setWindowState(Qt::WindowNoState);
            QApplication::processEvents();
            EXPECT_EQ(frame->geometry(), normal) << "unmaximised to where it was";
            frame->setWindowState(Qt::WindowMaximized);
            QApplication::processEvents();
        }

        // Exit from the tray: the next start shows it where and as it was.
        goToTray();
        m_answer = QMessageBox::Yes;
        frame->Commands().Run(kExit);
        app.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto next = Start();
        EXPECT_EQ(next->MainFrame()->isMaximized(), c.maximized);
        EXPECT_EQ(next->MainFrame()->normalGeometry(), normal);
        m_answer = QMessageBox::Yes;
        next->MainFrame()->close();
        next.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
