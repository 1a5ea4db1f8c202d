/*
 * Tests the view style settings: the colour conversion to and from the stored integer, loading and
 * saving SViewStyle in the KTViewStyle settings section, and the shell applying a style to the
 * folder tree and both URL list views. The model tests run on an in-memory registry. The fixture
 * tests start the whole shell and drive the style dialog through a modal driver, which runs a
 * queued handler when the dialog opens. They then inspect the widgets' palettes, fonts and hover
 * attributes. A restart on the same settings checks that the saved style is applied at start-up.
 */
#include "shell/ViewStyle.h"
#include "foundation/ui/BMListView.h"
#include "foundation/util/MessageBox.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "shell/CommandIds.h"
#include "shell/StorePanes.h"
#include "shell/ViewStyleDlg.h"
#include "store/BMDBTreeView.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QTableView>

using namespace kestro::cmd;

namespace {

// The settings section that every key below is read from and written to.
const QString kSection = QStringLiteral("KTViewStyle");

TEST(ViewStyleModelTest, ColoursKeepTheirStoredByteOrder)
{
    // Each row pairs a stored integer with the colour it must decode to; red sits in the lowest
    // byte and blue in the third, so 0x00102030 gives red 0x30, green 0x20 and blue 0x10.
    const struct
    {
        int stored;
        QColor colour;
    } cases[] = {
        {0x000000FF, QColor(255, 0, 0)},
        {0x0000FF00, QColor(0, 255, 0)},
        {0x00FF0000, QColor(0, 0, 255)},
        {0x00FFFFFF, QColor(255, 255, 255)},
        {0, QColor(0, 0, 0)},
        {0x00102030, QColor(0x30, 0x20, 0x10)},
    };
    // Both directions are checked, so each case must round-trip exactly.
    for (const auto& c : cases) {
        EXPECT_EQ(kestro::FromColorRef(c.stored), c.colour) << c.stored;
        EXPECT_EQ(kestro::ToColorRef(c.colour), c.stored);
    }
}

TEST(ViewStyleModelTest, AnEmptySectionGivesThePalettesColoursAndSavingKeepsTheHiddenValues)
{
    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    QPalette palette;
    palette.setColor(QPalette::Text, QColor(1, 2, 3));
    palette.setColor(QPalette::Base, QColor(250, 251, 252));
    // With nothing stored, the text colours fall back to the palette's Text and the back colours
    // to its Base.
    const SViewStyle empty = SViewStyle::Load(settings, palette);
    EXPECT_EQ(empty.twText, QColor(1, 2, 3));
    EXPECT_EQ(empty.twBack, QColor(250, 251, 252));
    EXPECT_EQ(empty.uwBack, QColor(250, 251, 252));
    EXPECT_EQ(empty.owText, QColor(1, 2, 3));
    // The five flags are summed so that one expectation covers all of them loading as zero.
    EXPECT_EQ(
        empty.twMouseTrack + empty.twAutoExpCol + empty.uwBoldText + empty.uwBackBmp + empty.owMouseTrack, 0);
    EXPECT_TRUE(empty.bitmapPath.isEmpty());

    // These keys are written directly so that Save has values it must carry through unchanged,
    // including ones the test never touches on the struct.
    settings.WriteProfileInt(kSection, QStringLiteral("OWAtuoExpCol"), 1);
    settings.WriteProfileInt(kSection, QStringLiteral("UWBackBmp"), 1);
    settings.WriteProfileInt(kSection, QStringLiteral("clrOWBack"), 0x00123456);
    settings.WriteProfileString(kSection, QStringLiteral("KTBBmpPath"), QStringLiteral("/pictures/back.bmp"));
    SViewStyle style = SViewStyle::Load(settings, palette);
    style.twBack = QColor(10, 20, 30);
    // Save writes the changed tree back colour: QColor(10, 20, 30) becomes 0x001E140A, with blue
    // 30 in the third byte, green 20 in the second and red 10 in the lowest.
    ASSERT_TRUE(style.Save(settings));
    const SViewStyle again = SViewStyle::Load(settings, palette);
    EXPECT_TRUE(again == style);
    EXPECT_EQ(settings.GetProfileInt(kSection, QStringLiteral("clrTWBack"), -1), 0x001E140A);
    EXPECT_EQ(settings.GetProfileInt(kSection, QStringLiteral("OWAtuoExpCol"), -1), 1);
    EXPECT_EQ(settings.GetProfileInt(kSection, QStringLiteral("clrOWBack"), -1), 0x00123456);
    EXPECT_EQ(settings.GetProfileString(kSection, QStringLiteral("KTBBmpPath")), "/pictures/back.bmp");
}

class ViewStyleTest : public ShellTest
{
};

TEST_F(ViewStyleTest, OkAppliesToBothViewsAtOnceAndTheStartAppliesTheSavedStyle)
{
    // A stored picture without a path: its controls are hidden, so OK must still work.
    Settings().WriteProfileInt(kSection, QStringLiteral("UWBackBmp"), 1);
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    auto* list = qobject_cast<CBMListView*>(frame->UrlListPane());
    ASSERT_NE(list, nullptr);
    const QPalette system = QApplication::palette();
    testsupport::CModalDriver driver;
    // The handler runs when the command opens the dialog; it sets the pickers and checkboxes, then
    // accepts.
    driver.Then<CViewStyleDlg>([&](CViewStyleDlg& dialog) {
        CColorPickerButton* treeBack = dialog.Picker(CViewStyleDlg::IDC_TW_BACK);
        EXPECT_EQ(treeBack->Color(), system.color(QPalette::Base));
        treeBack->SetColor(Qt::black);
        // ChooseDefault must return the back picker to the application palette's Base, not keep
        // the black set just before it.
        treeBack->ChooseDefault();
        EXPECT_EQ(treeBack->Color(), system.color(QPalette::Base))
            << "the default back colour is the background";
        treeBack->SetColor(QColor(200, 220, 240));
        dialog.Picker(CViewStyleDlg::IDC_UW_BACK)->SetColor(QColor(10, 60, 10));
        dialog.Picker(CViewStyleDlg::IDC_UW_TEXT)->SetColor(QColor(250, 250, 0));
        dialog.Check(CViewStyleDlg::IDC_UW_BOLD_TEXT)->setChecked(true);
        dialog.Check(CViewStyleDlg::IDC_TW_MOUSE_TRACK)->setChecked(true);
        dialog.accept();
    });
    ASSERT_TRUE(frame->Commands().Run(kViewStyle));
    // No handler left pending shows that the dialog opened and the queued handler ran.
    EXPECT_EQ(driver.Pending(), 0);
    EXPECT_TRUE(m_messages.isEmpty());
    // Shared by the running frame and the restarted one, so the immediate apply and the start-up
    // apply are held to the same colours, hover attribute and bold header font.
    const auto check = [&](CMainFrame& shown) {
        auto* urls = qobject_cast<CBMListView*>(shown.UrlListPane());
        EXPECT_EQ(shown.FolderView()->palette().color(QPalette::Base), QColor(200, 220, 240));
        EXPECT_TRUE(shown.FolderView()->viewport()->testAttribute(Qt::WA_Hover));
        for (QWidget* view :
             {static_cast<QWidget*>(urls->GetDetailsView()), static_cast<QWidget*>(urls->GetIconView())}) {
            EXPECT_EQ(view->palette().color(QPalette::Base), QColor(10, 60, 10));
            EXPECT_EQ(view->palette().color(QPalette::Text), QColor(250, 250, 0));
        }
        EXPECT_TRUE(urls->GetDetailsView()->horizontalHeader()->font().bold());
    };
    check(*frame);
    // The picture flag written before the start survives OK, even though its path is empty.
    EXPECT_EQ(Settings().GetProfileInt(kSection, QStringLiteral("UWBackBmp"), -1), 1);

    // Cancel changes nothing; a restart shows the saved style.
    driver.Then<CViewStyleDlg>([](CViewStyleDlg& dialog) {
        dialog.Picker(CViewStyleDlg::IDC_TW_BACK)->SetColor(Qt::red);
        // The red back colour must reach neither the views nor the settings; the restarted frame
        // is checked against the earlier colours.
        dialog.reject();
    });
    ASSERT_TRUE(frame->Commands().Run(kViewStyle));
    app.reset();
    // Deferred deletions are flushed so the first shell's widgets are gone before the second shell
    // starts on the same settings.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app = Start();
    check(*app->MainFrame());
}

TEST_F(ViewStyleTest, MouseHottrackHighlightsTheRowUnderTheMouseInTheTreeAndTheList)
{
    // Mouse tracking is turned on through the settings before the start, since this test never
    // opens the dialog.
    Settings().WriteProfileInt(kSection, QStringLiteral("TWMouseTrack"), 1);
    auto app = Start();
    CMainFrame* frame = app->MainFrame();
    CBMDBTreeView* tree = frame->FolderView();
    // Lets the tree finish its layout so the row rectangle and the grabbed pixels are current.
    QApplication::processEvents();
    // The tree's top row; the new document below it holds the selection.
    const QModelIndex top = tree->model()->index(0, 0);
    ASSERT_TRUE(top.isValid());
    ASSERT_FALSE(tree->selectionModel()->isSelected(top));
    const QRect row = tree->visualRect(top);
    // Samples a pixel near the row's bottom right corner, away from the item text, from a fresh
    // grab of the viewport on each call.
    const auto pixel = [&] {
        return tree->viewport()->grab().toImage().pixelColor(row.right() - 2, row.bottom() - 1);
    };
    const QColor base = tree->palette().color(QPalette::Base);
    EXPECT_EQ(pixel(), base);
    // The move goes straight to the viewport with no button held, so only hover state can change
    // the row's colour.
    QMouseEvent move(QEvent::MouseMove, row.center(), tree->viewport()->mapToGlobal(row.center()),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    EXPECT_NE(pixel(), base) << "the row under the mouse is highlighted";
    auto* list = qobject_cast<CBMListView*>(frame->UrlListPane());
    ASSERT_NE(list, nullptr);
    // The list views are checked only for mouse tracking on their viewports, not for a painted
    // highlight.
    EXPECT_TRUE(list->GetDetailsView()->viewport()->hasMouseTracking());
    EXPECT_TRUE(list->GetIconView()->viewport()->hasMouseTracking());
}

} // namespace
