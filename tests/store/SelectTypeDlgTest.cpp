/*
 * Tests the folder chooser over a file whose tree holds a deleted branch. The tests cover which
 * folders it lists and how the preset selection and the path label follow the current item. They
 * check which OK choices it refuses with a box while staying open, and how it behaves with no
 * connection. They also check that every place that opens a chooser captions its root with the
 * file's title. The fixture records each box's "caption:text" and icon and restores the earlier
 * handler in TearDown. Open() builds a shown chooser on m_tree's connection with a preset, an
 * exclusion and a root ban.
 */
#include "store/SelectTypeDlg.h"
#include "foundation/db/NXDBRecord.h"
#include "foundation/ui/BMDBTreeCtrl.h"
#include "foundation/util/MessageBox.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "store/CommandQuestions.h"
#include "store/PropSheetAdapters.h"
#include "store/TabClassView.h"
#include "store/TypePropDlg.h"
#include "store/UrlListUi.h"
#include "store/UrlPropDlg.h"
#include "store/UrlPropPages.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/ModalDriver.h"

#include <QLabel>

namespace {

// These strings are compared whole, caption and text together, against what the handler records.
const QString kSelect = QStringLiteral("warning:Please select a folder!");
const QString kSelf =
    QStringLiteral("warning:The destination folder can not be self, please select other folder!");
const QString kRoot =
    QStringLiteral("warning:The destination folder can no be root folder, please select other folder!");

class SelectTypeDlgTest : public StoreTest
{
protected:
    void SetUp() override
    {
        m_previous = SetMessageBoxHandler([this](const QString& text, const QString& caption,
                                                 QMessageBox::Icon icon, QMessageBox::StandardButtons) {
            m_boxes << caption + u':' + text;
            m_icons << icon;
            return QMessageBox::Ok;
        });
        // News(1): Local(2); Gone(3, deleted): Under(4); Sports(5)
        m_path = MakeDocument(
            QStringLiteral("a.kt"),
            {FolderSql(1, QStringLiteral("News"), 0), FolderSql(2, QStringLiteral("Local"), 1),
             FolderSql(3, QStringLiteral("Gone"), 0, QStringLiteral("D")),
             FolderSql(4, QStringLiteral("Under"), 3), FolderSql(5, QStringLiteral("Sports"), 0)});
        // m_tree comes from StoreTest, and every chooser here reads the folders through its
        // connection.
        ASSERT_TRUE(m_tree.OpenFile(m_path));
    }
    void TearDown() override { SetMessageBoxHandler(m_previous); }

    // A chooser on the open file, shown and filled.
    std::unique_ptr<CSelectTypeDlg> Open(int preset, int excluded = -1, bool rootForbidden = false)
    {
        auto dialog = std::make_unique<CSelectTypeDlg>(m_tree.GetConnection());
        dialog->SetRootCaption(FileRoot(0)->name);
        dialog->SetChosenFolder(preset);
        // The default of -1 matches no item, because the root's data is 0 and the folder ids are 1
        // to 5.
        dialog->SetExcludedFolder(excluded);
        dialog->SetRootForbidden(rootForbidden);
        dialog->show();
        return dialog;
    }

    QString m_path;
    QStringList m_boxes;
    QList<QMessageBox::Icon> m_icons;
    MessageBoxHandler m_previous;
};

} // namespace

TEST_F(SelectTypeDlgTest, ShowsTheFileFoldersWithThePresetSelected)
{
    // The preset is 2, Local, which sits under News.
    auto dialog = Open(2);
    EXPECT_EQ(dialog->GetCaptionText(), QStringLiteral("Select folder"));
    QTreeWidgetItem* root = dialog->GetRootItem();
    ASSERT_TRUE(root);
    const QString title = FileRoot(0)->name;
    EXPECT_EQ(root->text(0), title);
    // The root item carries 0 as its data; folders carry their type ids.
    EXPECT_EQ(CBMDBTreeCtrl::GetItemData(root), 0);
    ASSERT_EQ(root->childCount(), 2); // the deleted folder and its subfolder are missing
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("News"));
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("Sports"));
    EXPECT_EQ(dialog->Tree()->topLevelItemCount(), 1);

    // The path is the root caption followed by each folder name, each with a backslash after it.
    const QString path = title + QStringLiteral("\\News\\Local\\");
    EXPECT_EQ(CBMDBTreeCtrl::GetItemData(dialog->Tree()->GetSelectedItem()), 2);
    EXPECT_EQ(dialog->GetPathText(), path);
    EXPECT_EQ(dialog->PathLabel()->text(), path);

    // Changing the current item updates the label at once; the root alone gives the title plus one
    // backslash.
    dialog->Tree()->setCurrentItem(root);
    EXPECT_EQ(dialog->PathLabel()->text(), title + u'\\');
    EXPECT_TRUE(m_boxes.isEmpty());

    // A preset that is not among the folders selects the root.
    auto deleted = Open(3);
    EXPECT_EQ(deleted->Tree()->GetSelectedItem(), deleted->GetRootItem());
}

