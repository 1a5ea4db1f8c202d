/*
 * Tests the import of one document into another: CImportDocFile copies the source's visible folder
 * tree and bookmarks, through a CDocumentExchangeStore, below a chosen folder of the target. The
 * Import helper wires the store, a CCancellingSink, the password prompt and a recording context
 * together, runs the task, and keeps the outcome and the folders shown below the start. The cases
 * check new keys and copied columns, refusal of a refused password, of the target under other
 * names and of unreadable or damaged sources, reports on folders that cannot be written or a full
 * disk, cancelling midway, and which edit_flag values the import and the compaction leave out.
 */
#include "tests/exchange/ExchangeFixture.h"

#include "exchange/CompressTask.h"
#include "exchange/ImportDocFile.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecord.h"
#include "foundation/db/NXDBRecordset.h"
#include "tests/support/DocumentChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <functional>
#include <utility>

#include <unistd.h>

namespace {

constexpr int kTarget = 1000000;
// The open-password digest stored in the source's kt_file row. The prompt receives it, and m_asked
// records it.
const QString kDigest = QStringLiteral("0cc175b9c0f1b6a831c399e26977");

// The document store, with a cancel after a number of bookmarks.
class CCancellingSink final : public IDocumentSink
{
public:
    // Passes every call on to the store, adding two hooks: a cancel after a number of added
    // bookmarks, and one call on the first batch connection.
    explicit CCancellingSink(CDocumentExchangeStore& store) : m_store(store) {}

    int GetFolderId(TFolderItem item) const override { return m_store.GetFolderId(item); }
    QString GetItemPath(TFolderItem item) const override { return m_store.GetItemPath(item); }
    QString GetFilePath() const override { return m_store.GetFilePath(); }
    CNXDBConnect* BatchConnection(QString* error) override
    {
        // The hook runs only on a connection that was really handed out. std::exchange clears it
        // before the call, so later batches never run it again.
        CNXDBConnect* connection = m_store.BatchConnection(error);
        if (connection && onFirstBatch)
            std::exchange(onFirstBatch, nullptr)(*connection);
        return connection;
    }
    TFolderItem ShowFolder(const QString& name, int typeId, TFolderItem parent, QString* error) override
    {
        return m_store.ShowFolder(name, typeId, parent, error);
    }
    long AddUrlRow(const UrlPropData& data, bool withNotes, QString* error) override
    {
        // Only rows that were added (key >= 0) count. With cancelAfter -1 the count, which starts
        // at 0 and only rises, never matches. With 2, the task is told to cancel right after the
        // second bookmark, and task must then be set.
        const long key = m_store.AddUrlRow(data, withNotes, error);
        if (key >= 0 && ++added == cancelAfter)
            task->SetCancel(true);
        return key;
    }
    bool Commit(QString* error) override { return m_store.Commit(error); }

