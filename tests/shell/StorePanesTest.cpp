#include "tests/shell/ShellFixture.h"

#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "foundation/ui/BMDBTreeCtrl.h"
#include "foundation/ui/BMSmallControls.h"
#include "foundation/util/MessageBox.h"
#include "foundation/util/UrlDataSource.h"
#include "platform/browser/BrowserLoader.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/shell/BrowserLauncher.h"
#include "shell/CommandIds.h"
#include "shell/PrintCommands.h"
#include "shell/StorePanes.h"
#include "store/FileGuards.h"
#include "store/FilePropDlg.h"
#include "store/FilePropPages.h"
#include "store/FolderCommands.h"
#include "store/GoToMenu.h"
#include "store/HtmlPreView.h"
#include "store/KestroView.h"
#include "store/PasswordDlg.h"
#include "store/SelectTypeDlg.h"
#include "store/TypePropDlg.h"
#include "store/UrlPropDlg.h"
#include "store/UrlPropPages.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/ScopedEnv.h"

#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QTableView>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace kestro::cmd;
using testsupport::LoadedInThisProcess;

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
        StartOn({m_pathA, m_pathB});
    }

    // The program with these files open, the last one current.
    void StartOn(const QStringList& paths)
    {
        m_app = Start({paths.front()});
        for (qsizetype i = 1; i < paths.size(); ++i)
            ASSERT_TRUE(m_app->OpenDocumentFile(paths[i]));
        m_frame = m_app->MainFrame();
        m_panes = m_app->StorePanes();
        ASSERT_NE(m_panes, nullptr);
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
    QStringList Names() const { return ListNames(*m_list); }
    // The list shows rows only of the file the tree's connection is on.
    void ExpectListAgreesWithConnection()
    {
        if (m_list->GetModel().rowCount() == 0)
            return;
        EXPECT_EQ(m_list->GetLoadedPath(), Tree().GetConnection()->GetPath());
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
    ASSERT_NO_FATAL_FAILURE(StartOn({path}));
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

    // Each file keeps its own connection: the other file's opened again leaves the list, and its
    // refresh, on the rows of its own file (folder 1 there is another folder).
    Select(Folder(1, 1));
    ASSERT_EQ(Names(), QStringList{"b1"});
    ASSERT_TRUE(Tree().OpenConnection(0));
    EXPECT_TRUE(m_list->Refresh());
    EXPECT_EQ(Names(), QStringList{"b1"});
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
    EXPECT_EQ(Tree().GetConnection()->GetPath(), m_pathA);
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
    EXPECT_EQ(Tree().GetConnection()->GetPath(), m_pathB);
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

TEST_F(StorePanesTest, TheRootLabelTheCaptionAndTheStatusTextsFollowEveryChangeAtOnce)
{
    const QString path = MakeFile(QStringLiteral("a.kt"), {{1, "News", 0}, {2, "Daily", 1}, {3, "Tech", 0}},
                                  {{1, "first", 1}, {2, "second", 1}});
    ASSERT_NO_FATAL_FAILURE(StartOn({path}));
    CCommandTable& table = m_frame->Commands();
    testsupport::CModalDriver driver;
    CBMFolderNode* root = Tree().FindFileRoot(0);

    // A title changed in File Property: the root's label and, with the root selected, the caption.
    driver.Then<CFilePropDlg>([](CFilePropDlg& sheet) {
        sheet.SummaryPage()->Edit(CPgFilePropSummary::IDC_TITLE)->setText(QStringLiteral("Mine"));
        sheet.OkButton().click();
    });
    ASSERT_TRUE(table.Run(kFileProperty));
    EXPECT_EQ(driver.Pending(), 0);
    QApplication::processEvents();
    EXPECT_EQ(root->name, QStringLiteral("Mine"));
    EXPECT_EQ(m_frame->CaptionText(), QStringLiteral("Mine\\"));

    // A folder renamed in place, and moved by a drag: the caption follows.
    Select(Folder(0, 2));
    EXPECT_EQ(m_frame->CaptionText(), QStringLiteral("Mine\\News\\Daily\\             Total 0 URLs"));
    ASSERT_TRUE(Tree().RenameItem(Folder(0, 1), QStringLiteral("World")));
    QApplication::processEvents();
    EXPECT_EQ(m_frame->CaptionText(), QStringLiteral("Mine\\World\\Daily\\             Total 0 URLs"));
    ASSERT_TRUE(Tree().DropFolder(Folder(0, 2), Folder(0, 3)));
    QApplication::processEvents();
    EXPECT_EQ(m_frame->CaptionText(), QStringLiteral("Mine\\Tech\\Daily\\             Total 0 URLs"));
    EXPECT_EQ(m_frame->StatusText(1), QStringLiteral("Folders: 3 ; Bookmarks: 2"));

    // A folder added: the counts follow.
    driver.Then<CTypePropDlg>([](CTypePropDlg& sheet) {
        sheet.EditPage()->NameEdit()->setText(QStringLiteral("Below"));
        sheet.OkButton().click();
    });
    ASSERT_TRUE(table.Run(kNewFolder));
    EXPECT_EQ(driver.Pending(), 0);
    QApplication::processEvents();
    EXPECT_EQ(m_frame->StatusText(1), QStringLiteral("Folders: 4 ; Bookmarks: 2"));
}

namespace {

QString Scalar(const QString& path, const QString& sql)
{
    CNXDBConnect db;
    if (!db.OpenJet(path, QString(), GetDocumentDatabasePassword()))
        return QStringLiteral("<no file>");
    CNXDBRecordset rs(&db);
    if (!rs.Open(sql) || rs.IsEOF())
        return QString();
    QString value;
    rs.GetFieldString(0, value);
    return value;
}

// The chooser's next run ends on the folder typeId.
void ChooseFolder(testsupport::CModalDriver& driver, int typeId)
{
    driver.Then<CSelectTypeDlg>([typeId](CSelectTypeDlg& chooser) {
        chooser.Tree()->SelectItemByData(typeId);
        chooser.accept();
    });
}

} // namespace

TEST_F(StorePanesTest, TheBookmarkCommandsRunFromTheTableOnTheListedFolderAndCountEachChange)
{
    const QString path = MakeFile(QStringLiteral("a.kt"), {{1, "News", 0}, {2, "Daily", 0}},
                                  {{1, "first", 1}, {2, "second", 1}, {3, "elsewhere", 2}});
    ASSERT_NO_FATAL_FAILURE(StartOn({path}));
    CCommandTable& table = m_frame->Commands();
    testsupport::CModalDriver driver;
    const auto counter = [&] {
        return Scalar(path, QStringLiteral("select modify_times from kt_file")).toInt();
    };
    const auto urls = [&](int folder) {
        return Scalar(path,
                      QStringLiteral("select group_concat(url_name, ',') from (select url_name from kt_url "
                                     "where url_type_id = %1 order by url_name)")
                          .arg(folder));
    };
    // A sheet that closed leaves no window active; the frame is made active again first.
    const auto focusList = [&](int row) {
        m_frame->activateWindow();
        QApplication::processEvents();
        m_list->GetDetailsView()->setFocus();
        m_list->GetDetailsView()->selectRow(row);
        QApplication::processEvents();
    };

    // Nothing to add to on a file's root.
    table.UpdateAll();
    EXPECT_FALSE(table.Action(kNewBookmark)->isEnabled());
    Select(Folder(0, 1));
    int count = counter();

    // New Bookmark: the real sheet, into the listed folder.
    driver.Then<CUrlPropDlg>([](CUrlPropDlg& sheet) {
        sheet.EditPage()->NameEdit()->setText(QStringLiteral("fresh"));
        sheet.EditPage()->AddressEdit()->setText(QStringLiteral("http://fresh/"));
        sheet.OkButton().click();
    });
    ASSERT_TRUE(table.Run(kNewBookmark));
    EXPECT_EQ(driver.Pending(), 0);
    EXPECT_EQ(urls(1), QStringLiteral("first,fresh,second"));
    EXPECT_TRUE(Names().contains(QStringLiteral("fresh")));
    EXPECT_EQ(counter(), ++count);

    // Property of the focused list's row.
    focusList(Names().indexOf(QStringLiteral("first")));
    driver.Then<CUrlPropDlg>([](CUrlPropDlg& sheet) {
        EXPECT_EQ(sheet.EditPage()->NameEdit()->text(), QStringLiteral("first"));
        sheet.EditPage()->NameEdit()->setText(QStringLiteral("renamed"));
        sheet.OkButton().click();
    });
    ASSERT_TRUE(table.Run(kProperty));
    EXPECT_EQ(driver.Pending(), 0);
    EXPECT_EQ(urls(1), QStringLiteral("fresh,renamed,second"));
    EXPECT_EQ(Folder(0, 1)->name, QStringLiteral("News")) << "the tree's Property did not run";
    EXPECT_EQ(counter(), ++count);

    // A row's double-click opens the same sheet on that row; a cancel writes and counts nothing.
    focusList(Names().indexOf(QStringLiteral("renamed")));
    bool sheetShown = false;
    driver.Then<CUrlPropDlg>([&](CUrlPropDlg& sheet) {
        sheetShown = true;
        EXPECT_EQ(sheet.EditPage()->NameEdit()->text(), QStringLiteral("renamed"));
        sheet.reject();
    });
    emit m_list->GetDetailsView()->doubleClicked(m_list->GetDetailsView()->currentIndex());
    EXPECT_TRUE(sheetShown);
    EXPECT_EQ(driver.Pending(), 0);
    EXPECT_EQ(urls(1), QStringLiteral("fresh,renamed,second"));
    EXPECT_EQ(counter(), count);

    // Copy To Folder, then Move To Folder, through the real chooser.
    focusList(Names().indexOf(QStringLiteral("second")));
    ChooseFolder(driver, 2);
    ASSERT_TRUE(table.Run(kCopyToFolder));
    EXPECT_EQ(urls(2), QStringLiteral("elsewhere,second"));
    EXPECT_EQ(counter(), ++count);
    focusList(Names().indexOf(QStringLiteral("second")));
    ChooseFolder(driver, 2);
    ASSERT_TRUE(table.Run(kMoveToFolder));
    EXPECT_EQ(driver.Pending(), 0);
    EXPECT_EQ(urls(1), QStringLiteral("fresh,renamed"));
    EXPECT_EQ(urls(2), QStringLiteral("elsewhere,second,second"));
    EXPECT_EQ(Names(), (QStringList{"renamed", "fresh"}));
    EXPECT_EQ(counter(), ++count);

    // The clipboard copies of the selection.
    focusList(Names().indexOf(QStringLiteral("renamed")));
    ASSERT_TRUE(table.Run(kCopyAsText));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("http://h/1\r\n"));
    ASSERT_TRUE(table.Run(kCopyAsHtml));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->html().contains(
        QStringLiteral("<a href=\"http://h/1\">http://h/1</a>")))
        << qPrintable(QApplication::clipboard()->mimeData()->html());

    // The sorts toggle the list's order by name.
    ASSERT_TRUE(table.Run(kSortByName));
    const QStringList once = Names();
    ASSERT_TRUE(table.Run(kSortByName));
    EXPECT_EQ(Names().size(), 2);
    EXPECT_NE(Names(), once);

    // The list's drag, dropped on a folder of the tree: only the folder changes, counted once a row
    // and once for the drop.
    focusList(Names().indexOf(QStringLiteral("fresh")));
    std::unique_ptr<QMimeData> drag(m_list->GetDragDataSource());
    ASSERT_TRUE(drag);
    EXPECT_EQ(m_view->GetFolderCommands().DropUrls(
                  Folder(0, 2), drag->data(QString::fromLatin1(kUrlDragMimeType)), m_list->GetLoadedFile()),
              1);
    EXPECT_EQ(urls(2), QStringLiteral("elsewhere,fresh,second,second"));
    count += 2;
    EXPECT_EQ(counter(), count);

    // Delete of the focused list's row asks first; "No" keeps it.
    m_list->Refresh();
    focusList(0);
    m_answer = QMessageBox::No;
    ASSERT_TRUE(table.Run(kDelete));
    EXPECT_EQ(urls(1), QStringLiteral("renamed"));
    EXPECT_TRUE(m_messages.last().contains(QStringLiteral("Are you sure to delete the selected URL?")))
        << qPrintable(m_messages.join(u'|'));
    m_answer = QMessageBox::Yes;
    ASSERT_TRUE(table.Run(kDelete));
    EXPECT_EQ(urls(1), QString());
    EXPECT_EQ(Names(), kNone);
    EXPECT_EQ(counter(), ++count);
    EXPECT_EQ(Tree().GetFiles().front().path, path);
    EXPECT_NE(Folder(0, 1), nullptr) << "the tree's Delete did not run";
}

