/*
 * Checks the file and folder commands against real document files, driven by a fake host that
 * answers every question a command asks. The fixture builds a tree, file guards and both command
 * objects that share this host. Tests then open files, select nodes and call the commands. They
 * compare what was asked, the rows and counters on disk, the tree in memory and the file's
 * permission bits. Some cases change file modes or run code in a child process as an unprivileged
 * user, so whether a file is read-only comes from the file system itself.
 */
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBRecord.h"
#include "foundation/util/UrlDataSource.h"
#include "store/CommandQuestions.h"
#include "store/FileCommands.h"
#include "store/FileGuards.h"
#include "store/FolderCommands.h"
#include "store/PasswordDlg.h"
#include "tests/store/StoreFixture.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The questions of the commands, answered from the test; the tree's hooks reach the commands as
// the folder view's do.
class CFakeCommandHost final : public CFakeTreeHost, public ICommandQuestions
{
public:
    // Records each digest it is asked to check and answers with the test's chosen reply.
    bool AskModifyPassword(const QString& digest) override
    {
        modifyAsked << digest;
        return acceptPassword;
    }
    bool ConfirmDeleteFolder() override
    {
        ++deleteConfirms;
        return confirmDelete;
    }
    bool EditFolderSheet(CNXDBRecord& row, const SFolderSheetContext& context) override
    {
        folderContexts << context;
        // Without a sheet function the sheet counts as cancelled; each context is still recorded
        // first.
        return folderSheet && folderSheet(row, context);
    }
    bool EditFileSheet(CNXDBRecord& row, SFileSheetFacts& facts) override
    {
        fileFacts << facts;
        return fileSheet && fileSheet(row, facts);
    }
    // Records the preset and excluded folder ids. A chooseFolder value below -1 means Cancel; any
    // other value, including -1 and 0, is returned as the chosen folder.
    bool ChooseFolder(CNXDBConnect*, int preset, int excluded, int* chosen) override
    {
        chooser << qMakePair(preset, excluded);
        if (chooseFolder < -1)
            return false; // Cancel
        *chosen = chooseFolder;
        return true;
    }
    void SendFileByMail(const QString& path) override
    {
        mailed << path;
        mailedBytes = testsupport::ReadFile(path);
    }
    bool DeleteFolderContents(CNXDBConnect& connection, int typeId) override
    {
        // Deleting a folder's contents goes to the real folder commands once SetUp has linked
        // them; until then it succeeds without doing anything.
        return !folders || folders->DeleteFolderUrls(connection, typeId);
    }
    // The change gate goes to the guards' modify-password check, so a refused password blocks
    // every gated command.
    bool AllowChange() override { return !guards || guards->CheckModifyPassword(); }

    std::function<bool(CNXDBRecord&, const SFolderSheetContext&)> folderSheet;
    std::function<bool(CNXDBRecord&, SFileSheetFacts&)> fileSheet;
    bool confirmDelete = true;
    // -2 is below -1, so the chooser cancels unless a test picks a folder.
    int chooseFolder = -2;
    QStringList modifyAsked, mailed;
    QByteArray mailedBytes;
    QList<SFolderSheetContext> folderContexts;
    QList<SFileSheetFacts> fileFacts;
    QList<QPair<int, int>> chooser;
    int deleteConfirms = 0;
    CFolderCommands* folders = nullptr;
    CFileGuards* guards = nullptr;
};

class CommandsTest : public StoreTest
{
public: // the cases of a table reach into the fixture
    // The host and the commands refer to each other, so these links can only be made after all the
    // members are built.
    void SetUp() override
    {
        m_commandHost.folders = &m_folders;
        m_commandHost.guards = &m_guards;
    }

    CBMFolderNode* Child(CBMFolderNode* node, int row)
    {
        // at() throws on a row that does not exist rather than reading out of range.
        return node->children.at(static_cast<size_t>(row)).get();
    }
    int ModifyTimes(const QString& path)
    {
        return ScalarOn(path, QStringLiteral("select modify_times from kt_file")).toInt();
    }
    static mode_t Mode(const QString& path)
    {
        // info is zero-initialised, so a failed stat gives mode 0. Only the nine permission bits
        // are returned.
        struct stat info = {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 0777;
    }
    static void Chmod(const QString& path, mode_t mode)
    {
        ::chmod(QFile::encodeName(path).constData(), mode);
    }

    // A file with News(1) > Daily(2) > Morning(3), Tech(5), and bookmarks 10, 11 in Daily and 12 in Tech.
    QString MakeFile(const QString& name, const QStringList& extra = {})
    {
        // The sql list adds four folders and three bookmarks. Bookmark 10 is marked 'N' and the
        // other two 'Y', so a file has two valid bookmarks out of three.
        QStringList sql{
            FolderSql(1, QStringLiteral("News"), 0), FolderSql(2, QStringLiteral("Daily"), 1),
            FolderSql(3, QStringLiteral("Morning"), 2), FolderSql(5, QStringLiteral("Tech"), 0),
            QStringLiteral("insert into kt_url (url_id, url_name, url_type_id, url_isvalid) values "
                           "(10, 'a', 2, 'N'), (11, 'b', 2, 'Y'), (12, 'c', 5, 'Y')")};
        return MakeDocument(name, sql + extra);
    }

    // The declaration order is the construction order: the tree needs the host, the guards need
    // the tree, and both command objects need the tree and the guards.
    CFakeCommandHost m_commandHost;
    CBMDBTree m_commandTree{&m_commandHost, &m_commandHost};
    CFileGuards m_guards{m_commandTree, &m_commandHost};
    CFileCommands m_files{m_commandTree, m_guards, &m_commandHost};
    CFolderCommands m_folders{m_commandTree, m_guards, &m_commandHost};
};

// Runs fn in a child process as the unprivileged user; its result.
bool AsNobody(const std::function<bool()>& fn)
{
    // The bool becomes exit code 0 or 1, because only an exit status comes back from the child
    // process.
    return testsupport::RunAsNobody([&] { return fn() ? 0 : 1; }) == 0;
}

} // namespace

