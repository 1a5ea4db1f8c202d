#include "tests/shell/ShellFixture.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "shell/CommandIds.h"
#include "shell/StorePanes.h"
#include "store/FileGuards.h"
#include "store/GoToMenu.h"
#include "store/KestroView.h"
#include "store/TypePropDlg.h"
#include "tests/support/ModalDriver.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace kestro::cmd;

namespace {

// Folders are "id name parent", bookmarks "id name folder".
struct SFolder
{
    int id;
    const char* name;
    int parent;
};
struct SUrl
{
    int id;
    const char* name;
    int folder;
};

class StorePanesTest : public ShellTest
{
protected:
    QString MakeFile(const QString& name, std::initializer_list<SFolder> folders,
                     std::initializer_list<SUrl> urls)
    {
        const QString path = MakeDocument(name);
        CNXDBConnect db;
        EXPECT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()));
        CNXDBRecordset rs(&db);
        for (const SFolder& f : folders)
            EXPECT_TRUE(
                rs.Open(QStringLiteral("insert into kt_type (type_id, type_name, parent_id, edit_flag) "
                                       "values (%1, '%2', %3, 'A')")
                            .arg(f.id)
                            .arg(QLatin1String(f.name))
                            .arg(f.parent)));
        for (const SUrl& u : urls)
            EXPECT_TRUE(
                rs.Open(QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id, "
                                       "edit_flag) values (%1, '%2', 'http://h/%1', %3, 'A')")
                            .arg(u.id)
                            .arg(QLatin1String(u.name))
                            .arg(u.folder)));
        return path;
    }

    // Two files whose folder and bookmark ids overlap.
    void StartWithTwoFiles()
    {
        m_pathA = MakeFile(QStringLiteral("a.kt"), {{1, "A-one", 0}, {2, "A-two", 0}},
                           {{1, "a1", 1}, {2, "a2", 1}, {3, "a3", 2}});
        m_pathB = MakeFile(QStringLiteral("b.kt"), {{1, "B-one", 0}, {2, "B-two", 0}},
                           {{1, "b1", 1}, {2, "b2", 2}, {3, "b3", 2}});
        m_app = Start({m_pathA});
        ASSERT_TRUE(m_app->OpenDocumentFile(m_pathB));
        m_panes = m_app->StorePanes();
        ASSERT_NE(m_panes, nullptr);
        m_frame = m_app->MainFrame();
        m_view = m_panes->FolderView();
        m_list = m_panes->UrlList();
    }

    CBMDBTree& Tree() { return m_view->GetTree(); }
    CBMFolderNode* Folder(int file, int typeId)
    {
        return Tree().FindFolderItem(typeId, true, Tree().FindFileRoot(file));
    }
    void Select(CBMFolderNode* item)
    {
        m_view->SelectItem(item);
        QApplication::processEvents();
    }
    // The names the list shows, in its order.
    QStringList Names() const
    {
        QStringList names;
        const CBMListModel& model = m_list->GetModel();
        for (int row = 0; row < model.rowCount(); ++row)
            names << model.index(row, model.GetLabelColumn()).data().toString();
        return names;
    }
    // The list shows rows only of the file the tree's connection is on.
    void ExpectListAgreesWithConnection()
    {
        if (m_list->GetModel().rowCount() == 0)
            return;
        EXPECT_EQ(m_list->GetLoadedPath(), Tree().GetConnection().GetPath());
        EXPECT_EQ(m_list->GetLoadedPath(), Tree().GetCurFilePath());
        EXPECT_EQ(m_list->GetFolderId(), Tree().GetSelectedFolderId());
    }

    QString m_pathA, m_pathB;
    std::unique_ptr<CKestroApp> m_app;
    CStorePanes* m_panes = nullptr;
    CMainFrame* m_frame = nullptr;
    CTabClassView* m_view = nullptr;
    CKestroView* m_list = nullptr;
};

