/*
 * Tests that CBMShortcut writes launcher files into folders it takes from a fake desktop and an
 * in-memory registry. The fixture points the desktop's DESKTOP folder and its applications folder
 * into a temporary home, and creates only the Desktop folder. One test checks the desktop and menu
 * launchers, and that a repeated menu launcher leaves a single file. The other checks that no
 * known folder means no file, and that a registry Shell Folders value takes precedence.
 */
#include "foundation/util/BMShortcut.h"
#include "foundation/util/Utility.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/shell/FakeDesktop.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

struct SShortcutFixture
{
    SShortcutFixture()
    {
        desktop.m_userDirectories.insert("DESKTOP", home.FilePath("Desktop"));
        desktop.m_strApplications = home.FilePath(".local/share/applications");
        QDir().mkpath(home.FilePath("Desktop"));
    }
    testsupport::CTempDir home;
    CMemoryRegistry registry;
    CFakeDesktop desktop;
    // Built last because it takes the registry and the desktop, and members are constructed in
    // declaration order.
    CBMShortcut shortcut{registry, desktop};
};

TEST(BMShortcutTest, DesktopAndMenuLaunchersStartThisProgram)
{
    SShortcutFixture f;
    const QString onDesktop = f.home.FilePath("Desktop/Kestro.desktop");
    // A stale file is placed first, so the header check below proves the launcher overwrites it.
    ASSERT_TRUE(testsupport::WriteFile(onDesktop, "old"));
    ASSERT_TRUE(f.shortcut.CreateDesktopShortcut());
    const QString text = QString::fromUtf8(testsupport::ReadFile(onDesktop));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]"));
    EXPECT_TRUE(text.contains("Kestro(Kestro1.0) shortcut!"));
    EXPECT_TRUE(text.contains(QFileInfo(GetModuleFilePath()).fileName()));

    // The menu holds one entry, the registered one, whether it was there already or not.
    const QString menu = f.home.FilePath(".local/share/applications");
    const QByteArray registered = "[Desktop Entry]\nType=Application\nName=Kestro\nMimeType=x;\n";
    // The first pass creates the entry and the second proves that a rerun replaces it instead of
    // adding a file.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(f.shortcut.CreateStartMenuShortcut(registered));
        EXPECT_EQ(QDir(menu).entryList(QDir::Files), QStringList{"kestro.desktop"});
        EXPECT_EQ(testsupport::ReadFile(menu + "/kestro.desktop"), registered);
    }
    // An empty entry is refused.
    EXPECT_FALSE(f.shortcut.CreateStartMenuShortcut({}));
}

TEST(BMShortcutTest, NoFolderMeansNoLauncher)
{
    SShortcutFixture f;
    // With no DESKTOP folder known, both launchers fail and nothing lands in the home folder.
    f.desktop.m_userDirectories.clear();
    EXPECT_FALSE(f.shortcut.CreateDesktopShortcut());
    EXPECT_FALSE(f.shortcut.CreateQuickLaunchShortcut());
    EXPECT_TRUE(QDir(f.home.Path()).entryList(QDir::Files).isEmpty());

    // A folder set in the registry wins over the desktop's.
    f.registry.SetValue(HKEY_CURRENT_USER,
                        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Desktop",
                        SRegValue::String(f.home.Path()));
    // The registry names the home itself, so the launcher appears directly in it.
    ASSERT_TRUE(f.shortcut.CreateDesktopShortcut());
    EXPECT_TRUE(QFile::exists(f.home.FilePath("Kestro.desktop")));
}

} // namespace
