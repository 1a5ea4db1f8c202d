/*
 * Drives the property sheet dialog through a CFakeSheet holding two CFakePage pages, all logging
 * their hook calls into one shared list. OnInitDialog adds the pages before calling the base. The
 * tests then press OK, Cancel, Escape and Save as default and compare the order of the log. Other
 * tests check the focus, the host's size and button layout across repeated shows, a sheet whose
 * build fails, and the skinned colours. The fixture installs the skin style once for the whole
 * suite.
 */
#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMPropSheetDlg.h"
#include "foundation/ui/BMPropteryPage.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/ui/BMTabCtrl.h"
#include "tests/foundation/ui/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace skintest;

namespace {

// Each page logs its apply into the sheet's list and holds one line edit showing its title near
// its top left.
class CFakePage final : public CBMPropteryPage
{
public:
    CFakePage(const QString& title, QStringList& log) : CBMPropteryPage(title), m_log(log)
    {
        m_edit.setText(title);
        m_edit.setGeometry(10, 10, 200, 24);
        setMinimumSize(300, 160);
    }
    void OnApply() override { m_log << QStringLiteral("apply ") + windowTitle(); }
    QLineEdit m_edit{this};

private:
    // A reference to the owning sheet's m_log, so every page writes into the one list the tests
    // compare.
    QStringList& m_log;
};

class CFakeSheet final : public CBMPropSheetDlg
{
public:
    QStringList m_log;
    // These switches let each test choose the outcome of validation, cancelling, building and the
    // help button.
    bool m_bValid = true;
    bool m_bCanCancel = true;
    bool m_bBuilds = true;
    bool m_bShowHelp = false;
    QString m_strCollected;
    CFakePage* m_pFirst = nullptr;

protected:
    bool OnInitDialog() override
    {
        // Returning before AddPage leaves the sheet with no pages, which the build-failure test
        // checks.
        if (!m_bBuilds)
            return false;
        m_pFirst = new CFakePage(QStringLiteral("Edit"), m_log);
        AddPage(m_pFirst);
        AddPage(new CFakePage(QStringLiteral("Advance"), m_log));
        SetCaptionText(QStringLiteral("URL property"));
        // The pages and caption go in before the base call; a false from it ends the build.
        if (!CBMPropSheetDlg::OnInitDialog())
            return false;
        // Activating from the last page down visits every page and leaves the first current, which
        // the focus test relies on.
        for (int n = Sheet().GetPageCount() - 1; n >= 0; --n)
            Sheet().SetActivePage(n);
        ShowHelpButton(m_bShowHelp);
        return true;
    }
    bool ValidateAndCollect() override
    {
        m_log << QStringLiteral("validate");
        // The text is copied only on success, so a failed OK leaves m_strCollected as it was.
        if (m_bValid)
            m_strCollected = m_pFirst->m_edit.text();
        return m_bValid;
    }
    bool CanCancel() override
    {
        m_log << QStringLiteral("can cancel");
        return m_bCanCancel;
    }
    void SaveAsDefault() override { m_log << QStringLiteral("save as default"); }
};

class PropSheetTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { UseSkinStyle(); }

    // Processing events after show lets OnInitDialog and layout run before a test reads anything.
    static void ShowUp(CFakeSheet& sheet)
    {
        sheet.show();
        QApplication::processEvents();
    }
};

TEST_F(PropSheetTest, OkAppliesEveryPageThenValidates)
{
    CFakeSheet sheet;
    sheet.m_bValid = false;
    ShowUp(sheet);
    // OK applies every page in order before validating, and a failed validation still leaves both
    // pages applied.
    sheet.OkButton().click();
    EXPECT_EQ(sheet.m_log, QStringList({"apply Edit", "apply Advance", "validate"}));
    EXPECT_TRUE(sheet.isVisible()) << "a failed validation keeps the sheet open";
    EXPECT_EQ(sheet.Sheet().GetPageCount(), 2);

    sheet.m_log.clear();
    sheet.m_bValid = true;
    sheet.m_pFirst->m_edit.setText(QStringLiteral("changed"));
    // The second OK applies both pages again before validating; only now does the edited text
    // reach m_strCollected.
    sheet.OkButton().click();
    EXPECT_EQ(sheet.m_log, QStringList({"apply Edit", "apply Advance", "validate"}));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.m_strCollected, QStringLiteral("changed"));
}