TEST_F(CommandsTest, TheGateAndCounterTable)
{
    // One command to run. gated says whether it must ask for the modify password once, and counter
    // is what it adds to modify_times when allowed.
    struct Case
    {
        const char* name;
        std::function<void(CommandsTest&)> run;
        bool gated;
        int counter; // added to modify_times when the password is given
    };
    // Builds a folder sheet that renames the row to the given name and reports success.
    const auto setName = [](const char* name) {
        return [name](CNXDBRecord& row, const SFolderSheetContext&) {
            return row.SetString(QStringLiteral("type_name"), QString::fromLatin1(name));
        };
    };
    // Selects Daily, the first child of News, so the folder commands act on it.
    const auto selectDaily = [](CommandsTest& t) {
        t.m_commandTree.SelectionChanged(t.Child(t.Child(t.m_commandTree.FindFileRoot(0), 0), 0));
    };
    const Case cases[] = {
        {"New Folder",
         [&](CommandsTest& t) {
             t.m_commandHost.folderSheet = setName("New");
             t.m_folders.NewFolder();
         },
         true, 1},
        {"New Folder, cancelled", [](CommandsTest& t) { t.m_folders.NewFolder(); }, true, 0},
        {"Folder Property",
         [&](CommandsTest& t) {
             selectDaily(t);
             t.m_commandHost.folderSheet = setName("Renamed");
             t.m_folders.EditFolderProperties();
         },
         true, 1},
        {"Folder Property, cancelled",
         [&](CommandsTest& t) {
             selectDaily(t);
             t.m_folders.EditFolderProperties();
         },
         true, 0},
        {"Delete folder",
         [&](CommandsTest& t) {
             selectDaily(t);
             t.m_folders.DeleteSelectedFolder();
         },
         true, 1},
        {"Delete folder, not confirmed",
         [&](CommandsTest& t) {
             selectDaily(t);
             t.m_commandHost.confirmDelete = false;
             t.m_folders.DeleteSelectedFolder();
         },
         true, 0},
        {"Move folder",
         [&](CommandsTest& t) {
             selectDaily(t);
             t.m_commandHost.chooseFolder = 5;
             t.m_folders.MoveSelectedFolder();
         },
         true, 1},
        {"Move folder, cancelled",
         [&](CommandsTest& t) {
             selectDaily(t);
             t.m_folders.MoveSelectedFolder();
         },
         true, 1},
        {"File Property",
         [](CommandsTest& t) {
             t.m_commandHost.fileSheet = [](CNXDBRecord& row, SFileSheetFacts&) {
                 return row.SetString(QStringLiteral("file_subject"), QStringLiteral("s"));
             };
             t.m_files.EditFileProperties();
         },
         true, 1},
        {"File Property, cancelled", [](CommandsTest& t) { t.m_files.EditFileProperties(); }, true, 0},
        {"AddFolder of the importers",
         [](CommandsTest& t) {
             t.m_folders.AddFolder(QStringLiteral("Imported"), t.Child(t.m_commandTree.FindFileRoot(0), 0));
         },
         false, 1},
        {"three bookmarks dropped on a folder",
         [](CommandsTest& t) {
             t.m_folders.DropUrls(t.Child(t.m_commandTree.FindFileRoot(0), 1),
                                  EncodeUrlDragData({10, 11, 12}), t.m_commandTree.GetCurFileRef());
         },
         true, 4},
        {"rename in the tree",
         [](CommandsTest& t) {
             t.m_commandTree.RenameItem(t.Child(t.m_commandTree.FindFileRoot(0), 0), QStringLiteral("R"));
         },
         true, 0},
        {"folder dragged onto another",
         [&](CommandsTest& t) {
             selectDaily(t);
             t.m_commandTree.DropFolder(t.Child(t.Child(t.m_commandTree.FindFileRoot(0), 0), 0),
                                        t.Child(t.m_commandTree.FindFileRoot(0), 1));
         },
         true, 0},
    };
    // Every case file starts protected by a modify password, with modify_times at 5, so each
    // counter is read as an offset from 5.
    const QString protect = QStringLiteral("update kt_file set is_need_modpwd = 'Y', modify_pwd = 'digest', "
                                           "modify_times = 5");
    int n = 0;
    // Each case runs twice: once with the password accepted and once with it refused.
    for (const bool accept : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (accept ? "" : ", password refused"));
            const QString path = MakeFile(QStringLiteral("gate%1.kt").arg(++n), {protect});
            // Each case on a file of its own, so the gate asks afresh.
            m_commandHost.modifyAsked.clear();
            m_commandHost.acceptPassword = accept;
            m_commandHost.confirmDelete = true;
            m_commandHost.chooseFolder = -2;
            m_commandHost.folderSheet = nullptr;
            m_commandHost.fileSheet = nullptr;
            // Closing every file first makes the new case file the only open one, at index 0.
            while (!m_commandTree.GetFiles().empty())
                m_commandTree.RemoveFile(0);
            ASSERT_TRUE(m_commandTree.OpenFile(path));
            const QStringList rows = FolderRows(path);
            c.run(*this);
            // Gated commands ask exactly once; AddFolder, as used by the importers, never asks.
            EXPECT_EQ(m_commandHost.modifyAsked.size(), c.gated ? 1 : 0);
            if (accept || !c.gated) {
                // When the change is allowed, both the counter on disk and the tree's copy of it
                // rise by the case's amount. For example, dropping three bookmarks raises 5 to 9.
                EXPECT_EQ(ModifyTimes(path), 5 + c.counter);
                EXPECT_EQ(m_commandTree.GetCurFile()->modifyTimes, 5 + c.counter);
            } else {
                EXPECT_EQ(ModifyTimes(path), 5) << "a refused password changes nothing";
                EXPECT_EQ(FolderRows(path), rows);
            }
        }
    }

    // Once given, the password is not asked again for that open file.
    m_commandHost.acceptPassword = true;
    m_commandHost.modifyAsked.clear();
    // These checks use the last case file, which is still open with its password just given; the
    // second check is answered without asking.
    EXPECT_TRUE(m_guards.CheckModifyPassword());
    EXPECT_TRUE(m_guards.CheckModifyPassword());
    EXPECT_EQ(m_commandHost.modifyAsked.size(), 1);
}