const QStringList kNone;

} // namespace

TEST_F(StorePanesTest, SelectingAFolderListsItsRowsWithTheCaptionAndTheStatusTexts)
{
    const QString path = MakeFile(QStringLiteral("a.kt"), {{1, "News", 0}, {2, "Daily", 1}},
                                  {{1, "first", 1}, {2, "second", 1}, {3, "elsewhere", 2}});
    m_app = Start({path});
    m_frame = m_app->MainFrame();
    m_panes = m_app->StorePanes();
    ASSERT_NE(m_panes, nullptr);
    m_view = m_panes->FolderView();
    m_list = m_panes->UrlList();
    EXPECT_EQ(m_frame->UrlListPane(), m_list);
    EXPECT_EQ(m_frame->FolderView(), m_view);

    // The file's root is selected after the open: nothing listed, the caption names the root.
    CBMFolderNode* root = Tree().FindFileRoot(0);
    ASSERT_EQ(Tree().GetSelectedItem(), root);
    EXPECT_EQ(Names(), kNone);
    EXPECT_EQ(m_frame->CaptionText(), root->name + u'\\');

    Select(Folder(0, 1));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(m_frame->CaptionText(), root->name + QStringLiteral("\\News\\             Total 2 URLs"));
    EXPECT_EQ(m_frame->StatusMode(), 1);
    EXPECT_EQ(m_frame->StatusText(1), QStringLiteral("Folders: 2 ; Bookmarks: 3"));
    EXPECT_EQ(m_frame->StatusText(2), path);

    // The list's commands are the table's; its context menu shows the table's actions.
    CCommandTable& table = m_frame->Commands();
    table.UpdateAll();
    EXPECT_TRUE(table.Action(kRefresh)->isEnabled());
    ASSERT_TRUE(table.Run(kSelectAll));
    EXPECT_EQ(m_list->GetSelectedRows().size(), 2);
    ASSERT_TRUE(table.Run(kList));
    EXPECT_EQ(m_list->GetViewMode(), CBMListView::kList);
    table.UpdateAll();
    EXPECT_TRUE(table.Action(kList)->isChecked());
    EXPECT_FALSE(table.Action(kDetails)->isChecked());
    EXPECT_FALSE(table.Action(kCustomizeColumns)->isEnabled()) << "columns only in details";
    std::unique_ptr<QMenu> menu = m_list->BuildContextMenu(CKestroView::kContextMenu);
    EXPECT_TRUE(menu->actions().contains(table.Action(kSelectAll)));
    EXPECT_TRUE(menu->actions().contains(table.Action(kNewBookmark)));
}