TEST_F(StorePanesTest, TheBookmarkCommandsAskTheModifyPasswordAndFollowTheReadOnlyState)
{
    const QString path = MakeFile(QStringLiteral("a.kt"), {{1, "News", 0}}, {{1, "first", 1}});
    {
        CNXDBConnect db;
        ASSERT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()));
        CNXDBRecordset rs(&db);
        ASSERT_TRUE(
            rs.Open(QStringLiteral("update kt_file set is_need_modpwd = 'Y', modify_pwd = 'digest'")));
    }
    ASSERT_NO_FATAL_FAILURE(StartOn({path}));
    CCommandTable& table = m_frame->Commands();
    testsupport::CModalDriver driver;
    Select(Folder(0, 1));
    const QString before = Scalar(path, QStringLiteral("select modify_times from kt_file"));

    // The password refused: no sheet, nothing written, nothing counted.
    driver.Then<CPasswordDlg>([](CPasswordDlg& dialog) { dialog.reject(); });
    ASSERT_TRUE(table.Run(kNewBookmark));
    EXPECT_EQ(driver.Pending(), 0);
    m_frame->activateWindow();
    QApplication::processEvents();
    m_list->GetDetailsView()->setFocus();
    m_list->GetDetailsView()->selectRow(0);
    QApplication::processEvents();
    driver.Then<CPasswordDlg>([](CPasswordDlg& dialog) { dialog.reject(); });
    ASSERT_TRUE(table.Run(kMoveToFolder));
    EXPECT_EQ(driver.Pending(), 0);
    EXPECT_EQ(Scalar(path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("1"));
    EXPECT_EQ(Scalar(path, QStringLiteral("select modify_times from kt_file")), before);

    // A read-only file: the writing commands are off, the copies of the selection stay on.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    m_view->GetGuards().RefreshReadOnly();
    table.UpdateAll();
    EXPECT_FALSE(table.Action(kNewBookmark)->isEnabled());
    EXPECT_FALSE(table.Action(kCopyToFolder)->isEnabled());
    EXPECT_TRUE(table.Action(kCopyAsText)->isEnabled());
}