TEST_F(CommandsTest, ReadOnlyStateFollowsTheFilesPermissionsWithoutCyclingTheConnection)
{
    const QString path = MakeFile(QStringLiteral("a.kt"));
    ASSERT_TRUE(m_commandTree.OpenFile(path));
    // A freshly opened writable file is not read-only, whether the state is re-read or only looked
    // up.
    EXPECT_FALSE(m_guards.RefreshReadOnly());
    EXPECT_FALSE(m_guards.CheckReadOnly());

    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool readOnly;
        bool unavailable;
    };
    const QString saved = m_dir.FilePath(QStringLiteral("saved.kt"));
    const Case cases[] = {
        {"read-only attribute", [&] { Chmod(path, 0444); }, true, false},
        {"writable again", [&] { Chmod(path, 0644); }, false, false},
        {"deleted behind the program's back",
         [&] {
             ASSERT_TRUE(QFile::copy(path, saved));
             ASSERT_TRUE(QFile::remove(path));
         },
         true, true},
        {"back again", [&] { ASSERT_TRUE(QFile::copy(saved, path)); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // The kept state does not change by itself, and asking costs nothing.
        const bool before = m_guards.CheckReadOnly();
        // CheckReadOnly only returns the kept state: it stays the same after the file changes
        // until RefreshReadOnly re-reads the file and returns the new state.
        EXPECT_EQ(m_guards.CheckReadOnly(), before);
        EXPECT_EQ(m_guards.RefreshReadOnly(), c.readOnly);
        EXPECT_EQ(m_guards.CheckReadOnly(), c.readOnly);
        // A deleted file counts as read-only and is marked unavailable; once it is copied back,
        // both flags clear.
        EXPECT_EQ(m_commandTree.GetCurFile()->unavailable, c.unavailable);
    }
    // None of these changes closes or reopens the connection.
    EXPECT_TRUE(m_commandTree.GetConnection()->IsOpen());
    // The file that came back is the one written from now on.
    m_guards.IncrementModifyTimes(3);
    // The counter written after the file came back reads 3 from the restored file at the same
    // path.
    EXPECT_EQ(ModifyTimes(path), 3);

    // No file open counts as read-only.
    m_commandTree.RemoveFile(0);
    // With no file open both calls report read-only, so commands that check this will not try to
    // write.
    EXPECT_TRUE(m_guards.CheckReadOnly());
    EXPECT_TRUE(m_guards.RefreshReadOnly());
}

TEST_F(CommandsTest, AFileThisUserMayNotWriteIsReadOnlyAndItsAttributeStays)
{
    const QString path = MakeFile(QStringLiteral("a.kt"));
    Chmod(m_dir.Path(), 0755);
    Chmod(path, 0644); // root's file: another user may read it, not write it
    // The file belongs to the test's own user, who may write it.
    EXPECT_EQ(CFileGuards::ReadAccess(path), CFileGuards::EAccess::Writable);
    // For the unprivileged user the same file is read-only, and setting its read-only attribute
    // fails, so its mode stays 0644.
    EXPECT_TRUE(AsNobody([&] { return CFileGuards::ReadAccess(path) == CFileGuards::EAccess::ReadOnly; }));
    EXPECT_TRUE(AsNobody([&] { return !CFileGuards::WriteReadOnlyAttribute(path, true); }));
    EXPECT_EQ(Mode(path), 0644u);
    // A path with no file behind it is reported as missing, which is different from read-only.
    EXPECT_EQ(CFileGuards::ReadAccess(m_dir.FilePath(QStringLiteral("none.kt"))),
              CFileGuards::EAccess::Missing);
}

TEST_F(CommandsTest, TheReadOnlyStateAndTheConnectionAgree)
{
    const QString path = MakeFile(QStringLiteral("a.kt"));
    // A file opened with its read-only attribute set is read only, by root too: the state says so
    // and nothing is written to it.
    Chmod(path, 0444);
    // The file is opened while it has mode 0444.
    ASSERT_TRUE(m_commandTree.OpenFile(path));
    CNXDBConnect& connection = *m_commandTree.GetConnection();
    EXPECT_TRUE(m_guards.RefreshReadOnly());
    EXPECT_TRUE(connection.IsReadOnly());
    // The connection was opened read-only, so no write-ahead log file was created next to the
    // document.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_FALSE(m_commandTree.IsCurFileWritable()) << "what the command table asks";

    // Made writable while open: the state and the connection both follow, and writes land.
    Chmod(path, 0644);
    // After the file becomes writable, a refresh makes the state and the connection writable
    // together, without reopening, and the counter write reaches the disk.
    EXPECT_FALSE(m_guards.RefreshReadOnly());
    EXPECT_FALSE(connection.IsReadOnly());
    EXPECT_TRUE(m_commandTree.IsCurFileWritable());
    m_guards.IncrementModifyTimes(2);
    EXPECT_EQ(ModifyTimes(path), 2);
    m_commandTree.RemoveFile(0);

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run as uid 65534 (permission bits do not bind root)";
    // The other user's own writable file in a directory that user may not write: it opens for
    // reading only, and the state must say so rather than let every command fail at its write.
    Chmod(m_dir.Path(), 0755);
    // The file now belongs to uid 65534. The directory stays 0755, so that user may write the file
    // but cannot create anything beside it.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    GetDocumentDatabasePassword(); // read now: the child has no secret store
    // In the child, the user may write the file itself, yet the file opens read-only and both the
    // guards and the connection must say so.
    EXPECT_TRUE(AsNobody([&] {
        CFakeCommandHost host;
        CBMDBTree tree{&host, &host};
        CFileGuards guards{tree, &host};
        return CFileGuards::ReadAccess(path) == CFileGuards::EAccess::Writable && tree.OpenFile(path) &&
               guards.RefreshReadOnly() && tree.GetConnection()->IsReadOnly() && guards.CheckReadOnly();
    }));
    // The child wrote nothing: the counter is still the 2 written earlier.
    EXPECT_EQ(ModifyTimes(path), 2);
}

TEST_F(CommandsTest, FilePropertyTouchesTheAttributeOnlyAroundTheSave)
{
    const QString path = MakeFile(QStringLiteral("a.kt"));
    ASSERT_TRUE(m_commandTree.OpenFile(path));
    Chmod(path, 0444);
    m_guards.RefreshReadOnly();
    // The sheet records the mode it sees, and tick decides what it reports for the read-only box.
    mode_t modeDuringSheet = 0;
    bool tick = true;
    m_commandHost.fileSheet = [&](CNXDBRecord& row, SFileSheetFacts& facts) {
        modeDuringSheet = Mode(path);
        facts.readOnly = tick;
        return row.SetString(QStringLiteral("file_subject"), QStringLiteral("new subject"));
    };

    // A save that fails leaves the attribute as it was. (The trigger goes in while the file is
    // writable: its attribute binds root too.)
    Chmod(path, 0644);
    // The trigger aborts every update of the file row, so the property save must fail.
    ExecOn(path, {QStringLiteral("create trigger frozen before update on kt_file begin "
                                 "select raise(abort, 'frozen'); end")});
    Chmod(path, 0444);
    // The failed save returns false and shows an error, and the file keeps mode 0444.
    EXPECT_FALSE(m_files.EditFileProperties());
    EXPECT_EQ(modeDuringSheet, 0444u) << "the sheet sees the file as it is";
    EXPECT_EQ(Mode(path), 0444u);
    EXPECT_EQ(m_commandHost.errors.back(), QStringLiteral("Failed to update file property!"));
    ASSERT_EQ(m_commandHost.fileFacts.size(), 1);
    // The facts passed to the sheet report the file read-only and give its size text. They count
    // four folders (News, Daily, Morning, Tech), three bookmarks, and two valid ones (11 and 12).
    EXPECT_TRUE(m_commandHost.fileFacts.front().readOnly);
    EXPECT_EQ(m_commandHost.fileFacts.front().sizeText, CFileCommands::SizeText(QFileInfo(path).size()));
    EXPECT_EQ(m_commandHost.fileFacts.front().counts.folders, 4);
    EXPECT_EQ(m_commandHost.fileFacts.front().counts.urls, 3);
    EXPECT_EQ(m_commandHost.fileFacts.front().counts.valid, 2);
    Chmod(path, 0644);
    ExecOn(path, {QStringLiteral("drop trigger frozen")});
    Chmod(path, 0444);

    // Cancel: nothing changes.
    m_commandHost.fileSheet = [&](CNXDBRecord&, SFileSheetFacts&) { return false; };
    // A cancelled sheet returns false and leaves the mode alone.
    EXPECT_FALSE(m_files.EditFileProperties());
    EXPECT_EQ(Mode(path), 0444u);

    // OK with the box ticked: saved, read-only again; unticked: writable.
    m_commandHost.fileSheet = [&](CNXDBRecord& row, SFileSheetFacts& facts) {
        facts.readOnly = tick;
        return row.SetString(QStringLiteral("file_subject"), QStringLiteral("new subject"));
    };
    // The subject is saved while the write bits are lifted, and with the box ticked they are
    // cleared again afterwards.
    ASSERT_TRUE(m_files.EditFileProperties());
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select file_subject from kt_file")),
              QStringLiteral("new subject"));
    EXPECT_EQ(Mode(path) & 0222, 0u);
    EXPECT_TRUE(m_guards.CheckReadOnly());
    tick = false;
    ASSERT_TRUE(m_files.EditFileProperties());
    // Unticking gives the owner write permission back, and the kept state becomes writable.
    EXPECT_NE(Mode(path) & 0200, 0u);
    EXPECT_FALSE(m_guards.CheckReadOnly());
    // 3072 bytes is exactly 3 KB (3072 / 1024), and the byte count is written with a thousands
    // separator.
    EXPECT_EQ(CFileCommands::SizeText(3072), QStringLiteral("3 KB  (3,072 Bytes)"));
}

