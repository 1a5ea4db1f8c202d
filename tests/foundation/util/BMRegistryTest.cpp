/*
 * Tests the registry wrapper over an in-memory registry and a desktop interface. The fixture gives
 * the same registry and fake desktop to both a current-user wrapper and a local-machine wrapper,
 * so a test can check what one hive sees of the other's writes. Some reads fall back to the
 * desktop when the registry holds no value. Writes under the machine's Run key are mirrored to the
 * desktop's autostart entries. One test uses CXdgDesktop with XDG_CONFIG_HOME moved to a temporary
 * directory.
 */
#include "foundation/util/BMRegistry.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/shell/FakeDesktop.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

const QString kRun = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\");
const QString kShellFolders =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\");
const QString kHttpOpen = QStringLiteral("SOFTWARE\\Classes\\http\\shell\\open\\command");

struct SRegistryFixture
{
    CMemoryRegistry registry;
    CFakeDesktop desktop;
    // The two wrappers share the registry and the desktop; only the hive differs.
    CBMRegistry user{HKEY_CURRENT_USER, registry, desktop};
    CBMRegistry machine{HKEY_LOCAL_MACHINE, registry, desktop};
};

TEST(BMRegistryTest, StringsOfAnyLengthReadBackAndMissingOnesLeaveTheText)
{
    SRegistryFixture f;
    // A 5000-character value checks that long strings read back whole.
    const QString longText(5000, u'x');
    ASSERT_TRUE(f.user.WriteString("Software\\Test", "Long", longText));
    ASSERT_TRUE(f.user.WriteString("Software\\Test", "Empty", ""));
    // Failed reads must leave out as it was.
    QString out = "unchanged";
    EXPECT_FALSE(f.user.ReadString("Software\\Test", "Missing", out));
    EXPECT_FALSE(f.user.ReadString("Software\\Nowhere", "Long", out));
    EXPECT_EQ(out, "unchanged");
    // Key paths and value names match regardless of case.
    ASSERT_TRUE(f.user.ReadString("software\\test", "long", out));
    EXPECT_EQ(out, longText);
    // An empty value exists and reads back as empty, unlike a missing one.
    ASSERT_TRUE(f.user.ReadString("Software\\Test", "Empty", out));
    EXPECT_EQ(out, "");
    // The user's value is not visible from the machine hive.
    EXPECT_FALSE(f.machine.ReadString("Software\\Test", "Long", out));
}

TEST(BMRegistryTest, DeletesAndEnumerations)
{
    SRegistryFixture f;
    f.user.WriteString("Software\\MenuExt\\Open &Kestro", "", "a");
    f.user.WriteString("Software\\MenuExt\\Open &Kestro\\Inner", "", "b");
    f.user.WriteString("Software\\MenuExt\\Plain", "", "c");
    f.user.WriteString("Software\\TypedURLs", "url1", "http://a/");
    f.user.WriteString("Software\\TypedURLs", "url2", "http://b/");

    // EnumSubKeys appends to the list it is given and returns only the number of names it added.
    QStringList names{"kept"};
    EXPECT_EQ(f.user.EnumSubKeys("Software\\MenuExt\\", names), 2);
    EXPECT_EQ(names, (QStringList{"kept", "Open &Kestro", "Plain"}));
    // EnumValues overwrites an existing entry's type, so url1 turns from Dword to String.
    QMap<QString, ERegType> types{{"url1", ERegType::Dword}};
    QStringList valueNames;
    EXPECT_EQ(f.user.EnumValues("Software\\TypedURLs", &types, &valueNames), 2);
    EXPECT_EQ(types.value("url1"), ERegType::String);
    EXPECT_EQ(valueNames, (QStringList{"url1", "url2"}));
    EXPECT_EQ(f.user.EnumValues("Software\\Missing", &types, nullptr), 0);
    // MenuExt has subkeys but no values of its own, so it counts 0.
    EXPECT_EQ(f.user.EnumValues("Software\\MenuExt", nullptr, nullptr), 0);

    // A key that still has a subkey is not deleted; a leaf key is, matched without regard to case.
    EXPECT_FALSE(f.user.DeleteKey("Software\\MenuExt", "Open &Kestro"));
    EXPECT_TRUE(f.user.DeleteKey("Software\\MenuExt", "plain"));
    EXPECT_EQ(f.user.DeleteTree("Software\\MenuExt"), ERegResult::Success);
    names.clear();
    // Only TypedURLs is left under Software.
    EXPECT_EQ(f.user.EnumSubKeys("Software", names), 1);
    EXPECT_TRUE(f.user.DeleteValue("Software\\TypedURLs", "URL1"));
    EXPECT_EQ(f.user.EnumValues("Software\\TypedURLs", nullptr, nullptr), 1);
}