TEST_F(PropSheetTest, TheFirstFieldOfTheFirstPageHasTheFocus)
{
    CFakeSheet sheet;
    ShowUp(sheet);
    EXPECT_EQ(sheet.focusWidget(), &sheet.m_pFirst->m_edit);
    EXPECT_EQ(sheet.Sheet().currentWidget(), sheet.m_pFirst);
}

TEST_F(PropSheetTest, CancelAndEscapeAskCanCancel)
{
    CFakeSheet sheet;
    sheet.m_bCanCancel = false;
    ShowUp(sheet);
    // Escape and Cancel each go through CanCancel once, and a false keeps the sheet open.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    sheet.CancelButton().click();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.m_log, QStringList({"can cancel", "can cancel"}));

    sheet.m_bCanCancel = true;
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    // Cancelling never validates.
    EXPECT_FALSE(sheet.m_log.contains(QStringLiteral("validate")));

    sheet.m_log.clear();
    // Save as default calls only its own hook, with no apply or validate.
    sheet.SaveAsDefaultButton().click();
    EXPECT_EQ(sheet.m_log, QStringList({"save as default"}));
}

TEST_F(PropSheetTest, HostIsSizedAroundTheSheetAndButtonsStayPutAcrossShows)
{
    for (bool help : {false, true}) {
        CFakeSheet sheet;
        sheet.m_bShowHelp = help;
        ShowUp(sheet);
        const QSize inner = sheet.Sheet().size();
        // The host is 20 px wider and 85 px taller than the sheet.
        const int cx = inner.width() + 20;
        EXPECT_EQ(sheet.size(), QSize(cx, inner.height() + 85));
        EXPECT_EQ(sheet.Sheet().pos(), QPoint(7, 45));
        // b is the pixel width of a button of 50 by 14 dialog units in the sheet's font.
        const int b = CBMDialogUnits(sheet.font()).Size(50, 14).width();
        const int y = sheet.height() - 38;
        EXPECT_EQ(sheet.OkButton().y(), y);
        EXPECT_FALSE(sheet.SaveAsDefaultButton().isVisible());
        EXPECT_EQ(sheet.HelpButton().isVisible(), help);
        // Without help, Cancel ends 22 px from the right edge; with help it ends b + 22 px from
        // it, leaving room for a help button of the same width. For cx = 320 without help, that
        // edge is at 298.
        const int cancelRight = help ? cx - 17 - b - 5 : cx - 22;
        // Three rounds of hiding and showing check that the buttons do not move on later shows.
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(sheet.CancelButton().geometry().right() + 1, cancelRight) << help << round;
            EXPECT_EQ(sheet.CancelButton().x() - sheet.OkButton().geometry().right() - 1, 5) << help << round;
            sheet.hide();
            sheet.show();
            QApplication::processEvents();
        }
    }
}

TEST_F(PropSheetTest, SheetThatCannotBeBuiltEndsWithoutShowing)
{
    CFakeSheet sheet;
    sheet.m_bBuilds = false;
    // DoModal returns Rejected without showing anything when OnInitDialog returns false.
    EXPECT_EQ(sheet.DoModal(), QDialog::Rejected);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.Sheet().GetPageCount(), 0);
}

TEST_F(PropSheetTest, PagesAndTabsAreGreyWithBlackLabels)
{
    // Declared before the sheet, so the solid pieces are in place while the sheet paints and are
    // restored only after the sheet is destroyed.
    CSolidSkin skin;
    CFakeSheet sheet;
    ShowUp(sheet);
    const CBMTabCtrl* tabs = sheet.Sheet().GetTabControl();
    EXPECT_EQ(tabs->SelectedColor(), QColor(Qt::black));
    EXPECT_EQ(tabs->OtherColor(), QColor(Qt::black));
    const QImage image = Grab(sheet, QStringLiteral("prop-sheet"));
    // A point 5 px inside the first page's bottom-right corner, away from its line edit, mapped
    // into sheet coordinates.
    const QPoint page =
        sheet.m_pFirst->mapTo(&sheet, QPoint(sheet.m_pFirst->width() - 5, sheet.m_pFirst->height() - 5));
    EXPECT_EQ(image.pixelColor(page), Face());
    EXPECT_EQ(image.pixelColor(14, sheet.height() - 20), Face()) << "left of the buttons";
    EXPECT_EQ(image.pixelColor(20, 20), PieceColor(143)) << "skinned caption";
}

} // namespace
