/*
 * Checks column definitions: loading them from a settings store that may hold bad or missing
 * entries, saving and loading them back, and the lookups on the shown list. It also checks the
 * column chooser's move rules and button states, and the column dialog's OK path. Most tests start
 * from the three built-in columns from BuiltIn and compare results through Describe, which writes
 * a whole definition set as one string. Each test uses a fresh in-memory registry, so saved
 * entries never leak between tests or cases. The dialog test sets a message-box handler that
 * records texts instead of showing boxes, and puts the old handler back at the end.
 */
#include "foundation/ui/BMColumnDefs.h"
#include "foundation/ui/BMSmallControls.h"
#include "foundation/ui/ColumnSelDlg.h"
#include "foundation/util/MessageBox.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include <functional>

namespace {

// Every saved entry in these tests lives under this section.
const QString kSection = QStringLiteral("UrlListCol");

// Three columns: 1 "Name" (required), 2 "URL", 3 "Level"; 1 and 2 shown.
void BuiltIn(CBMColumnDefs& defs)
{
    defs.AddDefinition(1, QStringLiteral("Name"), CBMColumnDefs::kFormatLeft, 200, 0);
    defs.AddDefinition(2, QStringLiteral("URL"), CBMColumnDefs::kFormatLeft, 150, 0);
    defs.AddDefinition(3, QStringLiteral("Level"), CBMColumnDefs::kFormatRight, 80, 0);
    defs.SetShownIds({1, 2});
    defs.SetRequiredIds({1});
}

// Gives shown ids, a bar, then id:text:format:width:userData for each definition, for example
// "1,2|1:Name:0:200:0 ...". In these strings kFormatLeft appears as 0 and kFormatRight as 1.
QString Describe(const CBMColumnDefs& defs)
{
    QStringList shown, parts;
    for (int id : defs.GetShownIds())
        shown << QString::number(id);
    for (const CBMColumnDef& def : defs.GetDefinitions())
        parts << QStringLiteral("%1:%2:%3:%4:%5")
                     .arg(def.id)
                     .arg(def.text)
                     .arg(def.format)
                     .arg(def.width)
                     .arg(def.userData);
    return shown.join(u',') + u'|' + parts.join(u' ');
}

// One load case: a trace label, the entries written before loading, and the expected Describe
// string.
struct SLoadCase
{
    const char* what;
    std::function<void(CSettingsStore&)> write;
    const char* expected;
};

TEST(ColumnDefsTest, LoadTakesWhatIsSoundAndDropsTheRest)
{
    // The result when nothing is taken from the store.
    const char* builtIn = "1,2|1:Name:0:200:0 2:URL:0:150:0 3:Level:1:80:0";
    // Makes a step that writes one integer entry under kSection.
    auto Int = [](const char* entry, int value) {
        return [=](CSettingsStore& s) { s.WriteProfileInt(kSection, QString::fromLatin1(entry), value); };
    };
    // Joins steps into one that runs them in the given order.
    auto All = [](std::vector<std::function<void(CSettingsStore&)>> steps) {
        return [=](CSettingsStore& s) {
            for (const auto& step : steps)
                step(s);
        };
    };
    // Worked cases. DefColId values 3, -1, 2 give "3,2" and then the required 1 at the end. Values
    // 99, 2, 44, 1, 2 give "2,1": the ids without a definition and the repeated 2 are dropped, and
    // 1 is already present. With NumDef at 2000000 only positions 0 to 2 are read, so DefColId 3
    // and ColDef_id_3 are ignored and the result is "3,1" with Level at width 33.
    const SLoadCase cases[] = {
        {"nothing saved", [](CSettingsStore&) {}, builtIn},
        {"NumDef 0 loads nothing, not even definitions",
         All({Int("NumDef", 0), Int("DefNum", 1), Int("ColDef_id_0", 2), Int("ColDef_width_0", 5)}), builtIn},
        {"shown ids in their order; -1 skipped; the required id appended last",
         All({Int("NumDef", 3), Int("DefColId 0", 3), Int("DefColId 1", -1), Int("DefColId 2", 2)}),
         "3,2,1|1:Name:0:200:0 2:URL:0:150:0 3:Level:1:80:0"},
        {"ids without a definition are dropped, and so are repeats",
         All({Int("NumDef", 5), Int("DefColId 0", 99), Int("DefColId 1", 2), Int("DefColId 2", 44),
              Int("DefColId 3", 1), Int("DefColId 4", 2)}),
         "2,1|1:Name:0:200:0 2:URL:0:150:0 3:Level:1:80:0"},
        {"a position missing altogether is skipped", All({Int("NumDef", 2), Int("DefColId 1", 3)}),
         "3,1|1:Name:0:200:0 2:URL:0:150:0 3:Level:1:80:0"},
        {"DefNum missing leaves the definitions",
         All({Int("NumDef", 1), Int("DefColId 0", 1), Int("ColDef_id_0", 2), Int("ColDef_width_0", 5)}),
         "1|1:Name:0:200:0 2:URL:0:150:0 3:Level:1:80:0"},
        {"definitions by id; unknown and negative ids skipped; missing values keep the current ones",
         All({Int("NumDef", 1), Int("DefColId 0", 1), Int("DefNum", 3), Int("ColDef_id_0", 7),
              Int("ColDef_width_0", 1), Int("ColDef_id_1", 3), Int("ColDef_width_1", 33),
              Int("ColDef_dwdata_1", 4), Int("ColDef_id_2", -1)}),
         "1|1:Name:0:200:0 2:URL:0:150:0 3:Level:1:33:4"},
        {"counts far past the definitions read no further than their number",
         All({Int("NumDef", 2000000), Int("DefColId 0", 3), Int("DefColId 3", 2), Int("DefNum", 2000000),
              Int("ColDef_id_0", 3), Int("ColDef_width_0", 33), Int("ColDef_id_3", 2),
              Int("ColDef_width_3", 9)}),
         "3,1|1:Name:0:200:0 2:URL:0:150:0 3:Level:1:33:0"},
        {"a saved title replaces the built-in one",
         All({Int("NumDef", 1), Int("DefColId 0", 1), Int("DefNum", 1), Int("ColDef_id_0", 2),
              Int("ColDef_align_0", 1),
              [](CSettingsStore& s) { s.WriteProfileString(kSection, "ColDef_text_0", "Address"); }}),
         "1|1:Name:0:200:0 2:Address:1:150:0 3:Level:1:80:0"},
    };
    // A fresh registry, store and definition set for each case, so no case sees another's entries.
    for (const SLoadCase& c : cases) {
        CMemoryRegistry registry;
        CSettingsStore settings(registry);
        c.write(settings);
        CBMColumnDefs defs;
        BuiltIn(defs);
        defs.Load(settings, kSection);
        EXPECT_EQ(Describe(defs), QString::fromUtf8(c.expected)) << c.what;
    }
}

TEST(ColumnDefsTest, SaveThenLoadGivesTheSameSetUnderTheFixedNames)
{
    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    CBMColumnDefs saved;
    BuiltIn(saved);
    saved.SetShownIds({3, 1});
    saved.AddDefinition(4, QString(), CBMColumnDefs::kFormatRight, 60, 9);
    // NumDef counts the shown ids (3, 1) and DefNum counts the definitions (four). ColDef_width_2
    // is Level's 80.
    ASSERT_TRUE(saved.Save(settings, kSection));
    EXPECT_EQ(settings.GetProfileInt(kSection, "NumDef", -5), 2);
    EXPECT_EQ(settings.GetProfileInt(kSection, "DefColId 0", -5), 3);
    EXPECT_EQ(settings.GetProfileInt(kSection, "DefNum", -5), 4);
    EXPECT_EQ(settings.GetProfileInt(kSection, "ColDef_width_2", -5), 80);
    // The untitled column's text comes back as an empty string, not the "missing" default, so Save
    // wrote that entry.
    EXPECT_EQ(settings.GetProfileString(kSection, "ColDef_text_3", "missing"), QString());

    CBMColumnDefs loaded;
    BuiltIn(loaded);
    // Column 4 starts out different here. The load must replace its title, format, width and
    // userData with the saved values.
    loaded.AddDefinition(4, QStringLiteral("x"), CBMColumnDefs::kFormatLeft, 1, 0);
    loaded.Load(settings, kSection);
    EXPECT_EQ(Describe(loaded), Describe(saved));
}

TEST(ColumnDefsTest, ShownDefinitionsAreTheShownIdsThatHaveOne)
{
    CBMColumnDefs defs;
    BuiltIn(defs);
    // An empty list makes SetShownIds return false, and the shown ids are then empty.
    EXPECT_FALSE(defs.SetShownIds({}));
    EXPECT_TRUE(defs.GetShownIds().isEmpty());
    EXPECT_TRUE(defs.SetShownIds({3, 8, 1}));
    std::vector<int> ids;
    for (const CBMColumnDef& def : defs.GetShownDefinitions())
        ids.push_back(def.id);
    EXPECT_EQ(ids, (std::vector<int>{3, 1}));
    // With shown ids 3, 8, 1, GetShownIndex counts 8 as well, so id 1 is at 2, while the shown
    // definitions skip 8. FindDefinition gives the index among definitions: 3 is the third.
    EXPECT_EQ(defs.GetShownIndex(1), 2);
    EXPECT_EQ(defs.GetShownIndex(2), -1);
    EXPECT_EQ(defs.FindDefinition(3), 2);
    EXPECT_EQ(defs.FindDefinition(8), -1);
    EXPECT_TRUE(defs.IsRequired(1));
    EXPECT_FALSE(defs.Apply(nullptr));
    EXPECT_FALSE(defs.ReadBack(nullptr));
}

// The titles of the chooser items, in their list order.
QStringList Texts(const QList<CColumnChooser::SItem>& items)
{
    QStringList texts;
    for (const CColumnChooser::SItem& item : items)
        texts << item.text;
    return texts;
}

TEST(ColumnChooserTest, MovesColumnsByTheDialogsRules)
{
    CBMColumnDefs defs;
    BuiltIn(defs);
    defs.AddDefinition(4, QString(), CBMColumnDefs::kFormatLeft, 10, 0); // untitled: in neither list
    defs.AddDefinition(5, QStringLiteral("Note"), CBMColumnDefs::kFormatLeft, 10, 0);
    CColumnChooser chooser(defs);
    // Shown holds the shown titles in order. Free holds the other titled columns.
    EXPECT_EQ(Texts(chooser.Free()), (QStringList{"Level", "Note"}));
    EXPECT_EQ(Texts(chooser.Shown()), (QStringList{"Name", "URL"}));

    chooser.Add({0, 1}); // highest first, so they arrive reversed
    EXPECT_EQ(Texts(chooser.Shown()), (QStringList{"Name", "URL", "Note", "Level"}));
    EXPECT_TRUE(chooser.Free().isEmpty());

    // Remove returns how many columns it moved. Of Name and URL only URL goes, because Name is
    // required.
    EXPECT_EQ(chooser.Remove({0, 1}), 1); // the required Name stays
    EXPECT_EQ(Texts(chooser.Shown()), (QStringList{"Name", "Note", "Level"}));
    EXPECT_EQ(Texts(chooser.Free()), (QStringList{"URL"}));

    // Moving fails with -1 at the top, at the bottom, or with more than one row selected. Moving
    // Name down from the top gives Note, Name, Level; moving Level up from 2 then gives Note,
    // Level, Name.
    EXPECT_EQ(chooser.MoveUp({0}), -1);
    EXPECT_EQ(chooser.MoveDown({2}), -1);
    EXPECT_EQ(chooser.MoveDown({0, 1}), -1);
    EXPECT_EQ(chooser.MoveDown({0}), 1);
    EXPECT_EQ(chooser.MoveUp({2}), 1);
    EXPECT_EQ(Texts(chooser.Shown()), (QStringList{"Note", "Level", "Name"}));

    // Commit writes the chooser's shown order back as ids: Note 5, Level 3, Name 1.
    ASSERT_TRUE(chooser.Commit(defs));
    EXPECT_EQ(defs.GetShownIds(), (QList<int>{5, 3, 1}));
}

TEST(ColumnChooserTest, ButtonStatesFollowTheSelections)
{
    CBMColumnDefs defs;
    BuiltIn(defs);
    defs.SetShownIds({1, 2, 3});
    const CColumnChooser chooser(defs);
    struct SCase
    {
        int freeSelected;
        QList<int> shown;
        int current;
        bool add, remove, up, down;
    };
    // Add is enabled when any free row is selected, and Remove when any shown row is. Up and down
    // need exactly one shown row that is not at the matching end of the three.
    const SCase cases[] = {
        {0, {}, -1, false, false, false, false}, {2, {}, -1, true, false, false, false},
        {0, {0}, 0, false, true, false, true},   {0, {1}, 1, false, true, true, true},
        {0, {2}, 2, false, true, true, false},   {0, {0, 1}, 1, false, true, false, false},
    };
    for (const SCase& c : cases) {
        const CColumnChooser::SButtonStates s = chooser.States(c.freeSelected, c.shown, c.current);
        EXPECT_EQ(std::make_tuple(s.add, s.remove, s.up, s.down),
                  std::make_tuple(c.add, c.remove, c.up, c.down))
            << c.freeSelected << " free, current " << c.current;
    }
}

TEST(ColumnChooserTest, OkRefusesAnEmptyShownListAndSavesOtherwise)
{
    CBMColumnDefs defs;
    BuiltIn(defs);
    // Making only id 9 required leaves all three columns removable, so the shown list can become
    // empty.
    defs.SetRequiredIds({9}); // nothing here is required, so everything can be removed
    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    QStringList boxes;
    const MessageBoxHandler previous = SetMessageBoxHandler(
        [&](const QString& text, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
            boxes << text;
            return QMessageBox::Ok;
        });

    CColumnSelDlg dialog(&defs, &settings);
    dialog.show();
    testsupport::CTempDir pictures;
    dialog.grab().save(pictures.FilePath(QStringLiteral("column-dialog.png"))); // for a person to look at
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_FALSE(dialog.Button(CColumnSelDlg::IDC_ADD)->isEnabled());
    dialog.ShownList()->selectAll();
    // The selection notifications are posted, so the button states change only after
    // processEvents.
    QApplication::processEvents(); // list box notifications are posted
    EXPECT_TRUE(dialog.Button(CColumnSelDlg::IDC_REMOVE)->isEnabled());
    dialog.Button(CColumnSelDlg::IDC_REMOVE)->click();
    EXPECT_EQ(dialog.ShownList()->count(), 0);
    ASSERT_EQ(dialog.FreeList()->count(), 3);
    // Removed highest first, URL then Name are added after Level, so the free list reads Level,
    // URL, Name.
    EXPECT_EQ(dialog.FreeList()->item(1)->text(), QStringLiteral("URL")); // removed highest first

    ASSERT_TRUE(dialog.OkButton()->isEnabled());
    dialog.OkButton()->click();
    // OK with nothing shown shows this box, keeps the dialog open, and saves nothing, so NumDef
    // still gives the -1 default.
    EXPECT_EQ(boxes, QStringList{"At least one of columns will be visible!"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(settings.GetProfileInt(kSection, "NumDef", -1), -1);

    dialog.FreeList()->setCurrentRow(0); // "Level"
    QApplication::processEvents();
    dialog.Button(CColumnSelDlg::IDC_ADD)->click();
    dialog.OkButton()->click();
    // With Level added, OK accepts the dialog, sets the shown ids to {3}, and saves them under
    // kSection.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(defs.GetShownIds(), QList<int>{3});
    EXPECT_EQ(settings.GetProfileInt(kSection, "NumDef", -1), 1);
    EXPECT_EQ(settings.GetProfileInt(kSection, "DefColId 0", -1), 3);
    SetMessageBoxHandler(previous);
}

} // namespace