TEST(BMRegistryTest, DesktopAnswersWhileTheRegistryHoldsNoValue)
{
    SRegistryFixture f;
    // The fake desktop can answer with a user directory by name, the applications directory and
    // the browser command.
    f.desktop.m_userDirectories.insert("DESKTOP", "/home/u/Desktop");
    f.desktop.m_strApplications = "/home/u/.local/share/applications";
    f.desktop.m_strBrowser = "browser \"%1\"";

    QString out;
    // Neither value was written, so these answers come from the desktop.
    ASSERT_TRUE(f.user.ReadString(kShellFolders, "Desktop", out));
    EXPECT_EQ(out, "/home/u/Desktop");
    ASSERT_TRUE(f.user.ReadString(kShellFolders, "Start Menu", out));
    EXPECT_EQ(out, "/home/u/.local/share/applications");
    ASSERT_TRUE(f.machine.ReadString(kHttpOpen, "", out));
    EXPECT_EQ(out, "browser \"%1\"");
    out.clear();
    // Favorites has no desktop answer; out was cleared first, so its staying empty shows it was
    // left alone.
    EXPECT_FALSE(f.user.ReadString(kShellFolders, "Favorites", out));
    EXPECT_FALSE(f.user.ReadString(kHttpOpen, "", out)); // only the machine's key has a meaning
    EXPECT_EQ(out, "");

    // A written value wins over the desktop's answer.
    f.user.WriteString(kShellFolders, "Desktop", "/elsewhere");
    ASSERT_TRUE(f.user.ReadString(kShellFolders, "Desktop", out));
    EXPECT_EQ(out, "/elsewhere");
}

TEST(BMRegistryTest, RunValueIsMirroredAsAnAutostartEntry)
{
    testsupport::CTempDir home;
    // With XDG_CONFIG_HOME pointing at the temporary directory, the autostart entry is written
    // under it.
    CScopedEnv config("XDG_CONFIG_HOME", home.Path().toUtf8());
    CMemoryRegistry registry;
    CXdgDesktop desktop;
    CBMRegistry machine(HKEY_LOCAL_MACHINE, registry, desktop);
    const QString entry = home.FilePath("autostart/Kestro.desktop");

    ASSERT_TRUE(machine.WriteString(kRun, "Kestro", "/usr/bin/kestro"));
    // The command becomes the entry's Exec line.
    EXPECT_TRUE(testsupport::ReadFile(entry).contains("\nExec=/usr/bin/kestro\n"));
    QString out;
    ASSERT_TRUE(machine.ReadString(kRun, "Kestro", out));
    EXPECT_EQ(out, "/usr/bin/kestro");
    // The lowercased key path still matches the Run key and removes the entry file.
    ASSERT_TRUE(machine.DeleteValue(kRun.toLower(), "Kestro"));
    EXPECT_FALSE(QFile::exists(entry));
    // Deleting a value that is already gone still reports true.
    EXPECT_TRUE(machine.DeleteValue(kRun, "Kestro"));

    // The same value under the user's hive has no meaning here.
    CBMRegistry user(HKEY_CURRENT_USER, registry, desktop);
    ASSERT_TRUE(user.WriteString(kRun, "Kestro", "/usr/bin/kestro"));
    EXPECT_FALSE(QFile::exists(entry));
}

TEST(BMRegistryTest, FailedAutostartWriteIsReported)
{
    SRegistryFixture f;
    // While the desktop fails, both the write and the delete report false.
    f.desktop.m_bAutostartFails = true;
    EXPECT_FALSE(f.machine.WriteString(kRun, "Kestro", "/usr/bin/kestro"));
    EXPECT_FALSE(f.machine.DeleteValue(kRun, "Kestro"));
    f.desktop.m_bAutostartFails = false;
    EXPECT_TRUE(f.machine.WriteString(kRun, "Kestro", "/usr/bin/kestro"));
    // Once the desktop works again, it records the command under the value's name.
    EXPECT_EQ(f.desktop.m_autostart.value("Kestro"), "/usr/bin/kestro");
}

} // namespace
