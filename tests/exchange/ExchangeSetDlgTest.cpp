/*
 * Drives the import and export settings dialogs as a user would. Each test seeds the member
 * values, shows the dialog, clicks buttons and accepts. It then checks that each governing check
 * box enables or disables its radio group, and that accept writes every control back into the
 * members.
 */
#include "exchange/ExchangeSetDlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

namespace {

// Each dialog: its governing box enables its radio group, and OK reads every control back.
TEST(ExchangeSetDlgTest, TheGoverningBoxEnablesItsGroupAndOkReadsTheControlsBack)
{
    // Duplicates start not ignored, so the scope radios are disabled; scope 1 must still check the
    // local radio, so the value is loaded even into a disabled group.
    CImportSetDlg import;
    import.m_bIgnoreDuplicates = false;
    import.m_nIgnoreScope = 1;
    import.show();
    EXPECT_FALSE(import.Button(CImportSetDlg::IDC_IGNORE_ALL)->isEnabled());
    EXPECT_FALSE(import.Button(CImportSetDlg::IDC_IGNORE_LOCAL)->isEnabled());
    EXPECT_TRUE(import.Button(CImportSetDlg::IDC_IGNORE_LOCAL)->isChecked());
    import.Button(CImportSetDlg::IDC_IGNORE_DUPLICATES)->click();
    // Clicking the governing box enables the group at once, before accept, so the change is live
    // and not only read back.
    EXPECT_TRUE(import.Button(CImportSetDlg::IDC_IGNORE_ALL)->isEnabled());
    import.Button(CImportSetDlg::IDC_IGNORE_ALL)->click();
    import.Button(CImportSetDlg::IDC_ONLY_NEW)->click();
    import.accept();
    EXPECT_EQ(import.result(), QDialog::Accepted);
    EXPECT_EQ(import.m_nIgnoreScope, 0);
    EXPECT_TRUE(import.m_bIgnoreDuplicates);
    EXPECT_TRUE(import.m_bOnlyNew);
    EXPECT_EQ(import.GetCaptionText(), QStringLiteral("Import setting"));

    // Overwrite starts on, so the overwrite-by radios are enabled; the layout radios have no
    // governing box and stay enabled whatever happens.
    CExportSetDlg exportDialog;
    exportDialog.m_bOverwriteSame = true;
    exportDialog.show();
    EXPECT_TRUE(exportDialog.Button(CExportSetDlg::IDC_BY_ADDRESS)->isEnabled());
    EXPECT_TRUE(exportDialog.Button(CExportSetDlg::IDC_TREE)->isEnabled()) << "the layout has no governor";
    exportDialog.Button(CExportSetDlg::IDC_BY_ADDRESS)->click();
    exportDialog.Button(CExportSetDlg::IDC_TREE)->click();
    exportDialog.Button(CExportSetDlg::IDC_OVERWRITE_SAME)->click();
    // Clicking the overwrite box turns it off and disables the by-name/by-address group, yet the
    // by-address choice made before still reads back as 1.
    EXPECT_FALSE(exportDialog.Button(CExportSetDlg::IDC_BY_NAME)->isEnabled());
    exportDialog.accept();
    EXPECT_FALSE(exportDialog.m_bOverwriteSame);
    EXPECT_FALSE(exportDialog.m_bOnlyNew);
    EXPECT_EQ(exportDialog.m_nLayout, 1);
    EXPECT_EQ(exportDialog.m_nOverwriteBy, 1);
}

} // namespace
