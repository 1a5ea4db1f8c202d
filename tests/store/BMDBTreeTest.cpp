/*
 * Tests CBMDBTree, the store that keeps a tree of open document files and their folder rows. It
 * covers opening and closing files, loading folder levels, renaming, moving, dropping and deleting
 * folders, finding folders, counts, save-as and the selection history. Each test builds documents
 * from SQL through the StoreTest fixture and opens them into m_tree. It then checks both the
 * in-memory nodes and the rows read back from the file, while m_host records what the tree
 * reports: errors, beeps, progress, monitor state, selections and password prompts. Write
 * operations act on the current file, which SelectionChanged sets, so tests select a node before
 * changing it.
 */
#include "tests/store/StoreFixture.h"

#include "foundation/db/DocumentPassword.h"
#include "resources/TemplateDatabase.h"

#include <QFile>

namespace {

// A small tree:  News(1) > Daily(2) > Morning(3) > Early(4);  Tech(5) > Gone(6, 'D') > Child(7);
// Hidden(8, 'X');  Orphan(9) under a missing parent;  Zero(10).
QStringList SmallTree()
{
    // Rows give an id, a name, a parent id and an optional flag; Gone carries 'D' and Hidden
    // carries 'X', and Orphan points at parent 12345, which no row has.
    return {FolderSql(1, QStringLiteral("News"), 0),
            FolderSql(2, QStringLiteral("Daily"), 1),
            FolderSql(3, QStringLiteral("Morning"), 2),
            FolderSql(4, QStringLiteral("Early"), 3),
            FolderSql(5, QStringLiteral("Tech"), 0),
            FolderSql(6, QStringLiteral("Gone"), 5, QStringLiteral("D")),
            FolderSql(7, QStringLiteral("Child"), 6),
            FolderSql(8, QStringLiteral("Hidden"), 0, QStringLiteral("X")),
            FolderSql(9, QStringLiteral("Orphan"), 12345),
            FolderSql(10, QStringLiteral("Zero"), 0)};
}

// Reaches a loaded child by position; at() throws on a row out of range instead of reading past
// the vector.
CBMFolderNode* Child(CBMFolderNode* node, int row)
{
    return node->children.at(static_cast<size_t>(row)).get();
}

} // namespace

TEST_F(StoreTest, OpeningATemplateFileAddsItsRootAndMakesItCurrent)
{
    // A document with no extra SQL holds only the template's rows.
    const QString path = MakeDocument(QStringLiteral("a.kt"));
    ASSERT_TRUE(m_tree.OpenFile(path));
    ASSERT_EQ(m_tree.GetFiles().size(), 1u);
    EXPECT_EQ(m_tree.GetCurIndex(), 0);
    EXPECT_EQ(m_tree.GetCurFilePath(), path);
    EXPECT_EQ(m_tree.GetConnection()->GetPath(), path);
    CBMFolderNode* root = FileRoot(0);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, QStringLiteral("尚未命名文件"));
    EXPECT_EQ(m_tree.GetSelectedItem(), root);
    const DBTreeFile& file = m_tree.GetFiles()[0];
    EXPECT_EQ(file.modifyTimes, 0);
    EXPECT_TRUE(file.pendingModifyPassword.isEmpty());
    EXPECT_FALSE(file.monitor);
    EXPECT_EQ(file.monitorFolder, 0); // the template row leaves monitor_type_id NULL
    // The host is told once for each file that finishes loading.
    EXPECT_EQ(m_host.filesLoaded, 1);

    // A second file with a title, a counter and the monitor on becomes current.
    const QString second = MakeDocument(
        QStringLiteral("b.kt"), {QStringLiteral("update kt_file set file_title = '', modify_times = 7, "
                                                "enable_monitor_cb = 'Yes', monitor_type_id = 1000003, "
                                                "modify_pwd = 'abc'")});
    // The second file's row sets a counter, the monitor flag with its folder and a modify
    // password, and each is checked on its record below.
    ASSERT_TRUE(m_tree.OpenFile(second));
    EXPECT_EQ(m_tree.GetCurIndex(), 1);
    // An empty file_title gives the root a fallback name rather than an empty label.
    EXPECT_EQ(FileRoot(1)->name, QStringLiteral("Untitled file"));
    const DBTreeFile& b = m_tree.GetFiles()[1];
    EXPECT_EQ(b.modifyTimes, 7);
    EXPECT_TRUE(b.monitor);
    EXPECT_EQ(b.monitorFolder, 1000003);
    EXPECT_EQ(b.pendingModifyPassword, QStringLiteral("abc"));
    // The host gets one monitor report per opened file, in opening order: off for the first, on
    // for the second.
    EXPECT_EQ(m_host.monitor, (QList<bool>{false, true}));
}

