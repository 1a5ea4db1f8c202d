/*
 * Tests the log dialog through its hooks: message boxes go into a list instead of showing, and an
 * injected path chooser records the start path it is offered and returns a file in a temporary
 * directory. Save tests check the written bytes and the folder remembered in the settings store,
 * which each test clears first. Shown-dialog tests check the read-only white log, its buttons, and
 * Enter and Esc, also under the program's flat look.
 */
#include "verify/LogDlg.h"
#include "foundation/ui/BMFlatLookHook.h"
#include "foundation/util/MessageBox.h"
#include "platform/registry/SettingsStore.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace testsupport;

namespace {

class LogDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each box's text is recorded and answered Ok so nothing blocks; the old handler is kept
        // for TearDown to put back.
        previous = SetMessageBoxHandler(
            [this](const QString& text, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
                boxes << text;
                return QMessageBox::Ok;
            });
        // With no saved folder, the first start offered is the bare default name, as the
        // failed-save test expects.
        CSettingsStore().WriteProfileString(QStringLiteral("General"), QStringLiteral("LOGSaveFileDir"),
                                            QString());
    }
    void TearDown() override { SetMessageBoxHandler(previous); }

    MessageBoxHandler previous;
    QStringList boxes;
    CTempDir dir;
};

TEST_F(LogDlgTest, SavesTheTextAndRemembersTheFolder)
{
    const struct
    {
        const char* text;
    } cases[] = {{"object not found"}, {""}, {"line one\nline two: 网址"}};
    for (const auto& c : cases) {
        CLogDlg dialog;
        dialog.SetLogText(QString::fromUtf8(c.text));
        QStringList starts;
        dialog.SetPathChooser([&](QWidget*, const QString& start) {
            starts << start;
            return dir.FilePath(QStringLiteral("saved.txt"));
        });
        dialog.OnSaveAs();
        EXPECT_EQ(ReadFile(dir.FilePath(QStringLiteral("saved.txt"))), QByteArray(c.text));
        EXPECT_TRUE(boxes.isEmpty());
        dialog.OnSaveAs();
        ASSERT_EQ(starts.size(), 2);
        // The second start is the last save's folder plus the default name, not the chosen
        // saved.txt.
        EXPECT_EQ(starts[1], dir.FilePath(QStringLiteral("URLLog.txt"))) << "opens where the last save went";
    }
    EXPECT_EQ(CSettingsStore().GetProfileString(QStringLiteral("General"), QStringLiteral("LOGSaveFileDir")),
              dir.Path() + u'/');
}

TEST_F(LogDlgTest, AFailedSaveSaysSoAndTheDialogStays)
{
    CLogDlg dialog;
    dialog.SetLogText(QStringLiteral("x"));
    dialog.SetPathChooser([&](QWidget*, const QString& start) {
        EXPECT_EQ(start, QStringLiteral("URLLog.txt"));
        // The subdirectory does not exist, so the write fails.
        return dir.FilePath(QStringLiteral("missing/dir/log.txt"));
    });
    dialog.show();
    dialog.OnSaveAs();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Failed to save URL log!")});
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(LogDlgTest, ReadOnlyWhiteLogKeepsEnterAndEsc)
{
    CLogDlg dialog;
    dialog.SetLogText(QStringLiteral("a log"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.GetCaptionText(), QStringLiteral("Logs"));
    if (qEnvironmentVariableIsSet("KESTRO_GRAB"))
        dialog.grab().save(qEnvironmentVariable("KESTRO_GRAB"));
    QPlainTextEdit* log = dialog.LogEdit();
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_EQ(log->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(log->toPlainText(), QStringLiteral("a log"));
    EXPECT_TRUE(dialog.Button(CLogDlg::IDC_SAVE_AS)->isVisible());
    EXPECT_FALSE(dialog.Button(CLogDlg::IDC_CLEAR)->isVisible());
    EXPECT_FALSE(dialog.Button(1)->isVisible());

    dialog.activateWindow();
    log->setFocus();
    // Enter and Esc pressed in the log leave the dialog open.
    QTest::keyClick(log, Qt::Key_Return);
    QTest::keyClick(log, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    dialog.Button(2)->setFocus();
    QTest::keyClick(dialog.Button(2), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible()) << "Esc outside the log closes it";
}

TEST_F(LogDlgTest, TheLogIsWhiteAsTheProgramDrawsIt)
{
    // With the program's flat look on the dialog's controls.
    CBMFlatLookHook& look = CBMFlatLookHook::GetInstance();
    // Remember whether the hook was already on, so it is only removed if this test installed it.
    const bool installed = look.IsInstalled();
    look.Install(CBMFlatLookHook::kDialogMode);
    CLogDlg dialog;
    dialog.SetLogText(QString());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWidget* inside = dialog.LogEdit()->viewport();
    // Grabbed before the hook may be removed; the centre pixel stands for the log's background.
    const QImage image = inside->grab().toImage();
    if (qEnvironmentVariableIsSet("KESTRO_GRAB"))
        dialog.grab().save(qEnvironmentVariable("KESTRO_GRAB"));
    if (!installed)
        look.Uninstall();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() / 2)), QColor(Qt::white));
}

} // namespace
