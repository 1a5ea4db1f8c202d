/*
 * Finds links with a hand-written forward scanner that keeps no state between calls.
 * ParseHtmlLinks calls ParseNextLink from each previous result's next position. Each call looks
 * for an "a" start tag outside comments, scripts and styles, reads its href with ReadAttributes,
 * and finds where the anchor's content ends. It accepts the anchor only when the decoded address
 * is a web address, and then AnchorName builds the name. SkipRawText is also used inside the
 * content search, so an end tag inside a comment or script never ends an anchor.
 */
#include "exchange/HtmlLinks.h"

#include "exchange/AddressScheme.h"
#include "foundation/util/HtmlEntities.h"

#include <algorithm>

namespace {

bool IsSpace(QChar c)
{
    // The HTML white space set; a vertical tab, for one, is not in it.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

bool IsNameChar(QChar c)
{
    // Lets IsTagNamed reject a longer name: for "<abbr" and name "a", the 'b' after the "a" is a
    // name character, so it is not an anchor.
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':';
}

// A start or end tag at p ('<') named name (lower case): true with the end of the tag's name.
bool IsTagNamed(const QString& text, qsizetype p, QLatin1StringView name, bool endTag, qsizetype* afterName)
{
    qsizetype q = p + 1;
    if (endTag) {
        if (q >= text.size() || text[q] != u'/')
            return false;
        ++q;
    }
    // Checks the remaining length first, so mid never runs past the text.
    if (text.size() - q < name.size() ||
        QStringView(text).mid(q, name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return false;
    q += name.size();
    if (q < text.size() && IsNameChar(text[q]))
        return false;
    *afterName = q;
    return true;
}

// The attributes of the tag from q (after its name) to its ">"; returns the position past it.
// value of the wanted attribute, and whether it was there.
qsizetype ReadAttributes(const QString& text, qsizetype q, QLatin1StringView wanted, QString* value,
                         bool* found)
{
    *found = false;
    const qsizetype end = text.size();
    while (q < end) {
        // Slashes are skipped like blanks, so "/>" and stray slashes between attributes are passed
        // over.
        while (q < end && (IsSpace(text[q]) || text[q] == u'/'))
            ++q;
        if (q >= end)
            break;
        if (text[q] == u'>')
            return q + 1;
        const qsizetype nameStart = q;
        while (q < end && !IsSpace(text[q]) && text[q] != u'=' && text[q] != u'>')
            ++q;
        const QStringView attribute = QStringView(text).mid(nameStart, q - nameStart);
        while (q < end && IsSpace(text[q]))
            ++q;
        // An attribute without "=" has no value and is passed over; q already stands on whatever
        // follows it.
        if (q >= end || text[q] != u'=')
            continue;
        ++q;
        while (q < end && IsSpace(text[q]))
            ++q;
        qsizetype valueStart = q;
        qsizetype valueEnd = q;
        // A quoted value may hold blanks and '>'; an unclosed quote runs to the text's end.
        if (q < end && (text[q] == u'"' || text[q] == u'\'')) {
            const QChar quote = text[q++];
            valueStart = q;
            while (q < end && text[q] != quote)
                ++q;
            valueEnd = q;
            if (q < end)
                ++q;
        } else {
            while (q < end && !IsSpace(text[q]) && text[q] != u'>')
                ++q;
            valueEnd = q;
        }
        // A repeated attribute does not replace the first one's value.
        if (!*found && attribute.compare(wanted, Qt::CaseInsensitive) == 0) {
            *found = true;
            *value = text.mid(valueStart, valueEnd - valueStart);
        }
    }
    // No '>' was found, so the tag runs to the end and the content after it is empty.
    return end;
}

// Past the comment, or the script or style element, that starts at p ('<'); -1 when none does.
// What they hold is no markup: an anchor in a comment or in a script's string is no link.
qsizetype SkipRawText(const QString& text, qsizetype p)
{
    const QStringView rest = QStringView(text).mid(p);
    if (rest.startsWith(u"<!--")) {
        // "<!-->" and "<!--->" are empty comments.
        if (rest.mid(4).startsWith(u'>'))
            return p + 5;
        if (rest.mid(4).startsWith(u"->"))
            return p + 6;
        // An unclosed comment hides the rest of the text.
        const qsizetype close = text.indexOf(QLatin1StringView("-->"), p + 4);
        return close < 0 ? text.size() : close + 3;
    }
    for (const QLatin1StringView name : {QLatin1StringView("script"), QLatin1StringView("style")}) {
        qsizetype afterName = 0;
        if (!IsTagNamed(text, p, name, false, &afterName))
            continue;
        QString unused;
        bool found = false;
        // The script or style tag itself is read past with its attributes, so a '>' inside a
        // quoted attribute does not start its content early.
        const qsizetype contentStart = ReadAttributes(text, afterName, QLatin1StringView(), &unused, &found);
        // Each "</" is tried until one names the same element; IsNameChar keeps "</scripts" from
        // matching. Without a match, the rest of the text is raw.
        for (qsizetype q = text.indexOf(QLatin1StringView("</"), contentStart); q >= 0;
             q = text.indexOf(QLatin1StringView("</"), q + 2)) {
            qsizetype after = 0;
            if (IsTagNamed(text, q, name, true, &after)) {
                const qsizetype close = text.indexOf(u'>', after);
                return close < 0 ? text.size() : close + 1;
            }
        }
        return text.size();
    }
    return -1;
}

QString Folded(const QString& text)
{
    // simplified trims and turns each run of white space into one blank: " a \n  b " gives "a b".
    return kestro::DecodeHtmlEntities(text).simplified();
}

// The anchor's text without markup, or the alt text of an image in it.
QString AnchorName(const QString& text, qsizetype from, qsizetype to)
{
    QString plain;
    QString alt;
    qsizetype q = from;
    while (q < to) {
        if (text[q] != u'<') {
            plain += text[q++];
            continue;
        }
        // A comment, script or style inside the anchor adds nothing; the jump is capped at the
        // anchor's end.
        if (const qsizetype past = SkipRawText(text, q); past >= 0) {
            q = std::min(past, to);
            continue;
        }
        qsizetype afterName = 0;
        if (IsTagNamed(text, q, QLatin1StringView("img"), false, &afterName)) {
            QString value;
            bool found = false;
            // ReadAttributes returns the position past the img tag, so scanning continues after
            // it. The first alt that is not empty after folding wins; an alt that folds to nothing
            // lets a later image's alt be used.
            q = ReadAttributes(text, afterName, QLatin1StringView("alt"), &value, &found);
            if (found && alt.isEmpty())
                alt = Folded(value);
            continue;
        }
        const qsizetype close = text.indexOf(u'>', q);
        // Any other tag is dropped; a tag unclosed before the anchor's end ends the name there.
        q = close < 0 || close >= to ? to : close + 1;
    }
    return alt.isEmpty() ? Folded(plain) : alt;
}

} // namespace

namespace kestro {

bool ParseNextLink(const QString& text, qsizetype p, QString& name, QString& address, qsizetype& next)
{
    const qsizetype end = text.size();
    // p < 0 is treated as nothing left to search.
    while (p >= 0 && p < end) {
        const qsizetype open = text.indexOf(u'<', p);
        if (open < 0)
            return false;
        if (const qsizetype past = SkipRawText(text, open); past >= 0) {
            p = past;
            continue;
        }
        qsizetype afterName = 0;
        // Any other tag: the search goes on from the character after its '<'.
        if (!IsTagNamed(text, open, QLatin1StringView("a"), false, &afterName)) {
            p = open + 1;
            continue;
        }
        QString href;
        bool hasHref = false;
        const qsizetype contentStart =
            ReadAttributes(text, afterName, QLatin1StringView("href"), &href, &hasHref);
        // The anchor's text runs to its end tag, or to the next anchor when it has none.
        qsizetype contentEnd = end;
        next = end;
        for (qsizetype q = text.indexOf(u'<', contentStart); q >= 0; q = text.indexOf(u'<', q + 1)) {
            if (const qsizetype past = SkipRawText(text, q); past >= 0) {
                // Raw text running to the end leaves the anchor's content and next at the end.
                if (past >= end)
                    break;
                // The loop's step searches from q + 1, so setting past - 1 resumes exactly at
                // past.
                q = past - 1;
                continue;
            }
            qsizetype after = 0;
            if (IsTagNamed(text, q, QLatin1StringView("a"), true, &after)) {
                contentEnd = q;
                const qsizetype close = text.indexOf(u'>', after);
                next = close < 0 ? end : close + 1;
                break;
            }
            if (IsTagNamed(text, q, QLatin1StringView("a"), false, &after)) {
                contentEnd = q;
                // next stays on the following anchor's '<', so the next call parses that anchor
                // instead of skipping it.
                next = q;
                break;
            }
        }
        // Without an href, href is empty and hasHref rejects the anchor below.
        address = DecodeHtmlEntities(href).trimmed();
        if (hasHref && kestro::IsWebAddress(address)) {
            name = AnchorName(text, contentStart, contentEnd);
            return true;
        }
        // A rejected anchor's content is skipped as well: the search goes on past its end tag or
        // at the next anchor.
        p = next;
    }
    return false;
}

QList<SHtmlLink> ParseHtmlLinks(const QString& text)
{
    QList<SHtmlLink> links;
    qsizetype p = 0;
    QString name, address;
    qsizetype next = 0;
    // Progress is certain: next is always past the anchor's '<', which lies at or after p.
    while (p < text.size() && ParseNextLink(text, p, name, address, next)) {
        links.append({name, address});
        p = next;
    }
    return links;
}

} // namespace kestro
