/*
 * Tests CDocumentExchangeStore on documents made from the template database: adding folders and
 * bookmarks, the values written for columns the calls do not set, and that nothing is visible to
 * another connection until Commit. It also checks the counts of bookmarks summed over a folder and
 * every folder below it.
 */
#include "tests/exchange/ExchangeFixture.h"

#include "exchange/ExchangeInterfaces.h"

namespace {

// Adds nothing to ExchangeTest; it only groups these tests under their own name.
class DocumentExchangeStoreTest : public ExchangeTest
{
};

// Adds a folder and two bookmarks through the store, then reads the committed rows back over
// separate connections to check ids, quoting and defaults.
TEST_F(DocumentExchangeStoreTest, AddsRowsWithTheColumnsAndDefaultsOfTheStoreCommands)
{
    const QString path =
        MakeDocument(QStringLiteral("doc.kt"), {FolderSql(1000000, QStringLiteral("Top"), 0)});
    CDocumentExchangeStore store;
    QString error;
    ASSERT_TRUE(store.Open(path, &error)) << qPrintable(error);
    // FindFolder gives kNoFolderItem when no folder has the id.
    const TFolderItem top = store.FindFolder(1000000);
    ASSERT_NE(top, kNoFolderItem);

    // The apostrophes check quoting in the insert; the new folder takes the next id after Top,
    // 1000001.
    const TFolderItem sub = store.AddFolder(QStringLiteral("O'Brien's"), top, &error);
    ASSERT_NE(sub, kNoFolderItem) << qPrintable(error);
    EXPECT_EQ(store.GetFolderId(sub), 1000001);
    // The path starts with a root label, then each folder name followed by a backslash.
    EXPECT_EQ(store.GetItemPath(sub), QStringLiteral("尚未命名文件\\Top\\O'Brien's\\"));
    const QString note = QStringLiteral("a 'note'");
    // The first bookmark takes id 1000000 in the empty table, and the note with quotes is stored
    // as given.
    ASSERT_TRUE(
        store.AddUrl(QStringLiteral("It's"), QStringLiteral("http://a.test/?q='x'"), 1000001, &note, &error));
    // A null note pointer stores a NULL note, which the check below reads as 1 from "url_notes is
    // null".
    ASSERT_TRUE(
        store.AddUrl(QStringLiteral("Second"), QStringLiteral("http://b.test/"), 1000001, nullptr, &error));
    // A file root is not a folder: nothing is added there.
    EXPECT_EQ(store.AddFolder(QStringLiteral("x"), store.GetRootItem(), &error), kNoFolderItem);

    // Nothing is seen by another connection before the commit, all of it after.
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("0"));
    ASSERT_TRUE(store.Commit(&error)) << qPrintable(error);
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select modify_times from kt_file")), QStringLiteral("3"));
    // need_pwd, check_interval and interval_value are joined without separators, so the tail N1D
    // covers all three columns.
    EXPECT_EQ(
        ScalarOn(path,
                 QStringLiteral(
                     "select type_name || '|' || parent_id || '|' || edit_flag || '|' || "
                     "need_pwd || check_interval || interval_value from kt_type where type_id = 1000001")),
        QStringLiteral("O'Brien's|1000000|A|N1D"));
    EXPECT_EQ(
        ScalarOn(path, QStringLiteral(
                           "select url_id || '|' || url_name || '|' || url_address || '|' || url_notes "
                           "|| '|' || url_type_id || '|' || edit_flag from kt_url where url_name = 'It''s'")),
        QStringLiteral("1000000|It's|http://a.test/?q='x'|a 'note'|1000001|A"));
    // url_id 1000001 and the null-note flag 1 lead the string; the rest are the values of the
    // listed columns for a row added without them.
    EXPECT_EQ(ScalarOn(path, QStringLiteral(
                                 "select url_id || (url_notes is null) || url_isvalid || url_isduplicated || "
                                 "url_ischecking || url_level || url_chk_interval || url_interval_value || "
                                 "url_doclen || url_chk_method || '|' || url_lastchktime || '|' || "
                                 "url_star_datetime || '|' || url_keywords || '|' || (url_dologs is null) "
                                 "from kt_url where url_name = 'Second'")),
              QStringLiteral("10000011YNN01D00|1971-01-01 00:00:00|1971-01-01 00:00:00||1"));
}

// F holds 2 bookmarks, its subfolders A 3 and B 4, and the unrelated top-level folder Other 5.
TEST_F(DocumentExchangeStoreTest, CountsTheBookmarksOfAFolderAndEveryFolderBelowIt)
{
    QStringList sql{
        FolderSql(1000000, QStringLiteral("F"), 0), FolderSql(1000001, QStringLiteral("A"), 1000000),
        FolderSql(1000002, QStringLiteral("B"), 1000000), FolderSql(1000003, QStringLiteral("Other"), 0)};
    int id = 1000000;
    // Ids run on from 1000000 across all folders, so the first bookmark, 1000000, is in F.
    for (auto [folder, n] : {std::pair{1000000, 2}, {1000001, 3}, {1000002, 4}, {1000003, 5}}) {
        for (int i = 0; i < n; ++i, ++id)
            sql << UrlSql(id, QStringLiteral("n"), QStringLiteral("http://x.test/"), folder);
    }
    // Marks one of F's bookmarks with edit_flag 'D' to show that the count ignores the flag.
    sql << QStringLiteral("update kt_url set edit_flag = 'D' where url_id = 1000000");
    const QString path = MakeDocument(QStringLiteral("doc.kt"), sql);
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(path, nullptr));
    QHash<int, int> counts;
    // The per-folder counts are read once and then passed to every CountFolderUrls call below.
    ASSERT_TRUE(store.GetUrlCounts(counts, nullptr));
    // Every row counts, whatever its edit_flag.
    EXPECT_EQ(kestro::CountFolderUrls(store, store.FindFolder(1000000), counts), 9);
    // B has no subfolders, so only its own 4 count; from the root all four folders add up to 2 + 3
    // + 4 + 5 = 14.
    EXPECT_EQ(kestro::CountFolderUrls(store, store.FindFolder(1000002), counts), 4);
    EXPECT_EQ(kestro::CountFolderUrls(store, store.GetRootItem(), counts), 14);
}

} // namespace
