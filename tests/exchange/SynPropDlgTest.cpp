/*
 * Drives the sync properties sheet with a modal driver. Handlers queued with Then, each for one
 * dialog type, set every setting control, then press Add, Import Settings, Export Settings and
 * Sync Selected, confirming each dialog in turn. The test then checks several things: the settings
 * text before and after the edits, that Add leaves the list empty, which browsers the entry dialog
 * offers, and the note shown for a sync with nothing selected. It also checks that a sheet opened
 * again starts from the original state.
 */
#include "exchange/SynPropDlg.h"
#include "exchange/ExchangeSetDlg.h"
#include "foundation/ui/BMSmallControls.h"
#include "store/PropPageControls.h"
#include "tests/support/ModalDriver.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>

namespace {

using kestro::pages::FindControl;
using testsupport::CModalDriver;

// The state of every control that holds a setting, on both pages.
QString Settings(const CSynPropDlg& sheet)
{
    // Each checkbox adds '1' or '0', and the interval adds its index, which is -1 when nothing is
    // selected. For example, all boxes cleared with no interval gives "000" + "-1" + "000" =
    // "000-1000".
    QString state;
    const CPgSynPropSetting* setting = sheet.SettingPage();
    for (int id :
         {CPgSynPropSetting::IDC_ON_OPEN, CPgSynPropSetting::IDC_ON_CLOSE, CPgSynPropSetting::IDC_AUTO})
        state += FindControl<QCheckBox>(setting, id)->isChecked() ? u'1' : u'0';
    state +=
        QString::number(FindControl<QComboBox>(setting, CPgSynPropSetting::IDC_INTERVAL)->currentIndex());
    for (int id :
         {CPgSynPropList::IDC_FILTER_IE, CPgSynPropList::IDC_FILTER_NC, CPgSynPropList::IDC_FILTER_OA})
        state += FindControl<QCheckBox>(sheet.ListPage(), id)->isChecked() ? u'1' : u'0';
    return state;
}

TEST(SynPropDlgTest, NothingChosenIsKeptAndTheListStaysEmpty)
{
    CModalDriver driver;
    QString before, after;
    int rowsAfterAdd = -1;
    QStringList browsers;
    QString note;
    driver.Then<CSynPropDlg>([&](CSynPropDlg& sheet) {
        before = Settings(sheet);
        for (int id :
             {CPgSynPropSetting::IDC_ON_OPEN, CPgSynPropSetting::IDC_ON_CLOSE, CPgSynPropSetting::IDC_AUTO})
            FindControl<QCheckBox>(sheet.SettingPage(), id)->setChecked(true);
        // Index 4 shows up as the single digit between the two checkbox groups: "111" + "4" +
        // "111".
        FindControl<QComboBox>(sheet.SettingPage(), CPgSynPropSetting::IDC_INTERVAL)->setCurrentIndex(4);
        for (int id :
             {CPgSynPropList::IDC_FILTER_IE, CPgSynPropList::IDC_FILTER_NC, CPgSynPropList::IDC_FILTER_OA})
            FindControl<QCheckBox>(sheet.ListPage(), id)->setChecked(true);
        after = Settings(sheet);
        sheet.ListPage()->Button(CPgSynPropList::IDC_ADD)->click();
        // Counted after the entry dialog has been accepted; the test expects no row.
        rowsAfterAdd = sheet.ListPage()->List()->topLevelItemCount();
        sheet.ListPage()->Button(CPgSynPropList::IDC_SYNC_SELECTED)->click();
        sheet.OkButton().click();
    });
    // The entry dialog and both settings dialogs it shows, each confirmed.
    driver.Then<CSynItemDlg>([&](CSynItemDlg& item) {
        auto* browser = qobject_cast<QComboBox*>(item.Control(CSynItemDlg::IDC_BROWSER));
        for (int i = 0; i < browser->count(); ++i)
            browsers << browser->itemText(i);
        // Each button opens its own settings dialog, and the next two handlers answer them.
        qobject_cast<QPushButton*>(item.Control(CSynItemDlg::IDC_IMPORT_SETTINGS))->click();
        qobject_cast<QPushButton*>(item.Control(CSynItemDlg::IDC_EXPORT_SETTINGS))->click();
        item.accept();
    });
    driver.Then<CImportSetDlg>([](CImportSetDlg& dialog) { dialog.accept(); });
    driver.Then<CExportSetDlg>([](CExportSetDlg& dialog) { dialog.accept(); });
    // Selected sync: a note, no progress dialog.
    driver.Then<QMessageBox>([&](QMessageBox& box) {
        note = box.text();
        box.accept();
    });
    {
        // The braces end this sheet's life before the checks and before a second sheet with the
        // same name is made.
        CSynPropDlg sheet;
        EXPECT_EQ(sheet.DoModal(), QDialog::Accepted);
    }
    EXPECT_EQ(driver.Pending(), 0);
    EXPECT_EQ(before, QStringLiteral("000-1000"));
    EXPECT_EQ(after, QStringLiteral("1114111"));
    EXPECT_EQ(rowsAfterAdd, 0);
    EXPECT_EQ(browsers,
              (QStringList{QStringLiteral("Internet Explorer"), QStringLiteral("Netscape 4.x"),
                           QStringLiteral("Netscape 6.x\\Mozilla"), QStringLiteral("Opera Hotlist")}));
    EXPECT_EQ(note, QStringLiteral("No sync entry is selected."));

    // Opened again, the sheet shows the defaults.
    QString reopened;
    driver.Then<CSynPropDlg>([&](CSynPropDlg& sheet) {
        reopened = Settings(sheet);
        sheet.CancelButton().click();
    });
    CSynPropDlg sheet;
    EXPECT_EQ(sheet.DoModal(), QDialog::Rejected);
    // Settings edited and confirmed with OK earlier are not what a new sheet starts from.
    EXPECT_EQ(reopened, QStringLiteral("000-1000"));
}

} // namespace