TEST_F(CommandsTest, UntickingReadOnlyGivesBackTheWriteBitsTickingTook)
{
    const QString path = MakeFile(QStringLiteral("a.kt"));
    ASSERT_TRUE(m_commandTree.OpenFile(path));
    bool tick = true;
    m_commandHost.fileSheet = [&](CNXDBRecord&, SFileSheetFacts& facts) {
        facts.readOnly = tick;
        return true;
    };
    // The modes differ in which write bits they carry, so the test can check that exactly those
    // bits come back.
    for (const mode_t mode : {mode_t(0664), mode_t(0644), mode_t(0666), mode_t(0620)}) {
        SCOPED_TRACE(mode);
        Chmod(path, mode);
        m_guards.RefreshReadOnly();
        tick = true;
        ASSERT_TRUE(m_files.EditFileProperties());
        // Ticking clears every write bit: for example 0620 becomes 0400, and 0664 becomes 0444.
        EXPECT_EQ(Mode(path), mode & ~mode_t(0222));
        // A second OK with the box still ticked keeps what the first one took.
        ASSERT_TRUE(m_files.EditFileProperties());
        EXPECT_EQ(Mode(path), mode & ~mode_t(0222));
        tick = false;
        ASSERT_TRUE(m_files.EditFileProperties());
        // Unticking restores the mode the file had before, so 0620 gets its group write bit back
        // rather than some default mode.
        EXPECT_EQ(Mode(path), mode);
    }
}