TEST_F(StorePanesTest, TheWritableRuleAndTheCloseFollowTheOneRuleForRootAndForAnotherUser)
{
    // A file of uid 65534 that its owner may write, in a directory only root may write: root may
    // change it; its owner may not (SQLite needs the directory), though the file says writable.
    const QString dir = m_dir.FilePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.Path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
    const QString path = MakeFile(QStringLiteral("shared/theirs.kt"), {{1, "News", 0}}, {{1, "first", 1}});
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), testsupport::kNobody, testsupport::kNobody), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    const QString readOnly = MakeFile(QStringLiteral("ro.kt"), {{1, "News", 0}}, {});
    const auto modifier = [](const QString& file) {
        return Scalar(file, QStringLiteral("select last_modifier from kt_file"));
    };
    const QString before = modifier(path);

    // As its owner, a program of its own: a fresh process of this test binary (a fork of this
    // one, which has run other tests' threads, may not run Qt safely).
    const QString run = m_dir.FilePath(QStringLiteral("run65534"));
    ASSERT_TRUE(QDir().mkpath(run));
    ASSERT_EQ(::chown(QFile::encodeName(run).constData(), testsupport::kNobody, testsupport::kNobody), 0);
    ::setenv("KESTRO_TEST_THEIR_FILE", QFile::encodeName(path).constData(), 1);
    ::setenv("KESTRO_TEST_THEIR_RUN", QFile::encodeName(run).constData(), 1);
    const int child = testsupport::RunAsNobody([] {
        ::execl("/proc/self/exe", "test_shell", "--gtest_also_run_disabled_tests",
                "--gtest_filter=StorePanesTest.DISABLED_AnotherUsersFileInAFolderOnlyRootMayWrite", nullptr);
        return 99;
    });
    EXPECT_EQ(child, 0);
    EXPECT_EQ(modifier(path), before);

    ASSERT_NO_FATAL_FAILURE(StartOn({path, readOnly}));
    CCommandTable& table = m_frame->Commands();
    ASSERT_NE(before, m_app->UserName());
    Select(Folder(0, 1));
    table.UpdateAll();
    EXPECT_TRUE(table.Action(kNewBookmark)->isEnabled()) << "root may write it";

    // Root, a read-only file: made read-only while open, seen after the next command with no
    // click in the tree; closed quietly and left as it was.
    Select(Folder(1, 1));
    table.UpdateAll();
    ASSERT_TRUE(table.Action(kNewBookmark)->isEnabled());
    const QString readOnlyBefore = modifier(readOnly);
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_TRUE(table.Run(kStatusBar));
    ASSERT_TRUE(table.Run(kStatusBar));
    EXPECT_FALSE(table.Action(kNewBookmark)->isEnabled());
    ASSERT_TRUE(table.Run(kCloseFile));
    EXPECT_EQ(modifier(readOnly), readOnlyBefore);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'|'));

    // Root, a writable file: the close writes who closed it.
    Select(Folder(0, 1));
    ASSERT_EQ(Tree().GetCurFilePath(), path);
    ASSERT_TRUE(table.Run(kCloseFile));
    EXPECT_EQ(modifier(path), m_app->UserName());
    EXPECT_TRUE(Tree().GetFiles().empty());
}

