/*
 * Tests for the clipboard monitor commands, run against two database files built through SQL: a.kt
 * with Inbox and Other and its monitor usually on, and b.kt with Work and its monitor off. They
 * check that a captured address is added only to the monitored file, and that captures made while
 * a modal dialog is open are held until it closes and then routed by the settings in force when
 * they were copied. They also cover a missing monitor folder, a read-only file, refused inserts
 * counted in one message, the setting dialog, and adding rows from a browser window list. Each
 * test calls StartOn, which opens only a.kt and routes the commands' messages into m_told.
 */
#include "tests/shell/ShellFixture.h"
#include "tests/support/ModalDriver.h"

#include "exchange/AddFromBrowserDlg.h"
#include "exchange/ClipboardMonitor.h"
#include "exchange/MonitorSetDlg.h"
#include "foundation/ui/BMDBTreeCtrl.h"
#include "foundation/ui/BMSmallControls.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/MonitorCommands.h"
#include "store/BMFolderTree.h"
#include "store/FolderCommands.h"
#include "store/KestroView.h"
#include "store/SelectTypeDlg.h"
#include "store/TabClassView.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using namespace kestro::cmd;

namespace {

// Folder type ids: kInbox and kOther exist in a.kt, kWork in b.kt.
constexpr int kInbox = 5000;
constexpr int kOther = 5001;
constexpr int kWork = 6000;

// Reads the monitor setting as flag, a bar, then the type id, with NULL written out: for example
// 'Y' and 5000 read back as "Y|5000".
const QString kSetting =
    QStringLiteral("select enable_monitor_cb || '|' || ifnull(monitor_type_id, 'NULL') from kt_file");
// Lists all URL rows ordered by id, each as type:name:address, joined with spaces. An empty table
// yields a null value, which the tests compare with QString().
const QString kRows =
    QStringLiteral("select group_concat(url_type_id || ':' || url_name || ':' || url_address, "
                   "' ') from (select * from kt_url order by url_id)");

// A fixed window tree: parent 0 holds one top-level window with id 1, window 1 holds two children
// carrying addresses, and any other parent has none.
class CDesktop final : public CBMWindowEnumerator
{
public:
    QList<BMWindowInfo> Enumerate(WId parent) const override
    {
        if (parent == 1)
            return {{11, "Edit", "http://one.example/"}, {12, "Edit", "https://two.example/"}};
        return parent == 0 ? QList<BMWindowInfo>{{1, "IEFrame", "Browser"}} : QList<BMWindowInfo>{};
    }
};

class MonitorCommandsTest : public ShellTest
{
protected:
    // a.kt: Inbox and Other, its monitor on Inbox unless told otherwise; b.kt: Work, its monitor off.
    void StartOn(const QString& monitorA = QStringLiteral("'Y', %1").arg(kInbox))
    {
        m_a = MakeDocument(QStringLiteral("a.kt"));
        m_b = MakeDocument(QStringLiteral("b.kt"));
        // Two top-level folders go into a.kt, both with parent 0.
        Sql(m_a,
            QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (%1, 'Inbox', 0), "
                           "(%2, 'Other', 0)")
                .arg(kInbox)
                .arg(kOther));
        // The setting is split at its first comma, so the default "'Y', 5000" sets the flag to 'Y'
        // and the folder to 5000; the leading space is harmless in SQL.
        Sql(m_a, QStringLiteral("update kt_file set enable_monitor_cb = %1, monitor_type_id = %2")
                     .arg(monitorA.section(u',', 0, 0), monitorA.section(u',', 1)));
        Sql(m_b, QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (%1, 'Work', 0)")
                     .arg(kWork));
        // Only a.kt is opened at start; tests that need b.kt open it through the view.
        m_app = Start({m_a});
        m_frame = m_app->MainFrame();
        // An ASSERT inside this void helper only returns from the helper, which is why the tests
        // wrap StartOn in ASSERT_NO_FATAL_FAILURE.
        m_view = qobject_cast<CTabClassView*>(m_frame->FolderView());
        ASSERT_NE(m_view, nullptr);
        m_commands = m_frame->findChild<CMonitorCommands*>();
        ASSERT_NE(m_commands, nullptr);
        // Messages from the commands go into m_told as key=text, so the tests can check how many
        // were issued.
        m_commands->SetTell([this](const QString& key, const QString& text) { m_told << key + u'=' + text; });
        // Lets queued startup work, such as the monitor check, finish before the test looks at the
        // state.
        QCoreApplication::processEvents();
    }
    CBMDBTree& Tree() { return m_view->GetTree(); }
    // Finds the open file whose path matches and looks up the folder with that type id under that
    // file's root; it returns nullptr if the path is not open.
    CBMFolderNode* Folder(const QString& path, int typeId)
    {
        for (size_t i = 0; i < Tree().GetFiles().size(); ++i) {
            if (Tree().GetFiles()[i].path == path)
                return Tree().FindFolderItem(typeId, true, Tree().FindFileRoot(int(i)));
        }
        return nullptr;
    }
    // modify_times is the file's change counter, and the tests compare it before and after each
    // command.
    int Counter(const QString& path)
    {
        return Sql(path, QStringLiteral("select modify_times from kt_file")).toInt();
    }