TEST_F(CommandsTest, CloseFileOverOneTwoAndThreeFiles)
{
    struct Case
    {
        int files;
        int close;   // the file selected and closed
        int current; // the file current afterwards, -1 for none
    };
    // Each case opens files fresh and closes one of them. The file before the closed one becomes
    // current, or the next one when the first file is closed. For example, closing index 1 of
    // three makes file 0 current, and closing index 0 makes file 1 current.
    const Case cases[] = {{1, 0, -1}, {2, 0, 1}, {2, 1, 0}, {3, 0, 1}, {3, 1, 0}, {3, 2, 1}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.files << " files, closing " << c.close);
        while (!m_commandTree.GetFiles().empty())
            m_commandTree.RemoveFile(0);
        QStringList paths;
        for (int i = 0; i < c.files; ++i) {
            paths << MakeFile(QStringLiteral("close%1.kt").arg(++n));
            ASSERT_TRUE(m_commandTree.OpenFile(paths.back()));
        }
        // The quote in the name must come back unchanged from the closed file's last_modifier
        // column.
        m_files.SetUserName(QStringLiteral("O'Brien"));
        m_commandTree.SelectionChanged(Child(m_commandTree.FindFileRoot(c.close), 0));
        // The file whose root folder is selected is the one closed.
        EXPECT_TRUE(m_files.CloseFile());
        EXPECT_EQ(static_cast<int>(m_commandTree.GetFiles().size()), c.files - 1);
        EXPECT_EQ(ScalarOn(paths[c.close], QStringLiteral("select last_modifier from kt_file")),
                  QStringLiteral("O'Brien"));
        if (c.current < 0) {
            EXPECT_EQ(m_commandTree.GetCurIndex(), -1);
            EXPECT_EQ(m_commandTree.GetConnection(), nullptr);
            // With no file left, the tree has no current index and no connection, and a further
            // close returns false.
            EXPECT_FALSE(m_files.CloseFile());
        } else {
            EXPECT_EQ(m_commandTree.GetCurFilePath(), paths[c.current]);
            EXPECT_EQ(m_commandTree.GetConnection()->GetPath(), paths[c.current]);
            EXPECT_EQ(m_commandTree.GetSelectedItem(),
                      m_commandTree.FindFileRoot(m_commandTree.GetCurIndex()));
        }
    }
    EXPECT_TRUE(m_commandHost.errors.isEmpty());

    // A read-only or vanished file is closed without writing and without an error box.
    while (!m_commandTree.GetFiles().empty())
        m_commandTree.RemoveFile(0);
    const QString readOnly = MakeFile(QStringLiteral("ro.kt"));
    const QString gone = MakeFile(QStringLiteral("gone.kt"));
    ASSERT_TRUE(m_commandTree.OpenFile(readOnly));
    ASSERT_TRUE(m_commandTree.OpenFile(gone));
    ASSERT_TRUE(QFile::remove(gone));
    // The deleted file, which is current, closes and returns true with nothing written and no
    // error box.
    EXPECT_TRUE(m_files.CloseFile());
    Chmod(readOnly, 0444);
    EXPECT_TRUE(m_files.CloseFile());
    // The read-only file closes without its last_modifier being written.
    EXPECT_EQ(ScalarOn(readOnly, QStringLiteral("select ifnull(last_modifier, '') from kt_file")), QString());
    EXPECT_TRUE(m_commandHost.errors.isEmpty());
}