// Run by the test above as uid 65534, on its file: every writing command is off, and the close
// leaves the file as it was, with no box.
TEST_F(StorePanesTest, DISABLED_AnotherUsersFileInAFolderOnlyRootMayWrite)
{
    const QString path = QFile::decodeName(qgetenv("KESTRO_TEST_THEIR_FILE"));
    ASSERT_FALSE(path.isEmpty());
    ASSERT_NE(::getuid(), 0u);
    m_app = MakeApp();
    ASSERT_TRUE(m_app->InitInstance({QStringLiteral("kestro"), path},
                                    QFile::decodeName(qgetenv("KESTRO_TEST_THEIR_RUN"))));
    m_frame = m_app->MainFrame();
    m_panes = m_app->StorePanes();
    ASSERT_NE(m_panes, nullptr);
    m_view = m_panes->FolderView();
    m_list = m_panes->UrlList();
    Select(Folder(0, 1));
    CCommandTable& table = m_frame->Commands();
    table.UpdateAll();
    EXPECT_FALSE(table.Action(kNewBookmark)->isEnabled());
    EXPECT_FALSE(table.Action(kNewFolder)->isEnabled());
    EXPECT_TRUE(table.Action(kRefresh)->isEnabled());
    ASSERT_TRUE(table.Run(kCloseFile));
    EXPECT_TRUE(Tree().GetFiles().empty());
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'|'));
}