    // Set by Import before Run, and used only when cancelAfter is reached.
    CImpExpTask* task = nullptr;
    int cancelAfter = -1;
    std::function<void(CNXDBConnect&)> onFirstBatch;
    int added = 0;

private:
    // Borrowed, so the store must outlive the sink.
    CDocumentExchangeStore& m_store;
};

class ImportDocFileTest : public ExchangeTest
{
protected:
    // Three levels, every edit_flag, quotes, NULLs, CJK, folder settings, a check log and an open
    // password. Keys start low so that copies under the same keys would show.
    QString MakeSource()
    {
        // Visible here: folders 10, 11, 12 and 20, and bookmarks 1, 2, 3, 4 and 9. Folder 30 ('D')
        // hides 31 and bookmark 7, and folder 40 ('X') hides bookmark 8. Bookmarks 5 ('D') and 6
        // ('X') are hidden themselves, which leaves the five rows of kCopiedUrls.
        return MakeDocument(
            QStringLiteral("source.kt"),
            {FolderSql(10, QStringLiteral("Top A"), 0),
             FolderSql(11, QStringLiteral("Mid 'quoted'"), 10),
             FolderSql(12, QStringLiteral("深层 目录"), 11),
             FolderSql(20, QStringLiteral("Top B"), 0),
             FolderSql(30, QStringLiteral("Deleted"), 0),
             FolderSql(31, QStringLiteral("Under deleted"), 30),
             FolderSql(40, QStringLiteral("Hidden"), 10),
             QStringLiteral("update kt_type set edit_flag = 'E' where type_id = 20"),
             QStringLiteral("update kt_type set edit_flag = 'D' where type_id = 30"),
             QStringLiteral("update kt_type set edit_flag = 'X' where type_id = 40"),
             QStringLiteral("update kt_type set keywords = 'k1,k2', need_pwd = 'Y', type_pwd = 'abcdef', "
                            "download_path = '/srv/down', mailto = 'a@b.example' where type_id = 10"),
             UrlSql(1, QStringLiteral("One"), QStringLiteral("http://one.example/"), 10, "note 'one'"),
             UrlSql(2, QStringLiteral("Two \"q\""), QStringLiteral("http://two.example/?a='b'"), 11),
             UrlSql(3, QStringLiteral("三"), QStringLiteral("https://例え.テスト/"), 12, "中文 注释"),
             UrlSql(4, QStringLiteral("Four"), QStringLiteral("http://four.example/"), 20, ""),
             UrlSql(5, QStringLiteral("Deleted row"), QStringLiteral("http://d.example/"), 10),
             UrlSql(6, QStringLiteral("Hidden row"), QStringLiteral("http://x.example/"), 11),
             UrlSql(7, QStringLiteral("In deleted folder"), QStringLiteral("http://df.example/"), 31),
             UrlSql(8, QStringLiteral("In hidden folder"), QStringLiteral("http://hf.example/"), 40),
             UrlSql(9, QStringLiteral("Five"), QStringLiteral("http://five.example/"), 12),
             QStringLiteral("update kt_url set edit_flag = 'D' where url_id = 5"),
             QStringLiteral("update kt_url set edit_flag = 'X' where url_id = 6"),
             QStringLiteral("update kt_url set edit_flag = 'E', url_level = 4, url_isvalid = 'N', "
                            "url_lastchktime = '2020-02-02 10:00:00', url_dologs = 'checked twice' "
                            "where url_id = 1"),
             QStringLiteral("update kt_file set is_need_openpwd = 'Y', open_pwd = '%1'").arg(kDigest)});
    }

    QString MakeTarget(const QStringList& sql = {})
    {
        // Every target starts with the Target folder under kTarget; extra statements follow it.
        QStringList all{FolderSql(kTarget, QStringLiteral("Target"), 0)};
        all << sql;
        return MakeDocument(QStringLiteral("target.kt"), all);
    }

    // Imports source into the target's folder (or its root for typeId 0); the task's result.
    int Import(const QString& source, const QString& target, int typeId, bool givePassword = true,
               QString* outcome = nullptr, int cancelAfter = -1,
               std::function<void(CNXDBConnect&)> onFirstBatch = {})
    {
        CDocumentExchangeStore store;
        EXPECT_TRUE(store.Open(target, nullptr));
        CCancellingSink sink(store);
        CImportDocFile task(&sink);
        sink.task = &task;
        sink.cancelAfter = cancelAfter;
        sink.onFirstBatch = std::move(onFirstBatch);
        task.m_strPath = source;
        // typeId 0 means the target's root item, so the copied top folders become top folders
        // there.
        task.m_hStartItem = typeId == 0 ? store.GetRootItem() : store.FindFolder(typeId);
        // Records each digest the task asks about and answers with givePassword. A false answer
        // makes the task import nothing.
        task.m_askOpenPassword = [this, givePassword](const QString& digest) {
            m_asked << digest;
            return givePassword;
        };
        CRecordingContext context;
        task.m_pProgressDlg = &context;
        const int result = task.Run();
        if (outcome)
            *outcome = task.GetOutcomeMessage();
        // What the tree shows at once, below the start.
        m_shown.clear();
        // Taken after the run from the store the task used, so it shows what the tree holds at
        // once without a reload.
        for (TFolderItem child : store.GetChildren(task.m_hStartItem))
            m_shown << store.GetItemText(child);
        return result;
    }

