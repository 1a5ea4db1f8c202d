/*
 * Tests CBMFileInfo, the sorted CBMFileInfoArray and its FindFiles search, the CBMFileWalker
 * callback walk, and kestro::IsSameFile against a small real tree in a temporary directory.
 * FileTreeTest rebuilds the same tree for each test, including a symbolic link to Sub1 that
 * neither search lists. The expectations fix the visiting order. FindFiles puts a directory's
 * subdirectories, each followed by its contents, before its files, while the walker reports a
 * directory's files before its subdirectories. In both, names sort case-insensitively. A recording
 * walker subclass captures each callback, so a test can compare the order.
 */
#include "foundation/util/BMFileInfo.h"
#include "foundation/util/BMFileWalker.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

using testsupport::CTempDir;

namespace {

// root: a.url, b.URL, C.txt, Sub1/{y.url, deeper/z.Url}, sub2/x.url, link -> Sub1
class FileTreeTest : public ::testing::Test
{
protected:
    // Each file holds as many 'x' bytes as its relative name has characters, so Sub1/y.url holds
    // 10 bytes.
    void SetUp() override
    {
        QDir().mkpath(Path("Sub1/deeper"));
        QDir().mkpath(Path("sub2"));
        for (const char* name : {"b.URL", "C.txt", "a.url", "Sub1/y.url", "Sub1/deeper/z.Url", "sub2/x.url"})
            ASSERT_TRUE(testsupport::WriteFile(Path(name), QByteArray(QString(name).size(), 'x')));
        // "link" is a symbolic link to Sub1. The searches below never list it, while IsSameFile
        // resolves through it.
        ASSERT_TRUE(QFile::link(Path("Sub1"), Path("link")));
    }
    // The trailing '/' lets Relative strip the root cleanly and matches the walker's m_strRoot.
    QString Root() const { return m_dir.Path() + '/'; }
    QString Path(const QString& name) const { return Root() + name; }
    QString Relative(const QString& path) const { return path.mid(Root().size()); }

    CTempDir m_dir;
};

// Records each callback, prefixed F: or D:, in call order. The OnFile result can be set so that a
// test can refuse files.
class CRecordingWalker : public CBMFileWalker
{
public:
    using CBMFileWalker::CBMFileWalker;
    bool OnFile(const QString& directory, const QString& name) override
    {
        // The walker passes the directory with a trailing '/', so plain concatenation gives the
        // full path.
        m_visits << "F:" + directory + name;
        return m_bFileResult;
    }
    bool OnDirectory(const QString& path) override
    {
        m_visits << "D:" + path;
        return true;
    }
    QStringList m_visits;
    bool m_bFileResult = true;
};

} // namespace

TEST_F(FileTreeTest, FindFilesOrderAndCounts)
{
    struct Case
    {
        const char* pattern;
        bool recurse;
        bool includeDirectories;
        QStringList expected;
    };
    // "*.url" also matches .URL and .Url. With includeDirectories, directories are listed even if
    // the pattern does not match them, and each one precedes its contents. All subdirectories come
    // before the files of the same level, so a.url follows sub2/x.url.
    const Case cases[] = {
        {"*.url", true, false, {"Sub1/deeper/z.Url", "Sub1/y.url", "sub2/x.url", "a.url", "b.URL"}},
        {"*.url", false, false, {"a.url", "b.URL"}},
        {"*.URL", false, true, {"Sub1", "sub2", "a.url", "b.URL"}},
        {"*",
         true,
         true,
         {"Sub1", "Sub1/deeper", "Sub1/deeper/z.Url", "Sub1/y.url", "sub2", "sub2/x.url", "a.url", "b.URL",
          "C.txt"}},
    };
    for (const Case& c : cases) {
        CBMFileInfoArray files;
        std::atomic<int> counter = 0;
        // The return value, the array size and the counter must all agree on the number of entries
        // added.
        const int added = files.FindFiles(m_dir.Path(), c.pattern, c.recurse, FileSortNone,
                                          c.includeDirectories, nullptr, &counter);
        QStringList got;
        for (const CBMFileInfo& info : files)
            got << Relative(info.m_strPath);
        EXPECT_EQ(c.expected, got) << c.pattern;
        EXPECT_EQ(c.expected.size(), added);
        EXPECT_EQ(c.expected.size(), counter.load());
    }
}