// The commands on the list's rows keep the file those rows came from, whatever opens or closes
// while their question or chooser waits: the other file, whose ids overlap, gets nothing, and a
// listed file that closed meanwhile gets nothing either, with a word to the user.
TEST_F(StorePanesTest, TheListsCommandsWriteOnlyTheListedFileWhateverOpensOrClosesWhileTheyWait)
{
    enum EMeanwhile
    {
        OpenOther,
        CloseListed
    };
    const struct
    {
        const char* name;
        int command;
        EMeanwhile meanwhile;
        const char* rowsOfA; // "id:folder" of a.kt afterwards
    } cases[] = {
        {"delete, another file opened", kDelete, OpenOther, "2:1,3:2"},
        {"move, another file opened", kMoveToFolder, OpenOther, "1:2,2:1,3:2"},
        {"copy, another file opened", kCopyToFolder, OpenOther, "1:1,2:1,3:2,1000004:2"},
        {"delete, the listed file closed", kDelete, CloseListed, "1:1,2:1,3:2"},
        {"move, the listed file closed", kMoveToFolder, CloseListed, "1:1,2:1,3:2"},
    };
    const QString rows =
        QStringLiteral("select group_concat(r, ',') from (select url_id || ':' || url_type_id as r "
                       "from kt_url order by url_id)");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        m_pathA = MakeFile(QStringLiteral("a%1.kt").arg(n), {{1, "A-one", 0}, {2, "A-two", 0}},
                           {{1, "a1", 1}, {2, "a2", 1}, {3, "a3", 2}});
        m_pathB = MakeFile(QStringLiteral("b%1.kt").arg(n), {{1, "B-one", 0}, {2, "B-two", 0}},
                           {{1, "b1", 1}, {2, "b2", 2}, {3, "b3", 2}});
        ASSERT_NO_FATAL_FAILURE(StartOn({m_pathA}));
        Select(Folder(0, 1));
        ASSERT_EQ(Names(), (QStringList{"a1", "a2"}));
        m_frame->activateWindow();
        QApplication::processEvents();
        m_list->GetDetailsView()->setFocus();
        m_list->GetDetailsView()->selectRow(0);
        QApplication::processEvents();

        const auto meanwhile = [&] {
            if (c.meanwhile == OpenOther)
                EXPECT_TRUE(m_app->OpenDocumentFile(m_pathB));
            else
                m_frame->Commands().Run(kCloseFile);
        };
        testsupport::CModalDriver driver;
        if (c.command == kDelete) {
            SetMessageBoxHandler(
                [&](const QString& text, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
                    m_messages << text;
                    if (text.startsWith(QStringLiteral("Are you sure")))
                        meanwhile();
                    return QMessageBox::Yes;
                });
        } else {
            driver.Then<CSelectTypeDlg>([&](CSelectTypeDlg& chooser) {
                meanwhile();
                chooser.Tree()->SelectItemByData(2);
                chooser.accept();
            });
        }
        m_messages.clear();
        ASSERT_TRUE(m_frame->Commands().Run(c.command));
        EXPECT_EQ(driver.Pending(), 0);

        EXPECT_EQ(Scalar(m_pathA, rows), QString::fromLatin1(c.rowsOfA));
        EXPECT_EQ(Scalar(m_pathB, rows), QStringLiteral("1:1,2:2,3:2")) << "the other file is untouched";
        EXPECT_EQ(m_messages.contains(kestro::FileClosedText()), c.meanwhile == CloseListed)
            << qPrintable(m_messages.join(u'|'));
        m_app.reset();
        SetUp(); // the recording message box again
    }
}

// A rename in the list is written when the editor closes, which may be while another file opens
// and asks for its password: it goes to the row's own file, whether that password is given or
// refused.
TEST_F(StorePanesTest, AListRenameGoesToTheRowsFileWhileAnotherFileAsksForItsPassword)
{
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "password refused" : "password given");
        m_pathA =
            MakeFile(QStringLiteral("a%1.kt").arg(refuse), {{1, "A-one", 0}}, {{1, "a1", 1}, {2, "a2", 1}});
        m_pathB =
            MakeFile(QStringLiteral("b%1.kt").arg(refuse), {{1, "B-one", 0}}, {{1, "b1", 1}, {2, "b2", 1}});
        const QString locked = QStringLiteral("update kt_file set is_need_openpwd = 'Y', open_pwd = '%1'")
                                   .arg(CPasswordDlg::StoredDigest(QStringLiteral("secret")));
        EXPECT_EQ(Scalar(m_pathB, locked), QString());
        ASSERT_NO_FATAL_FAILURE(StartOn({m_pathA}));
        Select(Folder(0, 1));
        ASSERT_EQ(Names(), (QStringList{"a1", "a2"}));
        const qint64 id = m_list->GetModel().ItemData(0);

        testsupport::CModalDriver driver;
        driver.Then<CPasswordDlg>([&](CPasswordDlg& box) {
            // The editor loses the focus to the box, and its text is written now.
            EXPECT_TRUE(m_list->OnEndLabelEdit(0, QStringLiteral("renamed")));
            if (refuse) {
                box.reject();
                return;
            }
            box.Edit(CPasswordDlg::IDC_ENTERED)->setText(QStringLiteral("secret"));
            box.accept();
        });
        EXPECT_EQ(m_app->OpenDocumentFile(m_pathB), !refuse);
        EXPECT_EQ(driver.Pending(), 0);

        const QString name = QStringLiteral("select url_name from kt_url where url_id = %1").arg(id);
        EXPECT_EQ(Scalar(m_pathA, name), QStringLiteral("renamed"));
        EXPECT_EQ(Scalar(m_pathB, name), id == 1 ? QStringLiteral("b1") : QStringLiteral("b2"));
        m_app.reset();
    }
}