    QStringList m_asked;
    QStringList m_shown;
};

// Paths below the start folder, in key order. Hidden and deleted folders are absent.
const QStringList kCopiedFolders{QStringLiteral("Top A"), QStringLiteral("Top A/Mid 'quoted'"),
                                 QStringLiteral("Top A/Mid 'quoted'/深层 目录"), QStringLiteral("Top B")};
// Four's note is an empty string and Two's is NULL ("<null>"); the copy must keep the difference.
const QStringList kCopiedUrls{
    QStringLiteral("Top A|One|http://one.example/|note 'one'"),
    QStringLiteral("Top A/Mid 'quoted'|Two \"q\"|http://two.example/?a='b'|<null>"),
    QStringLiteral("Top A/Mid 'quoted'/深层 目录|三|https://例え.テスト/|中文 注释"),
    QStringLiteral("Top B|Four|http://four.example/|"),
    QStringLiteral("Top A/Mid 'quoted'/深层 目录|Five|http://five.example/|<null>"),
};

TEST_F(ImportDocFileTest, CopiesTheVisibleTreeWithAllColumnsUnderNewKeys)
{
    const QString source = MakeSource();
    struct SCase
    {
        int start;
        QStringList folders; // below the start, in key order
    };
    const SCase cases[] = {
        {kTarget, kCopiedFolders},
        // Into the root: the top folders become top folders beside Target.
        {0, QStringList{QStringLiteral("Target")} + kCopiedFolders},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.start);
        // The existing bookmark takes key 1, which is also the key of source bookmark One, so a
        // copy kept under its source key would collide and show.
        const QString target =
            MakeTarget({UrlSql(1, QStringLiteral("Existing"), QStringLiteral("http://e/"), kTarget)});
        m_asked.clear();
        QString outcome;
        ASSERT_EQ(Import(source, target, c.start, true, &outcome), 1);
        EXPECT_EQ(outcome, QString());
        EXPECT_EQ(m_asked, QStringList{kDigest});
        EXPECT_EQ(FolderPaths(target, c.start), c.folders);
        QStringList urls = BookmarkTable(target, c.start);
        // The existing row's path depends on the start: empty below Target, "Target" when read
        // from the root.
        urls.removeAll(c.start == kTarget ? QStringLiteral("|Existing|http://e/|<null>")
                                          : QStringLiteral("Target|Existing|http://e/|<null>"));
        EXPECT_EQ(urls, kCopiedUrls);
        // The copied top folders come last among the start's children; into the root, Target
        // stands before them.
        EXPECT_EQ(m_shown.mid(m_shown.size() - 2),
                  (QStringList{QStringLiteral("Top A"), QStringLiteral("Top B")}));

        // New keys in the target, every copy a new row.
        EXPECT_EQ(ScalarOn(target, QStringLiteral("select count(*) from kt_type where type_id < 1000000")),
                  QStringLiteral("0"));
        // Six rows with six distinct keys, the existing one and five copies, and none of them
        // under a source key between 2 and 9.
        EXPECT_EQ(
            ScalarOn(target, QStringLiteral("select count(distinct url_id) || '/' || count(*) || '/' || "
                                            "sum(url_id between 2 and 9) from kt_url")),
            QStringLiteral("6/6/0"));
        // Source flags 'E' (Top B, bookmark One) arrive as 'A', like every other copied row.
        EXPECT_EQ(ScalarOn(target, QStringLiteral("select group_concat(distinct edit_flag) from kt_type")),
                  QStringLiteral("A"));
        EXPECT_EQ(ScalarOn(target, QStringLiteral("select group_concat(distinct edit_flag) from kt_url")),
                  QStringLiteral("A"));
        // The folder's settings and password digest, the bookmark's state, dates and check log.
        EXPECT_EQ(ScalarOn(target, QStringLiteral("select keywords || '|' || need_pwd || type_pwd || '|' || "
                                                  "download_path || '|' || mailto from kt_type "
                                                  "where type_name = 'Top A'")),
                  QStringLiteral("k1,k2|Yabcdef|/srv/down|a@b.example"));
        EXPECT_EQ(
            ScalarOn(target, QStringLiteral("select url_level || url_isvalid || '|' || url_lastchktime || "
                                            "'|' || url_dologs from kt_url where url_name = 'One'")),
            QStringLiteral("4N|2020-02-02 10:00:00|checked twice"));
        // The source's file row is not copied, and the source is unchanged.
        EXPECT_EQ(ScalarOn(target, QStringLiteral("select is_need_openpwd is null from kt_file")),
                  QStringLiteral("1"));
        EXPECT_EQ(ScalarOn(source, QStringLiteral("select count(*) from kt_url")), QStringLiteral("9"));
        // Removed so that the next case builds a fresh target.
        QFile::remove(target);
    }
}

