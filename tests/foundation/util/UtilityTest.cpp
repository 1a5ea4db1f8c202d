#include "foundation/util/Utility.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QListWidget>

#include <algorithm>

using testsupport::CTempDir;

TEST(CreateShortcutTest, WritesExecutableLauncherWithQuotedTarget)
{
    CTempDir dir;
    const QString link = dir.FilePath("Kestro.desktop");
    testsupport::WriteFile(link, "old contents");

    ASSERT_EQ(0, CreateShortcut("/opt/my apps/kes$tro\"x%", link, "Kestro(Kestro1.0) shortcut!\nsecond"));

    const QString text = QString::fromUtf8(testsupport::ReadFile(link));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nName=Kestro\n"));
    EXPECT_TRUE(text.contains("\nComment=Kestro(Kestro1.0) shortcut!\\nsecond\n"));
    // Quoted, with $ and " escaped (the backslash doubled by the string rule) and % doubled.
    EXPECT_TRUE(text.contains("\nExec=\"/opt/my apps/kes\\\\$tro\\\\\"x%%\"\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("old contents"));
    EXPECT_TRUE(QFile::permissions(link) & QFile::ExeOwner);
}

TEST(CreateShortcutTest, FailsWhenTheFileCannotBeWritten)
{
    CTempDir dir;
    EXPECT_NE(0, CreateShortcut("/bin/true", dir.FilePath("missing/Kestro.desktop"), "d"));
    EXPECT_NE(0, CreateShortcut("", dir.FilePath("Kestro.desktop"), "d"));
}
