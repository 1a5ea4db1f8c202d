/*
 * Decides from a text's first characters whether it is an address. LeadingScheme finds a letter
 * followed by letters, digits, "+", "-" or ".", ending at a colon. BeginsWithAddressScheme and
 * IsWebAddress then judge what follows that colon. IsBareHostAddress looks for a dotted host name
 * with no scheme instead.
 */
#include "exchange/AddressScheme.h"

#include <QLatin1StringView>
#include <QList>

namespace {

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The schemes whose addresses have no "//" after the colon.
constexpr QLatin1StringView kSchemesWithoutSlashes[] = {
    QLatin1StringView("about"),  QLatin1StringView("data"),   QLatin1StringView("javascript"),
    QLatin1StringView("magnet"), QLatin1StringView("mailto"), QLatin1StringView("news"),
    QLatin1StringView("tel"),    QLatin1StringView("urn"),
};

// The scheme the text begins with, followed by its colon ("http" of "http://a.test/", "re" of
// "Re:Zero"); empty when it begins with none.
QStringView LeadingScheme(QStringView text)
{
    if (text.isEmpty() || !IsAsciiLetter(text[0]))
        return {};
    qsizetype at = 1;
    while (at < text.size() && (IsAsciiLetter(text[at]) || IsAsciiDigit(text[at]) || text[at] == u'+' ||
                                text[at] == u'-' || text[at] == u'.'))
        ++at;
    // A run not ended by a colon gives nothing ("abc def"); "Re:Zero" stops at index 2 and gives
    // "Re".
    return at < text.size() && text[at] == u':' ? text.left(at) : QStringView();
}

} // namespace

namespace kestro {

bool BeginsWithAddressScheme(QStringView text)
{
    const QStringView scheme = LeadingScheme(text);
    if (scheme.isEmpty())
        return false;
    // Skips the scheme and its colon: "mailto:x" has a scheme of 6 characters, so the rest is "x".
    const QStringView rest = text.mid(scheme.size() + 1);
    if (rest.startsWith(u"//"))
        return true;
    // Text after the colon that is empty or begins with a space reads as prose ("Note: read
    // later"), even for a listed scheme.
    if (rest.isEmpty() || rest[0].isSpace())
        return false;
    for (const QLatin1StringView known : kSchemesWithoutSlashes) {
        if (scheme.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsWebAddress(QStringView text)
{
    const QStringView scheme = LeadingScheme(text);
    // An empty scheme matches neither name, so text without a scheme is never a web address.
    return (scheme.compare(u"http", Qt::CaseInsensitive) == 0 ||
            scheme.compare(u"https", Qt::CaseInsensitive) == 0) &&
           text.mid(scheme.size() + 1).startsWith(u"//");
}

bool IsBareHostAddress(QStringView text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            return false;
    }
    // The host stops at the first "/", "?", "#" or ":", so a port or path is not part of it.
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#' &&
           text[end] != u':')
        ++end;
    const QStringView host = text.left(end);
    int labels = 0;
    bool lastHasLetter = false;
    for (const QStringView label : host.split(u'.')) {
        if (label.isEmpty())
            return false;
        lastHasLetter = false;
        for (const QChar c : label) {
            // isLetterOrNumber also accepts non-ASCII letters and digits.
            if (!c.isLetterOrNumber() && c != u'-')
                return false;
            lastHasLetter = lastHasLetter || c.isLetter();
        }
        ++labels;
    }
    return labels >= 2 && lastHasLetter;
}

} // namespace kestro
