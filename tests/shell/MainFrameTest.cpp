/*
 * Tests for the main window shell, driven through Qt events against a running app from the
 * ShellTest fixture, comparing what the widgets show with the frame's own accessors. They cover
 * how the status bar's panes are laid out per mode, and how a status tip, the idle hook and
 * command-state changes add or remove the animation pane. They check that the window hides into
 * the tray only when the tray probe reports one, and that the tray icon's animation and menu order
 * follow the window's visibility. They check that the command table's single QAction is shared by
 * the menu bar, the toolbar and the tree's context menu, with its enabled state set by selection,
 * focus and file permissions. The remaining tests cover window placement across restarts, the
 * fallback for an unreadable record, and focus-bound commands staying on the last-used view while
 * the menu bar is reached.
 */
#include "tests/shell/ShellFixture.h"

#include "foundation/ui/BMProgressCtrl.h"
#include "shell/CommandIds.h"
#include "shell/MainMenu.h"
#include "shell/StatusPanes.h"
#include "shell/TrayIcon.h"
#include "store/BMDBTreeView.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace kestro::cmd;
using P = EStatusPane;

namespace {

// Every action of a menu and its submenus.
QList<QAction*> AllActions(const QMenu* menu)
{
    QList<QAction*> actions;
    for (QAction* action : menu->actions()) {
        actions << action;
        // Descends into submenus depth first and keeps duplicates, so a count of one later means
        // the action sits in exactly one place across the whole menu tree.
        if (action->menu())
            actions << AllActions(action->menu());
    }
    return actions;
}

} // namespace

// Every layout starts with Logo and Message and ends with Bitmap. Mode 1 inserts Text and mode 2
// inserts Progress after Message, and the flag inserts Animation just before Bitmap.
TEST(StatusPanesTest, EachModeHasItsPanesWithTheMessageSecond)
{
    using kestro::status::PaneOrder;
    EXPECT_EQ(PaneOrder(0, false), (QList<P>{P::Logo, P::Message, P::Bitmap}));
    EXPECT_EQ(PaneOrder(0, true), (QList<P>{P::Logo, P::Message, P::Animation, P::Bitmap}));
    EXPECT_EQ(PaneOrder(1, false), (QList<P>{P::Logo, P::Message, P::Text, P::Bitmap}));
    EXPECT_EQ(PaneOrder(1, true), (QList<P>{P::Logo, P::Message, P::Text, P::Animation, P::Bitmap}));
    EXPECT_EQ(PaneOrder(2, false), (QList<P>{P::Logo, P::Message, P::Progress, P::Bitmap}));
    EXPECT_EQ(PaneOrder(2, true), (QList<P>{P::Logo, P::Message, P::Progress, P::Animation, P::Bitmap}));
    // A mode outside 0 to 2 yields no panes at all, even with the animation flag set.
    EXPECT_TRUE(PaneOrder(3, true).isEmpty());
    // The prefix and the percentage are joined with no separator: "loading" with 57 becomes
    // "loading" + "57" + "%"; a null prefix leaves just "57%".
    EXPECT_EQ(kestro::status::ProgressText(QStringLiteral("loading"), 57), QStringLiteral("loading57%"));
    EXPECT_EQ(kestro::status::ProgressText(QString(), 57), QStringLiteral("57%"));
}