TEST_F(ImportDocFileTest, ARefusedPasswordOrTheSameFileImportsNothing)
{
    const QString source = MakeSource();
    QString outcome;
    const QString target = MakeTarget();
    // A refused password returns 0 and leaves the outcome empty, since the user chose it.
    EXPECT_EQ(Import(source, target, kTarget, false, &outcome), 0);
    EXPECT_EQ(outcome, QString()) << "the user cancelled; nothing to report";
    EXPECT_EQ(FolderPaths(target, kTarget), QStringList());

    // The current file under other names: a symbolic link, a hard link, a path through "..".
    ASSERT_TRUE(QDir(m_dir.Path()).mkdir(QStringLiteral("sub")));
    const QString symbolic = m_dir.FilePath(QStringLiteral("sub/link.kt"));
    const QString hard = m_dir.FilePath(QStringLiteral("hard.kt"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(symbolic).constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(hard).constData()), 0);
    const QString dotted = m_dir.FilePath(QStringLiteral("sub/../target.kt"));
    // One bookmark in the target before the attempts, which must leave the count at exactly 1.
    ExecOn(target, {UrlSql(1, QStringLiteral("Own"), QStringLiteral("http://own/"), kTarget)});
    // Open elsewhere too, with changes in its log, as the program holds its current document.
    CNXDBConnect holder;
    // The target is held open on a second connection with an uncommitted-to-file change, as the
    // running program would hold it.
    ASSERT_TRUE(holder.OpenJet(target, QString(), GetDocumentDatabasePassword()));
    CNXDBRecordset change(&holder);
    ASSERT_TRUE(change.Open(FolderSql(999, QStringLiteral("In the log"), 0)));
    // Each alias names the target itself, and each import must be refused with that reason.
    for (const QString& alias : {symbolic, hard, dotted}) {
        SCOPED_TRACE(qPrintable(alias));
        EXPECT_EQ(Import(alias, target, kTarget, true, &outcome), 0);
        EXPECT_TRUE(outcome.contains(QStringLiteral("is the file being imported into")))
            << qPrintable(outcome);
        EXPECT_EQ(ScalarOn(target, QStringLiteral("select count(*) from kt_url")), QStringLiteral("1"));
    }
    // Refused before it opened: SQLite made no second log beside a name of the document.
    for (const QString& alias : {symbolic, hard}) {
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFileInfo::exists(alias + QLatin1String(suffix))) << qPrintable(alias) << suffix;
    }

    // A path that does not exist is reported as a file that cannot be opened, and returns 0.
    EXPECT_EQ(Import(m_dir.FilePath(QStringLiteral("missing.kt")), target, kTarget, true, &outcome), 0);
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("Cannot open the file"))) << qPrintable(outcome);
}

TEST_F(ImportDocFileTest, AFolderThatCannotBeWrittenIsReportedWithItsSubtree)
{
    const QString source = MakeSource();
    // The trigger rejects the Mid 'quoted' folder, so its child 深层 目录 cannot be added either; 2
    // folders in all.
    const QString target = MakeTarget({QStringLiteral(
        "create trigger refuse before insert on kt_type when new.type_name = 'Mid ''quoted''' "
        "begin select raise(abort, 'folder refused'); end")});
    QString outcome;
    EXPECT_EQ(Import(source, target, kTarget, true, &outcome), 1);
    EXPECT_EQ(FolderPaths(target, kTarget), (QStringList{QStringLiteral("Top A"), QStringLiteral("Top B")}));
    // Only One (in Top A) and Four (in Top B) arrive. Two, 三 and Five lose their folders, the 3
    // bookmarks of the second line.
    EXPECT_EQ(BookmarkTable(target, kTarget), (QStringList{kCopiedUrls[0], kCopiedUrls[3]}));
    const QStringList lines = outcome.split(u'\n');
    ASSERT_EQ(lines.size(), 2) << qPrintable(outcome);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Failed to add new fodler! (2 folders were not added: ")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("folder refused")));
    EXPECT_EQ(
        lines[1],
        QStringLiteral("Failed to add new URL! (3 bookmarks were not added: its folder could not be added)"));
}

TEST_F(ImportDocFileTest, ASourceTheUserMayOnlyReadIsCopiedAndOneHeMayNotReadIsReported)
{
    const QString source = MakeSource();
    const QString hidden = m_dir.FilePath(QStringLiteral("hidden.kt"));
    ASSERT_TRUE(QFile::copy(source, hidden));
    const QString target = MakeTarget();
    // The test directory is writable by every user, so nobody could create a -wal beside the
    // source if the import tried.
    ASSERT_TRUE(QFile::setPermissions(m_dir.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                        QFile::ReadOther | QFile::WriteOther |
                                                        QFile::ExeOther));
    // The source is read-only for everyone, and hidden is readable only by its owner, which is not
    // nobody.
    ASSERT_TRUE(QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(hidden, QFile::ReadOwner | QFile::WriteOwner));
    // The target must be writable by the user the import runs as.
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), testsupport::kNobody, testsupport::kNobody), 0);

    // The lambda's return value tells which step failed: 1 for the readable source, 2 for the
    // hidden one, 0 for neither.
    const int code = testsupport::RunAsNobody([&] {
        const auto run = [&](const QString& path, QString* outcome) {
            CDocumentExchangeStore store;
            if (!store.Open(target, nullptr))
                return -1;
            // Here the store itself is the sink, without the cancelling wrapper.
            CImportDocFile task(&store);
            task.m_strPath = path;
            task.m_hStartItem = store.FindFolder(kTarget);
            task.m_askOpenPassword = [](const QString&) { return true; };
            const int result = task.Run();
            *outcome = task.GetOutcomeMessage();
            return result;
        };
        QString outcome;
        if (run(source, &outcome) != 1 || !outcome.isEmpty())
            return 1;
        if (run(hidden, &outcome) != 0 || !outcome.startsWith(QStringLiteral("Cannot open the file")))
            return 2;
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(BookmarkTable(target, kTarget), kCopiedUrls);
    // SQLite could have created this file in the open directory, so its absence shows that the
    // source was opened without writing.
    EXPECT_FALSE(QFile::exists(source + QStringLiteral("-wal"))) << "nothing is made beside a file read only";
}

TEST_F(ImportDocFileTest, CancelKeepsWhatWasCopied)
{
    const QString source = MakeSource();
    const QString target = MakeTarget();
    QString outcome;
    // Cancels after the second bookmark. Every folder is already copied by then and is kept, with
    // only the first two bookmarks.
    Import(source, target, kTarget, true, &outcome, 2);
    EXPECT_EQ(outcome, QString());
    EXPECT_EQ(FolderPaths(target, kTarget), kCopiedFolders);
    EXPECT_EQ(BookmarkTable(target, kTarget), kCopiedUrls.mid(0, 2));
}

} // namespace