TEST_F(SelectTypeDlgTest, OkRefusesForbiddenChoicesAndKeepsTheDialogOpen)
{
    // Each case opens a fresh chooser preset to Sports (5) with its own exclusion and root ban.
    // Excluding 0 refuses the root even when the root is allowed, because the root's data is 0.
    struct Case
    {
        const char* name;
        int excluded;
        bool rootForbidden;
        int select; // folder id to select, 0 the root, -1 nothing
        QString message;
        int chosen; // after OK, when accepted
    } const cases[] = {
        {"excluded folder", 5, false, 5, kSelf, 0},
        {"root forbidden", 1, true, 0, kRoot, 0},
        {"root allowed", 1, false, 0, QString(), 0},
        {"root data equals the excluded 0", 0, false, 0, kSelf, 0},
        {"nothing selected", -1, false, -1, kSelect, 0},
        {"a folder", 5, true, 2, QString(), 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_boxes.clear();
        m_icons.clear();
        auto dialog = Open(5, k.excluded, k.rootForbidden);
        // clearSelection leaves nothing chosen; the refusal case below expects the dialog to have
        // selected the root afterwards.
        if (k.select < 0)
            dialog->Tree()->clearSelection();
        else
            dialog->Tree()->SelectItemByData(k.select);
        // accept() runs the chooser's checks before it closes.
        dialog->accept();
        if (k.message.isEmpty()) {
            EXPECT_TRUE(m_boxes.isEmpty()) << qPrintable(m_boxes.join(u'\n'));
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            EXPECT_EQ(dialog->GetChosenFolder(), k.chosen);
            continue;
        }
        EXPECT_EQ(m_boxes, QStringList{k.message});
        // Every refusal uses the Information icon, even though the recorded caption is "warning".
        EXPECT_EQ(m_icons, QList<QMessageBox::Icon>{QMessageBox::Information});
        EXPECT_TRUE(dialog->isVisible());
        // A refused OK leaves the preset in place, so GetChosenFolder still reports 5.
        EXPECT_EQ(dialog->GetChosenFolder(), 5); // unchanged until a choice is taken
        if (k.select < 0) {
            EXPECT_EQ(dialog->Tree()->GetSelectedItem(), dialog->GetRootItem());
        }
    }
}

TEST_F(SelectTypeDlgTest, UnreadableFoldersLeaveOnlyTheRoot)
{
    // With a null connection the chooser raises the read-failure box as soon as it is shown, and
    // it keeps only the root.
    CSelectTypeDlg dialog(nullptr);
    dialog.SetRootCaption(QStringLiteral("Closed"));
    // Folder 2 cannot be found without a connection, so the root is selected and the path is the
    // caption plus a backslash.
    dialog.SetChosenFolder(2);
    dialog.show();
    EXPECT_EQ(m_boxes, QStringList{QStringLiteral("Kestro:Failed to read data from file")});
    ASSERT_EQ(dialog.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.GetRootItem()->childCount(), 0);
    EXPECT_EQ(dialog.GetPathText(), QStringLiteral("Closed\\"));

    // With the default settings the lone root is accepted, and it reports 0.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetChosenFolder(), 0);
}

TEST_F(SelectTypeDlgTest, EveryChooserCaptionsTheFileRootByItsTitle)
{
    // The title is changed before any chooser opens, so every case must show "My links".
    ExecOn(m_path, {QStringLiteral("update kt_file set file_title = 'My links'")});
    CNXDBConnect* connection = m_tree.GetConnection();
    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    QWidget owner;
    CUrlListUi listUi(&owner, settings);
    CTabClassView folderView;
    testsupport::CModalDriver driver;
    QStringList roots;
    // Queues one callback that records the chooser's root caption and then rejects it.
    const auto seeRoot = [&] {
        driver.Then<CSelectTypeDlg>([&](CSelectTypeDlg& chooser) {
            roots << chooser.GetRootItem()->text(0);
            chooser.reject();
        });
    };
    struct Case
    {
        const char* name;
        bool chooserFirst; // else a sheet opens first, and its folder button the chooser
        std::function<void()> run;
    };
    // For the sheet cases, seeRoot is queued inside the sheet callback just before the button that
    // opens the chooser, so it applies to the nested chooser.
    const Case cases[] = {
        {"Move To Folder of the list", true,
         [&] {
             SFolderChoice choice;
             // The choice is thrown away; only the caption seen by the callback matters.
             listUi.ChooseFolder(connection, choice);
         }},
        {"the bookmark sheet", false,
         [&] {
             driver.Then<CUrlPropDlg>([&](CUrlPropDlg& sheet) {
                 seeRoot();
                 sheet.EditPage()->ChooseFolder();
                 sheet.reject();
             });
             UrlPropData data;
             listUi.RunUrlSheet(connection, data, false);
         }},
        {"the folder sheet", false,
         [&] {
             driver.Then<CTypePropDlg>([&](CTypePropDlg& sheet) {
                 seeRoot();
                 sheet.EditPage()->ChooseParent();
                 sheet.reject();
             });
             CNXDBRecord row;
             // The folder sheet works on an open row of folder 1, and the context marks that row
             // as existing.
             ASSERT_TRUE(row.Open(QStringLiteral("kt_type"), QStringLiteral("type_id"), 1, connection));
             SFolderSheetContext context;
             context.existing = true;
             context.typeId = 1;
             context.connection = connection;
             kestro::RunFolderSheet(row, context, settings, nullptr);
         }},
        {"Move of the folder pane", true,
         [&] {
             int chosen = 0;
             folderView.ChooseFolder(connection, 0, -1, &chosen);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        roots.clear();
        if (c.chooserFirst)
            seeRoot();
        c.run();
        // A count of zero shows that every queued callback ran, both the sheet's and the
        // chooser's.
        EXPECT_EQ(driver.Pending(), 0);
        // Each case must open exactly one chooser, captioned with the title set above.
        EXPECT_EQ(roots, QStringList{QStringLiteral("My links")});
    }
}