TEST_F(ShellTest, StatusModesRebuildThePanesAndAMenuPromptReturnsToIdle)
{
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    bool checking = false;
    // The lambda reads checking by reference, so flipping the local later changes what the frame
    // sees without registering the source again.
    frame->SetCheckStateSource([&] { return checking; });
    // Collects the status bar's direct children that are visible relative to it, skipping plain
    // QWidget instances by exact class name, and sorts them by x. The result is then in the same
    // left-to-right order that StatusPanes() reports.
    const auto shown = [frame] {
        QList<QWidget*> panes;
        for (QWidget* pane : frame->statusBar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (pane->isVisibleTo(frame->statusBar()) &&
                pane->metaObject()->className() != QByteArray("QWidget"))
                panes << pane;
        }
        std::sort(panes.begin(), panes.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        return panes;
    };
    // Mode 0 comes again at the end, so going back from mode 2 must rebuild the panes rather than
    // leave the Progress pane showing.
    for (int mode : {0, 1, 2, 0}) {
        frame->SetStatusMode(mode, false);
        // The layout has to settle before visibility and x positions can be compared.
        QApplication::processEvents();
        // Comparing sizes first gives a readable failure before the element-wise list comparison.
        EXPECT_EQ(shown().size(), frame->StatusPanes().size()) << mode;
        EXPECT_EQ(shown(), frame->StatusPanes()) << mode;
    }

    frame->SetStatusMode(2, false);
    frame->SetProgressPrefix(QStringLiteral("loading"));
    frame->SetProgress(57);
    EXPECT_EQ(frame->ProgressText(), QStringLiteral("loading57%"));

    // A check starts: the animation pane comes; a menu prompt takes it away and it comes back
    // once the prompt is handled; the idle hook alone changes nothing.
    checking = true;
    // The idle hook does not read the check-state source, so the animation stays off until the
    // state change below.
    app->OnIdle();
    EXPECT_FALSE(frame->StatusAnimation());
    frame->OnCommandStateChanged();
    EXPECT_TRUE(frame->StatusAnimation());
    // Mode 2 with animation gives Logo, Message, Progress, Animation and Bitmap: five panes.
    EXPECT_EQ(frame->StatusPanes().size(), 5);
    QStatusTipEvent tip(QStringLiteral("Open a file"));
    // sendEvent delivers the tip synchronously. The frame drops to mode 0 without animation and
    // puts the text in pane 1, which is the Message pane, second in every layout.
    QApplication::sendEvent(frame, &tip);
    EXPECT_EQ(frame->StatusMode(), 0);
    EXPECT_FALSE(frame->StatusAnimation());
    EXPECT_EQ(frame->StatusText(1), QStringLiteral("Open a file"));
    // Bringing the animation back is deferred, so it only reappears after queued events run.
    QApplication::processEvents();
    EXPECT_TRUE(frame->StatusAnimation());
    checking = false;
    frame->OnCommandStateChanged();
    EXPECT_FALSE(frame->StatusAnimation());
    // The tray icon's animation depends on the window being shown, not on whether a check runs.
    EXPECT_TRUE(frame->Tray().IsAnimating()) << "the icon moves while the window is shown, check or not";
}

// With MiniRun and CloseWnd both set to 1, the frame is still expected to start shown and to
// refuse to hide, because no tray is available.
TEST_F(ShellTest, WithoutATrayTheWindowIsNeverHidden)
{
    // The offscreen platform has no tray.
    Settings().WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("MiniRun"), 1);
    Settings().WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("CloseWnd"), 1);
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    ASSERT_FALSE(frame->Tray().IsAvailable());
    EXPECT_TRUE(frame->isVisible()) << "MiniRun without a tray";
    EXPECT_FALSE(frame->HideToTray());
    // Closing asks instead of hiding.
    m_answer = QMessageBox::No;
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Do you really want to exit?")});
}

TEST_F(ShellTest, ATrayThatGoesAwayIsAskedForAtEachHide)
{
    Settings().WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("CloseWnd"), 1);
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    bool present = true;
    int asked = 0;
    // The probe replaces the platform's tray check, and every call is counted. The test then
    // switches the tray's presence at will through the present flag.
    frame->Tray().SetTrayProbe([&] {
        ++asked;
        return present;
    });
    // With a tray, closing hides the window into it.
    EXPECT_FALSE(frame->close());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(m_messages.isEmpty());
    frame->ShowMainWindow();

    // The panel quits: closing asks about exiting instead, and minimising stays on the task bar.
    present = false;
    // The snapshot lets the count below include only the probes made after the tray went away.
    const int before = asked;
    m_answer = QMessageBox::No;
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Do you really want to exit?")});
    // Minimising asks the probe too; the short wait lets the frame handle the state change before
    // visibility is checked.
    frame->showMinimized();
    QTest::qWait(20);
    EXPECT_TRUE(frame->isVisible());
    // One probe comes from the close and at least one from the minimise, so the count must rise by
    // two or more.
    EXPECT_GE(asked, before + 2) << "each hide asks whether there is a tray";

    // It comes back: the next close hides again.
    present = true;
    frame->showNormal();
    EXPECT_FALSE(frame->close());
    EXPECT_FALSE(frame->isVisible());
    // present and asked were declared after app, so they are destroyed before it. Clearing the
    // probe keeps the app's teardown from calling a lambda that refers to dead locals.
    frame->Tray().SetTrayProbe({}); // the counters go before the frame
}