TEST_F(ImportDocFileTest, AFolderIsCopiedAsARecordCopiesIt)
{
    // Trailing blanks, NULLs, a number stored as text and an empty text, beside a copy made by a
    // record into another file.
    const QString source = MakeDocument(
        QStringLiteral("odd.kt"),
        {FolderSql(10, QStringLiteral("Odd  "), 0),
         QStringLiteral(
             "update kt_type set keywords = 'k1  ', notes = NULL, need_pwd = '', "
             "check_interval = ' 7', star_datetime = 12.5, type_pwd = 'x''y' where type_id = 10")});
    const QString imported = MakeTarget();
    // The import's copy of folder 10; its columns are compared below with a copy made by
    // CNXDBRecord.
    ASSERT_EQ(Import(source, imported, kTarget), 1);

    const QString recorded = MakeDocument(QStringLiteral("recorded.kt"), {});
    {
        CNXDBConnect from;
        CNXDBConnect to;
        ASSERT_TRUE(from.OpenJet(source, QString(), GetDocumentDatabasePassword()));
        ASSERT_TRUE(to.OpenJet(recorded, QString(), GetDocumentDatabasePassword()));
        CNXDBRecord row;
        CNXDBRecord copy;
        ASSERT_TRUE(row.Open(QStringLiteral("kt_type"), QStringLiteral("type_id"), 10, &from));
        ASSERT_TRUE(copy.Open(QStringLiteral("kt_type"), QStringLiteral("type_id"), -1, &to));
        ASSERT_TRUE(copy.CopyFrom(row));
        // Both copies then carry kTarget as parent_id, the value the import gives a folder copied
        // below Target.
        ASSERT_TRUE(copy.SetInt(QStringLiteral("parent_id"), kTarget));
        copy.SetMode(CNXDBRecord::MODE_UPDATE);
        ASSERT_TRUE(copy.SaveAsNew());
    }
    // quote() shows each value's storage type, so ' 7' as text, 12.5 as a real, NULL and '' stay
    // apart in the comparison.
    const QString columns =
        QStringLiteral("select quote(type_name) || quote(parent_id) || quote(keywords) || quote(need_pwd) || "
                       "quote(type_pwd) || quote(edit_flag) || quote(notes) || quote(check_interval) || "
                       "quote(star_datetime) || quote(mailto) || quote(download_visited) from kt_type where "
                       "type_name like 'Odd%'");
    const QString expected = ScalarOn(recorded, columns);
    // A non-empty value shows that the record copy really wrote a row whose name begins with Odd.
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(ScalarOn(imported, columns), expected);
}

