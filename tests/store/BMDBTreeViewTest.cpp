/*
 * Puts a folder tree view in a shown, active main window and checks that the view, its item model
 * and the tree behind it agree. Each test builds small documents through the store fixture and
 * opens them. It then acts through keys, mouse clicks, context menus, the Go To menu or direct
 * tree calls. Afterwards it compares the selected node, the model's current index, the open
 * connection and the folder rows on disk. A model tester watches the model the whole time and
 * stops a test at the first breach of the item-model contract.
 */
#include "store/FileGuards.h"
#include "store/GoToMenu.h"
#include "store/TabClassView.h"
#include "tests/store/StoreFixture.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

namespace {

// Fixture giving each test a view that sits in a window which is shown, exposed and active before
// the test body runs, so that key presses, shortcuts and focus behave as they do for a user.
class TreeViewTest : public StoreTest
{
protected:
    void SetUp() override
    {
        m_window.resize(400, 400);
        m_view = new CTabClassView(&m_window);
        m_window.setCentralWidget(m_view);
        // Fatal reporting makes any inconsistent signal or index from the model end the test at
        // that point, instead of leaving a bad state to surface later.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            &m_view->GetModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window)); // shortcuts need an active window
    }

    // The members are destroyed in reverse order, so the tester goes before the window. The window
    // then deletes the view and its model, so the tester never watches a model that is already
    // gone.
    QMainWindow m_window;
    CTabClassView* m_view = nullptr; // child of the window
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

} // namespace

TEST_F(TreeViewTest, DeleteWhileRenamingEditsTheTextAndDeletesNoFolder)
{
    int deletes = 0;
    // The action is registered for the whole application, so a Delete key press anywhere in the
    // window would trigger it unless the label editor takes the key first; the counter shows which
    // of the two happened.
    QAction deleteFolder(QStringLiteral("Delete"), &m_window);
    deleteFolder.setShortcut(QKeySequence(Qt::Key_Delete));
    deleteFolder.setShortcutContext(Qt::ApplicationShortcut);
    m_window.addAction(&deleteFolder);
    QObject::connect(&deleteFolder, &QAction::triggered, [&] { ++deletes; });

    const QString path = MakeDocument(QStringLiteral("a.kt"), {FolderSql(1, QStringLiteral("News"), 0)});
    ASSERT_TRUE(m_view->OpenFile(path));
    CBMFolderNode* news = m_view->GetTree().FindFileRoot(0)->children.front().get();
    m_view->SelectItem(news);
    EXPECT_EQ(m_view->GetTree().GetSelectedFolderId(), 1);

    m_view->BeginRename(news);
    // The rename opens a QLineEdit inside the view; findChild finds it, and a null result means no
    // edit was started.
    auto* editor = m_view->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    // With the cursor at the start, Delete removes the character after it, so "News" becomes
    // "ews".
    editor->setCursorPosition(0);
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(editor->text(), QStringLiteral("ews"));
    EXPECT_EQ(deletes, 0);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the editor commits through a queued call
    EXPECT_EQ(news->name, QStringLiteral("ews"));
    // A folder row reads back as id, name, parent id and a last column; here the new name is on
    // disk with the parent still 0.
    EXPECT_EQ(FolderRows(path), QStringList{QStringLiteral("1|ews|0|A")});

    // Outside a label edit the shortcut works as usual.
    QTest::keyClick(m_view, Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
}

TEST_F(TreeViewTest, ContextMenuNeverOpensOnTheTopRootAndOffersOnlyBuiltCommands)
{
    const QString path = MakeDocument(QStringLiteral("a.kt"), {FolderSql(1, QStringLiteral("News"), 0),
                                                               FolderSql(2, QStringLiteral("Daily"), 1),
                                                               FolderSql(3, QStringLiteral("Tech"), 0)});
    ASSERT_TRUE(m_view->OpenFile(path));
    ASSERT_TRUE(m_view->OpenFile(MakeDocument(QStringLiteral("b.kt"))));
    // Neither the invisible top root nor a null node gets a menu; the caller receives a null
    // pointer.
    EXPECT_EQ(m_view->BuildContextMenu(m_view->GetTree().GetTopRoot()), nullptr);
    EXPECT_EQ(m_view->BuildContextMenu(nullptr), nullptr);

    m_view->ExpandAll(m_view->GetTree().FindFileRoot(0));
    m_window.grab().save(m_dir.FilePath(QStringLiteral("folder-tree.png"))); // for a person to look at
    // A file root does get a menu, built fresh on each call and owned by the caller through the
    // unique_ptr.
    std::unique_ptr<QMenu> menu = m_view->BuildContextMenu(m_view->GetTree().FindFileRoot(0));
    ASSERT_TRUE(menu);
    QStringList enabled, all;
    // Submenu entries are skipped, so only plain command actions are counted.
    for (QAction* action : menu->actions()) {
        if (action->menu())
            continue;
        all << action->text();
        if (action->isEnabled())
            enabled << action->text();
    }
    // Seven plain commands are built, but with no sheet hooks set only the four that need no
    // property sheet are enabled.
    EXPECT_EQ(all.size(), 7);
    EXPECT_EQ(enabled, (QStringList{QStringLiteral("&Delete\tDEL"), QStringLiteral("Re&name"),
                                    QStringLiteral("E&xpand Folder"), QStringLiteral("C&ollapse Folder")}));

    // The commands that open a property sheet come on with their sheets.
    m_view->SetFolderSheet([](CNXDBRecord&, const SFolderSheetContext&) { return false; });
    m_view->SetFileSheet([](CNXDBRecord&, SFileSheetFacts&) { return false; });
    // Once both sheet hooks are set, the rebuilt menu enables all seven commands. The hooks are
    // never called here; only the fact that they are present matters.
    menu = m_view->BuildContextMenu(m_view->GetTree().FindFileRoot(0));
    enabled.clear();
    for (QAction* action : menu->actions()) {
        if (!action->menu() && action->isEnabled())
            enabled << action->text();
    }
    EXPECT_EQ(enabled.size(), 7);
    EXPECT_TRUE(enabled.contains(QStringLiteral("New &Folder...")));
    EXPECT_TRUE(enabled.contains(QStringLiteral("File Propert&y...")));
}

namespace {

// Records what the selection hook sees: the model must be complete by then.
class CProbeView final : public CTabClassView
{
public:
    using CTabClassView::CTabClassView;
    // Runs when the selection changes. It copies what the model, the tree and the connection say
    // at that moment, so the test can check that the model change is already complete when the
    // hook runs.
    void OnFolderSelected(int typeId) override
    {
        // The model's index at row 0, column 0 is the node whose row count gives the number of
        // file roots.
        const QModelIndex top = GetModel().index(0, 0);
        seen << SSeen{typeId, GetModel().rowCount(top), static_cast<int>(GetTree().GetFiles().size()),
                      GetModel().NodeAt(currentIndex()),
                      GetTree().GetConnection() ? GetTree().GetConnection()->GetPath() : QString()};
    }

    // One snapshot per notification: the reported type id, the file roots the model shows, the
    // files the tree holds, the node at the view's current index and the path of the open
    // connection (empty when there is none).
    struct SSeen
    {
        int typeId;
        int rootsInModel;
        int files;
        CBMFolderNode* current;
        QString connection;
    };
    QList<SSeen> seen;
};

} // namespace

TEST_F(StoreTest, ClosingAFileWithAFolderSelectedLeavesTheViewAndTheConnectionAgreeing)
{
    QMainWindow window;
    auto* view = new CProbeView(&window);
    window.setCentralWidget(view);
    // The tester is declared after the window, so it is destroyed first, before the window deletes
    // the view's model.
    QAbstractItemModelTester tester(&view->GetModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        // All three files use the same folder ids, so a folder can only be told apart by the file
        // it belongs to.
        paths << MakeDocument(QStringLiteral("f%1.kt").arg(i),
                              {FolderSql(1000000, QStringLiteral("Folder %1").arg(i), 0),
                               FolderSql(1000001, QStringLiteral("Sub %1").arg(i), 1000000)});
        ASSERT_TRUE(view->OpenFile(paths.back()));
    }
    CBMDBTree& tree = view->GetTree();
    // This is the "Sub" folder of the second file, two levels under its file root.
    CBMFolderNode* folder = tree.FindFileRoot(1)->children.front()->children.front().get();
    view->SelectItem(folder);
    ASSERT_EQ(tree.GetSelectedItem(), folder);
    ASSERT_EQ(tree.GetConnection()->GetPath(), paths[1]);

    view->seen.clear();
    // Removing the middle file of three makes the file before it current: the connection moves to
    // the first file and that file's root becomes the selection.
    tree.RemoveFile(1);
    ASSERT_EQ(view->seen.size(), 1); // one selection notification
    const CProbeView::SSeen& seen = view->seen.front();
    // A file root is reported with type id -1 rather than a folder id.
    EXPECT_EQ(seen.typeId, -1);
    EXPECT_EQ(seen.rootsInModel, 2) << "the hook ran inside the model's change";
    EXPECT_EQ(seen.files, 2);
    EXPECT_EQ(seen.connection, paths[0]);
    EXPECT_EQ(tree.GetSelectedItem(), tree.FindFileRoot(0));
    EXPECT_EQ(view->GetModel().NodeAt(view->currentIndex()), tree.FindFileRoot(0));
    EXPECT_EQ(tree.GetCurFilePath(), paths[0]);

    // The same for a deleted folder: its neighbour is selected in the view and in the tree.
    CBMFolderNode* sub = tree.FindFileRoot(1)->children.front()->children.front().get();
    // After the removal, index 1 is the former third file, so this is that file's sub folder.
    view->SelectItem(sub);
    view->seen.clear();
    ASSERT_TRUE(tree.DeleteFolderTree(sub));
    ASSERT_EQ(view->seen.size(), 1);
    // Deleting the sub folder selects its parent, id 1000000, and the view's current index follows
    // it.
    EXPECT_EQ(view->seen.front().typeId, 1000000);
    EXPECT_EQ(view->GetModel().NodeAt(view->currentIndex()), tree.GetSelectedItem());
    // The connection moves to the file that held the deleted folder.
    EXPECT_EQ(tree.GetConnection()->GetPath(), paths[2]);

    // A drop keeps the moved folder selected in the view, without a new notification.
    ASSERT_TRUE(tree.OpenFile(MakeDocument(QStringLiteral("g.kt"), {FolderSql(1, QStringLiteral("A"), 0),
                                                                    FolderSql(2, QStringLiteral("B"), 0)})));
    // The new document is the third open file, so its root is at index 2, with A and B as its two
    // top folders.
    CBMFolderNode* root = tree.FindFileRoot(2);
    CBMFolderNode* b = root->children[1].get();
    view->SelectItem(b);
    view->seen.clear();
    // B is dropped onto A. The selection stays on B, now under A, and no selection notification is
    // sent.
    ASSERT_TRUE(tree.DropFolder(b, root->children[0].get()));
    EXPECT_TRUE(view->seen.isEmpty());
    EXPECT_EQ(tree.GetSelectedItem(), b);
    EXPECT_EQ(view->GetModel().NodeAt(view->currentIndex()), b);
}

TEST_F(TreeViewTest, ExpandingAnItemTakesItsSubtreeAlongWhenTheSettingSaysSo)
{
    const QString path = MakeDocument(QStringLiteral("a.kt"), {FolderSql(1, QStringLiteral("News"), 0),
                                                               FolderSql(2, QStringLiteral("Daily"), 1),
                                                               FolderSql(3, QStringLiteral("Morning"), 2)});
    ASSERT_TRUE(m_view->OpenFile(path));
    CBMFolderNode* root = m_view->GetTree().FindFileRoot(0);
    CBMFolderNode* daily = root->children.front()->children.front().get();
    // Asks the view, not the model, whether the node's index is expanded.
    const auto expanded = [this](CBMFolderNode* node) {
        return m_view->isExpanded(m_view->GetModel().IndexOf(node));
    };

    m_view->expand(m_view->GetModel().IndexOf(root));
    EXPECT_FALSE(expanded(root->children.front().get())) << "off by default";
    m_view->collapse(m_view->GetModel().IndexOf(root));

    // With the setting on, expanding or collapsing a node does the same to every node below it.
    m_view->SetAutoExpandCollapse(true);
    m_view->expand(m_view->GetModel().IndexOf(root));
    EXPECT_TRUE(expanded(root->children.front().get()));
    EXPECT_TRUE(expanded(daily));
    m_view->collapse(m_view->GetModel().IndexOf(root));
    // Collapsing the root also collapsed Daily, two levels down, even though it was never
    // collapsed directly.
    EXPECT_FALSE(expanded(root));
    EXPECT_FALSE(expanded(daily));
}

TEST_F(TreeViewTest, GoToMenuListsTheHistoryNewestFirstAndGoesThere)
{
    CGoToMenu goTo(m_view);
    // Collects only the history entries, those whose action data is at least the first entry id.
    // Each one is written as its id, its text and an " (off)" mark when it is disabled.
    const auto entries = [&goTo] {
        QStringList texts;
        for (QAction* action : goTo.GetMenu()->actions()) {
            if (action->data().toInt() >= CGoToMenu::ID_FIRST_ENTRY)
                texts << QStringLiteral("%1 %2%3")
                             .arg(action->data().toInt())
                             .arg(action->text())
                             .arg(action->isEnabled() ? QString() : QStringLiteral(" (off)"));
        }
        return texts;
    };
    goTo.UpdateMenu();
    // With an empty history the menu still shows one disabled placeholder entry.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("35000 ... (off)")});
    EXPECT_FALSE(goTo.GetAction(CGoToMenu::ID_FORWARD)->isEnabled());
    EXPECT_FALSE(goTo.GetAction(CGoToMenu::ID_BACK)->isEnabled());
    // An id the menu does not own gives a null action rather than a stray one.
    EXPECT_EQ(goTo.GetAction(12345), nullptr);

    QStringList sql;
    for (int i = 1; i <= 11; ++i)
        sql << FolderSql(i, QStringLiteral("F%1").arg(i), 0);
    ASSERT_TRUE(m_view->OpenFile(MakeDocument(QStringLiteral("a.kt"), sql)));
    CBMFolderNode* root = m_view->GetTree().FindFileRoot(0);
    for (const auto& folder : root->children)
        m_view->SelectItem(folder.get());
    // Selecting F1 to F11 in turn puts eleven folders in the history. Only ten are kept, newest
    // first, so F1 drops out and the entries run from id 35000 for F11 to id 35009 for F2.
    goTo.UpdateMenu();
    const QStringList texts = entries();
    ASSERT_EQ(texts.size(), 10);
    EXPECT_EQ(goTo.GetMenuItems(), 10);
    EXPECT_EQ(texts.front(), QStringLiteral("35000 &1 F11"));
    EXPECT_EQ(texts.back(), QStringLiteral("35009 &10 F2"));
    // At the newest entry only forward is possible: here forward steps toward older selections.
    EXPECT_TRUE(goTo.GetAction(CGoToMenu::ID_FORWARD)->isEnabled());
    EXPECT_FALSE(goTo.GetAction(CGoToMenu::ID_BACK)->isEnabled());
    EXPECT_TRUE(goTo.GetAction(CGoToMenu::ID_PARENT_FOLDER)->isEnabled());

    // Every entry has its command and prompt, the tenth too.
    QAction* tenth = goTo.GetMenu()->actions().back();
    EXPECT_EQ(tenth->statusTip(), QStringLiteral("select this folder"));
    // The tenth entry is F2, the second child of the file root, and triggering it selects that
    // folder.
    tenth->trigger();
    EXPECT_EQ(m_view->GetSelectedItem(), root->children[1].get());

    // An update replaces the entries instead of adding to them.
    goTo.UpdateMenu();
    goTo.UpdateMenu();
    EXPECT_EQ(entries().size(), 10);

    // File Folder goes to the file root; there Parent and File Folder are off.
    goTo.GetAction(CGoToMenu::ID_FILE_FOLDER)->trigger();
    // File Folder selects the root of the current file. Parent and File Folder are then disabled,
    // because there is nothing above the file root to go to.
    EXPECT_EQ(m_view->GetSelectedItem(), root);
    goTo.UpdateMenu();
    EXPECT_FALSE(goTo.GetAction(CGoToMenu::ID_PARENT_FOLDER)->isEnabled());
    EXPECT_FALSE(goTo.GetAction(CGoToMenu::ID_FILE_FOLDER)->isEnabled());
}

namespace {

// Pane host that records every status, progress and list call in order, so a test can compare the
// whole sequence the view produces.
class CFakePaneHost final : public IFolderPaneHost
{
public:
    int GetStatusMode() const override { return mode; }
    void SetStatusMode(int value) override
    {
        mode = value;
        calls << QStringLiteral("mode %1").arg(value);
    }
    void SetStatusText(const QString& text) override { calls << text; }
    void SetStatusTexts(const QString& counts, const QString& path) override { calls << counts << path; }
    void SetProgressPrefix(const QString& prefix) override { prefix_ = prefix; }
    void SetProgress(int percent) override { progress << percent; }
    void LoadUrlList(int typeId) override { calls << QStringLiteral("load %1").arg(typeId); }
    void RefreshUrlList() override { calls << QStringLiteral("refresh"); }

    // The status mode starts as text mode; the test sets it directly before each step.
    int mode = STATUS_TEXT;
    QStringList calls;
    QString prefix_;
    QList<int> progress;
};

} // namespace

TEST_F(TreeViewTest, SelectingAFolderLoadsTheListAndTellsTheStatusBar)
{
    CFakePaneHost pane;
    // The view reports to this fake host, and the expand-on-open hook always says yes.
    m_view->SetPaneHost(&pane);
    m_view->SetExpandOnOpen([] { return true; });
    const QString path =
        MakeDocument(QStringLiteral("a.kt"),
                     {FolderSql(1, QStringLiteral("News"), 0), FolderSql(2, QStringLiteral("Daily"), 1),
                      QStringLiteral("insert into kt_url (url_id) values (7)")});
    pane.mode = IFolderPaneHost::STATUS_PROGRESS; // as the application's open routine leaves it
    m_view->OnInitialUpdate(path);
    // Loading the document reports progress under the "loading" prefix at 50 and then 100 percent.
    EXPECT_EQ(pane.prefix_, QStringLiteral("loading"));
    EXPECT_EQ(pane.progress, (QList<int>{50, 100}));
    CBMFolderNode* root = m_view->GetTree().FindFileRoot(0);
    CBMFolderNode* daily = root->children.front()->children.front().get();
    // With expand-on-open on, the first folder under the file root is shown expanded after
    // loading.
    EXPECT_TRUE(m_view->isExpanded(m_view->GetModel().IndexOf(root->children.front().get())));

    pane.mode = IFolderPaneHost::STATUS_TEXT;
    pane.calls.clear();
    m_view->SelectItem(daily);
    // Selecting Daily switches the status mode, shows a loading message and loads folder 2's list.
    // It then switches the mode again and shows two folders and the one bookmark (url 7), followed
    // by the file path.
    EXPECT_EQ(pane.calls,
              (QStringList{QStringLiteral("mode 2"), QStringLiteral("Loading URL..."),
                           QStringLiteral("load 2"), QStringLiteral("ready"), QStringLiteral("mode 1"),
                           QStringLiteral("Folders: 2 ; Bookmarks: 1"), path}));
    pane.calls.clear();
    m_view->SelectItem(root);
    // Selecting a file root loads the list for -1 and sends no status texts.
    EXPECT_EQ(pane.calls, QStringList{QStringLiteral("load -1")});

    // Labels of a read-only file cannot be edited; the kept state decides.
    const QModelIndex dailyIndex = m_view->GetModel().IndexOf(daily);
    EXPECT_TRUE(m_view->GetModel().flags(dailyIndex).testFlag(Qt::ItemIsEditable));
    // Clearing every write bit makes the file read-only, but the item flags only change once the
    // guards re-read the file's state.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    m_view->GetGuards().RefreshReadOnly();
    EXPECT_FALSE(m_view->GetModel().flags(dailyIndex).testFlag(Qt::ItemIsEditable));
}

TEST_F(TreeViewTest, AReadOnlyFileRefusesAFolderDragWithABeepAndWritesNothing)
{
    const QString path = MakeDocument(QStringLiteral("a.kt"), {FolderSql(1, QStringLiteral("News"), 0),
                                                               FolderSql(2, QStringLiteral("Tech"), 0)});
    ASSERT_TRUE(m_view->OpenFile(path));
    CBMFolderNode* root = m_view->GetTree().FindFileRoot(0);
    CBMFolderNode* news = root->children[0].get();
    m_view->SelectItem(news);
    // The file is made read-only and the guards re-read it before the drop, so the refusal comes
    // from the kept state.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    m_view->GetGuards().RefreshReadOnly();
    const QStringList before = FolderRows(path);
    // The drop is refused: the rows on disk and the node's parent in memory stay as they were.
    EXPECT_FALSE(m_view->GetTree().DropFolder(news, root->children[1].get()));
    EXPECT_EQ(FolderRows(path), before);
    EXPECT_EQ(news->parent, root);
}

TEST_F(TreeViewTest, AClickBesideTheItemsKeepsTheSelectionShown)
{
    ASSERT_TRUE(
        m_view->OpenFile(MakeDocument(QStringLiteral("a.kt"), {FolderSql(1, QStringLiteral("News"), 0)})));
    CBMFolderNode* news = m_view->GetTree().FindFileRoot(0)->children.front().get();
    m_view->SelectItem(news);
    const QModelIndex index = m_view->GetModel().IndexOf(news);
    ASSERT_TRUE(m_view->selectionModel()->isSelected(index));
    // The file has a single folder, so a point just above the bottom edge of the 400-pixel window
    // hits no item.
    const QPoint below(5, m_view->viewport()->height() - 5);
    ASSERT_FALSE(m_view->indexAt(below).isValid());
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, below);
    // Clicking in the empty area leaves the selection, the tree's selected node and the keyboard
    // focus where they were.
    EXPECT_TRUE(m_view->selectionModel()->isSelected(index));
    EXPECT_EQ(m_view->GetTree().GetSelectedItem(), news);
    EXPECT_TRUE(m_view->hasFocus());
}
