/*
 * Tests the search pane that sits in the workspace tabs. MakeFile builds documents with a fixed
 * folder tree and the given bookmarks. StartOn opens those documents and finds the frame, the URL
 * list and the pane. SearchFor fills in the pane's controls and clicks Search Now. The tests check
 * the pane's start values, that hits reach the URL list with a caption counting them, that hits
 * come only from the file or folder searched, that a failed query shows its error, and that
 * cancelling keeps the hits found so far.
 */
#include "tests/shell/ShellFixture.h"

#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/SearchOptionsView.h"
#include "shell/SearchWaitDlg.h"
#include "shell/StorePanes.h"
#include "store/BMDBTree.h"
#include "store/KestroView.h"
#include "store/TabClassView.h"
#include "tests/support/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTabWidget>
#include <QToolButton>

using namespace kestro::cmd;

namespace {

class SearchPaneTest : public ShellTest
{
protected:
    // Folders 1 > 2 and 3; bookmarks "id name folder flags".
    QString MakeFile(const QString& name, const QStringList& rows)
    {
        const QString path = MakeDocument(name);
        // Folder 1 "Top" and folder 3 "Side" sit at the top (parent 0), and folder 2 "Mid" sits
        // under 1.
        Sql(path, QStringLiteral("insert into kt_type (type_id, type_name, parent_id) values (1, 'Top', 0), "
                                 "(2, 'Mid', 1), (3, 'Side', 0)"));
        for (const QString& row : rows) {
            const QStringList f = row.split(u' ');
            Sql(path,
                QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id, url_isvalid, "
                               "url_isduplicated, url_isupdated) values (%1, '%2', 'http://h/%1', %3, '%4', "
                               "'%5', '%6')")
                    .arg(f[0], f[1], f[2], f[3].mid(0, 1), f[3].mid(1, 1), f[3].mid(2, 1)));
        }
        return path;
    }

    void StartOn(const QStringList& paths)
    {
        // The first path goes on the command line; each later one is opened after start-up, in
        // order.
        m_app = Start({paths.front()});
        for (qsizetype i = 1; i < paths.size(); ++i)
            ASSERT_TRUE(m_app->OpenDocumentFile(paths[i]));
        m_frame = m_app->MainFrame();
        m_list = m_app->StorePanes()->UrlList();
        // The pane is expected as the workspace's second tab; a null here stops the test through
        // the ASSERT.
        m_pane = qobject_cast<CSearchOptionsView*>(m_frame->WorkspaceTabs()->widget(1));
        ASSERT_NE(m_pane, nullptr);
        // Every test started here runs with a wait delay of 0.
        m_pane->SetWaitDelay(0);
    }

    template <class T> T* Control(int id) { return qobject_cast<T*>(m_pane->Control(id)); }

    QStringList Names() const { return ListNames(*m_list); }

    void SearchFor(const QString& text, bool entireFile)
    {
        Control<QLineEdit>(CSearchOptionsView::IDC_TEXT)->setText(text);
        // Only the first field is checked, and it stays checked across later searches.
        qobject_cast<QListWidget*>(m_pane->Control(CSearchOptionsView::IDC_FIELDS))
            ->item(0)
            ->setCheckState(Qt::Checked);
        Control<QRadioButton>(entireFile ? CSearchOptionsView::IDC_ENTIRE_FILE
                                         : CSearchOptionsView::IDC_SELECTED_FOLDER)
            ->setChecked(true);
        Control<QPushButton>(CSearchOptionsView::IDC_SEARCH_NOW)->click();
    }

    std::unique_ptr<CKestroApp> m_app;
    CMainFrame* m_frame = nullptr;
    CKestroView* m_list = nullptr;
    CSearchOptionsView* m_pane = nullptr;
};

