/*
 * Writes a folder subtree as numbered HTML pages. WritePage keeps a stack of SPage, one for each
 * folder on the current path. BeginPage checks the target name and starts a page's text. Each
 * child's link takes the next number from m_nPage, and that child's page is begun at once. When a
 * page has no children left, WriteLinks adds its bookmarks and EndPage encodes and writes the
 * file. Failures are counted by PagesNotWritten and reported once by Run.
 */
#include "exchange/ExportHtml.h"

#include "exchange/ExchangeText.h"
#include "exchange/SafeFileName.h"
#include "foundation/util/FileListing.h"
#include "foundation/util/HtmlEntities.h"
#include "foundation/util/MakerAddresses.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <vector>

using kestro::EscapeHtml;

namespace {

// The head ends inside an open title. BeginPage appends the folder's name, and kCaptionStart
// closes the title. BeginPage finds "charset=utf-8" by its exact text to swap in another encoding.
const char* const kHead =
    "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n\n"
    "<style type=\"text/css\">\n<!--\n"
    "A:link{text-decoration:none;font-size:9pt; color: #0000FF}\n"
    "A:visited{text-decoration:none;font-size:9pt; color: #BF0000}\n"
    "A:active{text-decoration:none;font-size:9t; color: #0000FF}\n"
    "A:hover{text-decoration: underline; font-size:9pt; color: #FF0000}\n"
    "body,table{font-size:9pt}tr,td{font-size:9pt}\n"
    "tr { line-height: normal}table { line-height: normal}.tb {  line-height: 1px}\n"
    "-->\n</style>\n\n<title>精彩网址导航-";
const char* const kCaptionStart =
    "</title>\n\n</head>\n\n<body bgcolor=\"#E1E1E1\" topmargin=\"8\">\n"
    "<table border=\"1\" width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" bgcolor=\"#9EE0B9\" "
    "bordercolorlight=\"#000000\" bordercolordark=\"#FFFFFF\">\n  <tr>\n"
    "    <td width=\"100%\" align=\"center\" colspan=\"5\"><strong><span style=\"font-size: 16pt; "
    "font-family: MS Sans Serif\">";
const char* const kCaptionEnd = "</td>\n  </tr>\n";
const char* const kRowStart = "  <tr>\n";
const char* const kRowEnd = "  </tr>\n";
const char* const kEmptyCell = "<td width=\"20%\" align=\"center\"> </td>\n";
const char* const kListStart =
    "</table>\n<table border=\"0\" width=\"100%\" cellspacing=\"0\">\n  <tr>\n"
    "    <td width=\"100%\" height=\"10\"></td>\n  </tr>\n  <tr>\n"
    "    <td width=\"100%\" align=\"center\"><strong><span style=\"font-size: 16pt; font-family: MS Sans "
    "Serif\">URL hotlist</td>\n  </tr>\n  <tr>\n    <td width=\"100%\" height=\"10\"></td>\n  </tr>\n"
    "  <tr>\n    <td width=\"100%\">\n"
    "    <table border=\"1\" width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" bgcolor=\"#D9E9EA\" >";
const char* const kFooterStart =
    "   </table>\n    </td>\n  </tr>\n</table>\n"
    "<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" >\n  <tr>\n"
    "  \t<td width=\"100%\" colspan=\"3\" height=\"10\"></td>\n  </tr>\n  <tr>\n"
    "    <td width=\"100%\" align=\"center\"><em><strong><font color=\"#3C4F47\">"
    "－－－this HTML file is created by“<a href=\"";
const char* const kFooterEnd = "\">Kestro</a>”automatically－－－</font></strong></em></td>\n  </tr>\n"
                               "</table>\n</body>\n</html>";

QString NameOrUntitled(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}

// Five cells a row; when c is 0 no row start comes before the padding.
QString Padding(int c)
{
    QString text;
    // The padding fills the current row up to five cells. For c = 3 it adds two empty cells.
    for (int i = c; i < 5; ++i)
        text += QString::fromUtf8(kEmptyCell);
    return text;
}

} // namespace

