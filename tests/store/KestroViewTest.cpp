/*
 * Tests the bookmark list view over a SQLite document: per-column cell formatting and captions,
 * the select statement a saved column layout yields, folder listings, search hits, renames,
 * reloads that keep selection, scroll and sort, icon drags and the context menu. Each fixture test
 * writes two documents through the store fixture, opens a.kt in the tree and routes message boxes
 * into m_boxes, so a failure shows up as a recorded text instead of a dialog. Views come from
 * MakeView, which attaches a fatal model tester to every model, and each folder selection passes
 * the tree's current file reference, so whichever file the tree has open decides what a view
 * reads.
 */
#include "store/KestroView.h"
#include "foundation/util/MessageBox.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "store/UrlListColumns.h"
#include "store/UrlSearch.h"
#include "tests/store/StoreFixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <utility>

namespace {

// "insert into kt_url ..." for one bookmark; extra is "column = 'value'" pairs.
QString UrlSql(int id, const QString& name, int folder, const QString& flag = QStringLiteral("A"),
               const QList<QPair<QString, QString>>& extra = {})
{
    QStringList columns{"url_id", "url_name", "url_address", "url_type_id", "edit_flag"};
    QString quoted = name;
    // Only the name is escaped, which lets fixture names such as "Alpha's" become a valid literal;
    // the extra values below are wrapped in quotes as they are, so they must hold no single quote.
    CNXDBRecordset::EscapeQuotes(quoted);
    QStringList values{QString::number(id), u'\'' + quoted + u'\'', QStringLiteral("'http://h/%1'").arg(id),
                       QString::number(folder), u'\'' + flag + u'\''};
    for (const auto& [column, value] : extra) {
        columns << column;
        values << u'\'' + value + u'\'';
    }
    return QStringLiteral("insert into kt_url (%1) values (%2)").arg(columns.join(", "), values.join(", "));
}

// Checks the pure formatting functions without a view or database: cell text by column-table id
// and the list caption.
TEST(UrlListTextTest, CellTextsByColumn)
{
    struct SCase
    {
        int id;
        const char* stored;
        const char* shown;
    };
    // Column 3 turns a count into stars: "3" gives three, "7" is capped at five, while empty, "0",
    // "-2" and "x" give nothing. For the flag columns only the exact text "Y" shows "Yes"; "y",
    // "N", "Yes" and empty show "No". Columns 1, 12 and 16 pass the stored text through unchanged.
    const SCase cases[] = {
        {3, "", ""},          {3, "0", ""},      {3, "3", "★★★"},
        {3, "5", "★★★★★"},    {3, "7", "★★★★★"}, {3, "-2", ""},
        {3, "x", ""},         {6, "Y", "Yes"},   {8, "y", "No"},
        {9, "N", "No"},       {10, "", "No"},    {11, "Yes", "No"},
        {17, "Y", "Yes"},     {1, "Y", "Y"},     {12, "2003-03-06 10:00:00", "2003-03-06 10:00:00"},
        {16, "1024", "1024"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(kestro::FormatUrlCellText(c.id, QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown))
            << c.id << " " << c.stored;
    // With 5 as the second argument the total, here 0, follows the path after a run of spaces;
    // with -1 the path stands alone even though a count of 3 is passed.
    EXPECT_EQ(kestro::UrlListCaption(QStringLiteral("File\\News\\"), 5, 0),
              QStringLiteral("File\\News\\             Total 0 URLs"));
    EXPECT_EQ(kestro::UrlListCaption(QStringLiteral("File\\"), -1, 3), QStringLiteral("File\\"));
}

// Fixture: a.kt holds folders News (1) and Sports (2); News has ids 10 to 14 with edit flags A, D,
// E, X and A, and Sports has id 20. Tests that need other rows add them with ExecOn before or
// after the view is made.
class KestroViewTest : public StoreTest
{
protected:
    void SetUp() override
    {
        // The handler is replaced for the whole process, so the previous one is kept and put back
        // in TearDown; answering Ok lets code that asks carry on while the text is recorded.
        m_previous = SetMessageBoxHandler(
            [this](const QString& text, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
                m_boxes << text;
                return QMessageBox::Ok;
            });
        // News(1) and Sports(2) in a.kt; b.kt reuses folder id 1.
        m_path = MakeDocument(
            QStringLiteral("a.kt"),
            {FolderSql(1, QStringLiteral("News"), 0), FolderSql(2, QStringLiteral("Sports"), 0),
             UrlSql(10, QStringLiteral("zeta"), 1, QStringLiteral("A"), {{"url_level", "2"}}),
             UrlSql(11, QStringLiteral("gone"), 1, QStringLiteral("D")),
             UrlSql(12, QStringLiteral("Alpha's"), 1, QStringLiteral("E"), {{"url_isvalid", "N"}}),
             UrlSql(13, QStringLiteral("hidden"), 1, QStringLiteral("X")),
             UrlSql(14, QStringLiteral("mid"), 1), UrlSql(20, QStringLiteral("ball"), 2)});
        // b.kt reuses folder id 1 with its own row 30, so a test that switches files can tell
        // which file a query read.
        m_other = MakeDocument(QStringLiteral("b.kt"), {FolderSql(1, QStringLiteral("Other"), 0),
                                                        UrlSql(30, QStringLiteral("elsewhere"), 1)});
        // Only a.kt is opened here; a test that needs b.kt opens it through the same tree, which
        // moves its connection.
        ASSERT_TRUE(m_tree.OpenFile(m_path));
    }
    void TearDown() override { SetMessageBoxHandler(m_previous); }

    std::unique_ptr<CKestroView> MakeView()
    {
        // The view reads its column layout from m_settings when it is built, so a layout a test
        // writes must come before MakeView.
        auto view = std::make_unique<CKestroView>(nullptr, &m_settings);
        // Fatal mode stops the run on any inconsistent model signal; the testers are kept in the
        // fixture for the rest of the test.
        m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
            &view->GetModel(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        view->resize(700, 300);
        return view;
    }
    bool SelectFolder(CKestroView& view, int folder)
    {
        // The caption path is always News's, whatever folder id is passed; the returned bool is
        // the view's own verdict on the load.
        return view.OnFolderSelected(m_tree.GetCurFileRef(), folder, QStringLiteral("File\\News\\"));
    }
    // A shown list of News with the rename of "Alpha's" (id 12, row 1) open and "typed so far" in
    // its editor.
    void OpenTypedRename(std::unique_ptr<CKestroView>& view, QLineEdit*& editor)
    {
        // ASSERTs in this helper return only from the helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        view = MakeView();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ASSERT_TRUE(SelectFolder(*view, 1));
        // Rows 11 and 13 are hidden by their flags, so in stored order Alpha's (id 12) is the
        // second row, after zeta.
        ASSERT_EQ(view->GetModel().ItemData(1), 12);
        view->GetSelectionModel()->select(view->GetModel().index(1, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view->BeginRename();
        // The open editor is found as the details view's only QLineEdit child.
        editor = view->GetDetailsView()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        // The text is set directly, with no key pressed, so nothing is committed yet.
        editor->setText(QStringLiteral("typed so far"));
    }
    // Reads through the model rather than the widgets, so it works on a view that was never shown.
    static QStringList Column(const CKestroView& view, int column)
    {
        QStringList texts;
        for (int row = 0; row < view.GetModel().rowCount(); ++row)
            texts << view.GetModel().CellText(row, column);
        return texts;
    }
    // ItemData gives the bookmark id behind a row, which lets tests compare rows regardless of
    // sort or position.
    static QList<qint64> Ids(const CKestroView& view)
    {
        QList<qint64> ids;
        for (int row = 0; row < view.GetModel().rowCount(); ++row)
            ids << view.GetModel().ItemData(row);
        return ids;
    }
    static QStringList Headers(const CKestroView& view)
    {
        QStringList titles;
        for (int column = 0; column < view.GetModel().columnCount(); ++column)
            titles << view.GetModel().headerData(column, Qt::Horizontal).toString();
        return titles;
    }

    QString m_path, m_other;
    QStringList m_boxes;
    MessageBoxHandler m_previous;
    // Declared before m_settings because members are built in declaration order and the settings
    // store is built from the registry.
    CMemoryRegistry m_registry;
    CSettingsStore m_settings{m_registry};
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
};

// With no saved layout the view shows nine built-in columns; the name is 200 pixels wide and the
// level 80 and right-aligned.
TEST_F(KestroViewTest, BuiltInColumnsAndTheirQuery)
{
    auto view = MakeView();
    EXPECT_EQ(Headers(*view), (QStringList{"Name", "URL", "Level", "Note", "keywords", "Authentication",
                                           "Login name", "Valid", "Duplicate"}));
    EXPECT_EQ(view->GetDetailsView()->horizontalHeader()->sectionSize(0), 200);
    EXPECT_EQ(view->GetDetailsView()->horizontalHeader()->sectionSize(2), 80);
    EXPECT_EQ(view->GetModel().headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              int(Qt::AlignRight));
    // GetColumnName and GetDisplayName take column-table ids, not list positions: id 22 is
    // url_authpwd, which the list does not show.
    EXPECT_EQ(view->GetColumnName(22), QStringLiteral("url_authpwd"));
    EXPECT_EQ(view->GetDisplayName(0), QStringLiteral("网址标识"));
    // Folder 5 has no rows, yet the statement is still built: it filters by folder and drops edit
    // flags D and X; the tabs inside it are part of the generated text, so the comparison is
    // exact.
    ASSERT_TRUE(SelectFolder(*view, 5));
    EXPECT_EQ(
        view->GetSelectSql().toStdString(),
        std::string("select url_id, url_name, url_address, url_level, url_notes, url_keywords, url_needauth, "
                    "url_authname, url_isvalid, url_isduplicated from kt_url where (url_type_id = 5) \t\tand "
                    "(edit_flag not "
                    "in ('D', 'X'))"));
}

TEST_F(KestroViewTest, ASavedLayoutWithForeignIdsKeepsEveryCellUnderItsTitle)
{
    const QString section = QStringLiteral("UrlListCol");
    m_settings.WriteProfileInt(section, "NumDef", 4);
    m_settings.WriteProfileInt(section, "DefColId 0", 8);
    // Of the four saved ids, 40 and 99 are dropped while 8 and 3 keep their order; the name
    // column, absent from the saved list, is appended last.
    m_settings.WriteProfileInt(section, "DefColId 1", 40); // a column name, never a list column
    m_settings.WriteProfileInt(section, "DefColId 2", 99); // past the column table
    m_settings.WriteProfileInt(section, "DefColId 3", 3);
    auto view = MakeView();
    EXPECT_EQ(Headers(*view), (QStringList{"Valid", "Level", "Name"})); // the name appended last
    ASSERT_TRUE(SelectFolder(*view, 1));
    // The select lists url_id first and then the shown columns in shown order.
    EXPECT_TRUE(view->GetSelectSql().startsWith(
        QStringLiteral("select url_id, url_isvalid, url_level, url_name from")));
    // Only Alpha's was stored with url_isvalid N; the other two show "Yes" from whatever the table
    // holds for them.
    EXPECT_EQ(Column(*view, 0), (QStringList{"Yes", "No", "Yes"}));
    // zeta was stored with level 2, hence two stars; the other levels give nothing.
    EXPECT_EQ(Column(*view, 1), (QStringList{"★★", "", ""}));
    EXPECT_EQ(Column(*view, 2), (QStringList{"zeta", "Alpha's", "mid"}));
}

TEST_F(KestroViewTest, AFolderListsItsOwnVisibleRowsInStoredOrderUnderACountedCaption)
{
    auto view = MakeView();
    QSignalSpy captions(view.get(), &CKestroView::CaptionTextChanged);
    ASSERT_TRUE(SelectFolder(*view, 1));
    // Ids 11 (flag D) and 13 (flag X) are left out while 12 (flag E) stays, and zeta comes before
    // Alpha's because rows keep stored order, not name order.
    EXPECT_EQ(Ids(*view), (QList<qint64>{10, 12, 14}));
    EXPECT_EQ(Column(*view, 0), (QStringList{"zeta", "Alpha's", "mid"}));
    // Column 7 of the default layout is Valid, and Alpha's was stored with N.
    EXPECT_EQ(view->GetModel().data(view->GetModel().index(1, 7)).toString(), QStringLiteral("No"));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->grab().save(m_dir.FilePath(QStringLiteral("url-list.png"))); // for a person to look at
    view->SetViewMode(CBMListView::kLargeIcons);
    view->grab().save(m_dir.FilePath(QStringLiteral("url-list-icons.png")));
    view->SetViewMode(CBMListView::kDetails);
    EXPECT_EQ(view->GetCaptionText(), QStringLiteral("File\\News\\             Total 3 URLs"));
    // The two view-mode switches emit no caption change, so only the folder selection counts.
    ASSERT_EQ(captions.size(), 1);

    // Folder 3 does not exist in a.kt; the load still succeeds, with no rows and a total of 0.
    ASSERT_TRUE(view->OnFolderSelected(m_tree.GetCurFileRef(), 3, QStringLiteral("File\\Empty\\")));
    EXPECT_EQ(view->GetModel().rowCount(), 0);
    EXPECT_EQ(view->GetCaptionText(), QStringLiteral("File\\Empty\\             Total 0 URLs"));

    // Placeholders in a folder's name are its own text.
    for (const QString& name :
         {QStringLiteral("Sale 50%2 off"), QStringLiteral("%1%2%3"), QStringLiteral("100%")}) {
        // Each name holds arg-style placeholders or a lone percent sign, and the caption must show
        // them literally rather than fill them with the count.
        const QString path = QStringLiteral("File\\") + name + u'\\';
        ASSERT_TRUE(view->OnFolderSelected(m_tree.GetCurFileRef(), 1, path));
        EXPECT_EQ(view->GetCaptionText(), path + QStringLiteral("             Total 3 URLs"));
    }

    // A file that has left the list lists nothing.
    EXPECT_FALSE(view->OnFolderSelected(SFileRef{999, {}}, 1, QStringLiteral("Other\\")));
    // A failed load also empties the list instead of keeping News's rows.
    EXPECT_EQ(view->GetModel().rowCount(), 0);
}

// A folder load shows each stored text as the database layer reads it (trailing white space
// gone, a leading U+FEFF kept) through the column's formatter; a search hit shows the same row
// exactly so.
TEST_F(KestroViewTest, ASearchHitShowsABookmarkAsItsFoldersListDoes)
{
    const QString mark(QChar(0xfeff));
    const QString star(QChar(0x2605));
    struct SCase
    {
        int id;
        const char* column;
        QString stored;
        int columnId;
        QString shown;
    };
    // Trailing white space is trimmed before formatting but a leading U+FEFF is not: " 3" and "3 "
    // both give three stars while the marked "3" gives nothing, and "Y " shows "Yes" while " Y"
    // and the marked "Y" show "No".
    const SCase cases[] = {
        {40, "url_name", QStringLiteral("spaced \t "), 1, QStringLiteral("spaced")},
        {41, "url_name", mark + QStringLiteral("marked"), 1, mark + QStringLiteral("marked")},
        {42, "url_name", QString::fromUtf8("书签 Ünïcode 😀"), 1, QString::fromUtf8("书签 Ünïcode 😀")},
        {43, "url_notes", QStringLiteral("note  "), 4, QStringLiteral("note")},
        {44, "url_level", QStringLiteral("9"), 3, star.repeated(5)},
        {45, "url_level", QStringLiteral(" 3"), 3, star.repeated(3)},
        {46, "url_level", mark + QStringLiteral("3"), 3, QString()},
        {47, "url_level", QStringLiteral("3 "), 3, star.repeated(3)},
        {48, "url_isvalid", QStringLiteral("Y "), 8, QStringLiteral("Yes")},
        {49, "url_isvalid", mark + QStringLiteral("Y"), 8, QStringLiteral("No")},
        {50, "url_isvalid", QStringLiteral(" Y"), 8, QStringLiteral("No")},
        {51, "url_isvalid", QStringLiteral("N"), 8, QStringLiteral("No")},
    };
    QStringList sql;
    for (const SCase& c : cases) {
        // Name cases store their text as the name; the others store it in their own column under a
        // placeholder name such as "b43", all in Sports.
        const bool name = qstrcmp(c.column, "url_name") == 0;
        QList<QPair<QString, QString>> extra;
        if (!name)
            extra.append({QString::fromLatin1(c.column), c.stored});
        sql << UrlSql(c.id, name ? c.stored : QStringLiteral("b%1").arg(c.id), 2, QStringLiteral("A"), extra);
    }
    ExecOn(m_path, sql);

    auto view = MakeView();
    // Maps each bookmark id to its row and finds the column by column-table id; "(missing)" stands
    // in when either is absent, so a lost row shows in the comparison instead of indexing out of
    // range.
    auto shownTexts = [&view, &cases] {
        const CBMListModel& model = view->GetModel();
        QMap<qint64, int> rowOf;
        for (int row = 0; row < model.rowCount(); ++row)
            rowOf.insert(model.ItemData(row), row);
        QStringList texts;
        for (const SCase& c : cases) {
            const int column = model.FindColumn(c.columnId);
            texts << (rowOf.contains(c.id) && column >= 0 ? model.CellText(rowOf.value(c.id), column)
                                                          : QStringLiteral("(missing)"));
        }
        return texts;
    };
    QStringList expected;
    for (const SCase& c : cases)
        expected << c.shown;

    ASSERT_TRUE(SelectFolder(*view, 2));
    EXPECT_EQ(shownTexts(), expected);

    // Empty criteria limited to folder 2 hit every visible Sports row, and the view is attached to
    // the search before Run.
    CUrlSearch search;
    search.SetCriteria(UrlSearchCriteria());
    search.SetFolderIds({2});
    view->SetSearchOutput(search);
    SUrlSearchResult result = search.Run(m_tree.GetConnection());
    ASSERT_TRUE(result.ok);
    // The hits are moved in, so result.hits is not read again.
    view->ShowRows(m_tree.GetCurFileRef(), std::move(result.hits));
    EXPECT_EQ(shownTexts(), expected);
}

TEST_F(KestroViewTest, AFileRootListsNothingAndSoDoesARefreshUnderIt)
{
    auto view = MakeView();
    ASSERT_TRUE(SelectFolder(*view, 1));
    // From here the tree's connection serves b.kt, whose folder 1 holds row 30; a root listing
    // that read folder 1 would show it.
    ASSERT_TRUE(m_tree.OpenFile(m_other)); // the connection now serves b.kt, whose folder 1 has a row
    // Folder id -1 is the file's root, and the view keeps it as its current folder.
    ASSERT_TRUE(view->OnFolderSelected(m_tree.GetCurFileRef(), -1, QStringLiteral("b\\")));
    EXPECT_EQ(view->GetModel().rowCount(), 0);
    EXPECT_EQ(view->GetFolderId(), -1);
    // A refresh under the root succeeds and still lists nothing.
    EXPECT_TRUE(view->Refresh());
    EXPECT_EQ(view->GetModel().rowCount(), 0);
}

TEST_F(KestroViewTest, ShowUrlByIdPutsEachHitOnTop)
{
    auto view = MakeView();
    ASSERT_TRUE(SelectFolder(*view, 2));
    // While Sports is listed, each call puts its hit on top, so the later id 11 sits above 10; 11
    // is shown though marked D, and 999, with no row, still returns true and adds nothing.
    EXPECT_TRUE(view->ShowUrlById(10));
    EXPECT_TRUE(view->ShowUrlById(11)); // a marked row too
    EXPECT_TRUE(view->ShowUrlById(999));
    EXPECT_EQ(Ids(*view), (QList<qint64>{11, 10, 20}));
    // Row 1 is now id 10, whose level 2 shows as two stars in column 2 of the default layout.
    EXPECT_EQ(view->GetModel().CellText(1, 2), QStringLiteral("★★"));
}

TEST_F(KestroViewTest, RenameWritesTheNameOnCommitAndNothingOnCancel)
{
    // The name is not the first column, so the edited text must still be the name.
    m_settings.WriteProfileInt("UrlListCol", "NumDef", 2);
    // URL (column-table id 2) first, then Name (id 1), so the name sits in column 1 of the list.
    m_settings.WriteProfileInt("UrlListCol", "DefColId 0", 2);
    m_settings.WriteProfileInt("UrlListCol", "DefColId 1", 1);
    auto view = MakeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(SelectFolder(*view, 1));
    // Name and edit flag are read together so one comparison checks both.
    const QString row12 = QStringLiteral("select url_name || '|' || edit_flag from kt_url where url_id = 12");

    // Returns the editor's text as opened, which proves the editor started with the name even
    // though the name is not the first column.
    auto Rename = [&](int row, const QString& typed, Qt::Key end) {
        view->GetSelectionModel()->select(view->GetModel().index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view->BeginRename();
        auto* editor = view->GetDetailsView()->findChild<QLineEdit*>();
        if (!editor)
            return QString(QStringLiteral("no editor"));
        const QString before = editor->text();
        editor->setText(typed);
        QTest::keyClick(editor, end);
        QApplication::processEvents();
        // Flushes the closed editor's deferred deletion so the next findChild cannot pick it up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor

        return before;
    };

    // Escape cancels: neither the database nor the model changes.
    EXPECT_EQ(Rename(1, QStringLiteral("ignored"), Qt::Key_Escape), QStringLiteral("Alpha's"));
    EXPECT_EQ(ScalarOn(m_path, row12), QStringLiteral("Alpha's|E")); // untouched: still 'E' from the fixture
    EXPECT_EQ(view->GetModel().CellText(1, 1), QStringLiteral("Alpha's"));

    // The flag is set back to A so the commit can be seen to mark the row E again.
    ExecOn(m_path, {QStringLiteral("update kt_url set edit_flag = 'A' where url_id = 12")});
    EXPECT_EQ(Rename(1, QStringLiteral("O'Brien"), Qt::Key_Return), QStringLiteral("Alpha's"));
    // The commit stores the quote-bearing name intact and marks the row edited with E.
    EXPECT_EQ(ScalarOn(m_path, row12), QStringLiteral("O'Brien|E"));
    EXPECT_EQ(view->GetModel().CellText(1, 1), QStringLiteral("O'Brien"));
    EXPECT_EQ(view->GetModel().CellText(1, 0), QStringLiteral("http://h/12"));
    EXPECT_TRUE(m_boxes.isEmpty());

    // Row 14 goes from the file under the open list, so committing its rename updates no record:
    // the view reports it and the cell keeps "mid".
    ExecOn(m_path, {QStringLiteral("delete from kt_url where url_id = 14")});
    Rename(2, QStringLiteral("new"), Qt::Key_Return);
    EXPECT_EQ(m_boxes, QStringList{"Failed to update record!"});
    EXPECT_EQ(view->GetModel().CellText(2, 1), QStringLiteral("mid"));
}

TEST_F(KestroViewTest, AReloadKeepsAnOpenRenameWithWhatWasTyped)
{
    std::unique_ptr<CKestroView> view;
    QLineEdit* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenTypedRename(view, editor));

    // The end of a check reloads the folder; another row came in meanwhile.
    ExecOn(m_path, {UrlSql(15, QStringLiteral("aaa first"), 1)});
    ASSERT_TRUE(view->Refresh());
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the editor the reload closed
    EXPECT_EQ(view->GetModel().rowCount(), 4);
    const int row = Ids(*view).indexOf(12);
    ASSERT_GE(row, 0);
    // The editor is looked up on row 12's new position in the label column, which shows the rename
    // was reopened there with what had been typed.
    editor = qobject_cast<QLineEdit*>(
        view->GetDetailsView()->indexWidget(view->GetModel().index(row, view->GetModel().GetLabelColumn())));
    ASSERT_TRUE(editor) << "the rename is still open";
    EXPECT_EQ(editor->text(), QStringLiteral("typed so far"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(ScalarOn(m_path, QStringLiteral("select url_name from kt_url where url_id = 12")),
              QStringLiteral("typed so far"));
    EXPECT_TRUE(m_boxes.isEmpty()) << qPrintable(m_boxes.join(u'\n'));
}

// The list goes (its pane replaced, the window closed) while a rename is open: the editor closes
// with it and writes nothing, instead of committing into a view half taken down.
TEST_F(KestroViewTest, AListDestroyedWithItsRenameOpenClosesTheEditorWithoutWriting)
{
    // A window of its own: going, it is hidden first, which takes the focus from the editor.
    std::unique_ptr<CKestroView> view;
    QLineEdit* editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenTypedRename(view, editor));
    // The focus must be on the editor first, so the destruction below is what takes it away.
    ASSERT_TRUE(editor->hasFocus());

    view.reset();
    QApplication::processEvents();
    EXPECT_EQ(ScalarOn(m_path, QStringLiteral("select url_name from kt_url where url_id = 12")),
              QStringLiteral("Alpha's"));
    // No commit ran, so no failure box was raised either.
    EXPECT_TRUE(m_boxes.isEmpty()) << qPrintable(m_boxes.join(u'\n'));
}

TEST_F(KestroViewTest, KeysOfARenameGoToTheEditNotToTheWindowsShortcuts)
{
    auto view = MakeView();
    int deletes = 0;
    // An application-wide Delete shortcut stands in for the window's delete command; it must not
    // fire while the editor has the keys.
    QAction deleteUrls(QStringLiteral("Delete"), view.get());
    deleteUrls.setShortcut(QKeySequence(Qt::Key_Delete));
    deleteUrls.setShortcutContext(Qt::ApplicationShortcut);
    view->addAction(&deleteUrls);
    QObject::connect(&deleteUrls, &QAction::triggered, [&] { ++deletes; });
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get())); // shortcuts need an active window
    ASSERT_TRUE(SelectFolder(*view, 1));
    view->GetSelectionModel()->select(view->GetModel().index(2, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->BeginRename();
    auto* editor = view->GetDetailsView()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setCursorPosition(0);
    // With the cursor at 0, Delete removes the "m" of "mid", leaving "id".
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(editor->text(), QStringLiteral("id"));
    EXPECT_EQ(deletes, 0);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(ScalarOn(m_path, QStringLiteral("select url_name from kt_url where url_id = 14")),
              QStringLiteral("id"));
    // Once the editor has closed, the same key reaches the shortcut.
    QTest::keyClick(view->GetDetailsView(), Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
}

TEST_F(KestroViewTest, ARefreshKeepsSelectionCurrentRowScrollAndSort)
{
    QStringList sql;
    // Zero-padded names make text order equal numeric order, so "row 299" sorts first when
    // descending.
    for (int i = 0; i < 300; ++i)
        sql << UrlSql(1000 + i, QStringLiteral("row %1").arg(i, 3, 10, QChar(u'0')), 2);
    ExecOn(m_path, sql);
    auto view = MakeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(SelectFolder(*view, 2));
    ASSERT_EQ(view->GetModel().rowCount(), 301);
    view->SortList(0, false); // by name, descending: "row 299" first, "ball" last
    ASSERT_EQ(view->GetModel().ItemData(0), 1299);

    QTableView* details = view->GetDetailsView();
    QItemSelectionModel* selection = view->GetSelectionModel();
    const CBMListModel& model = view->GetModel();
    // Rows 150 to 152 are selected, 151 is current and row 200 is scrolled to the top, so all
    // three states can be checked after the reload.
    selection->select(QItemSelection(model.index(150, 0), model.index(152, model.columnCount() - 1)),
                      QItemSelectionModel::Select);
    selection->setCurrentIndex(model.index(151, 0), QItemSelectionModel::NoUpdate);
    details->scrollTo(model.index(200, 0), QAbstractItemView::PositionAtTop);
    const int scrolled = details->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    const QList<qint64> selectedIds{model.ItemData(150), model.ItemData(151), model.ItemData(152)};

    // One row added and one deleted keep the count at 301.
    ExecOn(m_path, {UrlSql(2000, QStringLiteral("added"), 2),
                    QStringLiteral("delete from kt_url where url_id = 1000")});
    ASSERT_TRUE(view->Refresh());
    EXPECT_EQ(model.rowCount(), 301);
    EXPECT_EQ(model.ItemData(0), 1299); // still sorted
    EXPECT_EQ(model.GetSortColumn(), 0);
    QList<qint64> nowSelected;
    for (int row : view->GetSelectedRows())
        nowSelected << model.ItemData(row);
    // The selection is compared by bookmark id, so it must follow the rows themselves, not only
    // their positions.
    EXPECT_EQ(nowSelected, selectedIds);
    EXPECT_EQ(model.ItemData(selection->currentIndex().row()), selectedIds[1]);
    EXPECT_EQ(details->verticalScrollBar()->value(), scrolled);

    // Another folder starts at the top with nothing selected.
    ASSERT_TRUE(SelectFolder(*view, 1));
    EXPECT_TRUE(view->GetSelectedRows().isEmpty());
    EXPECT_EQ(details->verticalScrollBar()->value(), 0);
}

// Reading the shown rows again (the end of a check) keeps a search's hits: the same bookmarks in
// the order shown, each as the file now holds it, less those gone from the file, under a caption
// that counts them; a folder's listing is read again as a refresh reads it.
TEST_F(KestroViewTest, ReadingTheShownRowsAgainKeepsASearchsHitsAsTheFileNowHoldsThem)
{
    // More hits than one query reads, in both folders.
    QStringList sql;
    // Ids 1000 to 2199 alternate between folders: an even i goes to News and an odd one to Sports.
    for (int i = 0; i < 1200; ++i)
        sql << UrlSql(1000 + i, QStringLiteral("hit %1").arg(i), 1 + i % 2, QStringLiteral("A"),
                      {{"url_isvalid", "Y"}});
    ExecOn(m_path, sql);
    auto view = MakeView();
    ASSERT_TRUE(SelectFolder(*view, 2));
    UrlSearchCriteria criteria;
    criteria.text = QStringLiteral("hit");
    criteria.inName = true;
    CUrlSearch search;
    search.SetCriteria(criteria);
    search.SetFolderIds({1, 2});
    view->SetSearchOutput(search);
    SUrlSearchResult result = search.Run(m_tree.GetConnection());
    ASSERT_TRUE(result.ok);
    // Reversed, so the shown order differs from the search's and a reload must keep the shown
    // order.
    std::reverse(result.hits.begin(), result.hits.end());
    view->ShowRows(m_tree.GetCurFileRef(), std::move(result.hits));
    view->SetCaptionText(kestro::SearchResultCaption(view->GetModel().rowCount()));
    const QList<qint64> shown = Ids(*view);
    ASSERT_EQ(shown.size(), 1200);
    const CBMListModel& model = view->GetModel();
    view->GetSelectionModel()->select(model.index(700, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // Meanwhile the file changes: states, a row marked deleted, one deleted, one added.
    ExecOn(m_path, {QStringLiteral("update kt_url set url_isvalid = 'N' where url_id % 7 = 0"),
                    QStringLiteral("update kt_url set edit_flag = 'D' where url_id = 1003"),
                    QStringLiteral("delete from kt_url where url_id = 1500"),
                    UrlSql(3000, QStringLiteral("hit added"), 2)});
    ASSERT_TRUE(view->ReloadShownRows());
    // However many hits, and whichever, the reads go through one statement that SQLite keeps.
    sqlite3* db = m_tree.GetConnection()->GetHandle();
    // sqlite3_next_stmt walks the connection's prepared statements that are not finalized; exactly
    // one with an id list means every read reused the same kept statement.
    const auto idListStatements = [db] {
        int count = 0;
        for (sqlite3_stmt* stmt = sqlite3_next_stmt(db, nullptr); stmt; stmt = sqlite3_next_stmt(db, stmt))
            count += std::strstr(sqlite3_sql(stmt), "url_id in (") ? 1 : 0;
        return count;
    };
    EXPECT_EQ(idListStatements(), 1);

    QSet<qint64> inFile;
    // The visible ids come back as one comma-joined scalar and are split into a set.
    for (const QString& id : ScalarOn(m_path, QStringLiteral("select group_concat(url_id, ',') from kt_url "
                                                             "where edit_flag not in ('D', 'X')"))
                                 .split(u','))
        inFile.insert(id.toLongLong());
    QList<qint64> expected;
    for (qint64 id : shown) {
        if (inFile.contains(id))
            expected << id;
    }
    // 1200 hits less 1003 and 1500 leave 1198; the added 3000 was never shown, so it stays out.
    ASSERT_EQ(expected.size(), 1198);
    EXPECT_EQ(Ids(*view), expected);
    EXPECT_EQ(view->GetCaptionText(), kestro::SearchResultCaption(1198));
    const int valid = model.FindColumn(8);
    ASSERT_GE(valid, 0);
    // Flags are concatenated in id order over the hit range only, so fixture rows 10 to 14 do not
    // enter the string.
    const QString stored = ScalarOn(
        m_path, QStringLiteral(
                    "select group_concat(url_isvalid, '') from (select url_isvalid from kt_url "
                    "where url_id between 1000 and 2199 and edit_flag not in ('D', 'X') order by url_id)"));
    // QMap iterates in key order, which puts the shown flags in the same id order as the stored
    // string.
    QMap<qint64, QString> shownValid;
    for (int row = 0; row < model.rowCount(); ++row)
        shownValid.insert(model.ItemData(row), model.CellText(row, valid));
    QString shownFlags;
    for (const QString& text : shownValid)
        shownFlags += text == QStringLiteral("Yes") ? u'Y' : u'N';
    EXPECT_EQ(shownFlags, stored);
    ASSERT_EQ(view->GetSelectedRows().size(), 1u);
    // The selection followed bookmark 700's id to wherever it now sits.
    EXPECT_EQ(model.ItemData(view->GetSelectedRows().front()), shown[700]);
    ASSERT_TRUE(view->ReloadShownRows());
    EXPECT_EQ(Ids(*view), expected);
    // A second reload still finds the one kept statement and prepares no new one.
    EXPECT_EQ(idListStatements(), 1);

    // A folder's listing: the added row comes in.
    ASSERT_TRUE(SelectFolder(*view, 2));
    ExecOn(m_path, {UrlSql(3001, QStringLiteral("later"), 2)});
    ASSERT_TRUE(view->ReloadShownRows());
    // For a folder listing the reload reads the folder again, so a row added to it now appears.
    EXPECT_TRUE(Ids(*view).contains(3001));
}

// Runs a step while the list's drag is on: offscreen the drag returns at once with no drop, and
// the drag is created on the view that starts it.
class CWhileDragging final : public QObject
{
public:
    // Filters the view from construction until the step has run.
    CWhileDragging(QObject* view, std::function<void()> step) : m_step(std::move(step))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The drag object is created as a non-widget child of the view, so its ChildAdded arrives
        // while the drag is on; widget children are ignored.
        if (event->type() == QEvent::ChildAdded &&
            !static_cast<QChildEvent*>(event)->child()->isWidgetType() && m_step) {
            watched->removeEventFilter(this);
            // The step is cleared before it is called, so an event during the step cannot run it a
            // second time.
            std::exchange(m_step, nullptr)();
        }
        // Returning false lets every event through unchanged.
        return false;
    }

private:
    std::function<void()> m_step;
};

TEST_F(KestroViewTest, AnIconDragDroppedOnTheTreeOrCancelledMovesNoIcon)
{
    auto view = MakeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(SelectFolder(*view, 1));
    view->SetViewMode(CBMListView::kLargeIcons);
    QApplication::processEvents();
    QListView* icons = view->GetIconView();
    const CBMListModel& model = view->GetModel();
    // Keyed by bookmark id, so positions can be compared across a reload that changes rows.
    auto Positions = [&] {
        QMap<qint64, QPoint> positions;
        for (int row = 0; row < model.rowCount(); ++row)
            positions[model.ItemData(row)] =
                icons->visualRect(model.index(row, icons->modelColumn())).topLeft();
        return positions;
    };
    // Drags the row from its centre to the global point.
    auto Drag = [&](int row, const QPoint& end, const std::function<void()>& meanwhile) {
        const QModelIndex index = model.index(row, icons->modelColumn());
        view->GetSelectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        // The drag starts from the icon's centre in global coordinates.
        QCursor::setPos(icons->viewport()->mapToGlobal(icons->visualRect(index).center()));
        CWhileDragging during(icons, [&] {
            QCursor::setPos(end);
            meanwhile();
        });
        // StartDrag runs the drag to its end before returning, so the view must no longer be
        // dragging.
        view->StartDrag();
        EXPECT_FALSE(view->IsDragging());
    };
    const QMap<qint64, QPoint> before = Positions();
    ASSERT_EQ(before.size(), 3);

    // Cancelled away from the list.
    Drag(1, view->mapToGlobal(QPoint(-200, -100)), [] {});
    EXPECT_EQ(Positions(), before);

    // Dropped on a folder of the tree: the bookmark goes to Sports and the list reloads.
    const qint64 dropped = model.ItemData(1);
    QMap<qint64, QPoint> reloaded;
    // The drop on Sports is acted out inside the drag: the row moves in the file and the list
    // refreshes while the drag is still running.
    Drag(1, view->mapToGlobal(QPoint(-80, 50)), [&] {
        ExecOn(m_path, {QStringLiteral("update kt_url set url_type_id = 2 where url_id = %1").arg(dropped)});
        ASSERT_TRUE(view->Refresh());
        reloaded = Positions();
    });
    ASSERT_EQ(reloaded.size(), 2);
    EXPECT_FALSE(reloaded.contains(dropped));
    // After the drag ends the remaining icons stay where the reload put them, none moved by the
    // drop.
    EXPECT_EQ(Positions(), reloaded);
}

TEST_F(KestroViewTest, ContextMenuOffersItsCommandsWhereAHandlerExists)
{
    auto view = MakeView();
    ASSERT_TRUE(SelectFolder(*view, 1));
    int deletes = 0;
    // Only Delete gets a handler, so only it among the commands that need one is enabled.
    view->SetCommandHandler(CKestroView::ID_DELETE, [&] { ++deletes; });
    std::unique_ptr<QMenu> menu = view->BuildContextMenu(view->GetContextMenuId());
    ASSERT_TRUE(menu);
    QStringList all, enabled;
    for (QAction* action : menu->actions()) {
        all << action->text();
        if (action->isEnabled())
            enabled << action->text();
    }
    // Ten entries in all; besides Delete, only Rename, Select All and Reserve Select are enabled
    // without a handler.
    EXPECT_EQ(all.size(), 10);
    EXPECT_EQ(enabled, (QStringList{"&Delete\tDEL", "Re&name", "&Select All\tCtrl+A", "R&eserve Select"}));
    // Entry 1 is Delete, so triggering it calls the handler once.
    menu->actions()[1]->trigger();
    EXPECT_EQ(deletes, 1);
    // Entry 5 is Select All, which selects all three rows.
    menu->actions()[5]->trigger();
    EXPECT_EQ(view->GetSelectedRows(), (QList<int>{0, 1, 2}));
    // An id that is not the view's own menu id builds no menu.
    EXPECT_EQ(view->BuildContextMenu(195), nullptr);
}

} // namespace