TEST_F(ShellTest, TheTrayIconMovesWhileTheWindowIsShown)
{
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    // A probe that always reports a tray makes HideToTray succeed further down.
    frame->Tray().SetTrayProbe([] { return true; });
    EXPECT_TRUE(frame->Tray().IsAnimating()) << "no check runs";
    const int first = frame->Tray().AnimationFrame();
    // Waiting one full interval plus a 200 ms margin guarantees at least one timer tick, so the
    // frame index must have moved.
    QTest::qWait(CTrayIcon::kAnimationIntervalMs + 200);
    EXPECT_NE(frame->Tray().AnimationFrame(), first);
    ASSERT_TRUE(frame->HideToTray());
    EXPECT_FALSE(frame->Tray().IsAnimating()) << "hidden in the tray";
    frame->ShowMainWindow();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->Tray().IsAnimating());
}

// A tray icon built on its own command table: Create fails while the probe reports nothing, then a
// poll picks up the tray once it appears.
TEST(TrayIconTest, TheIconComesWhenATrayDoes)
{
    CCommandTable commands;
    CTrayIcon tray(commands);
    bool present = false;
    tray.SetTrayProbe([&] { return present; });
    EXPECT_FALSE(tray.Create());
    // The 50 ms wait shows that the icon stays unavailable while the probe keeps answering false.
    QTest::qWait(50);
    EXPECT_FALSE(tray.IsAvailable());
    present = true; // a panel starts after the program
    // The wait allows up to three poll periods for the icon to notice the new tray.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.IsAvailable(); }, 3 * CTrayIcon::kTrayPollMs));
}

TEST(TrayMenuTest, MainWindowLeadsTheMenuOnlyWhileTheWindowIsHidden)
{
    // The models differ only by a leading kMainWindow entry and the zero after it, and by which id
    // is the default.
    const auto visible = kestro::menus::TrayMenuModel(true);
    const auto hidden = kestro::menus::TrayMenuModel(false);
    const QList<int> common = {kMonitorClipboard,
                               kAddFromBrowser,
                               0,
                               kCheckAll,
                               kStopCheck,
                               0,
                               kFileProperty,
                               0,
                               kOptions,
                               0,
                               kAbout,
                               0,
                               kExit};
    EXPECT_EQ(visible.ids, common);
    EXPECT_EQ(visible.defaultId, kExit);
    EXPECT_EQ(hidden.ids, QList<int>({kMainWindow, 0}) + common);
    EXPECT_EQ(hidden.defaultId, kMainWindow);
}