TEST_F(StoreTest, OpenPasswordIsAskedOnlyForAnExactYWithADigest)
{
    struct Case
    {
        const char* flag;
        const char* digest;
        bool accept;
        bool asked;
        bool opens;
    };
    // Only the exact flag "Y" with a non-empty digest triggers a prompt; lower case, "Yes", "N" or
    // an empty digest open without one. When a prompt is shown, a refusal leaves the file
    // unopened.
    const Case cases[] = {
        {"Y", "0123456789abcdef0123456789abcd", true, true, true},
        {"Y", "0123456789abcdef0123456789abcd", false, true, false},
        {"y", "0123456789abcdef0123456789abcd", false, false, true},
        {"Yes", "0123456789abcdef0123456789abcd", false, false, true},
        {"N", "0123456789abcdef0123456789abcd", false, false, true},
        {"Y", "", false, false, true}, // no digest: the file has no open password
    };
    const QString first = MakeDocument(QStringLiteral("first.kt"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flag) + "/" + c.digest);
        // A fresh host and tree for each case keep prompt counts and file lists from carrying over
        // between cases.
        CFakeTreeHost host;
        host.acceptPassword = c.accept;
        CBMDBTree tree(&host, &host);
        // The first file is opened so that a refused open can be seen to leave it current.
        ASSERT_TRUE(tree.OpenFile(first));
        const QString path =
            MakeDocument(QStringLiteral("p%1.kt").arg(++n),
                         {QStringLiteral("update kt_file set is_need_openpwd = '%1', open_pwd = '%2'")
                              .arg(QString::fromLatin1(c.flag), QString::fromLatin1(c.digest))});
        EXPECT_EQ(tree.OpenFile(path), c.opens);
        EXPECT_EQ(host.asked.size(), c.asked ? 1 : 0);
        if (c.asked) {
            // The digest stored in open_pwd is what the host receives to check against.
            EXPECT_EQ(host.asked.front(), QString::fromLatin1(c.digest));
        }
        // A refused open adds neither a file record nor a root node, and the connection stays on
        // the first file.
        EXPECT_EQ(tree.GetFiles().size(), c.opens ? 2u : 1u);
        EXPECT_EQ(tree.GetTopRoot()->children.size(), c.opens ? 2u : 1u);
        EXPECT_EQ(tree.GetCurFilePath(), c.opens ? path : first);
        EXPECT_EQ(tree.GetConnection()->GetPath(), c.opens ? path : first);
    }
}

TEST_F(StoreTest, FailedOpensChangeNothing)
{
    const QString good = MakeDocument(QStringLiteral("good.kt"));
    ASSERT_TRUE(m_tree.OpenFile(good));
    const QString garbage = m_dir.FilePath(QStringLiteral("garbage.kt"));
    // This file exists but is not a database, so its open fails differently from the missing
    // path's.
    testsupport::WriteFile(garbage, "this is not a database at all");
    for (const QString& path : {m_dir.FilePath(QStringLiteral("missing.kt")), garbage}) {
        EXPECT_FALSE(m_tree.OpenFile(path));
        EXPECT_EQ(m_tree.GetFiles().size(), 1u);
        EXPECT_EQ(m_tree.GetCurIndex(), 0);
        EXPECT_EQ(m_tree.GetTopRoot()->children.size(), 1u);
        EXPECT_TRUE(m_tree.GetConnection()->IsOpen());
        EXPECT_EQ(m_tree.GetConnection()->GetPath(), good);
    }
    // A failed open must not leave an empty file behind at the missing path.
    EXPECT_FALSE(QFile::exists(m_dir.FilePath(QStringLiteral("missing.kt"))));
}

TEST_F(StoreTest, ThreeFilesWithTheMiddleOneClosed)
{
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        // Each file gets one folder with the same id 1000000 and its own title, so the id alone
        // cannot tell the files apart.
        paths << MakeDocument(QStringLiteral("f%1.kt").arg(i),
                              {FolderSql(1000000, QStringLiteral("Folder of %1").arg(i), 0),
                               QStringLiteral("update kt_file set file_title = 'File %1'").arg(i)});
        ASSERT_TRUE(m_tree.OpenFile(paths.back()));
    }
    // A folder of the middle file is selected so that closing that file must move the selection.
    m_tree.SelectionChanged(Child(FileRoot(1), 0));
    m_host.selected.clear();
    // Index 1 is the middle file; the later roots shift down, so File 2 becomes index 1.
    m_tree.RemoveFile(1);
    ASSERT_EQ(m_tree.GetFiles().size(), 2u);
    EXPECT_EQ(Children(m_tree.GetTopRoot()), QStringLiteral("File 0,File 2"));
    // The previous file takes the selection and becomes current, told once.
    EXPECT_EQ(m_tree.GetSelectedItem(), FileRoot(0));
    EXPECT_EQ(m_tree.GetCurIndex(), 0);
    EXPECT_EQ(m_tree.GetConnection()->GetPath(), paths[0]);
    EXPECT_EQ(m_host.selected, QList<int>{-1});
    EXPECT_EQ(m_host.shown.back(), FileRoot(0));

    // Clicking the folder of the last file makes the last file current, with its own path.
    m_tree.SelectionChanged(Child(FileRoot(1), 0));
    // Index 1 is now the former third file, so the path expected is paths[2].
    EXPECT_EQ(m_tree.GetCurIndex(), 1);
    EXPECT_EQ(m_tree.GetCurFilePath(), paths[2]);
    EXPECT_EQ(m_tree.GetConnection()->GetPath(), paths[2]);
    EXPECT_EQ(m_tree.GetSelectedFolderId(), 1000000);

    // Moving to the first file's folder re-opens the connection there.
    m_tree.SelectionChanged(Child(FileRoot(0), 0));
    EXPECT_EQ(m_tree.GetConnection()->GetPath(), paths[0]);
    // CountFolders queries the current file, which holds its one folder.
    EXPECT_EQ(m_tree.CountFolders(), 1);
}