TEST_F(SearchPaneTest, FindShowsThePaneWithItsStartValues)
{
    ASSERT_NO_FATAL_FAILURE(StartOn({MakeFile(QStringLiteral("a.kt"), {})}));
    m_frame->ShowWorkspace(false);
    ASSERT_TRUE(m_frame->Commands().Run(kFind));
    EXPECT_TRUE(m_frame->IsWorkspaceVisible());
    EXPECT_EQ(m_frame->WorkspaceTabs()->currentWidget(), m_pane);

    // Each group's header text for its collapsed and expanded states; one click on the header must
    // switch it from the first to the second.
    const struct
    {
        int id;
        const char* collapsed;
        const char* expanded;
    } groups[] = {
        {CSearchOptionsView::IDC_DATE_GROUP, "Datetime filter >>", "Datetime filter <<"},
        {CSearchOptionsView::IDC_STATUS_GROUP, "URL status >>", "URL status <<"},
        {CSearchOptionsView::IDC_ADVANCED_GROUP, "Advance >>", "Advance <<"},
    };
    for (const auto& g : groups) {
        CSearchOptionsGroup* group = m_pane->Group(g.id);
        ASSERT_NE(group, nullptr);
        EXPECT_FALSE(group->IsExpanded());
        EXPECT_EQ(group->Header()->text(), QLatin1String(g.collapsed));
        group->Header()->click();
        EXPECT_TRUE(group->IsExpanded());
        EXPECT_EQ(group->Header()->text(), QLatin1String(g.expanded));
    }

    const UrlSearchCriteria c = m_pane->ReadCriteria();
    EXPECT_EQ(c.scope, UrlSearchCriteria::kSelectedFolder);
    EXPECT_FALSE(c.inName || c.inUrl || c.inNotes || c.inKeywords);
    EXPECT_EQ(c.dateKind, -1) << "nothing chosen: no date filter";
    EXPECT_EQ(c.valid, EStatusFilter::Any);
    EXPECT_EQ(c.duplicated, EStatusFilter::Any);
    EXPECT_EQ(c.updated, EStatusFilter::Any);
    EXPECT_TRUE(c.includeSubfolders);
    EXPECT_FALSE(c.caseSensitive);
    EXPECT_EQ(Control<QComboBox>(CSearchOptionsView::IDC_DATE_KIND)->count(), 4);

    // A status box steps through either, no and yes.
    auto* valid = Control<QCheckBox>(CSearchOptionsView::IDC_VALID);
    // From Any, one click gives Yes and a second click gives No.
    valid->click();
    EXPECT_EQ(m_pane->ReadCriteria().valid, EStatusFilter::Yes);
    valid->click();
    EXPECT_EQ(m_pane->ReadCriteria().valid, EStatusFilter::No);

    // Search Now follows the tree: a file root or a folder, never the top item.
    auto* now = Control<QPushButton>(CSearchOptionsView::IDC_SEARCH_NOW);
    EXPECT_TRUE(now->isEnabled());
    CTabClassView* view = m_app->StorePanes()->FolderView();
    // Selecting the tree's top item disables Search Now, and selecting the first file's root
    // enables it again.
    view->SelectItem(view->GetTree().GetTopRoot());
    EXPECT_FALSE(now->isEnabled());
    view->SelectItem(view->GetTree().FindFileRoot(0));
    EXPECT_TRUE(now->isEnabled());
}

TEST_F(SearchPaneTest, HitsShowStraightAfterOpeningAndOnlyFromTheFileSearched)
{
    // Overlapping ids in two files; the new file's root is selected and the list has loaded nothing.
    const QString a =
        MakeFile(QStringLiteral("a.kt"), {"1 page-a1 1 YNN", "2 page-a2 2 YNN", "3 other 3 YNN"});
    const QString b =
        MakeFile(QStringLiteral("b.kt"), {"1 page-b1 1 YNN", "2 page-b2 2 NYY", "3 page-b3 3 YNN"});
    ASSERT_NO_FATAL_FAILURE(StartOn({a, b}));
    ASSERT_EQ(m_list->GetModel().rowCount(), 0);

    // Case sensitivity is off by default, so "PAGE" matches. Both files use ids 1 to 3, so seeing
    // only b's names shows that the search read the current file and not a.
    SearchFor(QStringLiteral("PAGE"), true);
    EXPECT_EQ(Names(), (QStringList{"page-b3", "page-b2", "page-b1"}))
        << "each hit on top of the earlier ones";
    EXPECT_EQ(m_frame->CaptionText(), QStringLiteral("Result of searching   Total 3 URLs"));
    EXPECT_TRUE(m_messages.isEmpty());
    // Their texts are those a folder's listing shows (the Valid column).
    const int valid = m_list->GetModel().FindColumn(8);
    ASSERT_GE(valid, 0);
    // Row 0 is page-b3, flagged Y, so it shows "Yes"; row 1 is page-b2, flagged N, so it shows
    // "No".
    EXPECT_EQ(m_list->GetModel().CellText(0, valid), QStringLiteral("Yes"));
    EXPECT_EQ(m_list->GetModel().CellText(1, valid), QStringLiteral("No"));

    // From the root with only its folder searched: the root holds no bookmarks of its own.
    Control<QCheckBox>(CSearchOptionsView::IDC_SUBFOLDERS)->setChecked(false);
    SearchFor(QStringLiteral("page"), false);
    EXPECT_EQ(Names(), QStringList());
    EXPECT_EQ(m_frame->CaptionText(), QStringLiteral("Result of searching   Total 0 URLs"));

    // The selected folder of the other file, with its subfolder.
    Control<QCheckBox>(CSearchOptionsView::IDC_SUBFOLDERS)->setChecked(true);
    CTabClassView* view = m_app->StorePanes()->FolderView();
    CBMDBTree& tree = view->GetTree();
    // The first file's folder 1, with subfolders included, covers page-a1 in folder 1 and page-a2
    // in its subfolder 2. Listing these also makes a the loaded file, as the last check confirms.
    view->SelectItem(tree.FindFolderItem(1, true, tree.FindFileRoot(0)));
    SearchFor(QStringLiteral("page"), false);
    EXPECT_EQ(Names(), (QStringList{"page-a2", "page-a1"}));
    EXPECT_EQ(m_list->GetLoadedPath(), tree.GetCurFilePath());
}

