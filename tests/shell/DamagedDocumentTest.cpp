// Damaged document files opened in the real program: each is refused with a message, or opens and
// shows what it can, and none crashes or is written to.
#include "tests/shell/ShellFixture.h"

#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "store/BMDBTree.h"
#include "store/BMDBTreeView.h"
#include "tests/support/DocumentChecks.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <sqlite3.h>

namespace {

// One damaged case: either the bytes to write as the file, or a directory made at its path.
struct SDamage
{
    QString name;
    QByteArray bytes;       // the file's bytes
    bool directory = false; // a directory stands where the file would
    // The damage may leave the file whole to SQLite (it hit bytes no page uses, or it is data the
    // program copes with): then it opens as any other file.
    bool mayBeWhole = false;
};

// Builds one source document, derives every damaged variant from it, and opens each one in a
// running program.
class DamagedDocumentTest : public ShellTest
{
protected:
    // A small document: folders two deep, bookmarks in each, and long notes so that the tables
    // span several pages.
    QByteArray SmallDocument(int* pageSize)
    {
        // Twelve folders: 1 to 6 at the top and 7 to 12 each under the folder six below it, for
        // example 1000007 under 1000001, which gives two levels.
        const QString path = MakeDocument(QStringLiteral("source.kt"));
        Sql(path,
            QStringLiteral("insert into kt_type (type_id, type_name, parent_id, edit_flag) with recursive "
                           "n(i) as (select 1 union all select i + 1 from n where i < 12) "
                           "select 1000000 + i, 'Folder ' || i, case when i > 6 then 1000000 + i - 6 "
                           "else 0 end, 'A' from n"));
        // 120 bookmarks spread over the folders by 1000001 + i % 12, each with a 300-character
        // note; in SQLite's printf a precision on %c repeats the character.
        Sql(path, QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id, url_notes, "
                                 "edit_flag) with recursive n(i) as (select 1 union all select i + 1 from n "
                                 "where i < 120) select 1000000 + i, 'Bookmark ' || i, 'http://h' || i || "
                                 "'.test/', 1000001 + i % 12, printf('%.300c', 'n'), 'A' from n"));
        *pageSize = Sql(path, QStringLiteral("PRAGMA page_size")).toInt();
        // The raw file bytes are returned, so the damage can be applied to a copy in memory.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Runs sql on a copy of the source through plain SQLite (the program would refuse the
    // result), and gives the copy's bytes.
    QByteArray Edited(const QByteArray& source, const char* sql)
    {
        // Removing the old copy first means that each edit starts from the source bytes alone.
        const QString path = m_dir.FilePath(QStringLiteral("edit.kt"));
        QFile::remove(path);
        // An empty source leaves an empty file, which SQLite opens as a new database, so sql
        // builds a schema from nothing.
        EXPECT_TRUE(testsupport::WriteFile(path, source));
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
        sqlite3_free(error);
        // The TRUNCATE checkpoint moves any write-ahead log content into the main file, so readAll
        // below sees the edit.
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Builds the list of damaged files in a fixed order; their indexes name the files the test
    // writes.
    QList<SDamage> Damages()
    {
        int pageSize = 0;
        const QByteArray source = SmallDocument(&pageSize);
        EXPECT_GT(pageSize, 0);
        // The number of whole pages; for example, 8 pages make 7 truncations and 8 overwritten
        // pages.
        const int pages = int(source.size() / qMax(pageSize, 1));
        EXPECT_GE(pages, 6) << "the source spans too few pages to damage";
        QList<SDamage> damages;
        damages.append({QStringLiteral("empty"), QByteArray()});
        damages.append({QStringLiteral("directory"), QByteArray(), true});
        // Cuts at every page boundary, keeping 1 up to pages - 1 whole pages.
        for (int page = 1; page < pages; ++page)
            damages.append({QStringLiteral("truncated after page %1").arg(page),
                            source.left(qsizetype(page) * pageSize)});
        // 50 bytes is less than SQLite's 100-byte file header, so even the header is incomplete.
        damages.append({QStringLiteral("truncated inside the header"), source.left(50)});
        // A fixed seed, so every run writes the same bytes and a failure can be reproduced.
        QRandomGenerator random(20240611);
        // This loop starts at page 0, the page that holds the file header and schema; the names
        // count pages from 1.
        for (int page = 0; page < pages; ++page) {
            QByteArray bytes = source;
            for (int i = 0; i < pageSize; ++i)
                bytes[qsizetype(page) * pageSize + i] = char(random.bounded(256));
            damages.append({QStringLiteral("page %1 overwritten").arg(page + 1), bytes});
        }
        // Only the cells of a page, its header kept: the page still looks like a table page.
        for (int page = 1; page < pages; ++page) {
            QByteArray bytes = source;
            // Starting at byte 12 and then every seventh byte leaves the page header intact. The
            // result may still read as whole, so mayBeWhole is set.
            for (int i = 12; i < pageSize; i += 7)
                bytes[qsizetype(page) * pageSize + i] = char(random.bounded(256));
            damages.append(
                {QStringLiteral("page %1 scrambled below its header").arg(page + 1), bytes, false, true});
        }
        // A new database holding an unrelated table and none of the program's tables.
        damages.append({QStringLiteral("foreign schema"),
                        Edited(QByteArray(), "create table moz_places (id integer primary key, url text);"
                                             "insert into moz_places (url) values ('http://a.test/')")});
        for (const char* table : {"kt_url", "kt_type", "kt_file", "nxdb_guard"})
            damages.append({QStringLiteral("without %1").arg(QLatin1String(table)),
                            Edited(source, QByteArray("drop table ") + table)});
        damages.append({QStringLiteral("a folder without its name column"),
                        Edited(source, "alter table kt_type drop column type_name")});
        // SQLite refuses to drop a column that is still used by an index, so the index is dropped
        // first.
        damages.append(
            {QStringLiteral("a bookmark without its folder column"),
             Edited(source, "drop index kt_url_url_type_id; alter table kt_url drop column url_type_id")});
        // Text and a blob where integer ids belong. SQLite stores them as given, and the program
        // may open the file normally, so mayBeWhole is set.
        damages.append({QStringLiteral("text where ids belong"),
                        Edited(source, "update kt_type set type_id = 'x' || type_id, parent_id = 'p' "
                                       "where type_id % 2 = 0; update kt_url set url_id = 'u' || url_id, "
                                       "url_type_id = x'00ff' where url_id % 3 = 0"),
                        false, true});
        damages.append({QStringLiteral("no file row"), Edited(source, "delete from kt_file")});
        damages.append({QStringLiteral("no guard row"), Edited(source, "delete from nxdb_guard")});
        return damages;
    }

    // Every folder of every open file selected once, so its bookmarks are listed.
    static void SelectEveryFolder(CBMDBTreeView& view, CBMFolderNode* node)
    {
        view.SelectItem(node);
        QApplication::processEvents();
        for (std::size_t i = 0; i < node->children.size(); ++i)
            SelectEveryFolder(view, node->children[i].get());
    }
};

// Gives an empty value when the path cannot be opened, so two failed reads still compare equal.
QByteArray Digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

TEST_F(DamagedDocumentTest, EachOpensWithAMessageOrShowsWhatItCanAndIsNeverWritten)
{
    const QList<SDamage> damages = Damages();
    ASSERT_FALSE(HasFailure());
    std::unique_ptr<CKestroApp> app = Start();
    CBMDBTreeView& view = *app->MainFrame()->FolderView();
    int refused = 0;
    for (qsizetype i = 0; i < damages.size(); ++i) {
        const SDamage& damage = damages[i];
        SCOPED_TRACE(damage.name.toStdString());
        const QString path = m_dir.FilePath(QStringLiteral("damaged%1.kt").arg(i));
        if (damage.directory)
            ASSERT_TRUE(QDir().mkpath(path));
        else
            ASSERT_TRUE(testsupport::WriteFile(path, damage.bytes));
        // The digest taken before opening is compared at the end, whichever way the open went.
        const QByteArray before = Digest(path);
        m_messages.clear();
        // The new file's root is at index openBefore, because the files opened earlier come first.
        const qsizetype openBefore = OpenPaths(*app).size();

        const bool opened = app->OpenDocumentFile(path);
        // The result of OpenDocumentFile must agree with whether exactly one path was added.
        EXPECT_EQ(opened, OpenPaths(*app).size() == openBefore + 1);
        // Opened with no message: only a case marked mayBeWhole may do this. It must be writable,
        // every folder can be browsed, and after closing, the integrity check still passes.
        if (opened && m_messages.isEmpty()) {
            EXPECT_TRUE(damage.mayBeWhole) << "opened as if whole";
            EXPECT_TRUE(TreeOf(*app).IsCurFileWritable());
            SelectEveryFolder(view, TreeOf(*app).FindFileRoot(int(openBefore)));
            ASSERT_TRUE(app->MainFrame()->Commands().Run(kestro::cmd::kCloseFile));
            EXPECT_EQ(testsupport::IntegrityCheck(path), QStringList{QStringLiteral("ok")});
            continue;
        }
        // Every other outcome shows exactly one message: a warning when the file opens read-only,
        // or the refusal.
        ASSERT_EQ(m_messages.size(), 1) << "one message says what is wrong";
        if (opened) {
            EXPECT_TRUE(m_messages.front().contains(QStringLiteral("is damaged")))
                << m_messages.front().toStdString();
            // A file that opens with damage is read-only, which is why the digest below must stay
            // the same.
            EXPECT_FALSE(TreeOf(*app).IsCurFileWritable());
            SelectEveryFolder(view, TreeOf(*app).FindFileRoot(int(openBefore)));
            view.SelectItem(TreeOf(*app).FindFileRoot(int(openBefore)));
            ASSERT_TRUE(app->MainFrame()->Commands().Run(kestro::cmd::kCloseFile));
            EXPECT_EQ(OpenPaths(*app).size(), openBefore);
        } else {
            ++refused;
            EXPECT_TRUE(m_messages.front().startsWith(QStringLiteral("Unable to open the file")));
        }
        EXPECT_TRUE(Digest(path) == before) << "the file was written";
        // No journal, WAL or shared-memory file may be left beside the document.
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFileInfo::exists(path + QLatin1String(suffix)))
                << "nothing is made beside it: " << suffix;
    }
    // Most damage is found as the file opens; the rest opens read-only.
    EXPECT_GT(refused, damages.size() / 3);
}

} // namespace
