#pragma once
// The web links of an HTML page, as the link import lists them: one forward pass over every
// anchor start tag (any letter case, its attributes in any order, values in double, single or no
// quotes). The address is the href value, its entities decoded; anchors without one, or whose
// address is not itself http:// or https:// (a relative one, "javascript:open('http://…')"), are
// passed over, and so are anchors inside comments, scripts and styles. The name is an image's alt
// text when the anchor holds an image with one, else the anchor's text without its markup,
// entities decoded and white space folded. An anchor without its end tag runs to the next anchor
// or the page's end.

#include <QList>
#include <QString>

struct SHtmlLink
{
    QString m_strName;
    QString m_strAddress;
    bool operator==(const SHtmlLink&) const = default;
};

namespace kestro {

// The next link from position p; false when there is none. next is set past the anchor.
bool ParseNextLink(const QString& text, qsizetype p, QString& name, QString& address, qsizetype& next);

// Every link of the page in page order.
QList<SHtmlLink> ParseHtmlLinks(const QString& text);

} // namespace kestro
