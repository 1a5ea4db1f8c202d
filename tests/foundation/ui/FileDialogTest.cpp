#include "foundation/ui/BMFileDialog.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QStringList>

namespace {

TEST(FileDialogTest, TheIconProviderAsksTheThemeOncePerKindOfFile)
{
    testsupport::CTempDir dir;
    const QStringList names{"a.txt", "b.txt", "page.htm", "other.htm", "doc.kt", "doc.kt-shm", "sub"};
    for (const QString& name : names) {
        if (name == QLatin1String("sub"))
            ASSERT_TRUE(QDir(dir.Path()).mkdir(name));
        else
            ASSERT_TRUE(testsupport::WriteFile(dir.FilePath(name), "x"));
    }
    QStringList asked;
    const CNameIconProvider provider([&asked](const QString& name, const QIcon& fallback) {
        asked << name;
        return fallback;
    });
    QSet<QString> kinds;
    QMimeDatabase mimes;
    // A folder that changes all the time has every file asked for again and again.
    for (int round = 0; round < 50; ++round) {
        for (const QString& name : names) {
            const QFileInfo info(dir.FilePath(name));
            if (!info.isDir())
                kinds.insert(mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name());
            EXPECT_FALSE(provider.icon(info).isNull()) << qPrintable(name);
            EXPECT_FALSE(provider.type(info).isEmpty()) << qPrintable(name);
        }
    }
    // Its own icon name, then its generic one, once a kind.
    EXPECT_EQ(asked.size(), 2 * kinds.size()) << qPrintable(asked.join(u' '));
    for (const QString& kind : kinds)
        EXPECT_EQ(asked.count(mimes.mimeTypeForName(kind).iconName()), 1) << qPrintable(kind);
    // Types still come from the name alone.
    EXPECT_EQ(provider.type(QFileInfo(dir.FilePath(QStringLiteral("page.htm")))),
              mimes.mimeTypeForName(QStringLiteral("text/html")).comment());
}

} // namespace