// Which rows the compaction and the document import copy, by their edit_flag: both leave out what
// the record layer does not load (a 'D' whatever blanks follow it, a 'D' stored as bytes), the
// compaction also whatever the program hides in either case, the import what the readers hide.
TEST_F(ImportDocFileTest, TheCompactionAndTheImportLeaveOutRowsARecordDoesNotLoad)
{
    struct SCase
    {
        const char* flag; // an SQL expression
        bool compacted;
        bool imported;
    };
    // The two sides differ only for x'78': the compaction drops it and the import keeps it. A 'D'
    // followed by a blank character is dropped, while one preceded by it, or 'DX', is kept.
    const SCase cases[] = {
        {"'A'", true, true},
        {"'E'", true, true},
        {"'D'", false, false},
        {"'X'", false, false},
        {"'x'", false, false},
        {"x'44'", false, false}, // 'D' as bytes
        {"x'78'", false, true},  // 'x' as bytes
        {"'D '", false, false},
        {"'D' || char(160)", false, false},
        {"'D' || char(12288)", false, false},
        {"'D' || char(8195)", false, false},
        {"'D' || char(133)", false, false},
        {"char(160) || 'D'", true, true},
        {"'DX'", true, true},
    };
    // Folder 99 holds every flagged bookmark (500 + i). Each flagged folder 100 + i holds one
    // bookmark, 300 + i, with the default flag.
    QStringList sql{FolderSql(99, QStringLiteral("Shown"), 0)};
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // A folder with the flag and a bookmark of its own, and a bookmark with the flag.
        sql << FolderSql(100 + i, QStringLiteral("F%1").arg(i), 0)
            << UrlSql(300 + i, QStringLiteral("in F%1").arg(i), QStringLiteral("http://in.example/%1").arg(i),
                      100 + i)
            << UrlSql(500 + i, QStringLiteral("U%1").arg(i), QStringLiteral("http://u.example/%1").arg(i), 99)
            << QStringLiteral("update kt_type set edit_flag = %1 where type_id = %2")
                   .arg(QLatin1String(cases[i].flag))
                   .arg(100 + i)
            << QStringLiteral("update kt_url set edit_flag = %1 where url_id = %2")
                   .arg(QLatin1String(cases[i].flag))
                   .arg(500 + i);
    }
    const QString source = MakeDocument(QStringLiteral("source.kt"), sql);
    const QString compacted = m_dir.FilePath(QStringLiteral("compacted.kt"));
    // The compaction works on a copy, so the import reads the untouched source.
    ASSERT_TRUE(QFile::copy(source, compacted));
    CCompressTask compact;
    compact.m_strPath = compacted;
    ASSERT_EQ(compact.Run(), 1) << qPrintable(compact.GetOutcomeMessage());
    const QString target = MakeTarget();
    QString outcome;
    ASSERT_EQ(Import(source, target, kTarget, true, &outcome), 1);
    EXPECT_EQ(outcome, QString()) << "a row left out is no failure";

    const auto has = [this](const QString& path, const QString& where) {
        return ScalarOn(path, QStringLiteral("select count(*) from %1").arg(where)) == QLatin1String("1");
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const SCase& c = cases[i];
        SCOPED_TRACE(c.flag);
        EXPECT_EQ(has(compacted, QStringLiteral("kt_type where type_id = %1").arg(100 + i)), c.compacted);
        EXPECT_EQ(has(compacted, QStringLiteral("kt_url where url_id = %1").arg(500 + i)), c.compacted);
        // The compaction keeps a bookmark in a dropped folder because it goes by the row's own
        // flag. The import drops that bookmark with its folder, as the next checks show.
        EXPECT_TRUE(has(compacted, QStringLiteral("kt_url where url_id = %1").arg(300 + i)));
        EXPECT_EQ(has(target, QStringLiteral("kt_type where type_name = 'F%1'").arg(i)), c.imported);
        EXPECT_EQ(has(target, QStringLiteral("kt_url where url_name = 'in F%1'").arg(i)), c.imported)
            << "a folder's bookmarks go with it";
        EXPECT_EQ(has(target, QStringLiteral("kt_url where url_name = 'U%1'").arg(i)), c.imported);
    }
}

