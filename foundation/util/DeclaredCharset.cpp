/*
 * Finds the charset a page names for itself, as a name QStringDecoder takes. CharsetForLabel maps
 * any known label through the fixed table. FindPageCharset walks the bytes tag by tag in the
 * manner of the HTML prescan: it skips comments, reads past the attributes of other tags with
 * GetAttribute, and hands each META element to MetaCharset, which weighs its content, http-equiv
 * and charset attributes. The first META that yields a charset wins. When none does, or the bytes
 * run out inside a tag or comment, an XML declaration at byte 0 is tried instead.
 */
#include "foundation/util/DeclaredCharset.h"

#include <QList>

#include <initializer_list>

namespace {

// Each charset with the labels that name it. The first name is the one QStringDecoder takes, and
// is itself a label of the charset, so a name found once reads the same when looked up again.
struct SLabels
{
    // Empty only for the replacement labels, so CharsetForLabel gives the same empty result for
    // them as for an unknown label.
    const char* charset;
    // All lower case, because CharsetForLabel lower-cases what it looks up before it compares.
    std::initializer_list<const char*> labels;
};

// Searched in order, and the first entry holding the label gives the charset; "UTF-8" heads two
// entries, so both its own labels and the UTF-16 ones lead to it.
const SLabels kLabels[] = {
    {"UTF-8", {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"}},
    {"IBM866", {"866", "cp866", "csibm866", "ibm866"}},
    {"ISO-8859-2",
     {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2", "iso_8859-2:1987",
      "l2", "latin2"}},
    {"ISO-8859-3",
     {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3", "iso_8859-3:1988",
      "l3", "latin3"}},
    {"ISO-8859-4",
     {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4", "iso_8859-4:1988",
      "l4", "latin4"}},
    {"ISO-8859-5",
     {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595", "iso_8859-5",
      "iso_8859-5:1988"}},
    {"ISO-8859-6",
     {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114", "iso-8859-6",
      "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596", "iso_8859-6",
      "iso_8859-6:1987"}},
    {"ISO-8859-7",
     {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126", "iso8859-7",
      "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"}},
    {"ISO-8859-8",
     {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138", "iso8859-8",
      "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual"}},
    {"ISO-8859-8-I", {"csiso88598i", "iso-8859-8-i", "logical"}},
    {"ISO-8859-10", {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"}},
    {"ISO-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}},
    {"ISO-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}},
    {"ISO-8859-15", {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"}},
    {"ISO-8859-16", {"iso-8859-16"}},
    {"KOI8-R", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
    {"KOI8-U", {"koi8-ru", "koi8-u"}},
    {"macintosh", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}},
    {"windows-874", {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"}},
    {"windows-1250", {"cp1250", "windows-1250", "x-cp1250"}},
    {"windows-1251", {"cp1251", "windows-1251", "x-cp1251"}},
    {"windows-1252",
     {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1", "iso-ir-100",
      "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1", "us-ascii", "windows-1252",
      "x-cp1252",
      // Read as windows-1252 in a page of single bytes.
      "x-user-defined"}},
    {"windows-1253", {"cp1253", "windows-1253", "x-cp1253"}},
    {"windows-1254",
     {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9",
      "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"}},
    {"windows-1255", {"cp1255", "windows-1255", "x-cp1255"}},
    {"windows-1256", {"cp1256", "windows-1256", "x-cp1256"}},
    {"windows-1257", {"cp1257", "windows-1257", "x-cp1257"}},
    {"windows-1258", {"cp1258", "windows-1258", "x-cp1258"}},
    {"x-mac-cyrillic", {"x-mac-cyrillic", "x-mac-ukrainian"}},
    // GBK is read with the GB18030 decoder, which reads every GBK text the same.
    {"GB18030",
     {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk", "iso-ir-58",
      "x-gbk", "gb18030"}},
    {"Big5-HKSCS", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
    {"EUC-JP", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
    {"ISO-2022-JP", {"csiso2022jp", "iso-2022-jp"}},
    {"windows-31j",
     {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j", "x-sjis"}},
    {"windows-949",
     {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987", "ks_c_5601-1989",
      "ksc5601", "ksc_5601", "windows-949"}},
    // A page of single bytes that declares UTF-16 is read as UTF-8.
    {"UTF-8",
     {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "unicodefffe", "utf-16", "utf-16be",
      "utf-16le"}},
    // The replacement encoding's labels: such a page reads as nothing.
    {"", {"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr", "replacement"}},
};

// The HTML standard's ASCII whitespace: tab, LF, FF, CR and space, but not vertical tab.
bool IsSpace(char c)
{
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

// Only A to Z change; bytes of 0x80 and above stay as they are.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// word must be lower case, since only the page's bytes are lowered; "<META" and "<Meta" both match
// "<meta". Running off the end of the bytes is a mismatch.
bool StartsWithNoCase(QByteArrayView bytes, qsizetype at, const char* word)
{
    for (qsizetype i = 0; word[i]; ++i) {
        if (at + i >= bytes.size() || Lower(bytes[at + i]) != word[i])
            return false;
    }
    return true;
}

struct SAttribute
{
    QByteArray name;
    QByteArray value;
};

enum class EAttribute
{
    Found,
    None, // the tag's ">"
    End   // the bytes ran out
};

// The HTML prescan's "get an attribute": names and values lower-cased, at leaves position on the
// byte after what was read.
EAttribute GetAttribute(QByteArrayView b, qsizetype& at, SAttribute& attribute)
{
    const qsizetype n = b.size();
    while (at < n && (IsSpace(b[at]) || b[at] == '/'))
        ++at;
    if (at >= n)
        return EAttribute::End;
    if (b[at] == '>')
        return EAttribute::None;
    // Each call starts from an empty name and value, so nothing carries over from the attribute
    // read before.
    attribute = {};
    bool valueFollows = false;
    for (;; ++at) {
        if (at >= n)
            return EAttribute::End;
        const char c = b[at];
        // "=" ends the name only once the name has a byte, so a leading "=" becomes part of the
        // name.
        if (c == '=' && !attribute.name.isEmpty()) {
            ++at;
            valueFollows = true;
            break;
        }
        if (IsSpace(c))
            break;
        // A name cut off by "/" or ">" has no value; at stays on that byte, so the next call skips
        // the "/" or returns None at the ">".
        if (c == '/' || c == '>')
            return EAttribute::Found;
        attribute.name += Lower(c);
    }
    // Blanks may stand between the name and "="; with no "=" after them the attribute has no
    // value, and at is left on the next attribute's first byte.
    if (!valueFollows) {
        while (at < n && IsSpace(b[at]))
            ++at;
        if (at >= n)
            return EAttribute::End;
        if (b[at] != '=')
            return EAttribute::Found;
        ++at;
    }
    while (at < n && IsSpace(b[at]))
        ++at;
    if (at >= n)
        return EAttribute::End;
    // A quoted value may hold blanks and ">"; at moves past the closing quote. With no closing
    // quote, the rest of the bytes count as the tag not ending.
    if (b[at] == '"' || b[at] == '\'') {
        const char quote = b[at++];
        for (; at < n; ++at) {
            if (b[at] == quote) {
                ++at;
                return EAttribute::Found;
            }
            attribute.value += Lower(b[at]);
        }
        return EAttribute::End;
    }
    // "name=>" gives an empty value, and at stays on the ">" so the next call ends the tag.
    if (b[at] == '>')
        return EAttribute::Found;
    // For example, "charset=UTF-8>" gives name "charset" and value "utf-8", with at on the ">".
    for (; at < n; ++at) {
        if (IsSpace(b[at]) || b[at] == '>')
            return EAttribute::Found;
        attribute.value += Lower(b[at]);
    }
    return EAttribute::End;
}

// The charset in a META content value ("text/html; charset=utf-8"), as the HTML standard extracts
// it; empty when none is named.
QByteArray ContentCharset(const QByteArray& content)
{
    qsizetype at = 0;
    for (;;) {
        // The value reaching here has already been lower-cased by GetAttribute, so a
        // case-sensitive search finds "Charset" as well.
        const qsizetype found = content.indexOf("charset", at);
        if (found < 0)
            return {};
        at = found + 7;
        while (at < content.size() && IsSpace(content[at]))
            ++at;
        // A "charset" with no "=" after it is skipped, and the search goes on after it; at already
        // points past the word.
        if (at >= content.size() || content[at] != '=')
            continue;
        ++at;
        while (at < content.size() && IsSpace(content[at]))
            ++at;
        if (at >= content.size())
            return {};
        const char first = content[at];
        // A quoted name counts only with its closing quote: "charset='koi8-r'" gives "koi8-r",
        // "charset='koi8-r" gives nothing.
        if (first == '"' || first == '\'') {
            const qsizetype close = content.indexOf(first, at + 1);
            return close < 0 ? QByteArray() : content.mid(at + 1, close - at - 1);
        }
        // An unquoted name ends at a blank or ";": "text/html; charset=utf-8; x" gives "utf-8".
        qsizetype end = at;
        while (end < content.size() && !IsSpace(content[end]) && content[end] != ';')
            ++end;
        return content.mid(at, end - at);
    }
}

// The META element whose attributes start at at; at is left on its ">". End when the bytes ran
// out inside it.
EAttribute MetaCharset(QByteArrayView b, qsizetype& at, QByteArray& charset)
{
    // Only the first attribute of each name counts; later repeats are skipped, as the prescan
    // requires.
    QList<QByteArray> seen;
    bool gotPragma = false;
    enum class ENeed
    {
        Unknown,
        Pragma,
        NoPragma
    } need = ENeed::Unknown;
    charset.clear();
    SAttribute attribute;
    for (;;) {
        const EAttribute got = GetAttribute(b, at, attribute);
        if (got == EAttribute::End)
            return got;
        if (got == EAttribute::None)
            break;
        if (seen.contains(attribute.name))
            continue;
        seen.append(attribute.name);
        if (attribute.name == "http-equiv") {
            gotPragma |= attribute.value == "content-type";
        } else if (attribute.name == "content") {
            const QByteArray named = kestro::CharsetForLabel(ContentCharset(attribute.value));
            // Taken only while nothing has set need yet, so a charset attribute earlier in the
            // element keeps priority over content.
            if (!named.isEmpty() && charset.isEmpty() && need == ENeed::Unknown) {
                charset = named;
                need = ENeed::Pragma;
            }
        } else if (attribute.name == "charset") {
            charset = kestro::CharsetForLabel(attribute.value);
            need = ENeed::NoPragma;
        }
    }
    if (need == ENeed::Unknown || (need == ENeed::Pragma && !gotPragma))
        charset.clear();
    return EAttribute::Found;
}

// The encoding an XML declaration at the very start names ("<?xml version="1.0"
// encoding="..."?>").
QByteArray XmlCharset(QByteArrayView b)
{
    // The declaration must start at the very first byte and be lower case, as must the word
    // "encoding".
    if (!b.startsWith("<?xml"))
        return {};
    const qsizetype end = b.indexOf('>');
    qsizetype at = b.indexOf("encoding");
    // "encoding" must come before the first ">", so the word in the page's text further on is not
    // taken.
    if (end < 0 || at < 0 || at > end)
        return {};
    at += 8;
    // Here any control byte counts as a blank, not only the HTML whitespace.
    const auto skipBlanks = [&] {
        while (at < b.size() && static_cast<unsigned char>(b[at]) <= 0x20)
            ++at;
    };
    skipBlanks();
    if (at >= b.size() || b[at] != '=')
        return {};
    ++at;
    skipBlanks();
    if (at >= b.size() || (b[at] != '"' && b[at] != '\''))
        return {};
    const char quote = b[at++];
    const qsizetype close = b.indexOf(quote, at);
    if (close < 0)
        return {};
    // A label holding a blank or control byte, such as "iso 8859-1", names nothing.
    const QByteArrayView label = b.sliced(at, close - at);
    for (const char c : label) {
        if (static_cast<unsigned char>(c) <= 0x20)
            return {};
    }
    // For example, encoding="ISO-8859-1" gives "windows-1252".
    return kestro::CharsetForLabel(label);
}

} // namespace

namespace kestro {

QByteArray CharsetForLabel(QByteArrayView label)
{
    // Surrounding whitespace is dropped and case ignored: " Latin1 " gives "windows-1252".
    const QByteArray wanted = label.trimmed().toByteArray().toLower();
    if (wanted.isEmpty())
        return {};
    for (const SLabels& entry : kLabels) {
        for (const char* known : entry.labels) {
            if (wanted == known)
                return entry.charset;
        }
    }
    return {};
}

QByteArray FindPageCharset(QByteArrayView b)
{
    const qsizetype n = b.size();
    // Each branch leaves at on the last byte it consumed, and the loop's ++at steps past it.
    for (qsizetype at = 0; at < n; ++at) {
        if (b[at] != '<')
            continue;
        // A comment is skipped whole, so a META inside it counts for nothing; a comment that never
        // closes ends the tag scan.
        if (b.sliced(at).startsWith("<!--")) {
            // The dashes of "<!--" may be the ones of its end: "<!-->" is a whole comment.
            const qsizetype end = b.indexOf("-->", at + 2);
            if (end < 0)
                break;
            // at lands on the comment's closing ">".
            at = end + 2;
        } else if (StartsWithNoCase(b, at, "<meta") && at + 5 < n &&
                   (IsSpace(b[at + 5]) || b[at + 5] == '/')) {
            // Steps past "<meta" and the blank or "/" after it.
            at += 6;
            QByteArray charset;
            if (MetaCharset(b, at, charset) == EAttribute::End)
                break;
            // A META with no usable charset does not stop the scan; a later META may still name
            // one.
            if (!charset.isEmpty())
                return charset;
        } else if (at + 1 < n &&
                   (IsLetter(b[at + 1]) || (b[at + 1] == '/' && at + 2 < n && IsLetter(b[at + 2])))) {
            // Any other tag: its attributes are read past, so a quoted ">" or "<meta" in them
            // counts for nothing.
            while (at < n && !IsSpace(b[at]) && b[at] != '>')
                ++at;
            SAttribute attribute;
            EAttribute got = EAttribute::Found;
            // Reads attributes until the tag's ">" (None) or the end of the bytes.
            while (got == EAttribute::Found)
                got = GetAttribute(b, at, attribute);
            if (got == EAttribute::End)
                break;
        } else if (at + 1 < n && (b[at + 1] == '!' || b[at + 1] == '/' || b[at + 1] == '?')) {
            const qsizetype end = b.indexOf('>', at + 1);
            if (end < 0)
                break;
            at = end;
        }
    }
    // Reached when no META named a usable charset, including when the scan stopped early because a
    // tag or comment was unfinished.
    return XmlCharset(b);
}

} // namespace kestro