    QString m_a, m_b;
    QStringList m_told;
    std::unique_ptr<CKestroApp> m_app;
    CMainFrame* m_frame = nullptr;
    CTabClassView* m_view = nullptr;
    CMonitorCommands* m_commands = nullptr;
};

} // namespace

TEST_F(MonitorCommandsTest, ACapturedAddressGoesOnlyToTheMonitoredFileThroughItsOwnConnection)
{
    ASSERT_NO_FATAL_FAILURE(StartOn());
    EXPECT_TRUE(m_commands->Watch().IsListening());
    // The file opened last has its monitor off: the other file's monitor goes on listening.
    ASSERT_TRUE(m_view->OpenFile(m_b));
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_commands->Watch().IsListening());

    // Selecting b's Work folder makes b the current file, so the asserts below can show that
    // distributing to a.kt leaves the current file alone.
    m_view->SelectItem(Folder(m_b, kWork));
    const int current = Tree().GetCurIndex();
    CNXDBConnect* connection = Tree().GetConnection();
    const int countA = Counter(m_a), countB = Counter(m_b);

    // The return value counts the files the address went into: only a.kt here.
    EXPECT_EQ(m_commands->DistributeUrl(QStringLiteral("https://captured.example/")), 1);
    // The row takes Inbox's type id, and the captured address serves as both name and address.
    EXPECT_EQ(Sql(m_a, kRows), QStringLiteral("5000:https://captured.example/:https://captured.example/"));
    EXPECT_EQ(Sql(m_b, kRows), QString());
    EXPECT_EQ(Counter(m_a), countA + 1);
    EXPECT_EQ(Counter(m_b), countB);
    // Current index and connection are unchanged, which shows a.kt was written through a separate
    // connection.
    EXPECT_EQ(Tree().GetCurIndex(), current);
    EXPECT_EQ(Tree().GetConnection(), connection);
    EXPECT_EQ(Tree().GetConnection()->GetPath(), m_b);
    EXPECT_TRUE(m_told.isEmpty()) << qPrintable(m_told.join(u'\n'));

    // Closing the monitored file ends the listening.
    m_view->SelectItem(Folder(m_a, kInbox));
    // Inbox in a.kt is selected first so that CloseFile closes the monitored file.
    ASSERT_TRUE(m_frame->Commands().Run(kCloseFile));
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_commands->Watch().IsListening());
}