// The disk fills while the folders are copied: the outcome tells SQLite's own reason, and counts
// every folder the file lacks.
TEST_F(ImportDocFileTest, AFullDiskWhileFoldersAreCopiedTellsSQLitesOwnReason)
{
    QStringList sql;
    // 200 top folders with long names, and long values written into four more columns of each, so
    // the copy outgrows the limit set below.
    for (int i = 0; i < 200; ++i)
        sql << FolderSql(10 + i, QStringLiteral("F%1 ").arg(i) + QString(120, u'n'), 0);
    sql << QStringLiteral(
        "update kt_type set notes = printf('%.250c', 'n'), keywords = printf('%.250c', 'k'), "
        "download_path = printf('%.250c', 'd'), wave_path = printf('%.250c', 'w')");
    const QString source = MakeDocument(QStringLiteral("source.kt"), sql);
    const QString target = MakeTarget();
    QString outcome;
    // Before any folder is copied, the first batch connection on the target gets a limit on its
    // growth, so the disk fills partway.
    Import(source, target, kTarget, true, &outcome, -1,
           [](CNXDBConnect& db) { EXPECT_TRUE(testsupport::LimitGrowth(db, 4)); });
    // Minus one for the Target folder itself.
    const int copied = ScalarOn(target, QStringLiteral("select count(*) from kt_type")).toInt() - 1;
    EXPECT_LT(copied, 200) << "the disk never filled";
    EXPECT_TRUE(outcome.contains(QStringLiteral("database or disk is full"))) << qPrintable(outcome);
    EXPECT_FALSE(outcome.contains(QStringLiteral("ended the transaction"))) << qPrintable(outcome);
    // The count reported must equal exactly the folders missing from the file, such as "150
    // folders were not added" when 50 were copied.
    EXPECT_TRUE(outcome.contains(QStringLiteral("%1 folders were not added").arg(200 - copied)))
        << qPrintable(outcome);
}

namespace {

// The folder names of a file as plain SQLite reads it, in type_id order.
QStringList FoldersSqliteReads(const QString& path)
{
    // Reads with plain SQLite, read-only and apart from the program's connection classes, so it
    // shows what the file holds for any reader.
    sqlite3* db = nullptr;
    QStringList names;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "select type_name from kt_type order by type_id", -1, &stmt, nullptr),
              SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return names;
}

} // namespace

// A source with folders in its main file and more committed in a log whose header is damaged:
// SQLite would read only the main file's, so the import refuses it with the reason opening it
// gives, and leaves it as it was. With its log whole, every folder is copied.
TEST_F(ImportDocFileTest, ASourceWhoseLogCanNotBeReadWholeIsRefusedAndKeptAsItIs)
{
    struct SCase
    {
        const char* name;
        void (*damage)(QByteArray& log); // nullptr: the log as SQLite wrote it
        bool readOnly = false;           // the file has the read-only attribute
    };
    // A fixed seed (11), so every run writes the same 32 bytes over the start of the log.
    const auto random = [](QByteArray& log) {
        QRandomGenerator bytes(11);
        for (int i = 0; i < 32; ++i)
            log[i] = char(bytes.bounded(256));
    };
    // Three damaged logs, one of them also on a read-only file, and one whole log that must import
    // in full.
    const SCase cases[] = {
        {"random bytes over the header", random},
        {"the first sector zeroed", [](QByteArray& log) { log.replace(0, 512, QByteArray(512, '\0')); }},
        {"random bytes over the header of a read-only file", random, true},
        {"a whole log", nullptr},
    };
    const QStringList inMain{QStringLiteral("Main A"), QStringLiteral("Main B")};
    const QStringList inLog{QStringLiteral("Logged A"), QStringLiteral("Logged B"),
                            QStringLiteral("Logged C")};
    int round = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = MakeDocument(QStringLiteral("logged%1.kt").arg(round++),
                                            {FolderSql(10, inMain[0], 0), FolderSql(11, inMain[1], 0)});
        QStringList logged;
        for (int i = 0; i < inLog.size(); ++i)
            logged << FolderSql(20 + i, inLog[i], 0);
        // Commits three more folders into the source's -wal beside it, which is then damaged or
        // left as written.
        testsupport::LeaveInLog(source, logged);
        const QString log = source + QStringLiteral("-wal");
        QByteArray bytes = testsupport::ReadFile(log);
        if (c.damage)
            c.damage(bytes);
        ASSERT_TRUE(testsupport::WriteFile(log, bytes));
        // Kept so that the damaged cases can show that the import changed neither the file nor its
        // log.
        const QByteArray main = testsupport::ReadFile(source);
        if (c.readOnly) {
            ASSERT_TRUE(QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup));
        }

        const QString target = MakeTarget();
        QString outcome;
        m_asked.clear();
        // A damaged source must be refused with result 0, byte for byte untouched, and without
        // asking for its password.
        const int result = Import(source, target, kTarget, true, &outcome);
        if (c.damage) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(testsupport::ReadFile(source), main);
            EXPECT_EQ(testsupport::ReadFile(log), bytes);
            CNXDBConnect opened;
            // Opening the source after the checks gives the damage text, which the outcome must
            // quote in full.
            ASSERT_TRUE(opened.OpenJet(source, QString(), GetDocumentDatabasePassword()));
            ASSERT_FALSE(opened.GetDamage().isEmpty());
            EXPECT_TRUE(outcome.contains(QStringLiteral("is damaged (%1)").arg(opened.GetDamage())))
                << qPrintable(outcome);
            EXPECT_EQ(outcome, QStringLiteral("The file %1 is damaged (%2). Nothing is imported from it.")
                                   .arg(QDir::toNativeSeparators(source), opened.GetDamage()));
            // The damage text counts the three transactions committed into the log.
            EXPECT_TRUE(
                opened.GetDamage().contains(QStringLiteral("; %1 committed transactions ").arg(inLog.size())))
                << "as many as were committed into the log: " << qPrintable(opened.GetDamage());
            EXPECT_EQ(m_asked, QStringList()) << "refused before its open password is asked";
            EXPECT_EQ(FoldersSqliteReads(target), QStringList{QStringLiteral("Target")});
        } else {
            // With a whole log, all five folders arrive, the two from the main file and the three
            // from the log, after Target.
            EXPECT_EQ(result, 1);
            EXPECT_EQ(outcome, QString());
            EXPECT_EQ(FoldersSqliteReads(target), QStringList{QStringLiteral("Target")} + inMain + inLog);
        }
        ASSERT_TRUE(QFile::remove(target));
    }
}

