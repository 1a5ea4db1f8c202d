/*
 * Runs the folder and file property sheets that kestro::InstallPropertySheets installs, reaching
 * them through the folder view's commands. CModalDriver works each modal dialog as it opens, and
 * CMessageBoxRecorder answers every box. Each test queues callbacks with Then<T> for the dialogs a
 * command will open, then runs the command. It checks the command's result, that no queued
 * callback is left, and the rows read straight from the document file through the StoreTest
 * helpers.
 */
#include "store/PropSheetAdapters.h"
#include "foundation/ui/BMDBTreeCtrl.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "store/FileCommands.h"
#include "store/FilePropDlg.h"
#include "store/FilePropPages.h"
#include "store/FolderCommands.h"
#include "store/SelectTypeDlg.h"
#include "store/TabClassView.h"
#include "store/TypePropDlg.h"
#include "tests/store/MessageBoxRecorder.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/ModalDriver.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

namespace {

// The folder view with the real sheets over a file with News (Daily below it) and Sports.
class PropSheetAdaptersTest : public StoreTest
{
protected:
    void SetUp() override
    {
        m_view = new CTabClassView(&m_window);
        m_window.setCentralWidget(m_view);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        // The sheets are installed before the file opens, and they take their defaults from
        // m_settings, which is backed by the in-memory registry.
        kestro::InstallPropertySheets(*m_view, m_settings);
        // Folder 1 is given notes and keywords so that the rename test can check that the sheet's
        // save keeps those columns.
        m_path = MakeDocument(
            QStringLiteral("a.kt"),
            {FolderSql(1, QStringLiteral("News"), 0), FolderSql(2, QStringLiteral("Daily"), 1),
             FolderSql(3, QStringLiteral("Sports"), 0),
             QStringLiteral("update kt_type set notes = 'keep me', keywords = 'a,b' where type_id = 1")});
        ASSERT_TRUE(m_view->OpenFile(m_path));
        // This is the root of file index 0, the only file opened here; Folder() searches below it.
        m_root = m_view->GetTree().FindFileRoot(0);
    }

    CBMFolderNode* Folder(int typeId) { return m_view->GetTree().FindFolderItem(typeId, true, m_root); }
    QString Column(const QString& column, int typeId)
    {
        // Reads one column or expression of a folder row straight from the file, through a
        // connection of its own.
        return ScalarOn(m_path,
                        QStringLiteral("select %1 from kt_type where type_id = %2").arg(column).arg(typeId));
    }

    QMainWindow m_window;
    CTabClassView* m_view = nullptr; // child of the window
    CMemoryRegistry m_registry;
    // It is built from m_registry, which is declared first so that it is constructed before this
    // member and destroyed after it.
    CSettingsStore m_settings{m_registry};
    CMessageBoxRecorder m_recorder;
    testsupport::CModalDriver m_driver;
    QString m_path;
    CBMFolderNode* m_root = nullptr;
};

} // namespace

TEST_F(PropSheetAdaptersTest, FolderPropertyThroughTheSheetRenamesAndMovesAndRefusesADescendant)
{
    m_view->SelectItem(Folder(1));

    // A subfolder chosen as the parent: the sheet refuses it and stays open; Cancel writes nothing.
    bool refusedInView = false;
    // This callback opens the chooser from inside the sheet, so the CSelectTypeDlg callback queued
    // next runs nested within it and picks folder 2, a child of the edited folder 1.
    m_driver.Then<CTypePropDlg>([&](CTypePropDlg& sheet) {
        EXPECT_EQ(sheet.EditPage()->NameEdit()->text(), QStringLiteral("News"));
        sheet.EditPage()->ChooseParent(); // the real chooser, worked by the next step
        EXPECT_EQ(sheet.EditPage()->GetParentId(), 2);
        // OK with a descendant as the parent raises one box and leaves the sheet visible; Cancel
        // then closes it.
        sheet.OkButton().click();
        refusedInView = sheet.isVisible();
        sheet.CancelButton().click();
    });
    m_driver.Then<CSelectTypeDlg>([](CSelectTypeDlg& chooser) {
        chooser.Tree()->SelectItemByData(2);
        chooser.accept();
    });
    // A cancelled sheet makes the command report false.
    EXPECT_FALSE(m_view->GetFolderCommands().EditFolderProperties());
    EXPECT_EQ(m_driver.Pending(), 0);
    EXPECT_TRUE(refusedInView);
    ASSERT_EQ(m_recorder.boxes.size(), 1);
    EXPECT_TRUE(m_recorder.boxes.front().contains(
        QStringLiteral("can not be the folder itself or one of its subfolders")))
        << qPrintable(m_recorder.boxes.front());
    // Rows read as id|name|parent|flag and are unchanged from setup, so the refused choice wrote
    // nothing.
    EXPECT_EQ(FolderRows(m_path), (QStringList{QStringLiteral("1|News|0|A"), QStringLiteral("2|Daily|1|A"),
                                               QStringLiteral("3|Sports|0|A")}));

    // A new name and another parent: the row holds both, the other columns stay, the tree follows.
    m_driver.Then<CTypePropDlg>([](CTypePropDlg& sheet) {
        sheet.EditPage()->NameEdit()->setText(QStringLiteral("World"));
        // Moving News under Sports carries Daily along with it, which leaves only Sports at the
        // root.
        sheet.EditPage()->SetParentId(3);
        sheet.OkButton().click();
    });
    EXPECT_TRUE(m_view->GetFolderCommands().EditFolderProperties());
    EXPECT_EQ(Column(QStringLiteral("type_name || '|' || parent_id || '|' || notes || '|' || keywords"), 1),
              QStringLiteral("World|3|keep me|a,b"));
    // Children joins the child names with commas, so one name means exactly one child.
    EXPECT_EQ(Children(m_root), QStringLiteral("Sports"));
    EXPECT_EQ(Children(Folder(3)), QStringLiteral("World"));
}