TEST_F(StoreTest, LevelLoadSkipsHiddenSubtreesOrphansAndCycles)
{
    QStringList sql = SmallTree();
    // Id 0 under parent 0 would make the root its own child; CycleA and CycleB point at each
    // other, and neither is reachable from parent 0.
    sql << FolderSql(0, QStringLiteral("Self"), 0) // id 0 under 0: must not loop
        << FolderSql(20, QStringLiteral("CycleA"), 21) << FolderSql(21, QStringLiteral("CycleB"), 20);
    const QString path = MakeDocument(QStringLiteral("tree.kt"), sql);
    ASSERT_TRUE(m_tree.OpenFile(path));
    CBMFolderNode* root = FileRoot(0);
    // The loaded top folders are News, Tech, Zero and Self; Hidden ('X') is left out, Orphan has
    // no loaded parent, and the cycle rows are never reached.
    EXPECT_EQ(Children(root), QStringLiteral("News,Tech,Zero,Self"));
    EXPECT_EQ(Children(Child(root, 0)), QStringLiteral("Daily"));
    EXPECT_EQ(Children(Child(Child(Child(root, 0), 0), 0)), QStringLiteral("Early"));
    EXPECT_EQ(Children(Child(root, 1)), QString()); // Gone is 'D', its child goes with it
    // Self is loaded, but its own id is not loaded again beneath it.
    EXPECT_TRUE(Child(root, 3)->children.empty());

    // Progress counts every row of the table as the total.
    ASSERT_FALSE(m_host.progress.isEmpty());
    // The total is every row of the table, 13 here: SmallTree's ten plus Self, CycleA and CycleB.
    // The count reaches 7 because only News, Daily, Morning, Early, Tech, Zero and Self load.
    EXPECT_EQ(m_host.progress.back(), qMakePair(7, 13));

    // A second file starts its progress again.
    m_host.progress.clear();
    QStringList five;
    for (int i = 1; i <= 5; ++i)
        five << FolderSql(i, QStringLiteral("F%1").arg(i), 0);
    ASSERT_TRUE(m_tree.OpenFile(MakeDocument(QStringLiteral("five.kt"), five)));
    // Progress restarts at 1 for the new file and ends at that file's own total of 5.
    EXPECT_EQ(m_host.progress.front(), qMakePair(1, 5));
    EXPECT_EQ(m_host.progress.back(), qMakePair(5, 5));
}

TEST_F(StoreTest, ALevelOfThousandsOfSiblingsLoadsWhole)
{
    const QString path = MakeDocument(QStringLiteral("wide.kt"));
    {
        // The rows are inserted through a separate connection in one transaction, before the tree
        // opens the file.
        CNXDBConnect db;
        ASSERT_TRUE(db.OpenJet(path, QString(), GetDocumentDatabasePassword()));
        ASSERT_TRUE(db.BeginTrans());
        CNXDBRecordset rs(&db);
        for (int i = 1; i <= 5000; ++i)
            ASSERT_TRUE(rs.Open(FolderSql(i, QStringLiteral("F%1").arg(i), i <= 2 ? 0 : 1)));
        ASSERT_TRUE(db.CommitTrans());
    }
    ASSERT_TRUE(m_tree.OpenFile(path));
    EXPECT_EQ(FileRoot(0)->children.size(), 2u);
    // All 4998 siblings must be present in one level, none cut off.
    EXPECT_EQ(Child(FileRoot(0), 0)->children.size(), 4998u);
}

TEST_F(StoreTest, RefusedDropsBeepAndChangeNothing)
{
    const QString path = MakeDocument(QStringLiteral("a.kt"), SmallTree());
    const QString other = MakeDocument(QStringLiteral("b.kt"), SmallTree());
    ASSERT_TRUE(m_tree.OpenFile(path));
    ASSERT_TRUE(m_tree.OpenFile(other));
    CBMFolderNode* root = FileRoot(0);
    CBMFolderNode* news = Child(root, 0);
    CBMFolderNode* daily = Child(news, 0);
    CBMFolderNode* morning = Child(daily, 0);
    // Daily is selected, so the first file is current and a drop onto its folders could otherwise
    // be written.
    m_tree.SelectionChanged(daily);
    const QStringList before = FolderRows(path);
    const QStringList otherBefore = FolderRows(other);

    struct Case
    {
        const char* name;
        CBMFolderNode* drag;
        CBMFolderNode* target;
    };
    // Every case must be refused: a folder onto itself, onto its descendant or onto its own
    // parent, onto the top root or onto nothing, onto another file's folder, and a dragged file
    // root.
    const Case cases[] = {
        {"on itself", daily, daily},           {"on a descendant", daily, morning},
        {"on its own parent", daily, news},    {"on the top root", daily, m_tree.GetTopRoot()},
        {"outside any item", daily, nullptr},  {"on a folder of another file", daily, Child(FileRoot(1), 1)},
        {"a file root", root, Child(root, 1)},
    };
    int beeps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m_tree.DropFolder(c.drag, c.target));
        // Every refusal beeps exactly once.
        EXPECT_EQ(m_host.beeps, ++beeps);
        EXPECT_EQ(Children(news), QStringLiteral("Daily"));
    }
    // Neither file's rows change, so refused drops write nothing in either file.
    EXPECT_EQ(FolderRows(path), before);
    EXPECT_EQ(FolderRows(other), otherBefore);
}