// A log beside a file in a folder this user may not write, without its -shm, can not be read at
// all (SQLite reads the file as it stands): such a source is refused with what opening it says.
TEST_F(ImportDocFileTest, ASourceWhoseLogCanNotBeReadHereIsRefused)
{
    // The import has to run as another user, which only root can switch to.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the import as uid 65534";
    ASSERT_TRUE(QDir(m_dir.Path()).mkdir(QStringLiteral("shut")));
    ASSERT_TRUE(QDir(m_dir.Path()).mkdir(QStringLiteral("open")));
    const QString source =
        MakeDocument(QStringLiteral("shut/logged.kt"), {FolderSql(10, QStringLiteral("Main A"), 0)});
    testsupport::LeaveInLog(source, {FolderSql(20, QStringLiteral("Logged A"), 0)});
    // Without its -shm, and in a directory nobody may write, the log cannot be opened by nobody.
    ASSERT_TRUE(QFile::remove(source + QStringLiteral("-shm")));
    const QString target =
        MakeDocument(QStringLiteral("open/target.kt"), {FolderSql(kTarget, QStringLiteral("Target"), 0)});
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                     QFile::WriteOther | QFile::ExeOther;
    // The test directory and "shut" are closed to writes by others. "open" stays writable, so only
    // the target's side can be written.
    ASSERT_TRUE(QFile::setPermissions(m_dir.Path(), all & ~QFile::WriteOther));
    ASSERT_TRUE(QFile::setPermissions(m_dir.FilePath(QStringLiteral("shut")), all & ~QFile::WriteOther));
    ASSERT_TRUE(QFile::setPermissions(m_dir.FilePath(QStringLiteral("open")), all));
    ASSERT_TRUE(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    // The target belongs to nobody so that the import can write it.
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), testsupport::kNobody, testsupport::kNobody), 0);
    const QByteArray main = testsupport::ReadFile(source);
    const QByteArray log = testsupport::ReadFile(source + QStringLiteral("-wal"));

    // Return codes 1 to 4 mark the step that failed; 100 comes from the switch to nobody itself.
    const int code = testsupport::RunAsNobody([&] {
        CDocumentExchangeStore store;
        if (!store.Open(target, nullptr))
            return 1;
        CImportDocFile task(&store);
        task.m_strPath = source;
        task.m_hStartItem = store.FindFolder(kTarget);
        task.m_askOpenPassword = [](const QString&) { return true; };
        // The refusal returns 0, and its outcome names the source and its -wal as unreadable here.
        if (task.Run() != 0)
            return 2;
        if (!task.GetOutcomeMessage().contains(QStringLiteral("can not be read here")))
            return 3;
        return task.GetOutcomeMessage().startsWith(
                   QStringLiteral("The file %1 is not imported. Its log %1-wal ")
                       .arg(QDir::toNativeSeparators(source)))
                   ? 0
                   : 4;
    });
    ASSERT_NE(code, 100) << "could not drop to uid 65534";
    EXPECT_EQ(code, 0);
    // After the refusal the target holds only Target. The source and its log keep their bytes, and
    // no -shm was made.
    EXPECT_EQ(FoldersSqliteReads(target), QStringList{QStringLiteral("Target")});
    EXPECT_EQ(testsupport::ReadFile(source), main);
    EXPECT_EQ(testsupport::ReadFile(source + QStringLiteral("-wal")), log);
    EXPECT_FALSE(QFileInfo::exists(source + QStringLiteral("-shm")));
}