TEST_F(SearchPaneTest, AFailedSearchShowsItsErrorNotAnEmptyResult)
{
    const QString a = MakeFile(QStringLiteral("a.kt"), {"1 page 1 YNN"});
    ASSERT_NO_FATAL_FAILURE(StartOn({a}));
    // Renaming the table after start-up makes the search query fail. Exactly one message is
    // expected, and its text must appear in the caption instead of a zero count.
    Sql(a, QStringLiteral("alter table kt_url rename to kt_gone"));
    SearchFor(QStringLiteral("page"), true);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_NE(m_frame->CaptionText(), QStringLiteral("Result of searching   Total 0 URLs"));
    EXPECT_TRUE(m_frame->CaptionText().contains(m_messages.front()));
}

TEST_F(SearchPaneTest, CancelInTheWaitWindowKeepsTheHitsFoundSoFar)
{
    const QString a = MakeFile(QStringLiteral("a.kt"), {});
    // A recursive query adds 100000 bookmarks in folder 1, with ids 1000001 to 1100000 and names
    // "page i", so the search is still running when the wait window shows.
    Sql(a, QStringLiteral("insert into kt_url (url_id, url_name, url_address, url_type_id) with recursive "
                          "n(i) as (select 1 union all select i + 1 from n where i < 100000) "
                          "select 1000000 + i, 'page ' || i, 'http://h/' || i, 1 from n"));
    ASSERT_NO_FATAL_FAILURE(StartOn({a}));
    testsupport::CModalDriver driver;
    QString label;
    // The label is read while the search is running and should show the name of a bookmark under
    // search; then Cancel is clicked.
    driver.Then<CSearchWaitDlg>([&label](CSearchWaitDlg& wait) {
        label = wait.NameLabel()->text();
        wait.CancelButton()->click();
    });
    SearchFor(QStringLiteral("page"), true);
    EXPECT_EQ(driver.Pending(), 0) << "the wait window showed";
    EXPECT_TRUE(label.startsWith(QStringLiteral("page "))) << qPrintable(label);
    const int found = m_list->GetModel().rowCount();
    EXPECT_GT(found, 0);
    // A partial result: more than none but fewer than all 100000.
    EXPECT_LT(found, 100000);
    EXPECT_EQ(m_frame->CaptionText(), kestro::SearchResultCaption(found));
    // Cancelling must leave no modal window open.
    EXPECT_FALSE(QApplication::activeModalWidget());
}

} // namespace

// A command that reloads the list after a search from a file root: the root follows no folder, so
// the list empties, and its caption says so instead of the hits it no longer shows.
TEST_F(SearchPaneTest, AReloadAfterASearchFromAFileRootLeavesNoStaleCaption)
{
    const QString a = MakeFile(QStringLiteral("a.kt"), {"1 page-a1 1 YNN", "2 page-a2 2 YNN"});
    ASSERT_NO_FATAL_FAILURE(StartOn({a}));
    CBMDBTree& tree = m_app->StorePanes()->FolderView()->GetTree();
    // The search starts from the file root, and the caption shown for that root is kept for
    // comparison.
    m_app->StorePanes()->FolderView()->SelectItem(tree.FindFileRoot(0));
    const QString rootCaption = m_frame->CaptionText();
    SearchFor(QStringLiteral("page"), true);
    ASSERT_EQ(m_frame->CaptionText(), QStringLiteral("Result of searching   Total 2 URLs"));
    ASSERT_EQ(m_list->GetModel().rowCount(), 2);

    // Delete one hit: the list reloads.
    m_list->GetDetailsView()->selectRow(0);
    // Deleting reloads the list from the selected root. The root follows no folder, so the list
    // empties and the caption must go back to the root's own caption.
    ASSERT_TRUE(m_list->DeleteSelectedUrls());
    EXPECT_EQ(Sql(a, QStringLiteral("select count(*) from kt_url")), QStringLiteral("1"));
    EXPECT_EQ(m_list->GetModel().rowCount(), 0);
    EXPECT_EQ(m_frame->CaptionText(), rootCaption);
    EXPECT_FALSE(m_frame->CaptionText().contains(QStringLiteral("Total")));
}