TEST_F(CommandsTest, SendMailsAConsistentCopy)
{
    const QString path = MakeFile(QStringLiteral("a.kt"));
    ASSERT_TRUE(m_commandTree.OpenFile(path));
    // A row another connection wrote that still sits in the write-ahead log goes along.
    CNXDBConnect other;
    // A second connection writes a row that the main connection has not checkpointed.
    ASSERT_TRUE(other.OpenJet(path, QString(), GetDocumentDatabasePassword()));
    CNXDBRecordset rs(&other);
    ASSERT_TRUE(rs.Open(QStringLiteral("insert into kt_url (url_id, url_name) values (99, 'late')")));

    ASSERT_TRUE(m_files.SendFileByMail());
    ASSERT_EQ(m_commandHost.mailed.size(), 1);
    const QString copy = m_commandHost.mailed.front();
    // The mailed copy lies at another path but keeps the document's file name, and it contains the
    // row written by the other connection.
    EXPECT_NE(QFileInfo(copy).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("a.kt"));
    EXPECT_EQ(ScalarOn(copy, QStringLiteral("select url_name from kt_url where url_id = 99")),
              QStringLiteral("late"));
    EXPECT_EQ(FolderRows(copy), FolderRows(path));
    // Making the copy leaves the main connection open on the original file.
    EXPECT_TRUE(m_commandTree.GetConnection()->IsOpen());
    EXPECT_EQ(m_commandTree.GetConnection()->GetPath(), path);
    // A second Send makes a fresh copy.
    ASSERT_TRUE(rs.Open(QStringLiteral("insert into kt_url (url_id, url_name) values (100, 'later')")));
    ASSERT_TRUE(m_files.SendFileByMail());
    // The second copy counts five bookmarks: the three from MakeFile plus rows 99 and 100.
    EXPECT_EQ(ScalarOn(m_commandHost.mailed.back(), QStringLiteral("select count(*) from kt_url")),
              QStringLiteral("5"));
}

// Whoever works on a file through a connection of its own hears of each open, and lets go of the
// file before it is copied (Send, Save As) or closed.
TEST_F(CommandsTest, FileUsersHearOfOpensAndLetGoBeforeCopiesAndCloses)
{
    // Records each open and release, and how many copies had been mailed when each release came.
    struct CRecordingUsers final : IDBFileUsers
    {
        void OnFileOpened(const QString& path, CNXDBConnect& connection) override
        {
            events << QStringLiteral("opened ") + QFileInfo(path).fileName();
            EXPECT_EQ(connection.GetPath(), path);
        }
        void ReleaseFile(const QString& path) override
        {
            events << QStringLiteral("release ") + QFileInfo(path).fileName();
            copiesAtRelease << host->mailed.size();
        }
        CFakeCommandHost* host = nullptr;
        QStringList events;
        QList<qsizetype> copiesAtRelease;
    } users;
    users.host = &m_commandHost;
    // The local object is registered with the tree, so the test clears the registration at the end
    // before the object goes out of scope.
    m_commandTree.SetFileUsers(&users);
    const QString path = MakeFile(QStringLiteral("a.kt"));
    ASSERT_TRUE(m_commandTree.OpenFile(path));
    ASSERT_TRUE(m_files.SendFileByMail());
    // The release for Send came before the copy was made: no copy had been mailed yet.
    EXPECT_EQ(users.copiesAtRelease, QList<qsizetype>{0}) << "let go before the copy";
    ASSERT_TRUE(m_commandTree.SaveFileAs(m_dir.FilePath(QStringLiteral("b.kt"))));
    ASSERT_TRUE(m_files.CloseFile());
    // Save As releases the old path, and the later close releases b.kt, the file that became
    // current after the Save As.
    EXPECT_EQ(users.events, (QStringList{QStringLiteral("opened a.kt"), QStringLiteral("release a.kt"),
                                         QStringLiteral("release a.kt"), QStringLiteral("release b.kt")}));
    m_commandTree.SetFileUsers(nullptr);
}

