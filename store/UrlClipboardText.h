#pragma once
// What the URL list puts on the clipboard: the addresses as text, and as a link fragment in the
// clipboard HTML form (a header of byte offsets, then the document). Pure functions.

#include <QByteArray>
#include <QStringList>

namespace kestro {

// Each address followed by CR LF, as UTF-8.
QByteArray UrlsAsClipboardText(const QStringList& addresses);

// One block for all addresses, one link a line. Offsets count bytes from the block's start.
struct SClipboardHtml
{
    QByteArray block;
    int startHtml = 0, endHtml = 0, startFragment = 0, endFragment = 0;

    // The document part (from "<html>" on), what readers of text/html take.
    QByteArray Document() const { return block.mid(startHtml, endHtml - startHtml); }
};
// Addresses are escaped in the link and its text; only http, https, ftp and file addresses
// become links, any other is shown as text.
SClipboardHtml UrlsAsClipboardHtml(const QStringList& addresses);

} // namespace kestro