TEST_F(StorePanesTest, CommandStatesFollowTheTreeAndTheListWithNoIdlePass)
{
    StartWithTwoFiles();
    CCommandTable& table = m_frame->Commands();
    // Each change below is followed by one pass of the queued events only: the states must come
    // from the change itself, the idle hook updates nothing.
    const struct
    {
        const char* step;
        std::function<void()> change;
        int id;
        bool enabled;
    } steps[] = {
        {"a folder selected", [&] { m_view->SelectItem(Folder(0, 1)); }, kNewFolder, true},
        {"the list's first row selected",
         [&] {
             m_list->GetSelectionModel()->select(m_list->GetModel().index(0, 0),
                                                 QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
         },
         kCopyAsText, true},
        {"the list's selection cleared", [&] { m_list->GetSelectionModel()->clearSelection(); }, kCopyAsText,
         false},
        {"the file root selected", [&] { m_view->SelectItem(Tree().FindFileRoot(0)); }, kNewFolder, true},
        {"the other file's folder", [&] { m_view->SelectItem(Folder(1, 1)); }, kCopyAsText, false},
    };
    for (const auto& s : steps) {
        s.change();
        QCoreApplication::processEvents();
        EXPECT_EQ(table.Action(s.id)->isEnabled(), s.enabled) << s.step;
    }
}

TEST_F(StorePanesTest, ArrangeIconsPutsDraggedIconsBackOnTheGrid)
{
    const QString path =
        MakeFile(QStringLiteral("a.kt"), {{1, "News", 0}}, {{1, "first", 1}, {2, "second", 1}});
    ASSERT_NO_FATAL_FAILURE(StartOn({path}));
    Select(Folder(0, 1));
    CCommandTable& table = m_frame->Commands();
    ASSERT_TRUE(table.Run(kLargeIcons));
    QListView* icons = m_list->GetIconView();
    const QModelIndex second = icons->model()->index(1, icons->modelColumn());
    const QRect placed = icons->visualRect(second);
    // Where a drag would leave it: the view's own setter, reached as a drop reaches it.
    struct SMove : QListView
    {
        static auto Setter() { return &SMove::setPositionForIndex; }
    };
    (icons->*SMove::Setter())(QPoint(300, 200), second);
    ASSERT_NE(icons->visualRect(second).topLeft(), placed.topLeft());
    ASSERT_TRUE(table.Run(kArrangeIcons));
    EXPECT_EQ(icons->visualRect(second), placed);
}

namespace {

class CRecordingLauncher final : public IBrowserLauncher
{
public:
    bool Launch(const SBrowserLaunch& launch, QString*) override
    {
        opened << (launch.kind == SBrowserLaunch::Program ? launch.arguments.join(u' ')
                                                          : launch.url.toString());
        return true;
    }
    QStringList opened;
};

} // namespace

TEST_F(StorePanesTest, OpenedBookmarksFillTenHistoryEntriesWhichAreAllRouted)
{
    std::initializer_list<SUrl> urls = {{1, "u1", 1}, {2, "u2", 1},   {3, "u3", 1},  {4, "u4", 1},
                                        {5, "u5", 1}, {6, "u6", 1},   {7, "u7", 1},  {8, "u8", 1},
                                        {9, "u9", 1}, {10, "u10", 1}, {11, "u11", 1}};
    StartOn({MakeFile(QStringLiteral("a.kt"), {{1, "News", 0}}, urls)});
    Select(Folder(0, 1));
    CRecordingLauncher launcher;
    m_list->SetBrowserLauncher(&launcher);
    CCommandTable& table = m_frame->Commands();
    table.UpdateAll();
    QAction* first = table.Action(kExploreHistory);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(table.Action(kExploreHistory + 1)->isVisible());

    const CBMListModel& model = m_list->GetModel();
    for (int row = 0; row < model.rowCount(); ++row) {
        m_list->GetSelectionModel()->select(model.index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ASSERT_TRUE(table.Run(kExploreUrl));
    }
    ASSERT_EQ(launcher.opened.size(), 11);
    EXPECT_EQ(launcher.opened.last(), "http://h/11");
    for (int i = 0; i < kExploreHistoryCount; ++i) {
        QAction* entry = table.Action(kExploreHistory + i);
        EXPECT_TRUE(entry->isVisible()) << i;
        EXPECT_TRUE(entry->isEnabled()) << i;
        EXPECT_EQ(entry->text(), QStringLiteral("&%1 u%2").arg(i + 1).arg(11 - i));
    }
    // The tenth entry opens too; the first bookmark opened is no longer held.
    ASSERT_TRUE(table.Run(kExploreHistory + 9));
    EXPECT_EQ(launcher.opened.last(), "http://h/2");
    EXPECT_NE(Sql(m_list->GetLoadedPath(), "select url_lastacctime from kt_url where url_id = 2"),
              "1971-01-01 00:00:00");

    // With "LBOpenUrl" a double-click opens the row instead of its sheet.
    Settings().WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("LBOpenUrl"), 1);
    m_list->GetSelectionModel()->select(model.index(0, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit m_list->GetDetailsView()->doubleClicked(model.index(0, 0));
    EXPECT_EQ(launcher.opened.size(), 13);
}

TEST_F(StorePanesTest, DeleteInvalidUrlsTakesTheDeletedRowsOffTheList)
{
    const QString path = MakeFile(QStringLiteral("a.kt"), {{1, "News", 0}, {2, "Other", 0}},
                                  {{1, "good", 1}, {2, "bad", 1}, {3, "bad elsewhere", 2}});
    Sql(path, "update kt_url set url_isvalid = 'N' where url_id in (2, 3)");
    StartOn({path});
    Select(Folder(0, 1));
    ASSERT_EQ(Names(), (QStringList{"good", "bad"}));
    m_answer = QMessageBox::Yes;
    ASSERT_TRUE(m_frame->Commands().Run(kDeleteInvalid));
    EXPECT_EQ(Names(), QStringList{"good"});
    EXPECT_EQ(Sql(path, "select count(*) from kt_url"), "1");
}

namespace {

// A browser that shows whatever it is sent to.
class CShowingBrowser final : public IWebBrowser
{
public:
    explicit CShowingBrowser(QWidget* parent) : m_widget(new QWidget(parent)) {}
    QWidget* Widget() override { return m_widget; }
    void Navigate(const QUrl& url) override
    {
        m_url = url;
        if (m_changed)
            m_changed(url);
    }
    void GoHome() override {}
    void GoBack() override {}
    void GoForward() override {}
    void Stop() override {}
    void Refresh() override {}
    QUrl CurrentUrl() const override { return m_url; }
    void SetUrlChanged(std::function<void(const QUrl&)> changed) override { m_changed = std::move(changed); }

private:
    QWidget* m_widget;
    QUrl m_url;
    std::function<void(const QUrl&)> m_changed;
};

} // namespace

// With both mouse options on, a click previews and a double-click opens; an address the preview
// refuses (a local file, which the user's own browser program may open) is told in the pane, so
// nothing modal takes the second click.
TEST_F(StorePanesTest, ADoubleClickOpensARowWhoseAddressThePreviewRefuses)
{
    const QString path = MakeFile(QStringLiteral("a.kt"), {{1, "News", 0}}, {{1, "local", 1}});
    Sql(path, "update kt_url set url_address = 'file:///etc/os-release' where url_id = 1");
    Settings().WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("LBOpenUrl"), 1);
    Settings().WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("LBPreviewUrl"), 1);
    Settings().WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("BrowseProg"), 1);
    Settings().WriteProfileString(QStringLiteral("SystemOption"), QStringLiteral("BRWPath"),
                                  QStringLiteral("/usr/bin/browser"));
    StartOn({path});
    m_panes->SetPreviewBrowserFactory(
        [](QWidget* parent) { return std::make_unique<CShowingBrowser>(parent); });
    CRecordingLauncher launcher;
    m_list->SetBrowserLauncher(&launcher);
    m_frame->resize(1000, 700);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
    m_frame->ShowPreviewPane(true);
    Select(Folder(0, 1));
    ASSERT_EQ(Names(), QStringList{"local"});

    QAbstractItemView* view = m_list->GetDetailsView();
    const QPoint row = view->visualRect(m_list->GetModel().index(0, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row);
    QApplication::processEvents();
    EXPECT_EQ(m_messages, QStringList());
    EXPECT_TRUE(m_panes->PreviewPane()->RefusalText().contains("file:///etc/os-release"));
    EXPECT_EQ(launcher.opened, QStringList{"file:///etc/os-release"});
}

// The web engine comes as a plugin: neither the start nor the pane shown nor a refused address
// loads it (nor the Quick and OpenGL libraries it pulls in); the first page previewed does.
TEST_F(StorePanesTest, TheWebEngineIsLoadedByTheFirstPagePreviewedOnly)
{
    if (LoadedInThisProcess("libQt6WebEngineCore"))
        GTEST_SKIP() << "an earlier test of this process loaded the engine";
    CScopedEnv sandbox("QTWEBENGINE_DISABLE_SANDBOX", "1");
    testsupport::CLocalHttpServer server;
    server.Routes().Get("/page", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><head><title>Web page</title></head><body>A web page</body></html>",
                             "text/html");
    });
    ASSERT_TRUE(server.Start());
    StartOn({MakeFile(QStringLiteral("a.kt"), {{1, "News", 0}}, {{1, "one", 1}})});
    m_panes->SetPreviewBrowserFactory(
        [](QWidget* parent) { return kestro::browser::LoadBrowser(parent, {KESTRO_BROWSER_PLUGIN_DIR}); });
    m_frame->show();
    m_frame->ShowPreviewPane(true);
    QApplication::processEvents();
    CHtmlPreView* preview = m_panes->PreviewPane();
    ASSERT_TRUE(preview->isVisible());
    preview->GoTo(QStringLiteral("file:///etc/os-release"));
    QApplication::processEvents();
    // The pane draws the blank page itself.
    preview->GoTo(QStringLiteral("about:blank"));
    QApplication::processEvents();
    for (const char* library :
         {"libQt6WebEngineCore", "libQt6Quick", "libQt6OpenGL", "libGLX_mesa", "libLLVM"})
        EXPECT_FALSE(LoadedInThisProcess(library)) << library;
    EXPECT_EQ(preview->Browser(), nullptr);

    preview->GoTo(QString::fromUtf8(server.Url("/page")));
    EXPECT_TRUE(LoadedInThisProcess("libQt6WebEngineCore"));
    ASSERT_NE(preview->Browser(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview->Browser()->CurrentUrl() == QUrl(server.Url("/page")); },
                                30000));
}