TEST_F(PropSheetAdaptersTest, NewFolderStartsFromTheDefaultsAndNeverStoresTheNewRowsNullTexts)
{
    // A default written to the defaults section before the command runs shows up later in the new
    // row's mailto column.
    m_settings.WriteProfileString(CTypeDefaults::kSection, QStringLiteral("Mail_To"),
                                  QStringLiteral("me@example.org"));
    m_view->SelectItem(Folder(3));
    m_driver.Then<CTypePropDlg>([this](CTypePropDlg& sheet) {
        // The parent edit shows the root name followed by the selected folder's path, with a
        // backslash after each part.
        EXPECT_EQ(sheet.EditPage()->ParentEdit()->text(), m_root->name + QStringLiteral("\\Sports\\"));
        sheet.EditPage()->NameEdit()->setText(QStringLiteral("Fresh"));
        sheet.OkButton().click();
    });
    // NewFolder returns the tree node of the added folder, or nullptr when the sheet is cancelled.
    CBMFolderNode* item = m_view->GetFolderCommands().NewFolder();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->name, QStringLiteral("Fresh"));
    EXPECT_EQ(item->parent, Folder(3));
    // The command assigns the id, so the test reads it from the node.
    const int id = item->typeId;
    EXPECT_EQ(
        Column(QStringLiteral("type_name || '|' || parent_id || '|' || mailto || '|' || auto_check"), id),
        QStringLiteral("Fresh|3|me@example.org|N"));
    // Not one column of the new row took the "NULL" that an unsaved row reads.
    EXPECT_EQ(
        ScalarOn(m_path, QStringLiteral("select count(*) from kt_type where type_id = %1 and ("
                                        "notes = 'NULL' or keywords = 'NULL' or type_pwd = 'NULL' or "
                                        "wave_path = 'NULL' or download_path = 'NULL' or need_pwd = 'NULL')")
                             .arg(id)),
        QStringLiteral("0"));

    // Cancel adds nothing.
    m_driver.Then<CTypePropDlg>([](CTypePropDlg& sheet) { sheet.CancelButton().click(); });
    EXPECT_EQ(m_view->GetFolderCommands().NewFolder(), nullptr);
    // The count is the three folders from setup plus Fresh.
    EXPECT_EQ(ScalarOn(m_path, QStringLiteral("select count(*) from kt_type")), QStringLiteral("4"));
}

TEST_F(PropSheetAdaptersTest, FilePropertyThroughTheSheetSavesTheRowAndLeavesTheCounterToTheCommands)
{
    const QString before = ScalarOn(m_path, QStringLiteral("select modify_times from kt_file"));
    m_driver.Then<CFilePropDlg>([this](CFilePropDlg& sheet) {
        // The sheet counts all three folders, including the nested Daily.
        EXPECT_EQ(sheet.m_counts.folders, 3);
        EXPECT_EQ(sheet.m_facts.path, QFileInfo(m_path).absoluteFilePath());
        EXPECT_FALSE(sheet.m_facts.readOnly);
        sheet.SummaryPage()->Edit(CPgFilePropSummary::IDC_TITLE)->setText(QStringLiteral("My links"));
        // The check counts a change while the sheet is open.
        ExecOn(m_path, {QStringLiteral("update kt_file set modify_times = modify_times + 5")});
        sheet.OkButton().click();
    });
    EXPECT_TRUE(m_view->GetFileCommands().EditFileProperties());
    EXPECT_EQ(m_driver.Pending(), 0);
    // The expected counter is the starting value, plus 5 written while the sheet was open, plus 1
    // for the save; a starting value of 0 gives 6.
    EXPECT_EQ(ScalarOn(m_path, QStringLiteral("select file_title || '|' || modify_times from kt_file")),
              QStringLiteral("My links|%1").arg(before.toInt() + 5 + 1));
}