// A page being written: its text is kept until its subfolders' pages are done, so a deep tree
// holds no open file per level.
struct CExportHtml::SPage
{
    // The folder this page is for, and its page number, which becomes its file name.
    TFolderItem m_hItem = kNoFolderItem;
    int m_nNumber = 0;
    QString m_text;
    // A snapshot of the folder's children. m_nNext indexes the next one to link.
    QList<TFolderItem> m_children;
    qsizetype m_nNext = 0;
    // The number of cells in the open row of the subfolder table, from 0 to 4.
    int m_nCell = 0;
};

int CExportHtml::Run()
{
    // An empty path is refused along with one that is not a directory.
    if (m_strPath.isEmpty() || !QFileInfo(m_strPath).isDir()) {
        SetFailure(
            QStringLiteral("The directory %1 does not exist.").arg(QDir::toNativeSeparators(m_strPath)));
        return 0;
    }
    SetExportTotal(*m_pSource);
    const int result = WritePage(m_hStartItem, 0);
    ShowProgressNow();
    if (m_nNotWritten > 0) {
        // Said once, after the first page's reason: the pages that were written are whole, and
        // each of the others is as it was, so the folder may mix two exports.
        const int total = int(m_written.size()) + m_nNotWritten;
        const QString count =
            m_nNotWritten == 1
                ? QStringLiteral("1 of %1 pages was not written.").arg(total)
                : QStringLiteral("%1 of %2 pages were not written.").arg(m_nNotWritten).arg(total);
        // A failure set earlier comes first, then the first page's reason, then the count.
        const QString earlier = TakeFailure();
        SetFailure((earlier.isEmpty() ? QString() : earlier + u'\n') + m_strPageFailure + u'\n' + count);
    }
    return result;
}

int CExportHtml::WritePage(TFolderItem item, int n)
{
    // This is an explicit stack: its back is the page whose children are being linked.
    std::vector<SPage> pages(1);
    // If the start page can't take its name, nothing is written and the result is 0.
    if (!BeginPage(item, n, pages.back()))
        return 0;
    bool written = true;
    while (!pages.empty()) {
        SPage& page = pages.back();
        // A cancel stops new links, but each page on the stack is still finished and written.
        if (page.m_nNext < page.m_children.size() && !IsCancelled()) {
            Pump();
            const TFolderItem child = page.m_children[page.m_nNext++];
            if (page.m_nCell % 5 == 0)
                page.m_text += QString::fromUtf8(kRowStart);
            // The number is taken before BeginPage, so the link and the file name agree even when
            // that page is skipped. With children A and B, where A has child C, A gets 1, C gets 2
            // and B gets 3.
            const int number = ++m_nPage;
            page.m_text += QStringLiteral("<td width=\"20%\" align=\"center\"><a href=\"%1.htm\"  "
                                          "target=\"_self\">%2</a></td>\n")
                               .arg(number)
                               .arg(EscapeHtml(m_pSource->GetItemText(child).trimmed()));
            if (++page.m_nCell == 5) {
                page.m_text += QString::fromUtf8(kRowEnd);
                page.m_nCell = 0;
            }
            SPage next;
            if (BeginPage(child, number, next))
                pages.push_back(std::move(next)); // page is not used past this point
            continue;
        }
        page.m_text += Padding(page.m_nCell) + QString::fromUtf8(kRowEnd) + QString::fromUtf8(kListStart);
        WriteLinks(page);
        const bool ok = EndPage(page);
        // Only the start page's outcome decides the result. The pages below it are only counted.
        if (pages.size() == 1)
            written = ok;
        pages.pop_back();
    }
    return written ? 1 : 0;
}

bool CExportHtml::BeginPage(TFolderItem item, int n, SPage& page)
{
    Pump();
    // Judged now, so a name the page may not take skips its subtree at once; the page itself is
    // written when it is whole.
    const QString path = PagePath(n);
    QString error;
    if (!kestro::CheckExportTarget(path, &error)) {
        // The page and every folder below it count as not written, since the subtree is skipped.
        PagesNotWritten(kestro::CannotCreateMessage(path, error), 1 + CountFoldersBelow(item));
        return false;
    }
    const QString name = EscapeHtml(NameOrUntitled(m_pSource->GetItemText(item)));
    page.m_hItem = item;
    page.m_nNumber = n;
    QString head = QString::fromUtf8(kHead);
    if (!m_pageEncoding.isEmpty())
        head.replace(QStringLiteral("charset=utf-8"),
                     QStringLiteral("charset=") + QString::fromLatin1(m_pageEncoding).toLower());
    page.m_text = head + name + QString::fromUtf8(kCaptionStart) + name + QString::fromUtf8(kCaptionEnd);
    // The children are read once here. The pages later follow this list.
    page.m_children = m_pSource->GetChildren(item);
    return true;
}