// The HTTP library and the print system (with the TLS libraries both bring) cost several
// megabytes: the window with a document open loads neither, the first HTTP client or printer used
// does.
TEST_F(StorePanesTest, TheHttpPrintAndSoundLibrariesWaitForTheirFirstUse)
{
    // Run alone, as ctest runs every test; among others, an earlier one may have used them.
    if (testing::UnitTest::GetInstance()->test_to_run_count() > 1 &&
        (LoadedInThisProcess("libcurl") || LoadedInThisProcess("libcups")))
        GTEST_SKIP() << "an earlier test of this process loaded them";
    StartOn({MakeFile(QStringLiteral("a.kt"), {{1, "News", 0}}, {{1, "one", 1}})});
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
    Select(Folder(0, 1));
    ASSERT_EQ(Names(), QStringList{"one"});
    EXPECT_FALSE(LoadedInThisProcess("libcurl"));
    EXPECT_FALSE(LoadedInThisProcess("libcups"));
    // Nor the sound's, nor Qt's network module: the one instance needs no more than a socket.
    EXPECT_FALSE(LoadedInThisProcess("libQt6Multimedia"));
    EXPECT_FALSE(LoadedInThisProcess("libQt6Network"));

    {
        CCurlHttpClient client;
        EXPECT_TRUE(LoadedInThisProcess("libcurl"));
    }
    auto* printing = m_frame->findChild<CPrintCommands*>();
    ASSERT_NE(printing, nullptr);
    printing->Printer();
    EXPECT_TRUE(LoadedInThisProcess("libcups"));
}