TEST_F(CommandsTest, FolderCommandsKeepTheRowsAndTheTreeInStep)
{
    const QString path = MakeFile(QStringLiteral("a.kt"));
    ASSERT_TRUE(m_commandTree.OpenFile(path));
    CBMFolderNode* root = m_commandTree.FindFileRoot(0);
    CBMFolderNode* news = Child(root, 0);
    CBMFolderNode* daily = Child(news, 0);

    // AddFolder: under a folder (or a file root), never the top root; with the next key.
    CBMFolderNode* added = m_folders.AddFolder(QStringLiteral("It's new"), news);
    // The first added folder takes 1000006, from the largest id in the file, 5 (Tech), and is
    // written with parent 1 (News).
    ASSERT_TRUE(added);
    EXPECT_EQ(added->typeId, 1000006); // 1000000 + the largest id + 1
    EXPECT_EQ(FolderRows(path).back(), QStringLiteral("1000006|It's new|1|A"));
    // The top root is not a valid parent, so AddFolder returns null.
    EXPECT_EQ(m_folders.AddFolder(QStringLiteral("x"), m_commandTree.GetTopRoot()), nullptr);

    // New Folder with the file root selected stands at the top of the file.
    m_commandTree.SelectionChanged(root);
    m_commandHost.folderSheet = [](CNXDBRecord& row, const SFolderSheetContext& context) {
        EXPECT_FALSE(context.existing);
        return row.SetString(QStringLiteral("type_name"), QStringLiteral("Top"));
    };
    // With the file root selected, the new folder gets parent id 0.
    CBMFolderNode* top = m_folders.NewFolder();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->parent, root);
    EXPECT_EQ(FolderRows(path).back(), QStringLiteral("1000007|Top|0|A"));
    // The sheet is told the path of the node the folder goes under.
    EXPECT_EQ(m_commandHost.folderContexts.back().parentPath, m_commandTree.GetItemPath(root));

    // Folder Property: rename and move in one go; a descendant as parent is refused before the row
    // is written.
    m_commandTree.SelectionChanged(news);
    m_commandHost.folderSheet = [](CNXDBRecord& row, const SFolderSheetContext&) {
        return row.SetInt(QStringLiteral("parent_id"), 3); // Morning, below News
    };
    const QStringList before = FolderRows(path);
    const int beeps = m_commandHost.beeps;
    // Making News a child of Morning, which lies below it, is refused before any write: the rows
    // stay the same and the host beeps once.
    EXPECT_FALSE(m_folders.EditFolderProperties());
    EXPECT_EQ(FolderRows(path), before);
    EXPECT_EQ(m_commandHost.beeps, beeps + 1);
    // The sheet's context lists the ids in the folder's own subtree, including Morning (3).
    EXPECT_TRUE(m_commandHost.folderContexts.back().subtree.contains(3));
    m_commandHost.folderSheet = [](CNXDBRecord& row, const SFolderSheetContext&) {
        return row.SetString(QStringLiteral("type_name"), QStringLiteral("World")) &&
               row.SetInt(QStringLiteral("parent_id"), 5);
    };
    // The rename and the move to Tech are saved in one edit, and the tree shows News as World
    // under Tech.
    ASSERT_TRUE(m_folders.EditFolderProperties());
    EXPECT_EQ(news->name, QStringLiteral("World"));
    EXPECT_EQ(news->parent, Child(root, 0)); // under Tech, the only top folder left before Top
    EXPECT_EQ(FolderRows(path)[0], QStringLiteral("1|World|5|E"));

    // Move: onto its own subfolder beeps; to the file root sets parent 0.
    m_commandTree.SelectionChanged(news);
    m_commandHost.chooseFolder = 2;
    EXPECT_TRUE(m_folders.MoveSelectedFolder());
    // The chooser opens on the current parent, Tech (5), and excludes the folder itself (1).
    // Choosing Daily (2) returns true but leaves the folder under Tech.
    EXPECT_EQ(m_commandHost.chooser.back(), qMakePair(5, 1));
    EXPECT_EQ(news->parent->typeId, 5);
    m_commandHost.chooseFolder = 0;
    // Choosing 0 moves the folder to the file root and writes parent id 0.
    EXPECT_TRUE(m_folders.MoveSelectedFolder());
    EXPECT_EQ(news->parent, root);
    EXPECT_EQ(FolderRows(path)[0], QStringLiteral("1|World|0|E"));

    // Drop: only the folder column changes, in the program's own format only.
    ExecOn(path,
           {QStringLiteral("update kt_url set url_isvalid = 'N', url_dologs = 'checked' where url_id = 12")});
    const SFileRef list = m_commandTree.GetCurFileRef();
    // Drag data whose length does not fit is rejected, and so is data not in the program's own
    // format; neither moves a bookmark.
    EXPECT_EQ(m_folders.DropUrls(daily, QByteArray("Kestro DragDrop\x01\x00\x00\x00", 19), list), 0)
        << "length wrong";
    EXPECT_EQ(m_folders.DropUrls(
                  daily, QByteArray("Other program\x00\x00\x01\x00\x00\x00\x0c\x00\x00\x00", 23), list),
              0);
    EXPECT_EQ(m_folders.DropUrls(daily, EncodeUrlDragData({12}), list), 1);
    // Bookmark 12 moved from Tech to Daily (2), and its 'N' validity and its logs text are kept.
    EXPECT_EQ(
        ScalarOn(path, QStringLiteral(
                           "select url_type_id || url_isvalid || url_dologs from kt_url where url_id = 12")),
        QStringLiteral("2Nchecked"));

    // Delete: the bookmarks of every folder of the subtree go with it.
    m_commandTree.SelectionChanged(news);
    // Deleting World removes 1, 2, 3 and 1000006 from its subtree. All three bookmarks were in
    // Daily by then, so kt_url ends up empty and only 5 and 1000007 are left.
    EXPECT_TRUE(m_folders.DeleteSelectedFolder());
    EXPECT_EQ(m_commandHost.deleteConfirms, 1);
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select group_concat(url_id) from kt_url")), QString());
    EXPECT_EQ(
        ScalarOn(path,
                 QStringLiteral(
                     "select group_concat(type_id) from (select type_id from kt_type order by type_id)")),
        QStringLiteral("5,1000007"));
    EXPECT_TRUE(m_commandHost.errors.isEmpty());
}