TEST_F(ShellTest, OneRuleHoldsInTheMenuTheToolbarAndTheTreesContextMenu)
{
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    CCommandTable& table = frame->Commands();
    CBMDBTreeView* tree = frame->FolderView();
    int runs = 0;
    // The handler is swapped for a counter, so the test can tell whether a trigger really ran the
    // command.
    table.SetHandler(kNewFolder, [&] { ++runs; });
    // At startup the selection is the opened file's root, which is checked before a folder is
    // added under it.
    CBMFolderNode* fileRoot = tree->GetSelectedItem();
    ASSERT_TRUE(fileRoot && fileRoot->IsFileRoot());
    CBMFolderNode* folder = tree->GetTree().InsertFolderItem(QStringLiteral("News"), 1000001, fileRoot);

    QAction* action = table.Action(kNewFolder);
    QList<QAction*> menuActions;
    for (QAction* top : frame->menuBar()->actions())
        menuActions << AllActions(top->menu());
    EXPECT_EQ(menuActions.count(action), 1) << "the menu shows the table's action";
    // widgetForAction returns the toolbar's button for the same action, so the enabled state is
    // checked on the widget itself, not only on the action.
    auto* button = qobject_cast<QToolButton*>(frame->ToolBar()->widgetForAction(action));
    ASSERT_NE(button, nullptr);

    // Builds a fresh context menu for an item each time and reports whether it holds the table's
    // own QAction object, compared by identity.
    const auto contextAction = [&](CBMFolderNode* item) -> QAction* {
        std::unique_ptr<QMenu> menu = tree->BuildContextMenu(item);
        const QList<QAction*> actions = AllActions(menu.get());
        return actions.contains(action) ? action : nullptr;
    };

    // The top root: no file item, so New Folder is off everywhere.
    tree->SelectItem(tree->GetTree().GetTopRoot());
    // UpdateAll re-evaluates every command's rule after the selection change; the asserts depend
    // on it having run.
    table.UpdateAll();
    EXPECT_FALSE(action->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    // Run checks the rule itself and returns false without calling the handler, so runs stays at
    // zero.
    EXPECT_FALSE(table.Run(kNewFolder));
    EXPECT_EQ(runs, 0) << "a trigger tests the rule again";

    // A folder: on everywhere, the context menu holding the very same action.
    tree->SelectItem(folder);
    table.UpdateAll();
    EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(contextAction(folder), action);
    action->trigger();
    EXPECT_EQ(runs, 1);

    // A read-only file turns it off in all three at once. The attribute binds root as well (the
    // database layer's rule); the state is read again after a command, not on every update.
    QFile::setPermissions(tree->GetTree().GetCurFilePath(), QFileDevice::ReadOwner);
    table.UpdateAll();
    EXPECT_TRUE(action->isEnabled()) << "no stat on an update";
    action->trigger();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(action->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    // Owner write is restored so the rest of the test and the teardown work on a writable file
    // again.
    QFile::setPermissions(tree->GetTree().GetCurFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A command that no piece has built yet stays in the menu, disabled.
    EXPECT_EQ(menuActions.count(table.Action(kImportHtml)), 1);
    EXPECT_FALSE(table.Action(kImportHtml)->isEnabled());
    EXPECT_EQ(contextAction(folder), action);
}

TEST_F(ShellTest, RenameGoesToTheFocusedViewAndPanesCanBeReplaced)
{
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    CCommandTable& table = frame->Commands();
    // A focusable label is installed as the URL list pane; StrongFocus lets setFocus and the
    // frame's focus rule treat it as a view.
    auto* list = new QLabel(QStringLiteral("list"));
    list->setFocusPolicy(Qt::StrongFocus);
    frame->SetUrlListPane(list);
    EXPECT_EQ(frame->UrlListPane(), list);
    int listRenames = 0;
    frame->SetListCommand(kRename, [&] { ++listRenames; });
    // Going by the asserts below, the first field counts the selected rows and the second is the
    // details-mode flag that turns Rename off.
    frame->SetListStateSource([] { return SListState{2, false}; });

    frame->FolderView()->setFocus();
    QApplication::processEvents();
    table.UpdateAll();
    // With the tree focused, Rename follows the tree's rule, and a selected file root can be
    // renamed.
    EXPECT_TRUE(table.Action(kRename)->isEnabled()) << "tree focused, file root selected";
    EXPECT_FALSE(table.Action(kDelete)->isEnabled()) << "a file root is no folder to delete";

    list->setFocus();
    QApplication::processEvents();
    // Run routes to the focused view, so with the label focused the list's rename handler runs.
    ASSERT_TRUE(table.Run(kRename));
    EXPECT_EQ(listRenames, 1);
    frame->SetListStateSource([] { return SListState{2, true}; });
    // IsEnabled evaluates the rule on demand, so the new state source counts without an UpdateAll.
    EXPECT_FALSE(table.IsEnabled(kRename)) << "details mode";
}

TEST_F(ShellTest, TheUrlListsMenuShowsTheSameActionsWithTheFocusRule)
{
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    CCommandTable& table = frame->Commands();
    auto* list = new QLabel(QStringLiteral("list"));
    list->setFocusPolicy(Qt::StrongFocus);
    frame->SetUrlListPane(list);
    int deletes = 0;
    frame->SetListCommand(kDelete, [&] { ++deletes; });
    int rows = 0;
    // rows is captured by reference, so the selection count can be raised later without installing
    // a new source.
    frame->SetListStateSource([&] { return SListState{rows, false}; });
    QMenu menu;
    kestro::menus::FillUrlListMenu(&menu, table);
    QAction* del = table.Action(kDelete);
    ASSERT_TRUE(menu.actions().contains(del));
    // QMenu::actions lists every entry, separators included, and the fill must produce ten of
    // them.
    EXPECT_EQ(menu.actions().size(), 10);

    list->setFocus();
    QApplication::processEvents();
    table.UpdateAll();
    EXPECT_FALSE(del->isEnabled()) << "no rows selected";
    rows = 3;
    table.UpdateAll();
    EXPECT_TRUE(del->isEnabled());
    // The focused list has rows selected, so the trigger reaches the list's delete handler once.
    del->trigger();
    EXPECT_EQ(deletes, 1);
    // With the tree focused the same action asks the tree, whose file root has nothing to delete.
    frame->FolderView()->setFocus();
    QApplication::processEvents();
    table.UpdateAll();
    EXPECT_FALSE(del->isEnabled());
    // With the tree focused, a trigger on the disabled action does nothing, so deletes stays at 1.
    del->trigger();
    EXPECT_EQ(deletes, 1);
}

TEST_F(ShellTest, AnUnreadablePlacementKeepsTheFirstStartSize)
{
    // Unreadable bytes go into both the placement key and the control bar state key, so both
    // restores must fail without harm.
    Settings().WriteProfileBinary(QStringLiteral("Settings"), QStringLiteral("Window Position"), "garbage");
    Settings().WriteProfileBinary(QStringLiteral("Control Bar State"), QStringLiteral("State"), "garbage");
    auto app = Start();
    EXPECT_TRUE(app->MainFrame()->isVisible());
    EXPECT_FALSE(app->MainFrame()->isMinimized());
    // 900 by 640 is the size the frame is expected to fall back to when the record cannot be read;
    // the workspace dock comes back visible with its title.
    EXPECT_EQ(app->MainFrame()->size(), QSize(900, 640));
    EXPECT_TRUE(app->MainFrame()->IsWorkspaceVisible());
    EXPECT_EQ(app->MainFrame()->Workspace()->windowTitle(), QStringLiteral("URL folder"));
}

TEST_F(ShellTest, ARestartShowsTheWindowWhereAndHowItWasLeft)
{
    // The top edge of the screen is where the toolkit's own record used to move the window off.
    const struct
    {
        QRect normal;
        bool maximized;
    } cases[] = {
        {QRect(0, 0, 700, 520), false}, {QRect(60, 0, 640, 480), true}, {QRect(200, 150, 600, 400), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maximized);
        {
            auto app = Start();
            CMainFrame* frame = app->MainFrame();
            frame->setGeometry(c.normal);
            if (c.maximized)
                frame->showMaximized();
            QApplication::processEvents();
            ASSERT_EQ(frame->isMaximized(), c.maximized);
            // Yes accepts the exit question, so close() really closes and the placement is
            // written.
            m_answer = QMessageBox::Yes;
            ASSERT_TRUE(frame->close());
            // Objects scheduled with deleteLater are flushed here, so none of them survive into
            // the next Start.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        auto app = Start();
        CMainFrame* frame = app->MainFrame();
        EXPECT_EQ(frame->isMaximized(), c.maximized);
        // normalGeometry holds the restore rectangle even while the window is maximised, so it
        // must equal the saved rectangle in all three cases.
        EXPECT_EQ(frame->normalGeometry(), c.normal);
        frame->showNormal();
        QApplication::processEvents();
        EXPECT_EQ(frame->geometry(), c.normal) << "unmaximised to where it was";
        m_answer = QMessageBox::Yes;
        ASSERT_TRUE(frame->close());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ShellTest, TheTrayMenuFollowsTheWindow)
{
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    QMenu* menu = frame->Tray().Menu();
    CCommandTable& table = frame->Commands();
    EXPECT_EQ(menu->defaultAction(), table.Action(kExit));
    EXPECT_NE(menu->actions().first(), table.Action(kMainWindow));

    // Hiding reorders the tray menu at once, with no event processing in between.
    frame->hide();
    EXPECT_EQ(menu->actions().first(), table.Action(kMainWindow));
    EXPECT_EQ(menu->defaultAction(), table.Action(kMainWindow));
    table.UpdateAll();
    EXPECT_TRUE(table.Action(kMainWindow)->isEnabled());
    table.Action(kMainWindow)->trigger();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(menu->defaultAction(), table.Action(kExit));
    // The action's state is re-read after the command ran, as with New Folder, so it turns off
    // without an UpdateAll.
    EXPECT_FALSE(table.Action(kMainWindow)->isEnabled());
}

TEST_F(ShellTest, MinimisingGoesToTheTrayOnlyWhereThereIsOne)
{
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    // The offscreen platform has no tray, so the first minimise must leave the window on the task
    // bar.
    ASSERT_FALSE(frame->Tray().IsAvailable());
    frame->showMinimized();
    QTest::qWait(20);
    EXPECT_TRUE(frame->isVisible()) << "without a tray the window stays on the task bar";

    frame->showNormal();
    frame->Tray().SetTrayProbe([] { return true; });
    // Create succeeds once the probe reports a tray, after which minimising hides the window.
    ASSERT_TRUE(frame->Tray().Create());
    frame->showMinimized();
    // Hiding after a minimise happens asynchronously, so the test waits up to one second for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }, 1000)) << "into the tray";
    frame->ShowMainWindow();
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(ShellTest, ReachingForAMenuKeepsTheFocusCommandsOnTheViewLastWorkedIn)
{
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    // Activating the window first lets setFocus and the synthetic key clicks land on an active
    // window.
    frame->activateWindow();
    CCommandTable& table = frame->Commands();
    auto* list = new QLabel(QStringLiteral("list"));
    list->setFocusPolicy(Qt::StrongFocus);
    frame->SetUrlListPane(list);
    const int focusCommands[] = {kDelete, kRename, kProperty, kMoveToFolder};
    QStringList listRuns;
    for (int id : focusCommands)
        frame->SetListCommand(id, [&listRuns, id] { listRuns << QString::number(id); });
    frame->SetListStateSource([] { return SListState{2, false}; });
    QMenuBar* bar = frame->menuBar();
    QAction* edit = nullptr;
    for (QAction* top : bar->actions()) {
        if (top->text() == QStringLiteral("&Edit"))
            edit = top;
    }
    ASSERT_NE(edit, nullptr);
    // Processes pending events, updates every rule and returns one '1' or '0' per command, in the
    // order Delete, Rename, Property, MoveToFolder.
    const auto states = [&] {
        QApplication::processEvents();
        table.UpdateAll();
        QString bits;
        for (int id : focusCommands)
            bits += QLatin1Char(table.Action(id)->isEnabled() ? '1' : '0');
        return bits;
    };
    // Escape until the menus are closed and the menu bar has let the focus go.
    const auto closePopups = [bar] {
        // Up to three Escapes, one per open popup level; the menu bar is then released if it still
        // holds the focus.
        for (int i = 0; i < 3 && QApplication::activePopupWidget(); ++i)
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        if (QApplication::focusWidget() == bar)
            QTest::keyClick(bar, Qt::Key_Escape);
    };
    // Five ways of reaching the menu bar. Each must leave the focus commands in the state they had
    // before.
    const struct
    {
        const char* name;
        std::function<void()> reach;
    } ways[] = {
        {"menu opened by the mouse",
         [&] { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit).center()); }},
        {"menu opened by Alt+letter",
         [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier); }},
        {"F10", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10); }},
        {"the menu bar takes the keyboard focus", [&] { bar->setFocus(Qt::MenuBarFocusReason); }},
        {"menu closed with Escape",
         [&] {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
             QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
         }},
    };
    // Each of the five ways runs once with the list focused and once with the tree focused.
    for (QWidget* view : {static_cast<QWidget*>(list), static_cast<QWidget*>(frame->FolderView())}) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(way.name) + (view == list ? ", list" : ", tree"));
            frame->activateWindow();
            QApplication::processEvents();
            view->setFocus();
            const QString before = states();
            // The list enables all four commands. The tree, with its file root selected, enables
            // only Rename.
            ASSERT_EQ(before, view == list ? QStringLiteral("1111") : QStringLiteral("0100"));
            way.reach();
            EXPECT_EQ(states(), before);
            // IsEnabled has to agree with the action's updated state while the menu bar holds the
            // focus.
            EXPECT_EQ(table.IsEnabled(kDelete), before[0] == u'1');
            closePopups();
            EXPECT_EQ(states(), before);
        }
    }
    // A command chosen with the menu bar holding the focus goes to the view last worked in.
    frame->activateWindow();
    QApplication::processEvents();
    list->setFocus();
    // The list is focused first and then the bar takes the focus, so Delete must go to the list.
    bar->setFocus(Qt::MenuBarFocusReason);
    ASSERT_TRUE(table.Run(kDelete));
    EXPECT_EQ(listRuns, QStringList{QString::number(kDelete)});
}