TEST_F(StoreTest, DroppingASubtreeWritesOnlyTheDraggedRow)
{
    // A 128-character name followed by an apostrophe checks that long names and quotes survive the
    // write.
    const QString longName = QString(128, u'n') + QStringLiteral("'s");
    QStringList sql = SmallTree();
    sql << QStringLiteral("update kt_type set type_name = '%1' where type_id = 2")
               .arg(QString(longName).replace(u'\'', QStringLiteral("''")));
    const QString path = MakeDocument(QStringLiteral("a.kt"), sql);
    ASSERT_TRUE(m_tree.OpenFile(path));
    CBMFolderNode* root = FileRoot(0);
    CBMFolderNode* daily = Child(Child(root, 0), 0);
    m_tree.SelectionChanged(daily);
    QStringList expected = FolderRows(path);

    // Child(root, 1) is Tech, id 5.
    ASSERT_TRUE(m_tree.DropFolder(daily, Child(root, 1))); // onto Tech
    // Row 1 is Daily (id 2) and only its parent changes, to 5; Morning and Early keep their parent
    // ids because they move along as children.
    expected[1] = QStringLiteral("2|%1|5|A").arg(longName);
    EXPECT_EQ(FolderRows(path), expected);
    EXPECT_EQ(Children(Child(root, 0)), QString());
    ASSERT_EQ(Children(Child(root, 1)), longName);
    EXPECT_EQ(Children(Child(Child(root, 1), 0)), QStringLiteral("Morning"));
    EXPECT_EQ(Children(Child(Child(Child(root, 1), 0), 0)), QStringLiteral("Early"));
    EXPECT_EQ(m_host.beeps, 0);

    // Onto the file root: the parent becomes 0, sorted among the top folders.
    ASSERT_TRUE(m_tree.DropFolder(daily, root));
    EXPECT_EQ(FolderRows(path)[1], QStringLiteral("2|%1|0|A").arg(longName));
    // Sorted among the top folders, the long name lands between News and Tech.
    EXPECT_EQ(Children(root), QStringLiteral("News,%1,Tech,Zero").arg(longName));
}

TEST_F(StoreTest, DragOfAnotherFilesFolderNeverWritesTheCurrentFile)
{
    const QString a = MakeDocument(QStringLiteral("a.kt"), SmallTree());
    const QString b = MakeDocument(QStringLiteral("b.kt"), SmallTree());
    ASSERT_TRUE(m_tree.OpenFile(a));
    ASSERT_TRUE(m_tree.OpenFile(b));
    // File A is current while the dragged folder belongs to B.
    m_tree.SelectionChanged(Child(FileRoot(0), 0)); // a folder of A is current
    const QStringList aBefore = FolderRows(a), bBefore = FolderRows(b);
    CBMFolderNode* bDaily = Child(Child(FileRoot(1), 0), 0);
    // The drop is refused because B is not current, and neither file's rows are written.
    EXPECT_FALSE(m_tree.DropFolder(bDaily, Child(FileRoot(1), 1)));
    EXPECT_EQ(FolderRows(a), aBefore);
    EXPECT_EQ(FolderRows(b), bBefore);

    // Once the drag selects it, its own file is the one written.
    m_tree.SelectionChanged(bDaily);
    // Selecting bDaily made B current, so the same drop now succeeds and writes parent 5 into B
    // alone.
    ASSERT_TRUE(m_tree.DropFolder(bDaily, Child(FileRoot(1), 1)));
    EXPECT_EQ(FolderRows(a), aBefore);
    EXPECT_EQ(FolderRows(b)[1], QStringLiteral("2|Daily|5|A"));
}

TEST_F(StoreTest, RenameWritesTheFileAndFailuresShowWhatItHolds)
{
    const QString path = MakeDocument(QStringLiteral("a.kt"), SmallTree());
    ASSERT_TRUE(m_tree.OpenFile(path));
    CBMFolderNode* root = FileRoot(0);
    CBMFolderNode* news = Child(root, 0);
    m_tree.SelectionChanged(news);
    // The apostrophe must be stored as written without breaking the update.
    ASSERT_TRUE(m_tree.RenameItem(news, QStringLiteral("Today's news")));
    EXPECT_EQ(news->name, QStringLiteral("Today's news"));
    EXPECT_EQ(FolderRows(path)[0], QStringLiteral("1|Today's news|0|A"));
    // Renaming a file root writes file_title in kt_file rather than a folder row.
    ASSERT_TRUE(m_tree.RenameItem(root, QStringLiteral("O'Neil's bookmarks")));
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select file_title from kt_file")),
              QStringLiteral("O'Neil's bookmarks"));
    EXPECT_TRUE(m_host.errors.isEmpty());

    // An empty folder name is refused as the folder sheet refuses it; blanks are a name.
    EXPECT_FALSE(m_tree.RenameItem(news, QString()));
    // A refused empty name leaves both the node and its row unchanged and reports one error.
    EXPECT_EQ(news->name, QStringLiteral("Today's news"));
    EXPECT_EQ(FolderRows(path)[0], QStringLiteral("1|Today's news|0|A"));
    EXPECT_EQ(m_host.errors, QStringList{QStringLiteral("Please enter folder name!")});
    m_host.errors.clear();

    // The file refuses changes: the tree goes back to what it holds.
    ExecOn(path,
           {QStringLiteral(
                "create trigger frozen before update on kt_type begin select raise(abort, 'frozen'); end"),
            QStringLiteral("create trigger frozen_file before update on kt_file begin select raise(abort, "
                           "'frozen'); end")});
    // The triggers abort every update of kt_type and kt_file, so each write below fails and the
    // node keeps its old name.
    EXPECT_FALSE(m_tree.RenameItem(news, QStringLiteral("Lost")));
    EXPECT_EQ(news->name, QStringLiteral("Today's news"));
    EXPECT_FALSE(m_tree.RenameItem(root, QStringLiteral("Lost")));
    EXPECT_EQ(root->name, QStringLiteral("O'Neil's bookmarks"));
    // The failed drop leaves Today's news in its place under the root.
    EXPECT_FALSE(m_tree.DropFolder(news, Child(root, 1)));
    EXPECT_EQ(Children(root), QStringLiteral("Today's news,Tech,Zero"));
    // One error per failure, in call order: the folder rename, the file title, then the drop's
    // move.
    EXPECT_EQ(m_host.errors, (QStringList{QStringLiteral("Failed to update name!"),
                                          QStringLiteral("Failed to update file property!"),
                                          QStringLiteral("Failed to update name!")}));
}