TEST_F(CommandsTest, FolderPropertyRenamesAndMovesInOneWrite)
{
    const QString path = MakeFile(QStringLiteral("a.kt"));
    // A second write of the same values fails, as does any write once the row is frozen.
    ExecOn(path, {QStringLiteral("create trigger once before update on kt_type when old.type_name = "
                                 "new.type_name and old.parent_id = new.parent_id begin "
                                 "select raise(abort, 'written twice'); end")});
    // The once trigger aborts any update that keeps both name and parent, so the edit must write
    // both changes in a single update.
    ASSERT_TRUE(m_commandTree.OpenFile(path));
    CBMFolderNode* root = m_commandTree.FindFileRoot(0);
    CBMFolderNode* news = Child(root, 0);
    m_commandTree.SelectionChanged(news);
    m_commandHost.folderSheet = [](CNXDBRecord& row, const SFolderSheetContext&) {
        return row.SetString(QStringLiteral("type_name"), QStringLiteral("World")) &&
               row.SetInt(QStringLiteral("parent_id"), 5);
    };
    ASSERT_TRUE(m_folders.EditFolderProperties());
    EXPECT_TRUE(m_commandHost.errors.isEmpty()) << qPrintable(m_commandHost.errors.join('\n'));
    EXPECT_EQ(news->name, QStringLiteral("World"));
    EXPECT_EQ(news->parent->typeId, 5);
    EXPECT_EQ(FolderRows(path)[0].section(u'|', 0, 2), QStringLiteral("1|World|5"));
    // The edit raised modify_times by one, from 0 to 1.
    EXPECT_EQ(ModifyTimes(path), 1);

    // The one write fails: the error box, no change in the tree, no counter.
    ExecOn(path, {QStringLiteral("create trigger frozen before update on kt_type begin "
                                 "select raise(abort, 'frozen'); end")});
    m_commandTree.SelectionChanged(news);
    m_commandHost.folderSheet = [](CNXDBRecord& row, const SFolderSheetContext&) {
        return row.SetString(QStringLiteral("type_name"), QStringLiteral("Again")) &&
               row.SetInt(QStringLiteral("parent_id"), 0);
    };
    // With every update aborted, the edit fails with the record error, and the tree's name, the
    // tree's parent and the counter all stay unchanged.
    EXPECT_FALSE(m_folders.EditFolderProperties());
    EXPECT_EQ(m_commandHost.errors, QStringList({"Failed to update record!"}));
    EXPECT_EQ(news->name, QStringLiteral("World"));
    EXPECT_EQ(news->parent->typeId, 5);
    EXPECT_EQ(ModifyTimes(path), 1);
}

TEST_F(CommandsTest, ANewModifyPasswordIsTheOneTheGateAsksFor)
{
    const QString oldDigest = CPasswordDlg::StoredDigest(QStringLiteral("old"));
    const QString newDigest = CPasswordDlg::StoredDigest(QStringLiteral("new"));
    struct Case
    {
        const char* name;
        QString flagBefore;
        QString flagAfter;
        QString digestAfter;
        QStringList asked; // by the first change after the sheet
    };
    // Each case stores the old digest with a flag. The sheet then sets a new flag and digest, and
    // the case gives the digests the next change must ask for: none when the flag ends up N.
    const Case cases[] = {
        {"stored, not in force, a new one set", "N", "Y", newDigest, {newDigest}},
        {"stored, not in force, only the box ticked", "N", "Y", oldDigest, {oldDigest}},
        {"in force and given, a new one set", "Y", "Y", newDigest, {newDigest}},
        {"in force and given, the box unticked", "Y", "N", oldDigest, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's file is named after the case, so every case gets a fresh file.
        const QString path =
            MakeFile(QString::fromLatin1(c.name) + QStringLiteral(".kt"),
                     {QStringLiteral("update kt_file set modify_pwd = '%1', is_need_modpwd = '%2'")
                          .arg(oldDigest, c.flagBefore)});
        ASSERT_TRUE(m_commandTree.OpenFile(path));
        m_commandHost.modifyAsked.clear();
        m_commandHost.fileSheet = [&](CNXDBRecord& row, SFileSheetFacts&) {
            return row.SetString(QStringLiteral("is_need_modpwd"), c.flagAfter) &&
                   row.SetString(QStringLiteral("modify_pwd"), c.digestAfter);
        };
        ASSERT_TRUE(m_files.EditFileProperties());
        // Questions asked during the sheet's own save are cleared, so only the ones asked by the
        // next change are compared.
        m_commandHost.modifyAsked.clear();
        EXPECT_TRUE(m_guards.CheckModifyPassword());
        EXPECT_EQ(m_commandHost.modifyAsked, c.asked);
        // Given once, never asked again while the file stays open.
        EXPECT_TRUE(m_guards.CheckModifyPassword());
        EXPECT_EQ(m_commandHost.modifyAsked, c.asked);
        // The file is closed so the next case's file opens at index 0.
        m_commandTree.RemoveFile(0);
    }
}
