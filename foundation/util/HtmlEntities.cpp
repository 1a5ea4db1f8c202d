/*
 * Converts between plain text and HTML character references. EscapeHtml maps four characters one
 * at a time. DecodeHtmlEntities walks from one '&' to the next, asks DecodeEntityAt whether a
 * complete reference starts there, and copies the untouched stretches between them. Named
 * references are found by binary search in a table built once from the Latin-1, Greek and other
 * lists.
 */
#include "foundation/util/HtmlEntities.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace kestro {

namespace {

// A name with its code point, used for the literal list of entities that are neither Latin-1 nor
// Greek.
struct SNamedEntity
{
    const char* name;
    char32_t code;
};

// Latin-1 letters and signs, U+00A0 to U+00FF in order.
const char* const kLatin1Names[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Greek capitals from U+0391 and small letters from U+03B1; U+03A2 has no letter.
const char* const kGreekNames[25] = {"Alpha",   "Beta", "Gamma", "Delta",  "Epsilon", "Zeta", "Eta",
                                     "Theta",   "Iota", "Kappa", "Lambda", "Mu",      "Nu",   "Xi",
                                     "Omicron", "Pi",   "Rho",   nullptr,  "Sigma",   "Tau",  "Upsilon",
                                     "Phi",     "Chi",  "Psi",   "Omega"};

const SNamedEntity kOtherEntities[] = {
    {"quot", 34},     {"amp", 38},      {"apos", 39},     {"lt", 60},        {"gt", 62},
    {"OElig", 338},   {"oelig", 339},   {"Scaron", 352},  {"scaron", 353},   {"Yuml", 376},
    {"fnof", 402},    {"circ", 710},    {"tilde", 732},   {"sigmaf", 962},   {"thetasym", 977},
    {"upsih", 978},   {"piv", 982},     {"ensp", 8194},   {"emsp", 8195},    {"thinsp", 8201},
    {"zwnj", 8204},   {"zwj", 8205},    {"lrm", 8206},    {"rlm", 8207},     {"ndash", 8211},
    {"mdash", 8212},  {"lsquo", 8216},  {"rsquo", 8217},  {"sbquo", 8218},   {"ldquo", 8220},
    {"rdquo", 8221},  {"bdquo", 8222},  {"dagger", 8224}, {"Dagger", 8225},  {"bull", 8226},
    {"hellip", 8230}, {"permil", 8240}, {"prime", 8242},  {"Prime", 8243},   {"lsaquo", 8249},
    {"rsaquo", 8250}, {"oline", 8254},  {"frasl", 8260},  {"euro", 8364},    {"image", 8465},
    {"weierp", 8472}, {"real", 8476},   {"trade", 8482},  {"alefsym", 8501}, {"larr", 8592},
    {"uarr", 8593},   {"rarr", 8594},   {"darr", 8595},   {"harr", 8596},    {"crarr", 8629},
    {"lArr", 8656},   {"uArr", 8657},   {"rArr", 8658},   {"dArr", 8659},    {"hArr", 8660},
    {"forall", 8704}, {"part", 8706},   {"exist", 8707},  {"empty", 8709},   {"nabla", 8711},
    {"isin", 8712},   {"notin", 8713},  {"ni", 8715},     {"prod", 8719},    {"sum", 8721},
    {"minus", 8722},  {"lowast", 8727}, {"radic", 8730},  {"prop", 8733},    {"infin", 8734},
    {"ang", 8736},    {"and", 8743},    {"or", 8744},     {"cap", 8745},     {"cup", 8746},
    {"int", 8747},    {"there4", 8756}, {"sim", 8764},    {"cong", 8773},    {"asymp", 8776},
    {"ne", 8800},     {"equiv", 8801},  {"le", 8804},     {"ge", 8805},      {"sub", 8834},
    {"sup", 8835},    {"nsub", 8836},   {"sube", 8838},   {"supe", 8839},    {"oplus", 8853},
    {"otimes", 8855}, {"perp", 8869},   {"sdot", 8901},   {"lceil", 8968},   {"rceil", 8969},
    {"lfloor", 8970}, {"rfloor", 8971}, {"lang", 9001},   {"rang", 9002},    {"loz", 9674},
    {"spades", 9824}, {"clubs", 9827},  {"hearts", 9829}, {"diams", 9830}};

struct SEntry
{
    QString m_strName;
    char32_t m_code = 0;
};

// Sorted by name, so a name is found without building a string for it.
const std::vector<SEntry>& NamedEntities()
{
    // Built once, on the first call, as a function-local static; C++ makes that first
    // initialization thread-safe.
    static const std::vector<SEntry> table = [] {
        std::vector<SEntry> t;
        for (int i = 0; i < 96; ++i)
            t.push_back({QString::fromLatin1(kLatin1Names[i]), char32_t(0xA0 + i)});
        // Each Greek name gives two entries: the capital at 0x391 + i, and the small letter at
        // 0x3B1 + i with its first letter lowered, e.g. "Gamma" U+0393 and "gamma" U+03B3. The
        // empty slot also skips U+03C2, which the list above has as sigmaf.
        for (int i = 0; i < 25; ++i) {
            if (!kGreekNames[i])
                continue;
            const QString capital = QString::fromLatin1(kGreekNames[i]);
            t.push_back({capital, char32_t(0x391 + i)});
            t.push_back({capital.left(1).toLower() + capital.mid(1), char32_t(0x3B1 + i)});
        }
        for (const SNamedEntity& e : kOtherEntities)
            t.push_back({QString::fromLatin1(e.name), e.code});
        // The order is QString's, by UTF-16 code unit and so case-sensitive: "Alpha" and "alpha"
        // are separate entries, and the search below must compare the same way.
        std::sort(t.begin(), t.end(),
                  [](const SEntry& a, const SEntry& b) { return a.m_strName < b.m_strName; });
        return t;
    }();
    return table;
}

// Zero, values past U+10FFFF and the surrogate range U+D800 to U+DFFF cannot stand as a character
// of the decoded text.
bool IsCharacter(char32_t code)
{
    return code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// The longest body between "&" and ";": HTML 4 names have at most 8 letters, a numeric form
// needs at most "#x10FFFF".
constexpr qsizetype kMaxEntityBody = 10;

// The entity at text[amp] ('&'); on success its character and the index just past its ";".
bool DecodeEntityAt(const QString& text, qsizetype amp, char32_t& code, qsizetype& next)
{
    // The ";" is looked for only as far as an entity can reach, so text full of "&" stays linear.
    const qsizetype last = std::min(text.size() - 1, amp + 1 + kMaxEntityBody);
    qsizetype semicolon = amp + 1;
    // No entity holds an "&", so one ends the look early.
    while (semicolon <= last && text[semicolon] != u';' && text[semicolon] != u'&')
        ++semicolon;
    // Fails when no ';' is within reach (amp + 11 at most, so a body has at most 10 characters),
    // when an '&' comes first, or when the body is empty as in "&;". In "&amp&lt;" the scan from 0
    // stops at the '&' at 4, so only "&lt;" decodes, giving "&amp<".
    if (semicolon > last || text[semicolon] != u';' || semicolon == amp + 1)
        return false;
    const QStringView body = QStringView(text).mid(amp + 1, semicolon - amp - 1);
    if (body.startsWith(u'#')) {
        // Both "x" and "X" mark hex; "&#x;" leaves no digits and fails.
        const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
        const QStringView digits = body.mid(hex ? 2 : 1);
        if (digits.isEmpty())
            return false;
        bool ok = false;
        // The body leaves room for at most nine decimal or eight hex digits, so the value always
        // fits a uint; whether it is a character is settled below.
        const uint value = digits.toUInt(&ok, hex ? 16 : 10);
        // toUInt accepts a sign and blanks, which an entity may not hold.
        for (QChar c : digits)
            ok = ok && (hex ? std::isxdigit(c.toLatin1()) : c.isDigit()) && c.unicode() < 128;
        if (!ok)
            return false;
        // A number that is not a character still decodes: "&#0;" and "&#xD800;" both give U+FFFD.
        code = IsCharacter(value) ? char32_t(value) : char32_t(0xFFFD);
    } else {
        const std::vector<SEntry>& table = NamedEntities();
        const auto found =
            std::lower_bound(table.begin(), table.end(), body, [](const SEntry& e, QStringView name) {
                return QStringView(e.m_strName) < name;
            });
        // lower_bound gives the first name not below body; only an exact, case-sensitive equal
        // counts, so "&AMP;" stays as written.
        if (found == table.end() || QStringView(found->m_strName) != body)
            return false;
        code = found->m_code;
    }
    next = semicolon + 1;
    return true;
}

} // namespace

QString EscapeHtml(const QString& text)
{
    QString out;
    // Room for a few escapes: 80 characters reserve 90, and the string grows further when needed.
    out.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString DecodeHtmlEntities(const QString& text)
{
    // Text without '&' is returned as it is.
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0)
        return text;
    QString out;
    out.reserve(text.size());
    // done is the index up to which text has been copied to out; the stretch between done and the
    // next decoded entity is copied in one piece.
    qsizetype done = 0;
    while (amp >= 0) {
        char32_t code = 0;
        qsizetype next = 0;
        if (DecodeEntityAt(text, amp, code, next)) {
            out += QStringView(text).mid(done, amp - done);
            // A code point beyond U+FFFF takes a surrogate pair: "&#x1F600;" gives U+D83D U+DE00.
            if (QChar::requiresSurrogates(code)) {
                out += QChar(QChar::highSurrogate(code));
                out += QChar(QChar::lowSurrogate(code));
            } else {
                out += QChar(char16_t(code));
            }
            done = next;
            // The search goes on after the ';', so decoded output is never read again: "&amp;lt;"
            // becomes "&lt;", not "<".
            amp = text.indexOf(u'&', next);
        } else {
            // A failed '&' stays in text and is copied later with the stretch around it.
            amp = text.indexOf(u'&', amp + 1);
        }
    }
    out += QStringView(text).mid(done);
    return out;
}

} // namespace kestro