TEST_F(FileTreeTest, FindFilesStopsAndMissingDirectoryAddsNothing)
{
    CBMFileInfoArray files;
    const std::atomic<bool> stop = true;
    // The flag is tested after each entry: Sub1 lists "deeper" first, and its files never come.
    EXPECT_EQ(1, files.FindFiles(Path("Sub1"), "*.url", true, FileSortNone, true, &stop));
    // Without directories and recursion, the set flag ends the search before any file is added.
    EXPECT_EQ(0, files.FindFiles(m_dir.Path(), "*.url", false, FileSortNone, false, &stop));
    // A missing root adds nothing, which leaves the one earlier entry as the array's only content.
    EXPECT_EQ(0, files.FindFiles(Path("missing"), "*", true, FileSortNone, true));
    ASSERT_EQ(1, files.GetSize());
    EXPECT_EQ(Path("Sub1/deeper"), files[0].m_strPath);
}

TEST_F(FileTreeTest, FileInfoFromPath)
{
    CBMFileInfo info;
    // A missing path marks the record invalid and clears its path.
    info.LoadFromPath(Path("missing.txt"), 3);
    EXPECT_EQ(kFileAttributeInvalid, info.m_dwAttributes);
    EXPECT_TRUE(info.m_strPath.isEmpty());

    info.LoadFromPath(Path("Sub1/y.url"), 3);
    EXPECT_EQ(Path("Sub1/y.url"), info.m_strPath);
    EXPECT_EQ(3, info.m_nTag);
    EXPECT_EQ(10u, info.m_nSize);
    EXPECT_EQ(kFileAttributeNormal, info.m_dwAttributes);
    EXPECT_GT(info.m_tWritten, 0);
    EXPECT_EQ(QString("y"), info.GetTitle());
    EXPECT_EQ(QString(".url"), info.GetExtension());
    EXPECT_EQ(QString("y.url"), info.GetFileName());

    info.LoadFromPath(Path("Sub1"), 0);
    EXPECT_EQ(kFileAttributeDirectory, info.m_dwAttributes & kFileAttributeDirectory);
    // GetTitle drops only the last extension and ignores dots in directory names. A name without a
    // dot has an empty extension.
    info.m_strPath = "/a.b/archive.tar.gz";
    EXPECT_EQ(QString("archive.tar"), info.GetTitle());
    info.m_strPath = "/a.b/README";
    EXPECT_EQ(QString(), info.GetExtension());
}

// AddSorted inserts where the given order places the record, while FileSortNone keeps insertion
// order.
TEST(FileInfoArrayTest, AddSortedOrders)
{
    struct Case
    {
        int order;
        QList<int> sizes;
        QList<int> expected;
    };
    const Case cases[] = {
        {FileSortSizeAscending, {30, 10, 20}, {10, 20, 30}},
        {FileSortSizeDescending, {30, 10, 20}, {30, 20, 10}},
        {FileSortNone, {30, 10, 20}, {30, 10, 20}},
    };
    for (const Case& c : cases) {
        CBMFileInfoArray array;
        for (int size : c.sizes) {
            CBMFileInfo info;
            info.m_nSize = size;
            array.AddSorted(info, c.order);
        }
        QList<int> got;
        for (const CBMFileInfo& info : array)
            got << int(info.m_nSize);
        EXPECT_EQ(c.expected, got) << c.order;
    }

    // Paths compare by case; a new record goes before an equal one.
    CBMFileInfoArray paths;
    for (const char* path : {"b", "a", "c", "B"}) {
        CBMFileInfo info;
        info.m_strPath = path;
        paths.AddSorted(info, FileSortPathDescending);
    }
    CBMFileInfo equal;
    equal.m_strPath = "b";
    equal.m_nTag = 9;
    // The returned 1 is the index the new record took. It goes before the existing "b", and that
    // "b" moves to index 2. Because 'B' sorts below 'a', "B" stays last in descending order.
    EXPECT_EQ(1, paths.AddSorted(equal, FileSortPathDescending));
    QStringList got;
    for (const CBMFileInfo& info : paths)
        got << info.m_strPath;
    EXPECT_EQ((QStringList{"c", "b", "b", "a", "B"}), got);
    EXPECT_EQ(9, paths[1].m_nTag);
}