// A refused address of any length is quoted shortened, and the note takes no room from the folder
// pane or the list.
TEST_F(StorePanesTest, ALongRefusedAddressLeavesThePanesAsTheyWere)
{
    const QString path = MakeFile(QStringLiteral("a.kt"), {{1, "News", 0}}, {{1, "one", 1}});
    const QString address = QStringLiteral("data:text/html,") + QString(50000, u'x');
    Sql(path, QStringLiteral("update kt_url set url_address = '%1' where url_id = 1").arg(address));
    StartOn({path});
    m_frame->show();
    m_frame->ShowPreviewPane(true);
    Select(Folder(0, 1));
    QApplication::processEvents();
    const int folderWidth = m_frame->Workspace()->width();
    const QList<int> rows = m_frame->SplitterRight()->sizes();
    const int previewWidth = m_panes->PreviewPane()->width();

    m_list->GetSelectionModel()->select(m_list->GetModel().index(0, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_TRUE(m_frame->Commands().Run(kPreviewUrl));
    QApplication::processEvents();
    const QString note = m_panes->PreviewPane()->RefusalText();
    EXPECT_TRUE(note.startsWith(QStringLiteral("The address \"data:text/html,xxx"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("x\u2026x"))) << note.toStdString();
    EXPECT_TRUE(note.endsWith(QStringLiteral("xxx\" is not shown in the preview."))) << note.toStdString();
    EXPECT_LT(note.size(), 300);
    EXPECT_EQ(m_frame->Workspace()->width(), folderWidth);
    EXPECT_EQ(m_frame->SplitterRight()->sizes(), rows);
    EXPECT_EQ(m_panes->PreviewPane()->width(), previewWidth);
}

TEST_F(StorePanesTest, APreviewedRowsPageIsAddedToTheSelectedFolder)
{
    const QString path = MakeFile(QStringLiteral("a.kt"), {{1, "News", 0}}, {{1, "one", 1}});
    StartOn({path});
    m_panes->SetPreviewBrowserFactory(
        [](QWidget* parent) { return std::make_unique<CShowingBrowser>(parent); });
    Select(Folder(0, 1));
    CHtmlPreView* preview = m_panes->PreviewPane();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(m_frame->PreviewPane(), preview);

    m_frame->ShowPreviewPane(false);
    m_list->GetSelectionModel()->select(m_list->GetModel().index(0, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_TRUE(m_frame->Commands().Run(kPreviewUrl));
    EXPECT_TRUE(m_frame->IsPreviewPaneVisible());
    EXPECT_EQ(preview->AddressBox()->currentText(), "http://h/1");

    QAction* add = preview->Action(CHtmlPreView::ID_ADD_URL);
    preview->UpdateCommandStates();
    ASSERT_TRUE(add->isEnabled());
    add->trigger();
    EXPECT_EQ(Names(), (QStringList{"one", "http://h/1"}));
    EXPECT_EQ(Sql(path, "select url_type_id from kt_url where url_name = 'http://h/1'"), "1");

    // A file root, or a file that may not be written, takes no bookmark.
    Select(Tree().FindFileRoot(0));
    EXPECT_FALSE(add->isEnabled());
    Select(Folder(0, 1));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    preview->UpdateCommandStates();
    EXPECT_FALSE(add->isEnabled());
}
