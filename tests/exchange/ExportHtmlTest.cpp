/*
 * Tests the multi-page HTML export and the HTML link import that reads such pages back. The
 * fixture builds a sample tree under folder kTop, runs CExportHtml on it, and returns Run's
 * result, optionally with the outcome message and the list of pages written. The tests compare
 * index.htm with a golden file, check that folder pages are numbered depth-first, and parse the
 * exported pages with ParseHtmlLinks. They also check that a missing destination or an unwritable
 * page is reported. A table of hand-written anchors exercises ParseHtmlLinks directly, and the
 * last test drives CImportHtmlDlg from a zero-delay timer that inspects and accepts the dialog
 * once it is running.
 */
#include "tests/exchange/ExchangeFixture.h"

#include "exchange/ExportHtml.h"
#include "exchange/HtmlLinks.h"
#include "exchange/ImportHtmlDlg.h"
#include "foundation/ui/BMSmallControls.h"
#include "foundation/util/MakerAddresses.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

// GoogleTest calls this when an EXPECT_EQ over SHtmlLink values fails, so a mismatch shows each
// link as {name | address} instead of raw bytes.
void PrintTo(const SHtmlLink& link, std::ostream* os)
{
    *os << '{' << link.m_strName.toStdString() << " | " << link.m_strAddress.toStdString() << '}';
}

namespace {

// Id of the folder the export starts at. Subfolder ids are offsets from it, and its own page is
// index.htm.
constexpr int kTop = 1000000;

class ExportHtmlTest : public ExchangeTest
{
protected:
    // Top with six subfolders (an unnamed one, one named with markup, the first with a folder of
    // its own) and bookmarks without a name, without an address and with hostile text.
    QString MakeSample()
    {
        // Ids are not in page order: kTop + 10 lies under kTop + 1 and is expected as 2.htm, ahead
        // of kTop + 2 as 3.htm. The numbering therefore follows the tree depth-first: First 1,
        // Inside first 2, unnamed 3, script 4, Sub 4 to Sub 6 as 5 to 7.
        QStringList sql{FolderSql(kTop, QStringLiteral("Top"), 0),
                        FolderSql(kTop + 1, QStringLiteral(" First "), kTop),
                        FolderSql(kTop + 2, QString(), kTop),
                        FolderSql(kTop + 3, QStringLiteral("<script>alert(1)</script>"), kTop),
                        FolderSql(kTop + 10, QStringLiteral("Inside first"), kTop + 1)};
        // Sub 4 to Sub 6 hold nothing. The last of them becomes 7.htm, the page the first test
        // reads as empty.
        for (int i = 4; i <= 6; ++i)
            sql << FolderSql(kTop + i, QStringLiteral("Sub %1").arg(i), kTop);
        // Bookmark 1 has no name and must appear as "Untitled". Bookmark 2 has no address and must
        // not come back as a link. Bookmark 3 puts markup, an ampersand and quotes into both name
        // and address. Bookmark 4 is one level down, on page 2.
        sql << UrlSql(1, QString(), QStringLiteral("http://untitled.test/"), kTop)
            << UrlSql(2, QStringLiteral("No address"), QString(), kTop)
            << UrlSql(3, QStringLiteral("<img src=x onerror=alert(1)> & 中文"),
                      QStringLiteral("http://q.test/?a=1&b=\"x\" onmouseover=\"y"), kTop)
            << UrlSql(4, QStringLiteral("Deep"), QStringLiteral("http://deep.test/"), kTop + 10);
        return MakeDocument(QStringLiteral("sample.kt"), sql);
    }