TEST_F(StoreTest, NamesThatLookLikePlaceholdersAreStoredIntact)
{
    const QString path = MakeDocument(QStringLiteral("a.kt"), SmallTree());
    ASSERT_TRUE(m_tree.OpenFile(path));
    CBMFolderNode* root = FileRoot(0);
    CBMFolderNode* daily = Child(Child(root, 0), 0);
    m_tree.SelectionChanged(daily);
    // Each name holds argument markers; the row must keep them literally, so no further
    // substitution may run on the name.
    for (const QString& name : {QStringLiteral("50%1 off"), QStringLiteral("%4 of %5"),
                                QStringLiteral("a%2Fb %7"), QStringLiteral("100%")}) {
        SCOPED_TRACE(qPrintable(name));
        ASSERT_TRUE(m_tree.RenameItem(daily, name));
        // The expected row uses a single arg() call, which inserts the name without scanning it
        // for markers.
        EXPECT_EQ(FolderRows(path)[1], QStringLiteral("2|%1|1|A").arg(name));
    }
    // The move writes the name and the new parent in one statement.
    ASSERT_TRUE(m_tree.RenameItem(daily, QStringLiteral("%1%5%6%7")));
    // The drop writes this name again together with parent 5, and it must still arrive unchanged.
    ASSERT_TRUE(m_tree.DropFolder(daily, Child(root, 1)));
    EXPECT_EQ(FolderRows(path)[1], QStringLiteral("2|%1%5%6%7|5|A"));
    EXPECT_TRUE(m_host.errors.isEmpty());
}

TEST_F(StoreTest, SubtreeDeleteIsAllOrNothing)
{
    const QString path = MakeDocument(QStringLiteral("a.kt"), SmallTree());
    ASSERT_TRUE(m_tree.OpenFile(path));
    CBMFolderNode* news = Child(FileRoot(0), 0);
    m_tree.SelectionChanged(Child(news, 0));
    const QStringList before = FolderRows(path);

    // The host fails deleting the contents of folder 2, Daily, which is inside the News subtree.
    m_host.failContentsOf = 2; // the bookmarks of Daily cannot be deleted
    // One failed contents delete aborts the whole delete: no row is removed and News stays in the
    // tree.
    EXPECT_FALSE(m_tree.DeleteFolderTree(news));
    EXPECT_EQ(FolderRows(path), before);
    EXPECT_EQ(Children(FileRoot(0)), QStringLiteral("News,Tech,Zero"));
    EXPECT_EQ(m_host.errors, QStringList{QStringLiteral("Failed to update name!")});

    m_host.failContentsOf = -1;
    m_host.contentsDeleted.clear();
    ASSERT_TRUE(m_tree.DeleteFolderTree(news));
    // Contents are deleted deepest first: Early, Morning, Daily, then News itself.
    EXPECT_EQ(m_host.contentsDeleted, (QList<int>{4, 3, 2, 1})); // children first
    EXPECT_EQ(Children(FileRoot(0)), QStringLiteral("Tech,Zero"));
    // group_concat over no rows gives NULL, read back as an empty string, so ids 1 to 4 are all
    // gone.
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select group_concat(type_id) from kt_type where type_id <= 4")),
              QString());
    // The selection was inside: the next folder takes it, and only it is in the history.
    EXPECT_EQ(m_tree.GetSelectedItem(), Child(FileRoot(0), 0));
    // Tech, id 5, is now the first top folder and takes the selection; Daily's history entry went
    // with it, leaving only Tech.
    EXPECT_EQ(m_tree.GetSelectedFolderId(), 5);
    ASSERT_EQ(m_tree.GetHistory().GetCount(), 1);
    EXPECT_EQ(m_tree.GetHistory().GetEntry(0).name, QStringLiteral("Tech"));
}

