/*
 * Tests the XDG desktop helpers. They quote an argument for a desktop entry's Exec line and turn
 * an Exec line into a browser command with a quoted %1 slot. They also write and remove an
 * autostart entry under XDG_CONFIG_HOME, and find a user directory from user-dirs.dirs. Each test
 * points HOME and XDG_CONFIG_HOME at a temporary directory through CScopedEnv, so CXdgDesktop
 * reads and writes only there.
 */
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
    // Quotes are added only for a blank or a reserved character. A percent sign is doubled rather
    // than quoted. Inside quotes, a double quote, dollar, backtick and backslash each get a
    // backslash. An empty argument becomes a pair of quotes so it still counts as one.
    for (const auto& c : cases)
        EXPECT_EQ(kestro::desktop::QuoteExecArgument(c.argument), c.quoted) << c.argument;
}

TEST(DesktopTest, BrowserCommandTakesTheAddressWhereTheEntryWantsIt)
{
    using kestro::desktop::BrowserCommandFromExec;
    // The %u or %U field code becomes a quoted %1. Other codes such as %i are dropped, and a line
    // without a field code gets the slot appended. An empty Exec line gives an empty command.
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
    // The program path has a blank, so the Exec line must quote it.
    const QString program = home.FilePath("my kestro");
    ASSERT_TRUE(testsupport::WriteFile(program, "#!/bin/sh\n"));

    QString error;
    ASSERT_TRUE(desktop.WriteAutostartEntry("Kestro", program, &error)) << error.toStdString();
    const QString path = home.FilePath("autostart/Kestro.desktop");
    ASSERT_EQ(CXdgDesktop::AutostartPath("Kestro"), path);
    const QString text = QString::fromUtf8(testsupport::ReadFile(path));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    // The quoted program path sits on an Exec line of its own.
    EXPECT_TRUE(text.contains("\nExec=\"" + program + "\"\n")) << text.toStdString();

    // An empty program path is refused.
    EXPECT_FALSE(desktop.WriteAutostartEntry("Kestro", "", &error));
    // Slashes and dots in the name become underscores, which keeps the file inside the autostart
    // directory: the three such characters in '../x' give '___x'.
    EXPECT_EQ(CXdgDesktop::AutostartPath("../x"), home.FilePath("autostart/___x.desktop"));
    ASSERT_TRUE(desktop.RemoveAutostartEntry("Kestro", &error));
    EXPECT_FALSE(QFile::exists(path));
    // Removing an entry that is already gone still reports success.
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
    // $HOME in the list expands to the HOME variable.
    EXPECT_EQ(CXdgDesktop().UserDirectory("DESKTOP"), home.FilePath("Schreibtisch"));
}

// The folder as the list writes it, under a home and a config directory with blanks in their
// paths, which xdg-user-dir takes apart.
TEST(DesktopTest, UserDirectoryIsReadFromTheListUnderAPathWithBlanks)
{
    CTempDir temp;
    const QString home = temp.FilePath("my home");
    const QString config = temp.FilePath("my config dir");
    ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(config));
    CScopedEnv homeEnv("HOME", home.toUtf8());
    CScopedEnv configEnv("XDG_CONFIG_HOME", config.toUtf8());
    const struct
    {
        const char* list;
        const char* name;
        QString directory;
    } cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Bureau partagé\"\n", "DESKTOP", home + "/Bureau partagé"},
        {"# XDG_DESKTOP_DIR=\"$HOME/old\"\n  XDG_DESKTOP_DIR = \"/srv/desk top/\"\n", "DESKTOP",
         "/srv/desk top"},
        {"XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", "DESKTOP", home + "/b"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Docs \\\"q\\\"\"\n", "DOCUMENTS", home + "/Docs \"q\""},
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", "DESKTOP", home},
        {"XDG_DESKTOP_DIRS=\"$HOME/no\"\nXDG_DESKTOP_DIR=relative\nXDG_DESKTOP_DIR=\"$HOMEX/no\"\n"
         "XDG_MUSIC_DIR=\"$HOME/Musik\"\n",
         "MUSIC", home + "/Musik"},
        {"XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/open\n", "DESKTOP", home + "/a"},
    };
    // Rows in order: non-ASCII text is kept; comment lines are skipped, blanks around '=' are
    // allowed and a trailing slash is dropped; the last of repeated lines wins; escaped quotes are
    // unescaped; a bare $HOME gives the home itself. Near-miss names, unquoted values and $HOMEX
    // are ignored, and so is a line with no closing quote, which leaves the earlier value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        ASSERT_TRUE(testsupport::WriteFile(config + "/user-dirs.dirs", c.list));
        EXPECT_EQ(CXdgDesktop().UserDirectory(c.name), c.directory);
    }
    // A name the list leaves out: the desktop falls back to the toolkit's, the others to none.
    ASSERT_TRUE(testsupport::WriteFile(config + "/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"));
    // With no DESKTOP line the result is the home's Desktop folder; another missing name gives an
    // empty string.
    EXPECT_EQ(CXdgDesktop().UserDirectory("DESKTOP"), home + "/Desktop");
    EXPECT_EQ(CXdgDesktop().UserDirectory("DOCUMENTS"), QString());
}

} // namespace
