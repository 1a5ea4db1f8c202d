/*
 * Drives the password dialog in its enter, set and change modes by filling its edits and calling
 * accept(). The tests check which message boxes appear, which edits are cleared, whether the
 * dialog stays open and what value it hands back. The fixture sends every message box to a handler
 * that records "caption:text", requires the Critical icon and answers Ok. TearDown puts the
 * earlier handler back. Type() holds no state, and each test shows its dialog before typing.
 */
#include "store/PasswordDlg.h"
#include "foundation/util/MD5Digest.h"
#include "foundation/util/MessageBox.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

class PasswordDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The EXPECT inside the handler fails the running test whenever a box in these tests uses
        // any icon other than Critical; answering Ok lets the dialog carry on without a real modal
        // box.
        m_previous = SetMessageBoxHandler([this](const QString& text, const QString& caption,
                                                 QMessageBox::Icon icon, QMessageBox::StandardButtons) {
            m_boxes << caption + u':' + text;
            EXPECT_EQ(icon, QMessageBox::Critical);
            return QMessageBox::Ok;
        });
    }
    void TearDown() override { SetMessageBoxHandler(m_previous); }

    // Shows the dialog in a mode, types into the edits (id, text), presses OK.
    static void Type(CPasswordDlg& dialog, std::initializer_list<std::pair<int, QString>> typed)
    {
        // Edits left out of the list keep their current text, so each call must repeat every field
        // the mode checks.
        for (const auto& [id, text] : typed)
            dialog.Edit(id)->setText(text);
        // accept() runs the dialog's own checks, which may refuse and leave the dialog visible
        // instead of closing it.
        dialog.accept();
    }

    QStringList m_boxes;
    MessageBoxHandler m_previous;
    testsupport::CTempDir m_dir; // where the pictures for a person go
};

// The "error" before the colon is the caption that the handler puts in front of the text.
const QString kIncorrect = QStringLiteral("error:Password is incorrect, please enter again!");
const QString kMismatch = QStringLiteral("error:Your passwords did not match. Please retype them!");

} // namespace

TEST_F(PasswordDlgTest, EnterModeAsksUntilTheDigestMatches)
{
    CPasswordDlg dialog;
    dialog.SetMode(CPasswordDlg::MODE_ENTER);
    dialog.SetStoredDigest(CPasswordDlg::StoredDigest(QStringLiteral("secret")));
    dialog.show();
    EXPECT_EQ(dialog.GetCaptionText(), QStringLiteral("Enter password"));
    EXPECT_EQ(dialog.Label(CPasswordDlg::IDC_OLD_LABEL)->text(), QStringLiteral("&Enter password:"));
    EXPECT_FALSE(dialog.Edit(CPasswordDlg::IDC_NEW)->isVisible());
    EXPECT_FALSE(dialog.Edit(CPasswordDlg::IDC_RETYPED)->isVisible());
    dialog.grab().save(m_dir.FilePath(QStringLiteral("password-enter.png"))); // for a person to look at

    // A case change, a trailing space and an empty entry are each refused; after each one the
    // dialog stays open and empties the entered edit, so three identical boxes pile up.
    for (const char* wrong : {"Secret", "secret ", ""}) {
        Type(dialog, {{CPasswordDlg::IDC_ENTERED, QString::fromLatin1(wrong)}});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.Edit(CPasswordDlg::IDC_ENTERED)->text().isEmpty());
    }
    EXPECT_EQ(m_boxes, (QStringList{kIncorrect, kIncorrect, kIncorrect}));
    // Only the exact password closes the dialog with Accepted.
    Type(dialog, {{CPasswordDlg::IDC_ENTERED, QStringLiteral("secret")}});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // This dialog has no stored digest and is only cancelled, so reject() yields Rejected without
    // any check running.
    CPasswordDlg cancelled;
    cancelled.SetMode(CPasswordDlg::MODE_ENTER);
    cancelled.show();
    cancelled.reject();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST_F(PasswordDlgTest, SetModeWantsTheSamePasswordTwice)
{
    CPasswordDlg dialog;
    dialog.SetMode(CPasswordDlg::MODE_SET);
    dialog.show();
    EXPECT_EQ(dialog.GetCaptionText(), QStringLiteral("Password"));
    EXPECT_FALSE(dialog.Edit(CPasswordDlg::IDC_ENTERED)->isVisible());
    // Only the case of the last letter differs, so the mismatch box appears and both new-password
    // edits are emptied.
    Type(dialog, {{CPasswordDlg::IDC_NEW, QStringLiteral("abcdef")},
                  {CPasswordDlg::IDC_RETYPED, QStringLiteral("abcdeF")}});
    EXPECT_EQ(m_boxes, QStringList{kMismatch});
    EXPECT_TRUE(dialog.Edit(CPasswordDlg::IDC_NEW)->text().isEmpty());
    EXPECT_TRUE(dialog.Edit(CPasswordDlg::IDC_RETYPED)->text().isEmpty());
    EXPECT_TRUE(dialog.isVisible());

    // A long password: its digest is cut to 30 characters before it is handed back.
    const QString longPassword(40, u'p');
    Type(dialog, {{CPasswordDlg::IDC_NEW, longPassword}, {CPasswordDlg::IDC_RETYPED, longPassword}});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // GetNewPassword returns a digest, not the typed text; for the 40-character password it equals
    // the first 30 characters of GetMD5Digest.
    EXPECT_EQ(dialog.GetNewPassword(), GetMD5Digest(longPassword).left(30));
    EXPECT_EQ(dialog.GetNewPassword().size(), 30);
}

TEST_F(PasswordDlgTest, ChangeModeChecksTheOldPasswordFirst)
{
    CPasswordDlg dialog;
    dialog.SetMode(CPasswordDlg::MODE_CHANGE);
    dialog.SetStoredDigest(CPasswordDlg::StoredDigest(QStringLiteral("old")));
    dialog.show();
    EXPECT_TRUE(dialog.Edit(CPasswordDlg::IDC_ENTERED)->isVisible());
    EXPECT_TRUE(dialog.Edit(CPasswordDlg::IDC_RETYPED)->isVisible());
    dialog.grab().save(m_dir.FilePath(QStringLiteral("password-change.png")));
    // A wrong old password with matching new ones raises only the incorrect box, because the old
    // password is checked first.
    Type(dialog, {{CPasswordDlg::IDC_ENTERED, QStringLiteral("wrong")},
                  {CPasswordDlg::IDC_NEW, QStringLiteral("n1")},
                  {CPasswordDlg::IDC_RETYPED, QStringLiteral("n1")}});
    // A right old password with differing new ones raises the mismatch box.
    Type(dialog, {{CPasswordDlg::IDC_ENTERED, QStringLiteral("old")},
                  {CPasswordDlg::IDC_NEW, QStringLiteral("n1")},
                  {CPasswordDlg::IDC_RETYPED, QStringLiteral("n2")}});
    EXPECT_EQ(m_boxes, (QStringList{kIncorrect, kMismatch}));
    Type(dialog, {{CPasswordDlg::IDC_ENTERED, QStringLiteral("old")},
                  {CPasswordDlg::IDC_NEW, QStringLiteral("n1")},
                  {CPasswordDlg::IDC_RETYPED, QStringLiteral("n1")}});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // In change mode the returned value equals StoredDigest of the new password, which is the form
    // that SetStoredDigest is given in these tests.
    EXPECT_EQ(dialog.GetNewPassword(), CPasswordDlg::StoredDigest(QStringLiteral("n1")));
}