TEST_F(StorePanesTest, TwoFilesWithOverlappingIdsListOnlyTheSelectedFilesRows)
{
    StartWithTwoFiles();
    EXPECT_EQ(Names(), kNone) << "the new file's root is selected";
    const struct
    {
        int file;
        int folder;
        QStringList names;
    } steps[] = {
        {1, 1, {"b1"}}, {0, 1, {"a1", "a2"}}, {1, 2, {"b2", "b3"}}, {0, 2, {"a3"}}, {1, 1, {"b1"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(QStringLiteral("file %1 folder %2").arg(step.file).arg(step.folder).toStdString());
        Select(Folder(step.file, step.folder));
        EXPECT_EQ(Names(), step.names);
        ExpectListAgreesWithConnection();
        ASSERT_TRUE(m_frame->Commands().Run(kRefresh));
        EXPECT_EQ(Names(), step.names);
    }

    // A file root lists nothing, and a refresh there lists nothing either.
    Select(Tree().FindFileRoot(0));
    EXPECT_EQ(Names(), kNone);
    EXPECT_TRUE(m_list->Refresh());
    EXPECT_EQ(Names(), kNone);

    // The connection moved to the other file behind the list's back: folder 1 there is another
    // folder, so a refresh lists nothing rather than its rows.
    Select(Folder(1, 1));
    ASSERT_EQ(Names(), QStringList{"b1"});
    ASSERT_TRUE(Tree().OpenConnection(0));
    EXPECT_FALSE(m_list->Refresh());
    EXPECT_EQ(Names(), kNone);
    // Any command puts the list back on the tree's selection once the connection is its file's again.
    ASSERT_TRUE(Tree().EnsureCurrentConnection());
    m_frame->Commands().Run(kSelectAll);
    EXPECT_EQ(Names(), QStringList{"b1"});
    ExpectListAgreesWithConnection();
}

TEST_F(StorePanesTest, ClosingTheListedFileEmptiesTheListWithTheConnectionOnTheNextFile)
{
    StartWithTwoFiles();
    CCommandTable& table = m_frame->Commands();

    // The second file closes while its folder is listed: the first file's root takes over.
    Select(Folder(1, 1));
    ASSERT_EQ(Names(), QStringList{"b1"});
    ASSERT_TRUE(table.Run(kCloseFile));
    ASSERT_EQ(Tree().GetFiles().size(), 1u);
    EXPECT_EQ(Tree().GetSelectedItem(), Tree().FindFileRoot(0));
    EXPECT_EQ(Tree().GetConnection().GetPath(), m_pathA);
    EXPECT_EQ(Names(), kNone);
    EXPECT_EQ(m_list->GetFolderId(), -1);
    EXPECT_TRUE(m_list->Refresh());
    EXPECT_EQ(Names(), kNone) << "folder 1 of the first file is not what was listed";
    EXPECT_EQ(m_frame->CaptionText(), Tree().FindFileRoot(0)->name + u'\\');

    // The first of two files closes while listed: the next one takes over, with nothing listed.
    ASSERT_TRUE(m_app->OpenDocumentFile(m_pathB));
    Select(Folder(0, 2));
    ASSERT_EQ(Names(), QStringList{"a3"});
    ASSERT_TRUE(table.Run(kCloseFile));
    EXPECT_EQ(Tree().GetSelectedItem(), Tree().FindFileRoot(0));
    EXPECT_EQ(Tree().GetConnection().GetPath(), m_pathB);
    EXPECT_EQ(Names(), kNone);
    table.UpdateAll();
    EXPECT_FALSE(table.Action(kRefresh)->isEnabled());
    Select(Folder(0, 2));
    EXPECT_EQ(Names(), (QStringList{"b2", "b3"}));

    // The last file closes: nothing is open, nothing is listed, the caption greets again.
    ASSERT_TRUE(table.Run(kCloseFile));
    EXPECT_TRUE(Tree().GetFiles().empty());
    EXPECT_EQ(Names(), kNone);
    EXPECT_EQ(m_frame->CaptionText(), QStringLiteral("Just enjoy Kestro!"));
}

TEST_F(StorePanesTest, SaveAsKeepsTheListOnTheFileUnderItsNewName)
{
    StartWithTwoFiles();
    Select(Folder(1, 2));
    m_dialogPath = m_dir.FilePath(QStringLiteral("copy.kt"));
    ASSERT_TRUE(m_frame->Commands().Run(kSaveAs));
    EXPECT_EQ(Tree().GetCurFilePath(), m_dialogPath);
    EXPECT_EQ(m_list->GetLoadedPath(), m_dialogPath);
    EXPECT_EQ(Names(), (QStringList{"b2", "b3"}));
    ASSERT_TRUE(m_frame->Commands().Run(kRefresh));
    EXPECT_EQ(Names(), (QStringList{"b2", "b3"}));
}

TEST_F(StorePanesTest, TheGoToPopupIsTheFolderHistorysMenuOverTheTablesCommands)
{
    StartWithTwoFiles();
    CCommandTable& table = m_frame->Commands();
    QMenu* goTo = m_frame->GoToMenu().GetMenu();
    QMenu* view = nullptr;
    for (QAction* top : m_frame->menuBar()->actions()) {
        if (top->menu() && top->menu()->actions().contains(goTo->menuAction()))
            view = top->menu();
    }
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title(), QStringLiteral("&View"));
    EXPECT_TRUE(goTo->actions().contains(table.Action(kBack)));
    EXPECT_TRUE(goTo->actions().contains(table.Action(kFileFolder)));

    Select(Folder(0, 1));
    Select(Folder(0, 2));
    Select(Folder(0, 1));
    table.UpdateAll();
    // One step through the history (newest first) per trigger: the menu's action is the table's alone.
    table.Action(kForward)->trigger();
    EXPECT_EQ(Tree().GetSelectedItem(), Folder(0, 2));
    EXPECT_EQ(Names(), QStringList{"a3"});
    m_frame->GoToMenu().UpdateMenu();
    EXPECT_EQ(m_frame->GoToMenu().GetMenuItems(), 3);
}

TEST_F(StorePanesTest, TheKeptReadOnlyStateRulesTheCommandsAndTheListsRename)
{
    StartWithTwoFiles();
    CCommandTable& table = m_frame->Commands();
    Select(Folder(0, 1));
    table.UpdateAll();
    EXPECT_TRUE(table.Action(kNewFolder)->isEnabled());
    const QModelIndex name = m_list->GetModel().index(0, m_list->GetModel().GetLabelColumn());
    EXPECT_TRUE(m_list->GetModel().flags(name).testFlag(Qt::ItemIsEditable));

    QFile::setPermissions(m_pathA, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    m_view->GetGuards().RefreshReadOnly();
    table.UpdateAll();
    EXPECT_FALSE(table.Action(kNewFolder)->isEnabled());
    EXPECT_TRUE(table.Action(kFileProperty)->isEnabled());
    Select(Folder(0, 2));
    EXPECT_FALSE(m_list->GetModel()
                     .flags(m_list->GetModel().index(0, m_list->GetModel().GetLabelColumn()))
                     .testFlag(Qt::ItemIsEditable));

    // The other file is writable: its folders allow both.
    Select(Folder(1, 1));
    table.UpdateAll();
    EXPECT_TRUE(table.Action(kNewFolder)->isEnabled());
    EXPECT_TRUE(m_list->GetModel()
                    .flags(m_list->GetModel().index(0, m_list->GetModel().GetLabelColumn()))
                    .testFlag(Qt::ItemIsEditable));
}

TEST_F(StorePanesTest, TheTreesCommandsRunTheRealSheetsFromTheTable)
{
    StartWithTwoFiles();
    CCommandTable& table = m_frame->Commands();
    testsupport::CModalDriver driver;
    Select(Folder(0, 1));
    m_view->setFocus();
    QApplication::processEvents();

    driver.Then<CTypePropDlg>([](CTypePropDlg& sheet) {
        sheet.EditPage()->NameEdit()->setText(QStringLiteral("Renamed"));
        sheet.OkButton().click();
    });
    ASSERT_TRUE(table.Run(kProperty));
    EXPECT_EQ(driver.Pending(), 0);
    EXPECT_EQ(Folder(0, 1)->name, QStringLiteral("Renamed"));
    EXPECT_TRUE(m_frame->CaptionText().contains(QStringLiteral("\\Renamed\\")))
        << qPrintable(m_frame->CaptionText());

    driver.Then<CTypePropDlg>([](CTypePropDlg& sheet) {
        sheet.EditPage()->NameEdit()->setText(QStringLiteral("Below"));
        sheet.OkButton().click();
    });
    ASSERT_TRUE(table.Run(kNewFolder));
    EXPECT_EQ(driver.Pending(), 0);
    ASSERT_EQ(Folder(0, 1)->children.size(), 1u);
    EXPECT_EQ(Folder(0, 1)->children.front()->name, QStringLiteral("Below"));
}
