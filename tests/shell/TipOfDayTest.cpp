/*
 * Tests the tips reader and the tip-of-the-day dialog over an in-memory registry and a tips file
 * in a temporary directory. The reader skips lines that start with `;` or whitespace and blank
 * lines, wraps back to the first tip, and splits long lines. When a file has no tips it returns
 * empty text. Its position and a file timestamp are kept under `Tip`, so a later reader resumes
 * until the file changes. The dialog stores the show-at-startup box only on accept and shows a
 * message when the file is missing.
 */
#include "foundation/util/MessageBox.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "shell/TipOfDayDlg.h"
#include "shell/TipReader.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QPushButton>

namespace {

using testsupport::CTempDir;

class TipOfDayTest : public ::testing::Test
{
protected:
    TipOfDayTest() : m_settings(m_registry) {}

    QString TipsFile(const QByteArray& bytes)
    {
        const QString path = m_dir.FilePath("tips.txt");
        EXPECT_TRUE(testsupport::WriteFile(path, bytes));
        return path;
    }

    CTempDir m_dir;
    CMemoryRegistry m_registry;
    CSettingsStore m_settings;
};

TEST_F(TipOfDayTest, TheReaderSkipsCommentsWrapsAndEndsOnAFileWithoutTips)
{
    // A 1500-character line comes back as one 1000-character tip and then one of 500.
    const QString longLine(1500, u'x');
    const struct
    {
        QByteArray file;
        QStringList tips; // what NextTip gives, one call each
    } cases[] = {
        {"; comment\n  indented\n\n\ttabbed\nfirst\r\n\r\nsecond\n", {"first", "second", "first", "second"}},
        {"only\n", {"only", "only"}},
        {"; only comments\n  and blanks\n\n\r\n", {"", ""}},
        {"", {""}},
        {longLine.toLatin1() + "\nnext\n", {QString(1000, u'x'), QString(500, u'x'), "next"}},
    };
    for (const auto& c : cases) {
        // Saved positions are cleared between cases, because a reader resumes from the stored one.
        m_registry.DeleteTree(HKEY_CURRENT_USER, CSettingsStore::RootKey());
        CTipReader reader(TipsFile(c.file), m_settings);
        ASSERT_TRUE(reader.IsOpen());
        QStringList tips;
        for (qsizetype i = 0; i < c.tips.size(); ++i)
            tips << reader.NextTip();
        EXPECT_EQ(tips, c.tips) << c.file.left(40).toStdString();
    }
}

TEST_F(TipOfDayTest, EachReaderGoesOnWhereTheLastStoppedUntilTheFileChanges)
{
    const QString path = TipsFile("one\ntwo\nthree\n");
    {
        CTipReader reader(path, m_settings);
        EXPECT_EQ(reader.NextTip(), "one");
        EXPECT_EQ(reader.NextTip(), "two");
    }
    // "one\n" and "two\n" are 4 bytes each, so the stored position after two tips is 8.
    EXPECT_EQ(m_settings.GetProfileInt("Tip", "FilePos", -1), 8);
    // The timestamp is stored as a 24-character string.
    EXPECT_EQ(m_settings.GetProfileString("Tip", "TimeStamp").size(), 24);
    {
        CTipReader reader(path, m_settings);
        EXPECT_EQ(reader.NextTip(), "three");
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Moving the modification time back three days no longer matches the stored timestamp, so the
    // saved position is dropped.
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    file.close();
    CTipReader reader(path, m_settings);
    EXPECT_EQ(reader.NextTip(), "one") << "a changed file starts at its top";
}

TEST_F(TipOfDayTest, TheDialogKeepsShowTipsOnExitOnlyAndSaysWhenTheFileIsMissing)
{
    QStringList messages;
    const MessageBoxHandler old = SetMessageBoxHandler(
        [&](const QString& text, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
            messages << text;
            return QMessageBox::Ok;
        });
    // With nothing stored, the dialog shows at startup.
    EXPECT_TRUE(CTipOfDayDlg::ShowsAtStartup(m_settings));
    {
        CTipOfDayDlg dialog(m_settings, nullptr, TipsFile("first\nsecond\n"));
        EXPECT_EQ(dialog.TitleText(), "Did you know...");
        EXPECT_EQ(dialog.TipText(), "first");
        EXPECT_TRUE(dialog.StartupCheck()->isChecked());
        dialog.NextButton()->click();
        EXPECT_EQ(dialog.TipText(), "second");
        dialog.StartupCheck()->setChecked(false);
        // Rejecting discards the cleared box.
        dialog.reject(); // Escape keeps nothing
    }
    EXPECT_TRUE(CTipOfDayDlg::ShowsAtStartup(m_settings));
    {
        CTipOfDayDlg dialog(m_settings, nullptr, m_dir.FilePath("tips.txt"));
        // The last reader stopped after "second", the final tip, so this one wraps to the first.
        EXPECT_EQ(dialog.TipText(), "first") << "past the last tip, the first";
        dialog.StartupCheck()->setChecked(false);
        dialog.accept();
    }
    EXPECT_FALSE(CTipOfDayDlg::ShowsAtStartup(m_settings));

    ASSERT_TRUE(QFile::remove(m_dir.FilePath("tips.txt")));
    m_registry.DeleteTree(HKEY_CURRENT_USER, CSettingsStore::RootKey());
    {
        // No file of that name: the one beside the program, which the tests do not have.
        CTipOfDayDlg dialog(m_settings, nullptr, m_dir.FilePath("tips.txt"));
        // No tips file here or beside the program gives this text, spelled exactly as the code has
        // it.
        EXPECT_EQ(dialog.TipText(), "The file dose not exist in the prescribed directory!");
        EXPECT_FALSE(dialog.NextButton()->isEnabled());
    }
    // A missing file stores no position.
    EXPECT_FALSE(m_settings.HasProfileValue("Tip", "FilePos"));
    SetMessageBoxHandler(old);
    // The missing file is reported in the dialog, not in a message box.
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