void CExportHtml::WriteLinks(SPage& page)
{
    int c = 0;
    const TFolderItem item = page.m_hItem;
    const auto folderPath = [source = m_pSource, item] { return source->GetItemPath(item); };
    ForEachExportUrl(*m_pSource, item, [&](const SUrlRow& row) {
        if (c % 5 == 0)
            page.m_text += QString::fromUtf8(kRowStart);
        const QString address = row.m_strAddress.trimmed();
        QString name = row.m_strName.trimmed();
        // A bookmark with an address but no name shows "Untitled". One with no address keeps an
        // empty name.
        if (!address.isEmpty())
            name = NameOrUntitled(name);
        page.m_text += QStringLiteral("<td width=\"20%\" align=\"center\"><a href=\"%1\"  "
                                      "target=\"_blank\">%2</a></td>\n")
                           .arg(EscapeHtml(address), EscapeHtml(name));
        if (++c == 5) {
            page.m_text += QString::fromUtf8(kRowEnd);
            c = 0;
        }
        ItemDone(folderPath, name + QStringLiteral(".url"));
        return true;
    });
    page.m_text += Padding(c);
}

bool CExportHtml::EndPage(SPage& page)
{
    page.m_text +=
        QString::fromUtf8(kFooterStart) + EscapeHtml(MakerWebAddress()) + QString::fromUtf8(kFooterEnd);
    // The text becomes CRLF UTF-8 first. When another encoding is set, it is decoded again and
    // re-encoded.
    QByteArray bytes = kestro::ToCrlfUtf8(page.m_text);
    if (!m_pageEncoding.isEmpty()) {
        QStringEncoder encoder(m_pageEncoding.constData());
        if (encoder.isValid())
            bytes = encoder(QString::fromUtf8(bytes));
    }
    QString message;
    // WriteExportPage reports its reason in message. A failed page counts once, and its subtree's
    // pages are already written.
    if (!kestro::WriteExportPage(PagePath(page.m_nNumber), bytes, &message)) {
        PagesNotWritten(message, 1);
        return false;
    }
    // Pages are recorded in the order they finish, children before their parent.
    m_written.append(page.m_nNumber);
    return true;
}

void CExportHtml::PagesNotWritten(const QString& reason, int count)
{
    // Only the first reason is kept. Later failures just add to the count.
    if (m_nNotWritten == 0)
        m_strPageFailure = reason;
    m_nNotWritten += count;
}

int CExportHtml::CountFoldersBelow(TFolderItem item) const
{
    int count = 0;
    // The count covers every folder below item, but not item itself. It uses a work list rather
    // than recursion.
    QList<TFolderItem> pending = m_pSource->GetChildren(item);
    while (!pending.isEmpty()) {
        ++count;
        pending += m_pSource->GetChildren(pending.takeLast());
    }
    return count;
}

QString CExportHtml::PagePath(int n) const
{
    // Page 0 is index.htm, and page n is n.htm, inside the export directory.
    return WithTrailingSlash(m_strPath) +
           (n == 0 ? QStringLiteral("index.htm") : QStringLiteral("%1.htm").arg(n));
}

QStringList CExportHtml::WrittenPages() const
{
    QList<int> numbers = m_written;
    // Pages finish children first, so index.htm is recorded last. Sorting puts 0 first and the
    // rest by number.
    std::sort(numbers.begin(), numbers.end());
    QStringList pages;
    for (int n : numbers)
        pages << (n == 0 ? QStringLiteral("index.htm") : QStringLiteral("%1.htm").arg(n));
    return pages;
}

QString CExportHtml::MakerWebAddress()
{
    return kestro::MakerWebAddress();
}