TEST_F(StoreTest, DeletingTheMonitorFolderTurnsTheMonitorOff)
{
    // The monitor aims at Morning, inside News; deleting Tech leaves it, deleting News takes it.
    const QString path = MakeDocument(
        QStringLiteral("a.kt"),
        SmallTree() +
            QStringList{QStringLiteral("update kt_file set enable_monitor_cb = 'Y', monitor_type_id = 3")});
    ASSERT_TRUE(m_tree.OpenFile(path));
    m_host.monitor.clear();
    // Reads the monitor flag and the folder id as one string.
    const QString setting = QStringLiteral("select enable_monitor_cb || '|' || monitor_type_id from kt_file");

    // Tech is index 1; its subtree does not contain Morning, so the monitor stays on.
    ASSERT_TRUE(m_tree.DeleteFolderTree(Child(FileRoot(0), 1)));
    EXPECT_EQ(ScalarOn(path, setting), QStringLiteral("Y|3"));
    EXPECT_TRUE(m_tree.GetFiles()[0].monitor);

    ASSERT_TRUE(m_tree.DeleteFolderTree(Child(FileRoot(0), 0)));
    // Deleting News takes Morning, id 3, with it; the file row is reset to N and 0, and the record
    // follows.
    EXPECT_EQ(ScalarOn(path, setting), QStringLiteral("N|0"));
    EXPECT_FALSE(m_tree.GetFiles()[0].monitor);
    EXPECT_EQ(m_tree.GetFiles()[0].monitorFolder, 0);
    // The host hears once that the monitor was turned off; the list was cleared after opening.
    EXPECT_EQ(m_host.monitor, QList<bool>{false});
}

TEST_F(StoreTest, FindWrapsAndStaysInTheStartFile)
{
    const QString a = MakeDocument(QStringLiteral("a.kt"), SmallTree());
    // B's only folder, id 42, exists nowhere in A.
    const QString b = MakeDocument(QStringLiteral("b.kt"), {FolderSql(42, QStringLiteral("Only in B"), 0)});
    ASSERT_TRUE(m_tree.OpenFile(a));
    ASSERT_TRUE(m_tree.OpenFile(b));
    CBMFolderNode* rootA = FileRoot(0);
    CBMFolderNode* news = Child(rootA, 0);
    CBMFolderNode* early = Child(Child(Child(news, 0), 0), 0);
    // Selecting Early makes A the current file.
    m_tree.SelectionChanged(early);

    struct Case
    {
        const char* name;
        int id;
        bool forward;
        CBMFolderNode* start;
        CBMFolderNode* expected;
    };
    // The search order in A is News, Daily, Morning, Early, Tech, Zero. A search wraps past either
    // end back toward its start, but the start item itself is never a match.
    const Case cases[] = {
        {"forward from the file root", 10, true, nullptr, Child(rootA, 2)},
        {"forward wraps past the end", 2, true, Child(rootA, 2), Child(news, 0)},
        {"backward", 1, false, early, news},
        {"backward wraps", 10, false, news, Child(rootA, 2)},
        {"the start item alone is not found", 4, true, early, nullptr},
        {"another file's folder is not found", 42, true, nullptr, nullptr},
        {"missing id", 777, true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_tree.FindFolderItem(c.id, c.forward, c.start), c.expected);
    }
    // With B's root as the start, the search runs in B and finds id 42.
    EXPECT_EQ(m_tree.FindFolderItem(42, true, FileRoot(1)), Child(FileRoot(1), 0));
}

TEST_F(StoreTest, ItemPaths)
{
    const QString path = MakeDocument(
        QStringLiteral("a.kt"), {FolderSql(1, QStringLiteral("A"), 0), FolderSql(2, QStringLiteral("B"), 1),
                                 QStringLiteral("update kt_file set file_title = 'Work'")});
    // With no selection and no item given, the path is empty.
    EXPECT_EQ(m_tree.GetItemPath(), QString()); // nothing selected, nothing given
    ASSERT_TRUE(m_tree.OpenFile(path));
    CBMFolderNode* b = Child(Child(FileRoot(0), 0), 0);
    // The path joins the file title and each folder name with backslashes and ends with one.
    EXPECT_EQ(m_tree.GetItemPath(b), QStringLiteral("Work\\A\\B\\"));
    EXPECT_EQ(m_tree.GetItemPath(FileRoot(0)), QStringLiteral("Work\\"));
    // The top root gives a fixed text instead of a path.
    EXPECT_EQ(m_tree.GetItemPath(m_tree.GetTopRoot()), QStringLiteral("Just enjoy Kestro!"));
    m_tree.SelectionChanged(b);
    EXPECT_EQ(m_tree.GetItemPath(), QStringLiteral("Work\\A\\B\\"));
}

TEST_F(StoreTest, CountsIncludeHiddenRows)
{
    const QString path = MakeDocument(
        QStringLiteral("a.kt"),
        SmallTree()
            << QStringLiteral("insert into kt_url (url_id, edit_flag, url_isvalid) values (1, 'D', 'Y')")
            << QStringLiteral("insert into kt_url (url_id, url_isvalid, url_isupdated) values (2, 'N', 'Y')")
            << QStringLiteral("insert into kt_url (url_id, url_isduplicated) values (3, 'Y')"));
    ASSERT_TRUE(m_tree.OpenFile(path));
    // All ten SmallTree rows count, including the flagged and orphaned ones.
    EXPECT_EQ(m_tree.CountFolders(), 10);
    // The url count does not filter on edit_flag, so the 'D' row still counts.
    EXPECT_EQ(m_tree.CountUrls(), 3);
    EXPECT_EQ(m_tree.CountValidUrls(), 2);
    EXPECT_EQ(m_tree.CountUpdatedUrls(), 1);
    EXPECT_EQ(m_tree.CountDuplicatedUrls(), 1);
}

