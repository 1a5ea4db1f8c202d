#include "platform/shell/Desktop.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using testsupport::CTempDir;

namespace {

TEST(DesktopTest, ExecArgumentsAreQuotedOnlyWhenTheyMustBe)
{
    const struct
    {
        const char* argument;
        const char* quoted;
    } cases[] = {
        {"/usr/bin/kestro", "/usr/bin/kestro"},
        {"/opt/my apps/kestro", "\"/opt/my apps/kestro\""},
        {"50%", "50%%"},
        {"a\"b$c`d\\e", "\"a\\\"b\\$c\\`d\\\\e\""},
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kestro::desktop::QuoteExecArgument(c.argument), c.quoted) << c.argument;
}

TEST(DesktopTest, BrowserCommandTakesTheAddressWhereTheEntryWantsIt)
{
    using kestro::desktop::BrowserCommandFromExec;
    EXPECT_EQ(BrowserCommandFromExec("/usr/lib/firefox/firefox %u"), "/usr/lib/firefox/firefox \"%1\"");
    EXPECT_EQ(BrowserCommandFromExec("browser --new-window %U %i"), "browser --new-window \"%1\"");
    EXPECT_EQ(BrowserCommandFromExec("browser"), "browser \"%1\"");
    EXPECT_EQ(BrowserCommandFromExec(""), "");
}

TEST(DesktopTest, AutostartEntryIsWrittenAndRemovedInTheConfigDirectory)
{
    CTempDir home;
    CScopedEnv config("XDG_CONFIG_HOME", home.Path().toUtf8());
    CXdgDesktop desktop;
    const QString program = home.FilePath("my kestro");
    ASSERT_TRUE(testsupport::WriteFile(program, "#!/bin/sh\n"));

    QString error;
    ASSERT_TRUE(desktop.WriteAutostartEntry("Kestro", program, &error)) << error.toStdString();
    const QString path = home.FilePath("autostart/Kestro.desktop");
    ASSERT_EQ(CXdgDesktop::AutostartPath("Kestro"), path);
    const QString text = QString::fromUtf8(testsupport::ReadFile(path));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nExec=\"" + program + "\"\n")) << text.toStdString();

    EXPECT_FALSE(desktop.WriteAutostartEntry("Kestro", "", &error));
    EXPECT_EQ(CXdgDesktop::AutostartPath("../x"), home.FilePath("autostart/___x.desktop"));
    ASSERT_TRUE(desktop.RemoveAutostartEntry("Kestro", &error));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(desktop.RemoveAutostartEntry("Kestro", &error));
}

TEST(DesktopTest, UserDirectoryComesFromTheUsersDirectoryList)
{
    CTempDir home;
    CScopedEnv homeEnv("HOME", home.Path().toUtf8());
    CScopedEnv config("XDG_CONFIG_HOME", home.FilePath("config").toUtf8());
    ASSERT_TRUE(QDir().mkpath(home.FilePath("config")));
    ASSERT_TRUE(testsupport::WriteFile(home.FilePath("config/user-dirs.dirs"),
                                       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"));
    EXPECT_EQ(CXdgDesktop().UserDirectory("DESKTOP"), home.FilePath("Schreibtisch"));
}

} // namespace
