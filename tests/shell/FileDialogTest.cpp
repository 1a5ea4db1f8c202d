#include "tests/shell/ShellFixture.h"

#include "exchange/SelDirDlg.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "shell/CommandIds.h"
#include "shell/ExchangeCommands.h"
#include "store/BMDBTreeView.h"
#include "tests/support/DocumentChecks.h"
#include "tests/support/ModalDriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>

#include <fcntl.h>
#include <unistd.h>

using namespace kestro::cmd;

namespace {

// Whether another process may take the document's write lock now: the lock SQLite holds for a
// writer of a file in WAL mode, a byte of the -shm file. (The child does not ask SQLite, which it
// inherits with this process's own state.)
bool AnotherProcessMayWrite(const QString& path)
{
    const QByteArray shm = QFile::encodeName(path + QStringLiteral("-shm"));
    testsupport::CChildProcess child([shm](const testsupport::CChildProcess::TReport& report) {
        const int fd = ::open(shm.constData(), O_RDWR);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 120; // the writer's byte
        lock.l_len = 1;
        report(fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 1 : 0);
        return 0;
    });
    int taken = -1;
    EXPECT_TRUE(child.ReadReport(taken, 20000));
    return taken == 1;
}

} // namespace

// A file dialog that lists the folder of a document being written must not read the document's
// files behind SQLite's back: closing any handle of them drops the program's locks on them, and
// another process could then write beside the running transaction.
TEST_F(ShellTest, TheFileDialogsListADocumentsFolderWithoutDroppingItsLocks)
{
    ASSERT_TRUE(QDir().mkpath(m_dir.FilePath(QStringLiteral("docs"))));
    const QString path = MakeDocument(QStringLiteral("docs/live.kt"));
    const QString folder = QFileInfo(path).absolutePath();
    for (const char* entry : {"KTFileDir", "KTNewFileDir", "KTSaveFileDir"})
        Settings().WriteProfileString(QStringLiteral("General"), QString::fromLatin1(entry), folder);
    Sql(path, QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (5, 'Inbox', 0)"));
    auto app = Start({path});
    CBMDBTree& tree = TreeOf(*app);
    app->MainFrame()->FolderView()->SelectItem(tree.FindFolderItem(5, true, tree.FindFileRoot(0)));
    app->SetFileDialog({}); // the program's own dialogs this time
    auto* exchange = app->MainFrame()->findChild<CExchangeCommands*>();
    ASSERT_NE(exchange, nullptr);
    exchange->SetPathDialog({});
    CNXDBConnect& db = *tree.GetConnection();

    // A write under way: the -wal and -shm are there, and this process holds the write lock.
    ASSERT_TRUE(db.BeginTrans());
    CNXDBRecordset rs(&db);
    ASSERT_TRUE(
        rs.Open(QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (1, 'x', 0)")));
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-shm")));
    ASSERT_FALSE(AnotherProcessMayWrite(path)) << "before any dialog";

    for (const int command :
         {kFileOpen, kFileNew, kSaveAs, kImportNetscape, kExportNetscape, kPrint, kPrintPreview}) {
        SCOPED_TRACE(command);
        testsupport::CModalDriver driver;
        QStringList listed;
        // The print preview's Print button opens a print dialog of its own.
        if (command == kPrintPreview) {
            driver.Then<QPrintPreviewDialog>([](QPrintPreviewDialog& preview) {
                QAction* print = nullptr;
                for (QAction* action : preview.findChildren<QAction*>()) {
                    if (action->text() == QLatin1String("Print"))
                        print = action;
                }
                ASSERT_NE(print, nullptr);
                print->trigger();
                preview.reject();
            });
        }
        // The print dialog's output file is chosen from its "..." button.
        if (command == kPrint || command == kPrintPreview) {
            driver.Then<QPrintDialog>([](QPrintDialog& print) {
                auto* browse = print.findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
                ASSERT_NE(browse, nullptr);
                browse->click();
                print.reject();
            });
        }
        // The exchange commands' file dialog opens from their chooser's browse button.
        if (command == kImportNetscape || command == kExportNetscape) {
            driver.Then<CSelDirDlg>([](CSelDirDlg& chooser) {
                chooser.BrowseButton()->click();
                chooser.reject();
            });
        }
        driver.Then<QFileDialog>([&](QFileDialog& dialog) {
            auto* model = dialog.findChild<QFileSystemModel*>();
            ASSERT_NE(model, nullptr);
            bool loaded = false;
            QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, [&](const QString& dir) {
                loaded = loaded || QFileInfo(dir) == QFileInfo(folder);
            });
            dialog.setNameFilter(QStringLiteral("All files (*)"));
            dialog.setDirectory(folder);
            // Listed, and then time for the type of every entry to be looked up beside it (where
            // a file would be read).
            ASSERT_TRUE(
                RunEventLoopUntil([&] { return loaded || model->rowCount(model->index(folder)) > 0; }));
            QElapsedTimer settle;
            settle.start();
            RunEventLoopUntil([&] { return settle.elapsed() > 500; });
            auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("treeView"));
            ASSERT_NE(view, nullptr);
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
            dialog.reject();
        });
        ASSERT_TRUE(app->MainFrame()->Commands().Run(command));
        EXPECT_EQ(driver.Pending(), 0);
        EXPECT_EQ(listed, QStringList{QStringLiteral("live.kt")})
            << "the document's own files are not offered";
        EXPECT_FALSE(AnotherProcessMayWrite(path)) << "the write lock is still the program's";
    }

    // Nor is a document's file taken for a file to import or to export to.
    for (const QString& chosen : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        for (const int command : {kImportNetscape, kExportNetscape}) {
            exchange->SetPathDialog([&](bool, const QString&, const QString&) { return chosen; });
            m_messages.clear();
            ASSERT_TRUE(app->MainFrame()->Commands().Run(command));
            ASSERT_EQ(m_messages.size(), 1);
            EXPECT_TRUE(m_messages.front().contains(QStringLiteral("is a document open in Kestro")));
        }
    }
    EXPECT_FALSE(AnotherProcessMayWrite(path));
    ASSERT_TRUE(db.CommitTrans());
    EXPECT_EQ(testsupport::IntegrityCheck(path), QStringList{QStringLiteral("ok")});
}

// A file SQLite keeps beside a document, named where a document is asked for (File > Open, a
// second start or a hand-over, the source of a Kestro file import), is refused before anything
// opens it: opened and closed again, it would take the program's locks on it along. Save As
// onto one is refused too: SQLite would delete it, copy and all, when its document closes.
TEST_F(ShellTest, AFileBesideAnOpenDocumentIsNeverOpenedAsOneNorSavedOver)
{
    const QString path = MakeDocument(QStringLiteral("live.kt"));
    const QString other = MakeDocument(QStringLiteral("other.kt"));
    Sql(path, QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (5, 'Inbox', 0)"));
    auto app = Start({path});
    CBMDBTree& tree = TreeOf(*app);
    app->MainFrame()->FolderView()->SelectItem(tree.FindFolderItem(5, true, tree.FindFileRoot(0)));
    auto* exchange = app->MainFrame()->findChild<CExchangeCommands*>();
    ASSERT_NE(exchange, nullptr);
    CNXDBConnect& db = *tree.GetConnection();
    ASSERT_TRUE(db.BeginTrans());
    CNXDBRecordset rs(&db);
    ASSERT_TRUE(
        rs.Open(QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (1, 'x', 0)")));
    ASSERT_FALSE(AnotherProcessMayWrite(path));

    for (const char* suffix : {"-shm", "-wal"}) {
        const QString companion = path + QLatin1String(suffix);
        SCOPED_TRACE(suffix);
        m_messages.clear();
        m_dialogPath = companion;
        ASSERT_TRUE(app->MainFrame()->Commands().Run(kFileOpen));
        EXPECT_FALSE(AnotherProcessMayWrite(path)) << "after File > Open";
        EXPECT_FALSE(app->OpenDocumentFile(companion));
        EXPECT_FALSE(AnotherProcessMayWrite(path)) << "after a start or hand-over";
        ASSERT_EQ(m_messages.size(), 2);
        EXPECT_TRUE(m_messages[1].contains(QStringLiteral("beside a document open in Kestro")))
            << qPrintable(m_messages[1]);

        m_messages.clear();
        exchange->SetPathDialog([&](bool, const QString&, const QString&) { return companion; });
        ASSERT_TRUE(app->MainFrame()->Commands().Run(kImportKestro));
        EXPECT_FALSE(AnotherProcessMayWrite(path)) << "after a Kestro file import";
        ASSERT_EQ(m_messages.size(), 1);
        EXPECT_TRUE(m_messages.front().contains(QStringLiteral("is a document open in Kestro")));
        EXPECT_EQ(OpenPaths(*app).size(), 1);
    }
    ASSERT_TRUE(db.CommitTrans());

    // Save As of another document onto the log of this one.
    ASSERT_TRUE(app->OpenDocumentFile(other));
    const QByteArray log = testsupport::ReadFile(path + QStringLiteral("-wal"));
    EXPECT_FALSE(tree.SaveFileAs(path + QStringLiteral("-wal")));
    EXPECT_EQ(tree.GetCurFilePath(), other);
    EXPECT_EQ(testsupport::ReadFile(path + QStringLiteral("-wal")), log);
    EXPECT_FALSE(tree.SaveFileAs(path + QStringLiteral("-journal")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
    EXPECT_EQ(testsupport::IntegrityCheck(path), QStringList{QStringLiteral("ok")});
}