// The walker counts 5 files and 3 directories. It never enters the link, and it reports each
// directory with a trailing '/'.
TEST_F(FileTreeTest, WalkerVisitsFilesThenDirectories)
{
    CRecordingWalker walker(m_dir.Path(), "*.url");
    EXPECT_EQ(Root(), walker.m_strRoot);
    walker.m_bRecurse = true;
    EXPECT_TRUE(walker.Run());
    const QStringList expected{"F:" + Path("a.url"),        "F:" + Path("b.URL"),
                               "D:" + Path("Sub1/"),        "F:" + Path("Sub1/y.url"),
                               "D:" + Path("Sub1/deeper/"), "F:" + Path("Sub1/deeper/z.Url"),
                               "D:" + Path("sub2/"),        "F:" + Path("sub2/x.url")};
    EXPECT_EQ(expected, walker.m_visits);
    EXPECT_EQ(5, walker.m_nFileCount);
    EXPECT_EQ(3, walker.m_nDirCount);
}

TEST_F(FileTreeTest, WalkerStopsAndFileResultEndsOnlyTheFilePass)
{
    // Even with m_bStop set beforehand, one file and one directory are reported before the walk
    // ends, and Run still returns true.
    CRecordingWalker stopped(m_dir.Path(), "*.url");
    stopped.m_bRecurse = true;
    stopped.m_bStop = true;
    EXPECT_TRUE(stopped.Run());
    EXPECT_EQ((QStringList{"F:" + Path("a.url"), "D:" + Path("Sub1/")}), stopped.m_visits);

    // A false from OnFile ends only that directory's file pass. The top-level directories are
    // still reported, but without m_bRecurse they are not entered.
    CRecordingWalker refusing(m_dir.Path(), "*.url");
    refusing.m_bFileResult = false;
    EXPECT_TRUE(refusing.Run());
    EXPECT_EQ((QStringList{"F:" + Path("a.url"), "D:" + Path("Sub1/"), "D:" + Path("sub2/")}),
              refusing.m_visits);

    CRecordingWalker missing(Path("missing"), "*");
    // A missing root makes Run fail and counts no files.
    EXPECT_FALSE(missing.Run());
    EXPECT_EQ(0, missing.m_nFileCount);
}

TEST_F(FileTreeTest, TwoPathsNameOneFileByItsDeviceAndInode)
{
    // Creates a second hard name for a.url, and link() returns 0 on success.
    ASSERT_TRUE(::link(QFile::encodeName(Path("a.url")).constData(),
                       QFile::encodeName(Path("hard.url")).constData()) == 0);
    const struct
    {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"a.url", "a.url", true},           {"a.url", "./sub2/../a.url", true}, // another spelling
        {"Sub1/y.url", "link/y.url", true},                            // through a link to its directory
        {"a.url", "hard.url", true},                                   // a second name of the same file
        {"a.url", "b.URL", false},          {"a.url", "A.URL", false}, // names are case-sensitive here
        {"a.url", "missing.kt", false},                                // one of them does not exist
        {"new/x.kt", "new/./x.kt", true},                              // neither exists yet
        {"new/x.kt", "new/y.kt", false},
    };
    // When neither path exists, differently spelled forms of the same path still match. When only
    // one exists, the two never match.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
        EXPECT_EQ(kestro::IsSameFile(Path(c.a), Path(c.b)), c.same);
        // Each pair is checked in both orders, so the comparison must be symmetric.
        EXPECT_EQ(kestro::IsSameFile(Path(c.b), Path(c.a)), c.same);
    }
    // Two empty paths never name the same file.
    EXPECT_FALSE(kestro::IsSameFile(QString(), QString()));
}
