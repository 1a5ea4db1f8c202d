/*
 * Checks that CCleanTools clears the Favorites shortcuts, the recent file list and the program's
 * stored settings, and that CIEMenuExtDlg deletes menu extension entries. Everything runs against
 * an in-memory registry, a fake desktop and a file-backed secret store inside a temporary
 * directory. The fixture swaps in a message box handler that records each text and answers with
 * m_answer, so a test can both answer prompts and count them. The members are built in their
 * declaration order, which the constructor relies on.
 */
#include "shell/CleanTools.h"
#include "foundation/util/BMRegistry.h"
#include "foundation/util/MessageBox.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "platform/secrets/FileSecretBackend.h"
#include "platform/secrets/SecretStore.h"
#include "platform/shell/FakeDesktop.h"
#include "shell/IEMenuExtDlg.h"
#include "shell/RecentFileList.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListWidget>

namespace {

using testsupport::CTempDir;

// The tests write the Favorites folder under this key through m_foreign. When it points at a
// folder that is not there, ClearIEFavorites returns false without asking.
const QString kShellFolders =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");

class CleanToolsTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, not in the order of this list: m_dir exists before
    // m_secrets asks it for a path, m_registry and m_desktop exist before the stores that take
    // them, and m_tools comes last.
    CleanToolsTest()
        : m_settings(m_registry), m_foreign(HKEY_CURRENT_USER, m_registry, m_desktop),
          m_secrets(std::make_unique<CFileSecretBackend>(m_dir.FilePath("secrets"))),
          m_tools(m_foreign, m_settings, m_secrets)
    {
        // The handler this replaces is kept in m_old so that the destructor can put it back.
        m_old = SetMessageBoxHandler(
            [this](const QString& text, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
                // Texts are kept in the order shown, so m_messages.size() counts the prompts and
                // m_messages[1] is the second message.
                m_messages << text;
                // Yes unless a test sets m_answer, so by default every confirmation goes ahead.
                return m_answer;
            });
    }
    // Restores the earlier handler, so that no other test gets one that refers to this destroyed
    // fixture.
    ~CleanToolsTest() override { SetMessageBoxHandler(m_old); }

    // A file with its folders; fails the test when it can not be made.
    void Make(const QString& relative)
    {
        // mkpath makes every missing parent, so a path such as fav/sub/deep/c.url needs no earlier
        // call.
        const QString path = m_dir.FilePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        // Every file gets the same Internet shortcut body, .txt files included, so only the name
        // can tell a shortcut from the rest.
        ASSERT_TRUE(testsupport::WriteFile(path, "[InternetShortcut]\nURL=http://h/\n"));
    }
    bool Exists(const QString& relative) const { return QFile::exists(m_dir.FilePath(relative)); }

    // Favorites with nested folders, other files, and a link to a folder outside.
    void MakeFavorites()
    {
        // The three .url and .URL files directly under fav and its subfolders are meant to go;
        // notes.txt and keep.url.txt do not end in .url; locked/d.url sits in a folder that is
        // made read-only later; outside/x.url can only be reached through the link.
        for (const char* file : {"fav/a.url", "fav/notes.txt", "fav/sub/b.URL", "fav/sub/deep/c.url",
                                 "fav/sub/deep/keep.url.txt", "fav/locked/d.url", "outside/x.url"})
            Make(QString::fromLatin1(file));
        // A symbolic link from fav/link to the outside folder; the first test expects both the
        // link and outside/x.url to survive the clearing.
        ASSERT_TRUE(QFile::link(m_dir.FilePath("outside"), m_dir.FilePath("fav/link")));
        m_foreign.WriteString(kShellFolders, QStringLiteral("Favorites"), m_dir.FilePath("fav"));
    }

    CTempDir m_dir;
    CMemoryRegistry m_registry;
    CFakeDesktop m_desktop;
    CSettingsStore m_settings;
    CBMRegistry m_foreign;
    CSecretStore m_secrets;
    CCleanTools m_tools;
    MessageBoxHandler m_old;
    QStringList m_messages;
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
};

