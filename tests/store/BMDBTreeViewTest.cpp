#include "store/BMDBTreeView.h"
#include "tests/store/StoreFixture.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

namespace {

class TreeViewTest : public StoreTest
{
protected:
    void SetUp() override
    {
        m_window.resize(400, 400);
        m_view = new CBMDBTreeView(&m_window);
        m_window.setCentralWidget(m_view);
        m_tester = std::make_unique<QAbstractItemModelTester>(&m_view->GetModel(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window)); // shortcuts need an active window
    }

    QMainWindow m_window;
    CBMDBTreeView* m_view = nullptr; // child of the window
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

} // namespace

TEST_F(TreeViewTest, DeleteWhileRenamingEditsTheTextAndDeletesNoFolder)
{
    int deletes = 0;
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
    auto* editor = m_view->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setCursorPosition(0);
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(editor->text(), QStringLiteral("ews"));
    EXPECT_EQ(deletes, 0);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the editor commits through a queued call
    EXPECT_EQ(news->name, QStringLiteral("ews"));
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
    EXPECT_EQ(m_view->BuildContextMenu(m_view->GetTree().GetTopRoot()), nullptr);
    EXPECT_EQ(m_view->BuildContextMenu(nullptr), nullptr);

    m_view->ExpandAll(m_view->GetTree().FindFileRoot(0));
    m_window.grab().save(QStringLiteral("folder-tree.png")); // for a person to look at
    std::unique_ptr<QMenu> menu = m_view->BuildContextMenu(m_view->GetTree().FindFileRoot(0));
    ASSERT_TRUE(menu);
    QStringList enabled, all;
    for (QAction* action : menu->actions()) {
        if (action->menu())
            continue;
        all << action->text();
        if (action->isEnabled())
            enabled << action->text();
    }
    EXPECT_EQ(all.size(), 7);
    EXPECT_EQ(enabled, (QStringList{QStringLiteral("Re&name"), QStringLiteral("E&xpand Folder"),
                                    QStringLiteral("C&ollapse Folder")}));
}