TEST_F(StoreTest, SaveAsMovesToAVerifiedCopy)
{
    const QString path = MakeDocument(QStringLiteral("a.kt"), SmallTree());
    ASSERT_TRUE(m_tree.OpenFile(path));
    // A change that another connection made and that still sits in the WAL goes along.
    CNXDBConnect checker;
    ASSERT_TRUE(checker.OpenJet(path, QString(), GetDocumentDatabasePassword()));
    CNXDBRecordset rs(&checker);
    ASSERT_TRUE(rs.Open(QStringLiteral("insert into kt_url (url_id, url_name) values (1, 'late')")));

    const QString copy = m_dir.FilePath(QStringLiteral("copy.kt"));
    ASSERT_TRUE(m_tree.SaveFileAs(copy));
    EXPECT_EQ(m_tree.GetCurFilePath(), copy);
    EXPECT_EQ(m_tree.GetConnection()->GetPath(), copy);
    // The copy holds the same folder rows and the late url row, and the root keeps its name.
    EXPECT_EQ(FolderRows(copy), FolderRows(path));
    EXPECT_EQ(ScalarOn(copy, QStringLiteral("select url_name from kt_url")), QStringLiteral("late"));
    EXPECT_EQ(FileRoot(0)->name, QStringLiteral("尚未命名文件"));
    // Saving to a new path does not ask the host.
    EXPECT_TRUE(m_host.overwriteAsked.isEmpty());

    // Onto an existing file: asked first; a refusal keeps everything as it was.
    const QString existing = MakeDocument(QStringLiteral("existing.kt"));
    // The host refuses the overwrite, so the existing file keeps its empty folder table and the
    // tree stays on the copy.
    m_host.allowOverwrite = false;
    EXPECT_FALSE(m_tree.SaveFileAs(existing));
    EXPECT_EQ(m_host.overwriteAsked, QStringList{existing});
    EXPECT_EQ(m_tree.GetCurFilePath(), copy);
    EXPECT_EQ(FolderRows(existing), QStringList());
    m_host.allowOverwrite = true;
    ASSERT_TRUE(m_tree.SaveFileAs(existing));
    EXPECT_EQ(m_tree.GetCurFilePath(), existing);
    EXPECT_EQ(FolderRows(existing), FolderRows(path));

    // Where no file can be made, the current file stays.
    EXPECT_FALSE(m_tree.SaveFileAs(m_dir.FilePath(QStringLiteral("no/such/dir/x.kt"))));
    // A path in a missing directory fails and leaves the current file and its connection open.
    EXPECT_EQ(m_tree.GetCurFilePath(), existing);
    EXPECT_TRUE(m_tree.GetConnection()->IsOpen());
    // Nor onto another file that is open here.
    ASSERT_TRUE(m_tree.OpenFile(path));
    // Path is now open as a second file, and saving it onto existing, which is also open here, is
    // refused.
    EXPECT_FALSE(m_tree.SaveFileAs(existing));
}

TEST_F(StoreTest, HistoryRecordsSelectionsButNotItsOwnSteps)
{
    QStringList sql;
    for (int i = 1; i <= 3; ++i)
        sql << FolderSql(i, QStringLiteral("F%1").arg(i), 0);
    ASSERT_TRUE(m_tree.OpenFile(MakeDocument(QStringLiteral("a.kt"), sql)));
    CBMFolderNode* root = FileRoot(0);
    // The three selections are recorded newest first, so menu entry 0 is F3.
    for (int i = 0; i < 3; ++i)
        m_tree.SelectionChanged(Child(root, i));
    const CBMFolderHistory& history = m_tree.GetHistory();
    ASSERT_EQ(history.GetCount(), 3);
    EXPECT_EQ(history.GetMenuText(0), QStringLiteral("&1 F3"));

    // Forward goes to older selections, Back to newer ones; each step lands somewhere new.
    CBMFolderNode* older = m_tree.StepHistory(true);
    EXPECT_EQ(older, Child(root, 1));
    // The second argument marks this selection as a history step, so it is not recorded again and
    // the count stays at 3.
    m_tree.SelectionChanged(older, true);
    older = m_tree.StepHistory(true);
    EXPECT_EQ(older, Child(root, 0));
    m_tree.SelectionChanged(older, true);
    // F1 is the oldest entry, so no further forward step is possible.
    EXPECT_FALSE(history.CanForward());
    EXPECT_EQ(history.GetCount(), 3);
    CBMFolderNode* newer = m_tree.StepHistory(false);
    EXPECT_EQ(newer, Child(root, 1));
    m_tree.SelectionChanged(newer, true);
    EXPECT_EQ(history.GetCount(), 3);

    // A deleted folder's entries are gone, so the history never hands out a deleted item; the
    // folder that takes over the selection is recorded like any other.
    ASSERT_TRUE(m_tree.DeleteFolderTree(Child(root, 1)));
    // F2's entry is removed and the folder taking the selection is added as the newest, giving F1,
    // F3, F1.
    ASSERT_EQ(history.GetCount(), 3);
    EXPECT_EQ(history.GetEntry(0).name, QStringLiteral("F1"));
    EXPECT_EQ(history.GetEntry(1).name, QStringLiteral("F3"));
    EXPECT_EQ(history.GetEntry(2).name, QStringLiteral("F1"));
}