    // Returns Run's result and fills outcome and pages only when they are non-null. EXPECT_TRUE is
    // used because an ASSERT can not return from a function that returns int.
    int Export(const QString& document, const QString& directory, QString* outcome = nullptr,
               QStringList* pages = nullptr)
    {
        CDocumentExchangeStore store;
        EXPECT_TRUE(store.Open(document, nullptr));
        CExportHtml task(&store);
        task.m_hStartItem = store.FindFolder(kTop);
        task.m_strPath = directory;
        const int result = task.Run();
        if (outcome)
            *outcome = task.GetOutcomeMessage();
        if (pages)
            *pages = task.WrittenPages();
        return result;
    }
};

TEST_F(ExportHtmlTest, WritesTheGoldenIndexAndOnePageAFolderNumberedDepthFirst)
{
    // Nothing needs to exist under "out" beforehand; the export writes its pages straight into the
    // directory made here.
    const QString out = m_dir.FilePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    QString outcome;
    QStringList pages;
    ASSERT_EQ(Export(MakeSample(), out, &outcome, &pages), 1);
    EXPECT_EQ(outcome, QString());
    EXPECT_EQ(pages,
              (QStringList{"index.htm", "1.htm", "2.htm", "3.htm", "4.htm", "5.htm", "6.htm", "7.htm"}));
    // Exactly eight files means the export leaves nothing else in the directory beside its pages.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 8);

    EXPECT_EQ(testsupport::ReadFile(out + QStringLiteral("/index.htm")),
              testsupport::ReadFile(testsupport::DataPath("exchange/html-index-golden.htm")));
    // The first subfolder's own folder took the next number; the unnamed one is "Untitled" there.
    const QByteArray first = testsupport::ReadFile(out + QStringLiteral("/1.htm"));
    // The link from page 1 to page 2 shows that Inside first took its number before the unnamed
    // sibling did. The double space before target is the exporter's own spacing.
    EXPECT_TRUE(first.contains("<a href=\"2.htm\"  target=\"_self\">Inside first</a>"));
    EXPECT_TRUE(testsupport::ReadFile(out + QStringLiteral("/3.htm"))
                    .contains("<title>精彩网址导航-Untitled</title>"));
    // The folder name's markup is escaped in the title, so no script element reaches the page.
    EXPECT_TRUE(testsupport::ReadFile(out + QStringLiteral("/4.htm"))
                    .contains("<title>精彩网址导航-&lt;script&gt;alert(1)&lt;/script&gt;</title>"));
    // A page without subfolders or bookmarks: five empty cells in each table.
    const QByteArray empty = testsupport::ReadFile(out + QStringLiteral("/7.htm"));
    // Ten cells: the subfolder table and the bookmark table are each padded out with five empty
    // centred cells.
    EXPECT_EQ(empty.count("<td width=\"20%\" align=\"center\"> </td>"), 10);
}

TEST_F(ExportHtmlTest, TheLinkImportReadsTheExportedPagesBack)
{
    const QString out = m_dir.FilePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_EQ(Export(MakeSample(), out), 1);
    const QString index = QString::fromUtf8(testsupport::ReadFile(out + QStringLiteral("/index.htm")));
    // Page links are relative, so only the bookmarks and the footer's link are listed.
    EXPECT_EQ(kestro::ParseHtmlLinks(index),
              (QList<SHtmlLink>{{QStringLiteral("Untitled"), QStringLiteral("http://untitled.test/")},
                                {QStringLiteral("<img src=x onerror=alert(1)> & 中文"),
                                 QStringLiteral("http://q.test/?a=1&b=\"x\" onmouseover=\"y")},
                                {QStringLiteral("Kestro"), kestro::MakerWebAddress()}}))
        << qPrintable(index.right(400));
    // Page 2 is Inside first's page, so it holds only Deep, plus the footer link.
    EXPECT_EQ(
        kestro::ParseHtmlLinks(QString::fromUtf8(testsupport::ReadFile(out + QStringLiteral("/2.htm")))),
        (QList<SHtmlLink>{{QStringLiteral("Deep"), QStringLiteral("http://deep.test/")},
                          {QStringLiteral("Kestro"), kestro::MakerWebAddress()}}));
}

TEST_F(ExportHtmlTest, AMissingDestinationIsRefusedAndAPageThatCanNotBeWrittenIsTold)
{
    QString outcome;
    // The directory is never created, so Run fails with 0 and writes nothing.
    EXPECT_EQ(Export(MakeSample(), m_dir.FilePath(QStringLiteral("missing")), &outcome), 0);
    EXPECT_TRUE(outcome.contains(QStringLiteral("does not exist"))) << qPrintable(outcome);

    // The first subfolder's page is taken by a directory: its subtree is skipped (and takes no
    // numbers), the rest is written.
    const QString out = m_dir.FilePath(QStringLiteral("out"));
    // A directory named 1.htm makes opening First's page fail.
    ASSERT_TRUE(QDir().mkpath(out + QStringLiteral("/1.htm")));
    QStringList pages;
    // One failed page still counts as a finished export (1), with the failure named in the outcome
    // message.
    EXPECT_EQ(Export(MakeSample(), out, &outcome, &pages), 1);
    EXPECT_TRUE(outcome.contains(QStringLiteral("Cannot create the file"))) << qPrintable(outcome);
    // First's subtree is skipped, so there is no 1.htm and no page for Inside first. Numbering
    // resumes at 2 for the unnamed folder, the script folder becomes 3 and Sub 4 to Sub 6 become 4
    // to 6, so 7.htm is never written.
    EXPECT_EQ(pages, (QStringList{"index.htm", "2.htm", "3.htm", "4.htm", "5.htm", "6.htm"}));
}

TEST(HtmlLinksTest, FindsEveryAnchorAsBrowsersAndSitesWriteThem)
{
    struct SCase
    {
        const char* html;
        QList<SHtmlLink> links;
    };
    // The cases cover: upper-case tags, single quotes, unquoted addresses with spaces around "=",
    // entities in names and addresses (&nbsp; becomes a space), tags inside a name stripped and
    // whitespace collapsed, and an image's alt text used as the name. Non-anchor tags with href,
    // and an anchor without href, yield nothing. An empty name is kept.
    const QList<SCase> cases = {
        {"<A HREF=\"http://a.test/\">A</A>", {{"A", "http://a.test/"}}},
        {"<a class=x target='_blank' href='http://b.test/?x=1&amp;y=2'>B &amp; C&nbsp;D</a>",
         {{"B & C D", "http://b.test/?x=1&y=2"}}},
        {"<a\nhref = http://c.test/ >C</a >", {{"C", "http://c.test/"}}},
        // An empty or relative address is passed over; the links after it are still read.
        {"<a href=\"\">empty</a><a href=\"rel/x.htm\">rel</a><a href=\"https://s.test/\">s</a>"
         "<a href=\"http://d.test/\">D</a>",
         {{"s", "https://s.test/"}, {"D", "http://d.test/"}}},
        // A link is an address of its own with the scheme http or https, not one that holds one.
        {"<a href=\"javascript:openWin('http://popup.example.com/')\">pop</a>"
         "<a href=\"/go?to=https://x.test/\">go</a><a href=\" Http://t.test/\">T</a>",
         {{"T", "Http://t.test/"}}},
        // Anchors in comments, scripts and styles are no links.
        {"<!-- <a href=\"http://old.test/\">old</a> --><a href=\"HTTPS://k.test/\">K</a>",
         {{"K", "HTTPS://k.test/"}}},
        {"<script>document.write('<a href=\"http://ad.test/\">ad</a>');</script>"
         "<SCRIPT type=\"text/javascript\">var s = \"</a><a href='http://x.test/'>\";</SCRIPT >"
         "<style>a:after { content: \"<a href='http://st.test/'>\" }</style><a href=\"http://l.test/\">L</a>",
         {{"L", "http://l.test/"}}},
        {"<a href=\"http://m.test/\">M<!-- a > b </a> --> N</a><!--><a href=\"http://n.test/\">N</a>",
         {{"M N", "http://m.test/"}, {"N", "http://n.test/"}}},
        {"<a href=\"http://o.test/\">O</a><!-- <a href=\"http://p.test/\">never closed",
         {{"O", "http://o.test/"}}},
        {"<a name=\"top\">anchor</a><a href=\"http://e.test/\"><b>Bold</b> <font color=red>red</font>\n "
         "text</a>",
         {{"Bold red text", "http://e.test/"}}},
        {"<a href=\"http://f.test/\"><img src=\"f.png\" ALT='Picture &quot;F&quot;'> caption</a>",
         {{"Picture \"F\"", "http://f.test/"}}},
        // A missing end tag ends the name at the next anchor.
        {"<a href=\"http://g.test/\">G <a href=\"http://h.test/\">H</a>",
         {{"G", "http://g.test/"}, {"H", "http://h.test/"}}},
        {"<a href=\"http://i.test/\">unclosed", {{"unclosed", "http://i.test/"}}},
        {"<abbr href=\"http://no.test/\">not an anchor</abbr><area href=\"http://no.test/\">", {}},
        {"<a href=\"http://j.test/\"></a>", {{"", "http://j.test/"}}},
    };
    // Each case is checked on its own, and its html is printed on failure so the failing row can
    // be found.
    for (const SCase& c : cases)
        EXPECT_EQ(kestro::ParseHtmlLinks(QString::fromUtf8(c.html)), c.links) << c.html;
}

TEST_F(ExportHtmlTest, TheImportDialogListsTheFileAndAddsTheCheckedLinks)
{
    const QString document =
        MakeDocument(QStringLiteral("target.kt"), {FolderSql(kTop, QStringLiteral("Target"), 0)});
    const QString page = m_dir.FilePath(QStringLiteral("page.html"));
    // A GBK page that says so.
    ASSERT_TRUE(testsupport::WriteFile(
        page,
        QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
                   "<a href=\"http://one.test/\">\xd6\xd0\xce\xc4</a><a href=\"http://two.test/\">Two</a>")));
    {
        CDocumentExchangeStore store;
        ASSERT_TRUE(store.Open(document, nullptr));
        CImportHtmlDlg dialog(store);
        dialog.m_strPath = page;
        // m_nTargetFolderId is set through the CImpExpTask base, naming that class explicitly.
        static_cast<CImpExpTask&>(dialog).m_nTargetFolderId = kTop;
        // The checks must run while Run is processing events with the list already filled. A
        // zero-delay timer fires only then, and accept ends the dialog so that Run returns.
        QTimer::singleShot(0, &dialog, [&dialog] {
            ASSERT_EQ(dialog.List()->topLevelItemCount(), 2);
            EXPECT_EQ(dialog.List()->topLevelItem(0)->text(0), QStringLiteral("中文"));
            // Items start unchecked. Only the item checked here is added, so Added is 1 and the
            // table holds Two alone.
            EXPECT_EQ(dialog.List()->topLevelItem(1)->checkState(0), Qt::Unchecked);
            dialog.List()->topLevelItem(1)->setCheckState(0, Qt::Checked);
            dialog.accept();
        });
        EXPECT_EQ(dialog.Run(), 1);
        EXPECT_EQ(dialog.Added(), 1);
        QString error;
        // Commit writes the added row to the document. The inner scope then closes the store
        // before BookmarkTable reads the file.
        ASSERT_TRUE(store.Commit(&error));
    }
    EXPECT_EQ(BookmarkTable(document, kTop), QStringList{"|Two|http://two.test/|<null>"});

    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(document, nullptr));
    CImportHtmlDlg missing(store);
    missing.m_strPath = m_dir.FilePath(QStringLiteral("none.html"));
    // A missing page fails Run with 0 before any list is shown.
    EXPECT_EQ(missing.Run(), 0);
    EXPECT_TRUE(missing.GetOutcomeMessage().contains(QStringLiteral("Cannot read the file")));
}

} // namespace