TEST_F(MonitorCommandsTest, ACopyMadeWhileADialogWaitsIsAddedOnceItCloses)
{
    ASSERT_NO_FATAL_FAILURE(StartOn());
    testsupport::CModalDriver driver;
    QString whileOpen = QStringLiteral("?");
    // The driver handles the next dialog that opens. Both captures are emitted while its modal
    // loop runs, and the table is read before the dialog is rejected.
    driver.Then<QDialog>([&](QDialog& dialog) {
        emit m_commands->Watch().Captured(QStringLiteral("http://first.example/"));
        emit m_commands->Watch().Captured(QStringLiteral("http://second.example/"));
        whileOpen = Sql(m_a, kRows);
        dialog.reject();
    });
    QDialog waiting(m_frame);
    waiting.exec();
    EXPECT_EQ(whileOpen, QString());
    // The held captures are added only after the modal loop ends, so the test runs the event loop
    // until rows appear.
    EXPECT_TRUE(RunEventLoopUntil([this] { return !Sql(m_a, kRows).isEmpty(); }));
    EXPECT_EQ(Sql(m_a, kRows), QStringLiteral("5000:http://first.example/:http://first.example/ "
                                              "5000:http://second.example/:http://second.example/"));
}

TEST_F(MonitorCommandsTest, ACopyHeldByADialogGoesToTheMonitorsThatWereOnWhenItWasCopied)
{
    ASSERT_NO_FATAL_FAILURE(StartOn());
    ASSERT_TRUE(m_view->OpenFile(m_b));
    QCoreApplication::processEvents();
    m_view->SelectItem(Folder(m_b, kWork));

    // b's monitor is switched on in the dialog that was open while the address was copied.
    testsupport::CModalDriver driver;
    // The address is captured while only a.kt's monitor is on, and b's monitor is switched on
    // before the dialog is accepted.
    driver.Then<CMonitorSetDlg>([&](CMonitorSetDlg& dialog) {
        emit m_commands->Watch().Captured(QStringLiteral("http://held.example/"));
        dialog.EnableBox()->setChecked(true);
        dialog.accept();
    });
    EXPECT_TRUE(m_commands->SetClipboardMonitor());
    EXPECT_EQ(Sql(m_b, kSetting), QStringLiteral("Y|6000"));
    // The held address goes to a.kt alone, since b's monitor was off when it was copied.
    EXPECT_TRUE(RunEventLoopUntil([this] { return !Sql(m_a, kRows).isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Sql(m_a, kRows), QStringLiteral("5000:http://held.example/:http://held.example/"));
    EXPECT_EQ(Sql(m_b, kRows), QString());

    // Copied now, it goes to both.
    emit m_commands->Watch().Captured(QStringLiteral("http://after.example/"));
    EXPECT_EQ(Sql(m_b, kRows), QStringLiteral("6000:http://after.example/:http://after.example/"));
    EXPECT_TRUE(m_told.isEmpty()) << qPrintable(m_told.join(u'\n'));
}

TEST_F(MonitorCommandsTest, AMonitorFolderThatIsGoneTurnsTheMonitorOffWithOneMessage)
{
    struct Case
    {
        QString setting;
        const char* stored;
    };
    // 9999, 0 and NULL name no existing folder. With the flag on, the setting is reset to N|0 and
    // one message is issued; with it off, the setting is kept and nothing is said.
    const Case cases[] = {
        {QStringLiteral("'Y', 9999"), "N|0"}, // deleted by another program
        {QStringLiteral("'Y', 0"), "N|0"},
        {QStringLiteral("'Y', NULL"), "N|0"},
        {QStringLiteral("'N', 9999"), "N|9999"}, // off: nothing to say
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        m_told.clear();
        ASSERT_NO_FATAL_FAILURE(StartOn(c.setting));
        EXPECT_EQ(Sql(m_a, kSetting), QString::fromLatin1(c.stored));
        EXPECT_FALSE(m_commands->Watch().IsListening());
        EXPECT_EQ(m_told.size(), c.setting.startsWith(QLatin1String("'Y'")) ? 1 : 0);
        EXPECT_EQ(m_commands->DistributeUrl(QStringLiteral("http://lost.example/")), 0);
        EXPECT_EQ(Sql(m_a, kRows), QString());
        // The app is ended before the files are removed, so the next case builds fresh documents.
        m_app.reset();
        QFile::remove(m_a);
        QFile::remove(m_b);
    }

    // Deleting the folder in the program turns the monitor off as well.
    ASSERT_NO_FATAL_FAILURE(StartOn());
    m_view->SelectItem(Folder(m_a, kInbox));
    m_answer = QMessageBox::Yes;
    // The canned Yes answers the delete confirmation.
    ASSERT_TRUE(m_view->GetFolderCommands().DeleteSelectedFolder());
    QCoreApplication::processEvents();
    EXPECT_EQ(Sql(m_a, kSetting), QStringLiteral("N|0"));
    EXPECT_FALSE(m_commands->Watch().IsListening());
}

TEST_F(MonitorCommandsTest, AReadOnlyFileIsPassedOverAndFailuresAreCountedInOneMessage)
{
    ASSERT_NO_FATAL_FAILURE(StartOn());
    // Made read-only while open: passed over, its setting kept.
    ASSERT_TRUE(QFile::setPermissions(m_a, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_EQ(m_commands->DistributeUrl(QStringLiteral("http://a.example/")), 0);
    ASSERT_TRUE(QFile::setPermissions(m_a, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    EXPECT_EQ(Sql(m_a, kRows), QString());
    // The setting stays Y|5000, and no message is issued for the skipped file.
    EXPECT_EQ(Sql(m_a, kSetting), QStringLiteral("Y|5000"));
    EXPECT_TRUE(m_told.isEmpty()) << qPrintable(m_told.join(u'\n'));

    // Adds the file refuses: one message, counting, never a modal box.
    Sql(m_a, QStringLiteral(
                 "create trigger refuse before insert on kt_url begin select raise(abort, 'full'); end"));
    // Clearing the message hook makes the commands show their own message box, which the test then
    // finds among the frame's children.
    m_commands->SetTell({});
    EXPECT_EQ(m_commands->DistributeUrl(QStringLiteral("http://b.example/")), 0);
    EXPECT_EQ(m_commands->DistributeUrl(QStringLiteral("http://c.example/")), 0);
    QList<QMessageBox*> boxes;
    // Only visible boxes count, and the two refused inserts must share one box whose text starts
    // with the count 2.
    for (QMessageBox* box : m_frame->findChildren<QMessageBox*>()) {
        if (box->isVisible())
            boxes << box;
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_FALSE(boxes[0]->isModal());
    EXPECT_TRUE(boxes[0]->text().startsWith(QLatin1String("Failed to add new URL! (2 copied addresses")))
        << qPrintable(boxes[0]->text());
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
}

TEST_F(MonitorCommandsTest, TheSettingNeedsAFolderAndIsWrittenToTheFileItWasOpenedFor)
{
    ASSERT_NO_FATAL_FAILURE(StartOn(QStringLiteral("'N', NULL")));
    ASSERT_TRUE(m_view->OpenFile(m_b));
    QCoreApplication::processEvents();
    ASSERT_FALSE(m_commands->Watch().IsListening());
    CCommandTable& table = m_frame->Commands();
    table.UpdateAll();
    // The file root of b.kt, opened last, is selected, and that is enough to enable the command.
    ASSERT_TRUE(table.IsEnabled(kMonitorClipboard)); // b's root is selected
    const int before = Counter(m_b);

    testsupport::CModalDriver driver;
    QString shownPath;
    // The first accept, made with a file root in the edit, is refused with a message and the
    // dialog stays open. The box is then ticked and Browse opens the chooser, which the next
    // queued step handles.
    driver.Then<CMonitorSetDlg>([&](CMonitorSetDlg& dialog) {
        EXPECT_EQ(dialog.GetCaptionText(), QStringLiteral("Monitor setting"));
        EXPECT_FALSE(dialog.EnableBox()->isChecked());
        shownPath = dialog.FolderEdit()->text();
        // The file root is no folder.
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        dialog.EnableBox()->setChecked(true);
        dialog.BrowseButton()->click();
        EXPECT_EQ(dialog.FolderEdit()->text(), QString::fromUtf8("尚未命名文件\\Work\\"));
        dialog.accept();
    });
    // The chooser picks Work by its type id, so the dialog's edit then shows Work's path.
    driver.Then<CSelectTypeDlg>([](CSelectTypeDlg& chooser) {
        chooser.Tree()->SelectItemByData(kWork);
        chooser.accept();
    });
    EXPECT_TRUE(m_commands->SetClipboardMonitor());
    // Pending is zero, meaning both queued handlers ran.
    EXPECT_EQ(driver.Pending(), 0);
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("You must select a folder!")});
    // FindFileRoot(1) is the second open file, b.kt, so the dialog first showed b's root path.
    EXPECT_EQ(shownPath, Tree().GetItemPath(Tree().FindFileRoot(1)));
    EXPECT_EQ(Sql(m_b, kSetting), QStringLiteral("Y|6000"));
    // a.kt keeps N|NULL, so the setting went only to the file the dialog was opened for.
    EXPECT_EQ(Sql(m_a, kSetting), QStringLiteral("N|NULL"));
    EXPECT_EQ(Counter(m_b), before + 1);
    EXPECT_TRUE(m_commands->Watch().IsListening());

    // Opened again, the dialog shows the folder; Cancel changes nothing.
    driver.Then<CMonitorSetDlg>([&](CMonitorSetDlg& dialog) {
        EXPECT_TRUE(dialog.EnableBox()->isChecked());
        shownPath = dialog.FolderEdit()->text();
        dialog.reject();
    });
    // Rejecting returns false and leaves b's counter at its earlier value.
    EXPECT_FALSE(m_commands->SetClipboardMonitor());
    EXPECT_EQ(shownPath, Tree().GetItemPath(Folder(m_b, kWork)));
    EXPECT_EQ(Counter(m_b), before + 1);
}

TEST_F(MonitorCommandsTest, AddFromBrowserAddsTheCheckedRowsToTheSelectedFolderAndCountsOnceMore)
{
    ASSERT_NO_FATAL_FAILURE(StartOn(QStringLiteral("'N', NULL")));
    // The window list factory returns the fixed tree above, so the dialog lists the two child
    // windows.
    m_commands->SetWindowList([] { return std::make_unique<CDesktop>(); });
    m_view->SelectItem(Folder(m_a, kOther));
    CCommandTable& table = m_frame->Commands();
    table.UpdateAll();
    ASSERT_TRUE(table.IsEnabled(kAddFromBrowser));
    const int before = Counter(m_a);

    testsupport::CModalDriver driver;
    driver.Then<CAddFromBrowserDlg>([](CAddFromBrowserDlg& dialog) {
        EXPECT_EQ(dialog.GetCaptionText(), QStringLiteral("Import URL from browser"));
        ASSERT_EQ(dialog.List()->topLevelItemCount(), 2);
        // Only the second row is checked, so only the second child's address is added.
        dialog.List()->topLevelItem(1)->setCheckState(0, Qt::Checked);
        dialog.accept();
    });
    EXPECT_TRUE(table.Run(kAddFromBrowser));
    EXPECT_EQ(driver.Pending(), 0);
    // Other's type id is used. The name comes from the top-level window's title and the address
    // from the checked child.
    EXPECT_EQ(Sql(m_a, kRows), QStringLiteral("5001:Browser:https://two.example/"));
    // The counter rises by two for one add.
    EXPECT_EQ(Counter(m_a), before + 2);

    // Cancel adds nothing, and the counter still rises.
    driver.Then<CAddFromBrowserDlg>([](CAddFromBrowserDlg& dialog) { dialog.reject(); });
    EXPECT_TRUE(table.Run(kAddFromBrowser));
    // A rejected dialog still raises the counter by one.
    EXPECT_EQ(Counter(m_a), before + 3);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
}