// The first message is the confirmation, answered Yes. The second reports the one file in
// fav/locked, and because that file stays, ClearIEFavorites returns false.
TEST_F(CleanToolsTest, ClearFavoritesDeletesEveryShortcutInsideAndReportsTheOnesThatStay)
{
    // The folders are opened to other users so that the unprivileged child can delete in them,
    // while fav/locked loses its write bits and so keeps d.url.
    MakeFavorites();
    // The deleting runs as a user that may not write the locked folder (root may write anything).
    for (const char* dir : {"", "fav", "fav/sub", "fav/sub/deep", "outside"})
        ASSERT_TRUE(QFile::setPermissions(m_dir.FilePath(QString::fromLatin1(dir)),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(m_dir.FilePath("fav/locked"), QFile::ReadOwner | QFile::ExeOwner |
                                                                        QFile::ReadOther | QFile::ExeOther));
    // The lambda's return value comes back as child: 0 when the result and messages match, 1 when
    // the call succeeded or the message count is not 2, and 2 when the count is right but the text
    // is wrong.
    const int child = testsupport::RunAsNobody([this] {
        const bool cleared = m_tools.ClearIEFavorites();
        if (cleared || m_messages.size() != 2)
            return 1;
        return m_messages[1].startsWith(QStringLiteral("1 Internet shortcut file(s) could not be deleted"))
                   ? 0
                   : 2;
    });
    EXPECT_EQ(child, 0);
    // These checks run in the test's own process after the child's work, against the real files on
    // disk.
    for (const char* gone : {"fav/a.url", "fav/sub/b.URL", "fav/sub/deep/c.url"})
        EXPECT_FALSE(Exists(QString::fromLatin1(gone))) << gone;
    for (const char* kept : {"fav/notes.txt", "fav/sub/deep/keep.url.txt", "fav/locked/d.url",
                             "outside/x.url", "fav/sub/deep", "fav/link"})
        EXPECT_TRUE(Exists(QString::fromLatin1(kept))) << kept;
}

// With the answer set to No, each of the three clear calls asks once, returns false and changes
// nothing. With no Favorites folder, the call returns without asking.
TEST_F(CleanToolsTest, NoChangesNothingAndWithoutAFolderNothingIsAsked)
{
    MakeFavorites();
    m_answer = QMessageBox::No;
    EXPECT_FALSE(m_tools.ClearIEFavorites());
    EXPECT_TRUE(Exists("fav/a.url"));

    // The list is saved to m_settings first, so a refused clear has something stored to keep.
    CRecentFileList recent;
    recent.Add(QStringLiteral("/r.kt"));
    recent.Save(m_settings);
    EXPECT_FALSE(m_tools.ClearRecentFiles(recent));
    // The in-memory list also keeps its entry after the refusal.
    EXPECT_EQ(recent.Files(), QStringList{"/r.kt"});
    m_settings.WriteProfileInt(QStringLiteral("SystemOption"), QStringLiteral("CloseWnd"), 1);
    EXPECT_FALSE(m_tools.ClearRegistryInfo());
    EXPECT_TRUE(m_settings.HasProfileValue(QStringLiteral("SystemOption"), QStringLiteral("CloseWnd")));
    // One prompt from each of ClearIEFavorites, ClearRecentFiles and ClearRegistryInfo.
    EXPECT_EQ(m_messages.size(), 3) << "each asked first";

    m_messages.clear();
    // The path "none" was never created, so no prompt appears and m_messages stays empty.
    m_foreign.WriteString(kShellFolders, QStringLiteral("Favorites"), m_dir.FilePath("none"));
    EXPECT_FALSE(m_tools.ClearIEFavorites());
    EXPECT_TRUE(m_messages.isEmpty());
}

// With the default answer Yes, ClearRecentFiles empties both the list in memory and its stored
// copy, which reloading confirms.
TEST_F(CleanToolsTest, ClearingTheSettingsLeavesOtherProgramsKeysAndTheDocumentPassword)
{
    CRecentFileList recent;
    recent.Add(QStringLiteral("/r.kt"));
    recent.Add(QStringLiteral("/s.kt"));
    recent.Save(m_settings);
    EXPECT_TRUE(m_tools.ClearRecentFiles(recent));
    EXPECT_TRUE(recent.IsEmpty());
    EXPECT_FALSE(m_settings.HasProfileValue(QStringLiteral("Recent File List"), QStringLiteral("File1")));
    CRecentFileList reloaded;
    reloaded.Load(m_settings);
    EXPECT_TRUE(reloaded.IsEmpty());

    const QString options = QStringLiteral("SystemOption");
    m_settings.WriteProfileInt(options, QStringLiteral("RecentFileNum"), 3);
    m_secrets.WriteSecret(options, QStringLiteral("Passwd"), QStringLiteral("proxy"));
    m_secrets.WriteSecret(QStringLiteral("DefTypeProperty"), QStringLiteral("Pwd"), QStringLiteral("folder"));
    m_secrets.WriteSecret(options, QStringLiteral("DBPassword"), QStringLiteral("files"));
    // An entry under the menu extension key, which lies outside the program's own settings key.
    m_foreign.WriteString(CIEMenuExtDlg::kMenuExtKey + QStringLiteral("Entry"), QString(),
                          QStringLiteral("x"));
    // The whole root key goes, so reading RecentFileNum falls back to the default of 10.
    EXPECT_TRUE(m_tools.ClearRegistryInfo());
    EXPECT_FALSE(m_registry.KeyExists(HKEY_CURRENT_USER, CSettingsStore::RootKey()));
    EXPECT_EQ(m_settings.GetProfileInt(options, QStringLiteral("RecentFileNum"), 10), 10);
    // Both the proxy password and the folder password are erased, while DBPassword, the document
    // password, keeps its value.
    EXPECT_EQ(m_secrets.ReadSecret(options, QStringLiteral("Passwd")), QString());
    EXPECT_EQ(m_secrets.ReadSecret(QStringLiteral("DefTypeProperty"), QStringLiteral("Pwd")), QString());
    EXPECT_EQ(m_secrets.ReadSecret(options, QStringLiteral("DBPassword")), QStringLiteral("files"));
    QStringList entries;
    // EnumSubKeys returns the count; the one entry proves the clear left the other key alone.
    EXPECT_EQ(m_foreign.EnumSubKeys(CIEMenuExtDlg::kMenuExtKey, entries), 1);
}

// Trace: row 1 is Be/ta; No keeps it, Yes deletes it. Row 1 is then Delta, whose subkey makes the
// delete fail with a message. Row 2 is then Gamma. This leaves Alpha and Delta.
TEST_F(CleanToolsTest, TheMenuManagerDeletesTheRowsItShowsAfterAskingAndKeepsARefusedOne)
{
    for (const char* name : {"Gamma", "Be/ta", "Alpha", "Delta"})
        m_foreign.WriteString(CIEMenuExtDlg::kMenuExtKey + QLatin1String(name), QString(),
                              QStringLiteral("x"));
    // An entry with a key of its own below: the registry refuses to delete it.
    m_foreign.WriteString(CIEMenuExtDlg::kMenuExtKey + QStringLiteral("Delta\\Sub"), QString(),
                          QStringLiteral("x"));
    CIEMenuExtDlg dialog(m_foreign);
    QListWidget* list = dialog.List();
    const auto rows = [list] {
        QStringList texts;
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    };
    // The dialog lists the entries sorted, whatever order they were written in, and keeps the
    // slash in Be/ta.
    ASSERT_EQ(rows(), (QStringList{"Alpha", "Be/ta", "Delta", "Gamma"}));
    const auto keys = [this] {
        QStringList names;
        m_foreign.EnumSubKeys(CIEMenuExtDlg::kMenuExtKey, names);
        // Sorted, so that the comparison does not depend on the order in which EnumSubKeys reports
        // keys.
        names.sort();
        return names;
    };

    list->setCurrentRow(1);
    m_answer = QMessageBox::No;
    EXPECT_FALSE(dialog.DeleteSelected());
    // Four top-level keys: Delta\Sub lies below Delta and is not counted at this level.
    EXPECT_EQ(keys().size(), 4);
    m_answer = QMessageBox::Yes;
    EXPECT_TRUE(dialog.DeleteSelected());
    list->setCurrentRow(1); // now Delta, which refuses
    EXPECT_FALSE(dialog.DeleteSelected());
    EXPECT_EQ(m_messages.last(), QStringLiteral("\"Delta\" could not be deleted."));
    list->setCurrentRow(2);
    EXPECT_TRUE(dialog.DeleteSelected());
    EXPECT_EQ(rows(), (QStringList{"Alpha", "Delta"}));
    EXPECT_EQ(keys(), (QStringList{"Alpha", "Delta"}));
    // RefreshList reads the key again and returns the number of rows, which matches the two keys
    // left.
    EXPECT_EQ(dialog.RefreshList(), 2);
}

} // namespace
