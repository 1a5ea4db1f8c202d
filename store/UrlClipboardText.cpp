/*
 * Turns a list of addresses into plain clipboard text and into a clipboard HTML block whose header
 * gives byte offsets into the block itself. The header is built twice: once with zeros to measure
 * its length, then with the real offsets. This works because each number is padded to eight
 * characters, so both builds are the same size.
 */
#include "store/UrlClipboardText.h"

namespace {

// Six tabs start each indented line; their size also enters the startHtml offset.
const QByteArray kIndent(6, '\t');

bool IsLinkScheme(const QString& address)
{
    for (const char* scheme : {"http:", "https:", "ftp:", "file:"}) {
        if (address.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QByteArray LinkOf(const QString& address)
{
    // The escaped text serves as both href and link text, while the scheme test looks at the raw
    // address.
    const QByteArray text = address.toHtmlEscaped().toUtf8();
    if (!IsLinkScheme(address))
        return text;
    return "<a href=\"" + text + "\">" + text + "</a>";
}

QByteArray Number(const char* format, int value)
{
    // %08d pads with zeros and %8d with spaces; both give eight characters for values below
    // 100000000, which keeps the two header builds the same length.
    return QString::asprintf(format, value).toLatin1();
}

} // namespace

namespace kestro {

QByteArray UrlsAsClipboardText(const QStringList& addresses)
{
    QByteArray text;
    for (const QString& address : addresses)
        text += address.toUtf8() + "\r\n";
    return text;
}

SClipboardHtml UrlsAsClipboardHtml(const QStringList& addresses)
{
    // Every number takes 8 characters, so the header's length is known before its values.
    auto header = [](int startHtml, int endHtml, int startFragment, int endFragment) {
        return "Version:0.9\n" + kIndent + "StartHTML:" + Number("%08d", startHtml) + '\n' + kIndent +
               "EndHTML:" + Number("%8d", endHtml) + '\n' + kIndent +
               "StartFragment:" + Number("%08d", startFragment) + '\n' + kIndent +
               "EndFragment:" + Number("%8d", endFragment) + '\n';
    };
    QByteArray links;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        links += '\n' + kIndent + LinkOf(addresses[i]);
        // A <br> goes only between links, so a single address gives one link with no break.
        if (i + 1 < addresses.size())
            links += "<br>";
    }
    SClipboardHtml html;
    const QByteArray head = header(0, 0, 0, 0);
    // startHtml points at "<html>", past the indent that precedes it; for example, a header of H
    // bytes gives startHtml H + 6.
    html.startHtml = int(head.size() + kIndent.size());
    const QByteArray before = kIndent + "<html>\n" + kIndent + "<body>\n" + kIndent + "<!--StartFragment-->";
    html.startFragment = int(head.size() + before.size());
    const QByteArray fragment = links + '\n' + kIndent;
    html.endFragment = html.startFragment + int(fragment.size());
    const QByteArray after = "<!--EndFragment-->\n" + kIndent + "</body>\n" + kIndent + "</html>";
    // Each offset adds its part's size to the one before, so the offsets follow the order in which
    // the block is joined below.
    html.endHtml = html.endFragment + int(after.size());
    html.block = header(html.startHtml, html.endHtml, html.startFragment, html.endFragment) + before +
                 fragment + after;
    return html;
}

} // namespace kestro
