/*
 * Checks CCommandTable, which holds one QAction for each command id, with the id stored in the
 * action's data. A command is enabled only when it has a handler and its rule allows it under the
 * current SCommandState. Evaluate applies a rule from the built-in catalogue, SetEnabledRule
 * replaces that rule for one id, and SetCheckedRule drives the check mark through UpdateAll and
 * through triggering the action.
 */
#include "shell/CommandTable.h"
#include "shell/CommandIds.h"
#include "shell/MainMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QSet>

using namespace kestro::cmd;

// No handler is set here, so every action must report itself disabled, and Run must refuse
// kFileNew.
TEST(CommandTableTest, OneActionForEveryIdOfTheMenusAndNoneRunsWithoutAHandler)
{
    CCommandTable table;
    const QList<int> ids = table.Ids();
    // Turning the ids into a set shrinks the size when an id appears twice.
    EXPECT_EQ(QSet<int>(ids.begin(), ids.end()).size(), ids.size()) << "an id twice";
    QSet<QAction*> actions;
    for (int id : ids) {
        QAction* action = table.Action(id);
        ASSERT_NE(action, nullptr) << id;
        actions.insert(action);
        EXPECT_EQ(action->data().toInt(), id);
        // A default SCommandState together with no handler gives disabled for every id.
        EXPECT_FALSE(table.IsEnabled(id, SCommandState{})) << id;
    }
    // Distinct pointers: no two ids share one QAction.
    EXPECT_EQ(actions.size(), ids.size());
    for (int id : kestro::menus::MainMenuIds())
        EXPECT_TRUE(ids.contains(id)) << id;
    // An id of 0 is the only entry of the tray menu allowed to have no action in the table.
    for (int id : kestro::menus::TrayMenuModel(false).ids)
        EXPECT_TRUE(id == 0 || ids.contains(id)) << id;
    // An id the table does not know gives nullptr rather than an action.
    EXPECT_EQ(table.Action(12345), nullptr);
    EXPECT_EQ(table.Action(kFileNew)->text(), QStringLiteral("&New"));
    EXPECT_EQ(table.Action(kFileNew)->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(table.Action(kDelete)->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_FALSE(table.Run(kFileNew));
}

TEST(CommandTableTest, RulesFollowTheSelectionFocusAndFile)
{
    using R = ECommandRule;
    using F = SCommandState;
    // Builds a state in one call; report and checking default to false, since most cases need
    // neither.
    const auto state = [](bool fileItem, bool folder, bool writable, int rows, F::EFocus focus,
                          bool report = false, bool checking = false) {
        SCommandState s;
        s.fileItem = fileItem;
        s.folder = folder;
        s.writable = writable;
        s.selectedRows = rows;
        s.focus = focus;
        s.reportMode = report;
        s.checking = checking;
        return s;
    };
    // A file root: a file item that is not a folder, writable, with no rows selected and the tree
    // focused.
    const SCommandState root = state(true, false, true, 0, F::FocusTree);
    const SCommandState folder = state(true, true, true, 0, F::FocusTree);
    // A folder in a file that cannot be written, with 3 rows selected, so the rules that only read
    // still pass.
    const SCommandState readOnlyFolder = state(true, true, false, 3, F::FocusTree);
    const SCommandState listRows = state(true, true, true, 2, F::FocusList);
    const SCommandState listDetails = state(true, true, true, 2, F::FocusList, true);
    const SCommandState listNoRows = state(true, true, true, 0, F::FocusList);
    const SCommandState checkingFolder = state(true, true, true, 0, F::FocusTree, false, true);
    struct Case
    {
        R rule;
        SCommandState s;
        bool enabled;
        const char* what;
    };
    // Examples: FolderWritable on root is false because root.folder is false. ByFocus follows the
    // focus: with the tree focused it needs a writable folder, with the list focused it needs
    // rows, and with the focus elsewhere it is false. Rename is refused in details mode.
    const Case cases[] = {
        {R::FileItemWritable, root, true, "New Folder on a file root"},
        {R::FolderWritable, root, false, "New Bookmark on a file root"},
        {R::FolderWritable, readOnlyFolder, false, "an import into a read-only file"},
        {R::Folder, readOnlyFolder, true, "an export from a read-only file"},
        {R::Row, readOnlyFolder, true, "a copy to the clipboard from a read-only file"},
        {R::RowWritable, readOnlyFolder, false, "Copy To Folder in a read-only file"},
        {R::ByFocus, root, false, "Delete with the file root focused"},
        {R::ByFocus, folder, true, "Delete with a folder focused"},
        {R::ByFocus, readOnlyFolder, false, "Delete in a read-only file"},
        {R::ByFocus, listRows, true, "Delete with list rows focused"},
        {R::ByFocus, listNoRows, false, "Delete with an empty list selection"},
        {R::Rename, root, true, "Rename of a file root"},
        {R::Rename, listRows, true, "Rename in the list"},
        {R::Rename, listDetails, false, "Rename in details mode"},
        {R::ByFocus, state(true, true, true, 2, F::FocusOther), false, "Delete with the focus elsewhere"},
        {R::CheckAll, folder, true, "Check All"},
        {R::CheckAll, checkingFolder, false, "Check All while a check runs"},
        {R::Checking, checkingFolder, true, "Stop Check while a check runs"},
        {R::Checking, folder, false, "Stop Check with no check"},
        {R::ReportMode, listDetails, true, "Customize Columns in details"},
        {R::ReportMode, listRows, false, "Customize Columns in icons"},
    };
    // Evaluate is static, so the catalogue rules are checked without any table or handler.
    for (const Case& c : cases)
        EXPECT_EQ(CCommandTable::Evaluate(c.rule, c.s), c.enabled) << c.what;

    // A rule of a piece's own replaces the catalogue's.
    CCommandTable table;
    // An empty handler is enough to lift the "no handler" refusal, leaving the catalogue rule to
    // decide for root.
    table.SetHandler(kNewFolder, [] {});
    EXPECT_TRUE(table.IsEnabled(kNewFolder, root));
    // The replacing rule looks only at s.folder, so root, which is not a folder, turns disabled
    // and folder turns enabled.
    table.SetEnabledRule(kNewFolder, [](const SCommandState& s) { return s.folder; });
    EXPECT_FALSE(table.IsEnabled(kNewFolder, root));
    EXPECT_TRUE(table.IsEnabled(kNewFolder, folder));
}

TEST(CommandTableTest, CheckMarksFollowTheirRule)
{
    CCommandTable table;
    bool shown = true;
    // The handler toggles shown, and the checked rule reads it back, so the mark follows the
    // handler's effect.
    table.SetHandler(kUrlPreview, [&] { shown = !shown; });
    table.SetCheckedRule(kUrlPreview, [&](const SCommandState&) { return shown; });
    // UpdateAll applies the checked rule, which makes the action checkable and sets the mark to
    // true.
    table.UpdateAll();
    QAction* action = table.Action(kUrlPreview);
    EXPECT_TRUE(action->isCheckable());
    EXPECT_TRUE(action->isChecked());
    action->trigger();
    EXPECT_FALSE(shown);
    // After the trigger the handler set shown to false, and the mark follows it.
    EXPECT_FALSE(action->isChecked());
    // A trigger that may not run puts the mark back.
    table.SetEnabledRule(kUrlPreview, [](const SCommandState&) { return false; });
    // QAction flips a checkable action's mark when it is triggered. The handler does not run
    // because the rule refuses it, so shown stays false and the mark must be reset to false.
    action->trigger();
    EXPECT_FALSE(shown);
    EXPECT_FALSE(action->isChecked());
}