TEST_F(StoreTest, MovesThatWouldMakeACycleAreRefusedAndTheFileKeepsItsParents)
{
    const QString path = MakeDocument(QStringLiteral("a.kt"), SmallTree());
    ASSERT_TRUE(m_tree.OpenFile(path));
    CBMFolderNode* news = Child(FileRoot(0), 0);
    CBMFolderNode* daily = Child(news, 0);
    CBMFolderNode* early = Child(Child(daily, 0), 0);
    m_tree.SelectionChanged(daily);
    const QStringList before = FolderRows(path);
    // Daily itself, Early two levels down and Morning, its child, are each a bad target both for
    // Daily and, as its descendants, for News.
    for (CBMFolderNode* target : {daily, early, Child(daily, 0)}) {
        EXPECT_FALSE(m_tree.MoveItemTree(daily, target));
        EXPECT_FALSE(m_tree.MoveItemTree(news, target));
    }
    // Six refused moves give one beep each, with no error messages and no rows written.
    EXPECT_EQ(m_host.beeps, 6);
    EXPECT_EQ(FolderRows(path), before);
    EXPECT_EQ(Children(news), QStringLiteral("Daily"));
    EXPECT_TRUE(m_host.errors.isEmpty());
    // The folder's own parent is no cycle: the move just sorts it in again.
    EXPECT_TRUE(m_tree.MoveItemTree(daily, news));
    // Moving Daily back under its own parent leaves every row as in the earlier snapshot.
    EXPECT_EQ(FolderRows(path), before);
}

TEST_F(StoreTest, ItemsOutsideTheCurrentFileAreNeitherRenamedDeletedNorMoved)
{
    const QString a = MakeDocument(QStringLiteral("a.kt"), SmallTree());
    const QString b = MakeDocument(QStringLiteral("b.kt"), SmallTree());
    ASSERT_TRUE(m_tree.OpenFile(a));
    ASSERT_TRUE(m_tree.OpenFile(b));
    // B becomes current, so every change to A below must be refused.
    m_tree.SelectionChanged(Child(FileRoot(1), 0)); // B is current
    const QStringList aBefore = FolderRows(a), bBefore = FolderRows(b);
    CBMFolderNode* aNews = Child(FileRoot(0), 0);
    EXPECT_FALSE(m_tree.RenameItem(aNews, QStringLiteral("Renamed")));
    EXPECT_FALSE(m_tree.RenameItem(FileRoot(0), QStringLiteral("Renamed")));
    EXPECT_FALSE(m_tree.DeleteFolderTree(aNews));
    EXPECT_FALSE(m_tree.MoveItemTree(Child(aNews, 0), Child(FileRoot(0), 1)));
    // Four refused calls give four beeps, and contentsDeleted stays empty because the delete stops
    // before any contents are touched.
    EXPECT_EQ(m_host.beeps, 4);
    EXPECT_EQ(FolderRows(a), aBefore);
    EXPECT_EQ(FolderRows(b), bBefore);
    EXPECT_EQ(aNews->name, QStringLiteral("News"));
    EXPECT_EQ(m_tree.GetCurIndex(), 1);
    EXPECT_EQ(m_tree.GetConnection()->GetPath(), b);
    EXPECT_TRUE(m_host.contentsDeleted.isEmpty());
}

TEST_F(StoreTest, ClosingTheOnlyOrTheFirstFileMovesTheSelectionOnce)
{
    const QString a = MakeDocument(QStringLiteral("a.kt"), SmallTree());
    const QString b = MakeDocument(QStringLiteral("b.kt"), SmallTree());
    ASSERT_TRUE(m_tree.OpenFile(a));
    ASSERT_TRUE(m_tree.OpenFile(b));
    m_tree.SelectionChanged(Child(FileRoot(0), 1)); // a folder of the first file
    m_host.selected.clear();
    // With the first file removed, the second file's root becomes FileRoot(0) and takes the
    // selection.
    m_tree.RemoveFile(0);
    EXPECT_EQ(m_tree.GetSelectedItem(), FileRoot(0)); // the next file's root, now the first
    EXPECT_EQ(m_tree.GetCurFilePath(), b);
    EXPECT_EQ(m_tree.GetConnection()->GetPath(), b);
    // The host is told of the selection change once.
    EXPECT_EQ(m_host.selected, QList<int>{-1});

    m_host.selected.clear();
    // Closing the last file leaves the top root selected, with no current index and no connection.
    m_tree.RemoveFile(0);
    EXPECT_EQ(m_tree.GetSelectedItem(), m_tree.GetTopRoot());
    EXPECT_EQ(m_tree.GetCurIndex(), -1);
    EXPECT_EQ(m_tree.GetConnection(), nullptr);
    EXPECT_TRUE(m_tree.GetTopRoot()->children.empty());
    EXPECT_EQ(m_host.selected, QList<int>{-1});
    EXPECT_EQ(m_host.shown.back(), m_tree.GetTopRoot());
}
