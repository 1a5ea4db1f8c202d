#include "foundation/util/CharsetDetect.h"

#include <QSet>
#include <QStringDecoder>

#include <unicode/ucsdet.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr char kFallback[] = "windows-1252";
constexpr char kPreferred[] = "GB18030";
// The detector looks at its first 8 KB only.
constexpr qsizetype kSampleBytes = 8192;
// A multi-byte charset is named only where the stray bytes hold at least this many characters of
// two bytes in runs of them, and at most half as many alone.
constexpr qsizetype kMinPairsInRuns = 2;

struct CDetectorCloser
{
    void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};

bool IsHigh(char c)
{
    return static_cast<unsigned char>(c) >= 0x80;
}

// A word ends at a byte below 0x40, which no double-byte charset uses as the second byte of a
// character, so a word never splits a character.
bool IsWordByte(char c)
{
    return static_cast<unsigned char>(c) >= 0x40;
}

bool IsGbDigit(char c)
{
    return c >= '0' && c <= '9';
}

// GB18030's four-byte form: a high byte, a digit, a high byte, a digit. Its digits don't end a
// word, or the character would be cut in two.
bool IsGbFour(const char* p, const char* end)
{
    return end - p >= 4 && static_cast<unsigned char>(p[0]) >= 0x81 && p[0] != char(0xFF) &&
           IsGbDigit(p[1]) && static_cast<unsigned char>(p[2]) >= 0x81 && p[2] != char(0xFF) &&
           IsGbDigit(p[3]);
}

// How many bytes at p belong to a word: 4 for a four-byte GB18030 character, 1 for a word
// byte, 0 where the word ends.
int WordStep(const char* p, const char* end)
{
    return IsGbFour(p, end) ? 4 : IsWordByte(*p) ? 1 : 0;
}

// The valid multi-byte UTF-8 sequences and the stray bytes of a word.
struct SWordCounts
{
    qsizetype valid = 0;
    qsizetype stray = 0;
};

SWordCounts CountWord(const char* begin, const char* end)
{
    SWordCounts counts;
    for (const char* p = begin; p < end;) {
        const int length = kestro::Utf8SequenceLength(p, end);
        if (length == 0) {
            ++counts.stray;
            ++p;
            continue;
        }
        counts.valid += length > 1;
        p += length;
    }
    return counts;
}

// Calls onWord(begin, end, counts) for each word that holds a byte of 0x80 or more, until it
// returns false.
template <typename F> void ForEachHighWord(const QByteArray& bytes, F&& onWord)
{
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p < end) {
        while (p < end && !IsWordByte(*p))
            ++p;
        const char* const start = p;
        bool high = false;
        for (int step = 0; p < end && (step = WordStep(p, end)) > 0; p += step)
            high |= IsHigh(*p);
        if (high && !onWord(start, p, CountWord(start, p)))
            return;
    }
}

// Calls onWord(begin, end) for each word that is not valid UTF-8, until it returns false.
template <typename F> void ForEachStrayWord(const QByteArray& bytes, F&& onWord)
{
    ForEachHighWord(bytes, [&](const char* begin, const char* end, const SWordCounts& counts) {
        return counts.stray == 0 || onWord(begin, end);
    });
}

// The words that are not valid UTF-8, a blank between them: in a large file those may all lie
// past the part the detector would see, and the ASCII words around them (addresses, keys) and the
// UTF-8 ones only blur its letter statistics.
QByteArray Sample(const QByteArray& bytes)
{
    QByteArray sample;
    ForEachStrayWord(bytes, [&](const char* begin, const char* end) {
        sample.append(begin, end - begin);
        sample += ' ';
        return sample.size() < kSampleBytes;
    });
    return sample.left(kSampleBytes);
}

// Whether the high bytes of the sample pair up as the characters of a double-byte charset do:
// in runs of pairs, each a high byte and a byte from 0x40 up. A Latin-1 letter and the ASCII
// letter after it are a valid pair in GBK, Big5 and Shift_JIS too, but one alone in its word.
bool PairsLikeDoubleBytes(const QByteArray& sample)
{
    qsizetype inRuns = 0;
    qsizetype alone = 0;
    for (qsizetype i = 0; i < sample.size();) {
        qsizetype pairs = 0;
        while (i + 1 < sample.size() && IsHigh(sample[i]) && IsWordByte(sample[i + 1])) {
            ++pairs;
            i += 2;
        }
        if (pairs == 0)
            ++i;
        (pairs > 1 ? inRuns : alone) += pairs;
    }
    return inRuns >= kMinPairsInRuns && alone * 2 <= inRuns;
}

// Charsets the detector names whose characters take more than one byte.
bool IsMultiByte(const QByteArray& charset)
{
    static const char* const kMultiByte[] = {"Shift_JIS", "GB18030", "EUC-JP", "EUC-KR", "Big5"};
    return std::any_of(std::begin(kMultiByte), std::end(kMultiByte),
                       [&](const char* name) { return charset == name; }) ||
           charset.startsWith("ISO-2022");
}

// The charsets nothing tells apart in a few bytes of Western text.
bool IsWestern(const QByteArray& charset)
{
    return charset == kFallback || charset == "ISO-8859-1";
}

bool IsC1(char16_t c)
{
    return c >= 0x80 && c <= 0x9F;
}

// Whether the charset reads the bytes without an error and without C1 controls, which no text
// holds.
bool DecodesCleanly(const QByteArray& bytes, const char* charset)
{
    QStringDecoder decoder(charset);
    if (!decoder.isValid())
        return false;
    // The decoding runs when its result is taken.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError() &&
           std::none_of(text.begin(), text.end(), [](QChar c) { return IsC1(c.unicode()); });
}

QString Decode(const QByteArray& bytes, const char* charset)
{
    QStringDecoder decoder(charset);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether the two-byte UTF-8 sequence at p is a Latin letter with an ASCII letter just before or
// after it in its word.
bool IsLatinBesideAscii(const char* begin, const char* p, const char* end)
{
    const QString letter = QString::fromUtf8(p, 2);
    return letter.size() == 1 && letter[0].isLetter() && letter[0].script() == QChar::Script_Latin &&
           ((p > begin && IsAsciiLetter(p[-1])) || (end - p > 2 && IsAsciiLetter(p[2])));
}

// Whether a word of valid UTF-8 reads as well in the charset: without an error, as letters, and
// in a multi-byte charset in no more characters than in UTF-8 (its CJK takes three bytes a
// character, a double-byte charset two) and without a Latin letter joined to an ASCII one, as
// "ü" in "Zürich".
bool ReadsAlike(QByteArrayView word, const QByteArray& charset)
{
    QStringDecoder decoder(charset.constData());
    // The blank ends a lead byte left without its trail byte.
    QString text = decoder.decode(word.toByteArray() + ' ');
    if (decoder.hasError())
        return false;
    text.chop(1);
    if (IsMultiByte(charset)) {
        const char* const end = word.data() + word.size();
        for (const char* p = word.data(); p < end; p += kestro::Utf8SequenceLength(p, end)) {
            if (kestro::Utf8SequenceLength(p, end) == 2 && IsLatinBesideAscii(word.data(), p, end))
                return false;
        }
    }
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x80 || c.isLetter(); }) &&
           (!IsMultiByte(charset) || text.size() <= QString::fromUtf8(word).size());
}

// Decodes the stray bytes of words that are not valid UTF-8 in one charset, one it knows, and
// keeps each valid UTF-8 sequence as it is.
class CStrayDecoder
{
public:
    // script: that of an 8-bit charset of a script other than Latin, else Script_Unknown.
    CStrayDecoder(const QByteArray& charset, QChar::Script script)
        : m_charset(charset), m_decoder(charset.constData()), m_bMultiByte(IsMultiByte(charset)),
          m_script(script)
    {
    }

    void AppendWord(const char* begin, const char* end, QString& text)
    {
        if (m_bMultiByte)
            AppendMixed(begin, end, text);
        else
            AppendSingleBytes(begin, end, text);
    }

private:
    // The length of the UTF-8 sequence at p that is kept, 0 for a stray byte. In a word of
    // another script a sequence whose bytes are all letters or marks of it ("Пё" in cp1251, "ุง"
    // in Thai) is the word's own where UTF-8 reads it as a character of some other script.
    int KeptLength(const char* p, const char* end)
    {
        const int length = kestro::Utf8SequenceLength(p, end);
        if (length < 2 || m_script == QChar::Script_Unknown)
            return length;
        for (int i = 0; i < length; ++i) {
            const QChar c(Legacy(p + i, 1));
            if (!(c.isLetter() || c.isMark()) ||
                (c.script() != m_script && c.script() != QChar::Script_Inherited))
                return length;
        }
        return QString::fromUtf8(p, length).at(0).script() == m_script ? length : 0;
    }

    // Each run of stray bytes is decoded whole, the valid UTF-8 between them kept.
    void AppendSingleBytes(const char* begin, const char* end, QString& text)
    {
        for (const char* p = begin; p < end;) {
            const char* const valid = p;
            int length = 0;
            while (p < end && (length = KeptLength(p, end)) > 0)
                p += length;
            text += QString::fromUtf8(valid, p - valid);
            const char* const stray = p;
            while (p < end && KeptLength(p, end) == 0)
                ++p;
            if (p > stray) {
                m_decoder.resetState();
                text += m_decoder.decode(QByteArrayView(stray, p - stray));
            }
        }
    }

    // The character of a four-byte GB18030 sequence (one or two UTF-16 units), empty when the
    // bytes are none.
    QString LegacyFour(const char* p)
    {
        QStringDecoder decoder(m_charset.constData());
        const QString decoded = decoder.decode(QByteArrayView(p, 4));
        return decoder.hasError() || decoded.isEmpty() || decoded.size() > 2 ? QString() : decoded;
    }

    // The character of one or two legacy bytes, or 0 when they are none.
    char16_t Legacy(const char* p, int length)
    {
        char16_t& known =
            length == 1 ? m_singles[static_cast<unsigned char>(p[0])]
                        : m_pairs[static_cast<unsigned char>(p[0]) << 8 | static_cast<unsigned char>(p[1])];
        if (known == kUnknown) {
            // A decoder of its own each time, since one that met an error keeps saying so after a
            // reset; the blank ends a lead byte that has no trail byte.
            QStringDecoder decoder(m_charset.constData());
            const QString decoded = decoder.decode(QByteArray(p, length) + ' ');
            const bool one = !decoder.hasError() && decoded.size() == 2 && !IsC1(decoded[0].unicode());
            known = one ? decoded[0].unicode() : 0;
        }
        return known;
    }

    // In a multi-byte charset a word may read either way byte by byte: a GBK pair can be a valid
    // UTF-8 sequence too. The reading with the fewest stray bytes, then the fewest characters, is
    // taken; a two-byte sequence that could be either goes to the legacy charset, unless it is a
    // Latin letter joined to an ASCII one ("Café" before GBK characters). Each step is kept in one
    // byte of the word's length, the costs of the next few bytes in a ring.
    void AppendMixed(const char* begin, const char* end, QString& text)
    {
        enum EKind : std::uint8_t
        {
            kUtf8 = 0x10,
            kLegacy = 0x20,
            kStray = 0x30,
            kKindMask = 0x30,
            kLengthMask = 0x0F,
            kTaken = 0x80,
        };
        constexpr qint64 kUnreached = std::numeric_limits<qint64>::max();
        // A UTF-8 sequence, the longest step, takes four bytes.
        std::array<qint64, 5> costs;
        costs.fill(kUnreached);
        costs[0] = 0;
        const auto cost = [&](qsizetype at) -> qint64& { return costs[size_t(at % 5)]; };
        const qsizetype size = end - begin;
        std::vector<std::uint8_t> steps(size_t(size) + 1, 0);
        const auto relax = [&](qsizetype from, int length, int add, EKind kind) {
            const qint64 reached = cost(from) + add;
            if (reached < cost(from + length)) {
                cost(from + length) = reached;
                steps[size_t(from + length)] = std::uint8_t(kind | length);
            }
        };
        for (qsizetype i = 0; i < size; ++i) {
            const char* const p = begin + i;
            if (!IsHigh(*p)) {
                relax(i, 1, 0, kUtf8);
            } else {
                const int length = kestro::Utf8SequenceLength(p, end);
                if (length > 1)
                    relax(i, length, length == 2 ? (IsLatinBesideAscii(begin, p, end) ? 9 : 11) : 10, kUtf8);
                if (i + 1 < size && Legacy(p, 2) != 0)
                    relax(i, 2, 10, kLegacy);
                if (IsGbFour(p, end) && !LegacyFour(p).isEmpty())
                    relax(i, 4, 10, kLegacy);
                if (Legacy(p, 1) != 0)
                    relax(i, 1, 12, kLegacy);
                relax(i, 1, 100, kStray);
            }
            cost(i) = kUnreached;
        }
        for (qsizetype at = size; at > 0; at -= steps[size_t(at)] & kLengthMask)
            steps[size_t(at)] |= kTaken;
        const char* p = begin;
        for (qsizetype at = 1; at <= size; ++at) {
            const std::uint8_t step = steps[size_t(at)];
            if (!(step & kTaken))
                continue;
            const int length = step & kLengthMask;
            if ((step & kKindMask) == kUtf8)
                text += QString::fromUtf8(p, length);
            else if ((step & kKindMask) == kLegacy && length == 4)
                text += LegacyFour(p);
            else if ((step & kKindMask) == kLegacy)
                text += QChar(Legacy(p, length));
            else
                text += QChar(QChar::ReplacementCharacter);
            p += length;
        }
    }

    static constexpr char16_t kUnknown = 0xFFFF;
    QByteArray m_charset;
    QStringDecoder m_decoder;
    bool m_bMultiByte;
    QChar::Script m_script;
    std::vector<char16_t> m_singles = std::vector<char16_t>(0x100, kUnknown);
    std::vector<char16_t> m_pairs = std::vector<char16_t>(m_bMultiByte ? 0x10000 : 0, kUnknown);
};

// Whether UTF-16 of that byte order reads as text: no more than one unit in 32 a control
// character, none a broken surrogate pair.
bool ReadsAsText(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding);
    const QString text = decoder.decode(bytes);
    const qsizetype controls = std::count_if(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f') || u == 0x7F || IsC1(u);
    });
    return !decoder.hasError() && controls * 32 <= text.size();
}

// Whether UTF-16 of that byte order reads as text throughout: no unpaired surrogate, no control
// character beyond tab and line ends (NULs may end it), and its line ends units of their own,
// not bytes of other characters.
bool ReadsAsCleanText(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    while (text.endsWith(QChar(u'\0')))
        text.chop(1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(u) || (u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0x7F ||
            IsC1(u))
            return false;
    }
    const qsizetype lineEnds = text.count(u'\n');
    return lineEnds * 2 >= bytes.count('\n');
}

struct SMatch
{
    QByteArray name;
    int32_t confidence = 0;
};

// The detector's matches for the sample, best first, without the UTF-16 and UTF-32 ones: those
// are only "not ruled out" without their mark and would turn 8-bit text into nonsense.
std::vector<SMatch> DetectorMatches(const QByteArray& sample)
{
    std::vector<SMatch> found;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, CDetectorCloser> detector(ucsdet_open(&status));
    if (U_FAILURE(status) || sample.isEmpty())
        return found;
    ucsdet_setText(detector.get(), sample.constData(), int32_t(sample.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status) || !matches)
        return found;
    for (int32_t i = 0; i < count; ++i) {
        UErrorCode matchStatus = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &matchStatus);
        const int32_t confidence = ucsdet_getConfidence(matches[i], &matchStatus);
        if (U_FAILURE(matchStatus) || !name || confidence <= 0 || QByteArrayView(name).startsWith("UTF-"))
            continue;
        found.push_back({name, confidence});
    }
    return found;
}

// Confidences this close to the best are a tie: the detector's scores of a few words differ by
// chance.
bool NearTie(int32_t confidence, int32_t best)
{
    return confidence >= best - std::max<int32_t>(1, best / 10);
}

// A run of stray bytes in a word, and whether an ASCII letter stands just before or after it.
// and whether a high byte does (a valid UTF-8 sequence that may be part of the same word).
struct SRun
{
    QByteArrayView bytes;
    bool letterBefore = false;
    bool letterAfter = false;
    bool highBefore = false;
    bool highAfter = false;
};

// The runs of stray bytes of the sample's words; with whole, the runs of high bytes, for a text
// that is read whole in one charset.
std::vector<SRun> StrayRuns(const QByteArray& sample, bool whole = false)
{
    std::vector<SRun> runs;
    const char* const begin = sample.constData();
    const char* const end = begin + sample.size();
    const auto inRun = [&](const char* p) {
        return whole ? IsHigh(*p) : kestro::Utf8SequenceLength(p, end) == 0;
    };
    for (const char* p = begin; p < end;) {
        if (!inRun(p)) {
            p += whole ? 1 : kestro::Utf8SequenceLength(p, end);
            continue;
        }
        const char* const start = p;
        while (p < end && inRun(p))
            ++p;
        runs.push_back({QByteArrayView(start, p - start), start > begin && IsAsciiLetter(start[-1]),
                        p < end && IsAsciiLetter(*p), start > begin && IsHigh(start[-1]),
                        p < end && IsHigh(*p)});
    }
    return runs;
}

// The text of a run in a charset; empty where it has an error or a C1 control.
QString RunText(QByteArrayView run, const char* charset)
{
    QStringDecoder decoder(charset);
    if (!decoder.isValid())
        return {};
    const QString text = decoder.decode(run);
    if (decoder.hasError() ||
        std::any_of(text.begin(), text.end(), [](QChar c) { return IsC1(c.unicode()); }))
        return {};
    return text;
}

// Quotes, dashes and the ellipsis: text of every script holds them, beside letters too.
bool IsTextPunctuation(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Punctuation_InitialQuote || category == QChar::Punctuation_FinalQuote ||
           category == QChar::Punctuation_Dash || c == u'\u2026' || c == u'\u201A' || c == u'\u201E' ||
           c == u'\u00AB' || c == u'\u00BB' || c == u'\u00A1' || c == u'\u00BF' || c == u'\u2022';
}

// Whether the stray bytes read as Latin text in the charset: Latin letters and the punctuation of
// text; other signs (£, ³, ±) only where no letter stands beside them, as a sign stands in text.
bool ReadsAsLatin(const std::vector<SRun>& runs, const char* charset)
{
    for (const SRun& run : runs) {
        const QString text = RunText(run.bytes, charset);
        if (text.isEmpty())
            return false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if ((c.isLetter() && c.script() == QChar::Script_Latin) || IsTextPunctuation(c))
                continue;
            if (c.isLetterOrNumber() || c.isMark() || c.category() == QChar::Other_Control)
                return false;
            const bool letterBefore = i > 0 ? text[i - 1].isLetter() : run.letterBefore;
            const bool letterAfter = i + 1 < text.size() ? text[i + 1].isLetter() : run.letterAfter;
            if (letterBefore || letterAfter)
                return false;
        }
    }
    return true;
}

// 8-bit charsets of scripts other than Latin, each with its script.
struct SScriptCharset
{
    const char* charset;
    QChar::Script script;
};

// Those tried when the detector names none: Thai first, whose readings of other scripts break its
// rules at once, then Cyrillic, whose code page reads most high bytes as letters, then the rest.
constexpr SScriptCharset kScriptCharsets[] = {
    {"windows-874", QChar::Script_Thai},    {"windows-1251", QChar::Script_Cyrillic},
    {"windows-1253", QChar::Script_Greek},  {"windows-1255", QChar::Script_Hebrew},
    {"windows-1256", QChar::Script_Arabic},
};

// The script of an 8-bit charset the detector names, read in the Windows code page of it where
// that holds the same letters in the same places; none for the others. name outlives the result.
std::optional<SScriptCharset> ScriptCharset(const QByteArray& name)
{
    if (name == "windows-1251" || name == "ISO-8859-5" || name == "KOI8-R" || name == "IBM866")
        return SScriptCharset{name.constData(), QChar::Script_Cyrillic};
    if (name == "ISO-8859-7" || name == "windows-1253")
        return SScriptCharset{"windows-1253", QChar::Script_Greek};
    if (name.startsWith("ISO-8859-8") || name == "windows-1255")
        return SScriptCharset{"windows-1255", QChar::Script_Hebrew};
    if (name == "ISO-8859-6" || name == "windows-1256")
        return SScriptCharset{name.constData(), QChar::Script_Arabic};
    return std::nullopt;
}

bool IsThaiConsonant(QChar c)
{
    return c >= u'\u0E01' && c <= u'\u0E2E';
}

// Thai's vowels written after their consonant: never at a word's start.
bool IsThaiFollowingVowel(QChar c)
{
    return c == u'\u0E30' || c == u'\u0E32' || c == u'\u0E33';
}

// Whether most of a Thai reading is of the characters most Thai text is made of: the bytes of a
// double-byte charset read as Thai are its letters about evenly, rare ones and all.
bool HasThaiLetterShares(const QString& thai)
{
    static const QString kFrequent = QStringLiteral("านรอกเงมย่ลวดทสตะี้ิัไบขคหแ็พใุจป์");
    const qsizetype frequent =
        std::count_if(thai.begin(), thai.end(), [](QChar c) { return kFrequent.contains(c); });
    return frequent * 5 >= thai.size() * 3;
}

// Whether the stray bytes read as words of the script in the charset: its letters (an upper-case
// one never after a lower-case one), its marks after a letter, and the punctuation of text; in
// Thai, a vowel written before its consonant has one after it.
bool ReadsAsScript(const std::vector<SRun>& runs, const SScriptCharset& script)
{
    bool letters = false;
    QString thai;
    for (const SRun& run : runs) {
        // Beside an ASCII letter a high byte is a Latin letter.
        if (run.letterBefore || run.letterAfter)
            return false;
        const QString text = RunText(run.bytes, script.charset);
        if (text.isEmpty())
            return false;
        if (script.script == QChar::Script_Thai)
            thai += text;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            const QChar before = i > 0 ? text[i - 1] : QChar();
            if (c.isMark() || IsThaiFollowingVowel(c)) {
                if (!before.isLetter() && !before.isMark() && !(i == 0 && run.highBefore))
                    return false;
            } else if (c.isLetter()) {
                if (c.script() != script.script || (c.isUpper() && before.isLower()))
                    return false;
                if (c >= u'\u0E40' && c <= u'\u0E44' &&
                    (i + 1 < text.size() ? !IsThaiConsonant(text[i + 1]) : !run.highAfter))
                    return false;
                letters = true;
            } else if (!IsTextPunctuation(c)) {
                return false;
            }
        }
    }
    return letters && (script.script != QChar::Script_Thai || HasThaiLetterShares(thai));
}

// The charset of a text read whole: the detector's best that reads the sample cleanly (a
// multi-byte one only where the sample pairs up as its characters do); in a near tie GB18030,
// the encoding of old exports, or a Western charset before another 8-bit one.
QByteArray WholeCharset(const QByteArray& sample, const std::vector<SMatch>& matches)
{
    // The detector knows no Thai charset; Thai's rules (a mark after its letter, a vowel before
    // one) are broken at once by the text of other scripts read in its code page.
    if (ReadsAsScript(StrayRuns(sample, true), kScriptCharsets[0]))
        return kScriptCharsets[0].charset;
    const bool doubleBytes = PairsLikeDoubleBytes(sample);
    QByteArray best;
    int32_t bestConfidence = 0;
    for (const SMatch& match : matches) {
        if (!best.isEmpty() && !NearTie(match.confidence, bestConfidence))
            break;
        QByteArray candidate = match.name;
        // Latin-1's bytes 0x80 to 0x9F are windows-1252's punctuation, as browsers read them.
        if (candidate == "ISO-8859-1" && std::any_of(sample.begin(), sample.end(), [](char c) {
                return IsC1(static_cast<unsigned char>(c));
            }))
            candidate = kFallback;
        if ((IsMultiByte(candidate) && !doubleBytes) || !DecodesCleanly(sample, candidate.constData()))
            continue;
        if (best.isEmpty()) {
            best = candidate;
            bestConfidence = match.confidence;
        } else if ((candidate == kPreferred && IsMultiByte(best)) ||
                   (IsWestern(candidate) && !IsMultiByte(best) && !IsWestern(best))) {
            best = candidate;
        }
    }
    return best.isEmpty() ? QByteArray(kFallback) : best;
}

// The detector's best multi-byte charset that reads the sample cleanly where its bytes pair up as
// that charset's characters do (GB18030 in a near tie), with its confidence; none else.
std::optional<SMatch> MultiByteCharset(const QByteArray& sample, const std::vector<SMatch>& matches)
{
    if (!PairsLikeDoubleBytes(sample))
        return std::nullopt;
    std::optional<SMatch> best;
    for (const SMatch& match : matches) {
        if (!IsMultiByte(match.name) || (best && !NearTie(match.confidence, best->confidence)))
            continue;
        if (!DecodesCleanly(sample, match.name.constData()))
            continue;
        if (!best)
            best = match;
        else if (match.name == kPreferred)
            best->name = match.name;
    }
    return best;
}

// A confidence the detector gives a multi-byte charset only for text of it, not for a few words
// of an 8-bit script that happen to pair up.
constexpr int32_t kSureMultiByte = 50;

// The charset of stray bytes among UTF-8: windows-1252, unless their own letters read as one
// other script in a charset of it and not as Latin letters beside the text's Latin ones (those
// come alone or in short runs beside ASCII letters). A multi-byte charset needs pairs that an
// 8-bit charset of one script does not explain, or the detector's sure word.
QByteArray StrayCharset(const QByteArray& sample, const std::vector<SMatch>& matches)
{
    const std::vector<SRun> runs = StrayRuns(sample);
    qsizetype placed = 0;
    qsizetype unplaced = 0;
    for (const SRun& run : runs) {
        const bool beside = run.letterBefore || run.letterAfter;
        placed += beside;
        unplaced += !beside && run.bytes.size() > 1;
    }
    const std::optional<SMatch> multiByte = MultiByteCharset(sample, matches);
    const auto script = [&]() -> QByteArray {
        for (const SMatch& match : matches) {
            const std::optional<SScriptCharset> named = ScriptCharset(match.name);
            if (named && ReadsAsScript(runs, *named))
                return named->charset;
        }
        for (const SScriptCharset& candidate : kScriptCharsets) {
            if (ReadsAsScript(runs, candidate))
                return candidate.charset;
        }
        return multiByte ? multiByte->name : QByteArray();
    };
    const auto latin = [&]() -> QByteArray {
        if (ReadsAsLatin(runs, kFallback))
            return kFallback;
        for (const SMatch& match : matches) {
            if (!IsMultiByte(match.name) && !ScriptCharset(match.name) && match.name != "ISO-8859-1" &&
                ReadsAsLatin(runs, match.name.constData()))
                return match.name;
        }
        return ReadsAsLatin(runs, "windows-1250") ? QByteArray("windows-1250") : QByteArray();
    };
    QByteArray found;
    if (multiByte && multiByte->confidence >= kSureMultiByte)
        found = multiByte->name;
    else if (multiByte || unplaced > placed)
        found = script();
    if (found.isEmpty())
        found = latin();
    if (found.isEmpty())
        found = script();
    return found.isEmpty() ? QByteArray(kFallback) : found;
}

} // namespace

namespace kestro {

int Utf8SequenceLength(const char* p, const char* end)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const unsigned char c = u[0];
    if (c < 0x80)
        return 1;
    int more = 0;
    char32_t code = 0;
    if ((c & 0xE0) == 0xC0) {
        more = 1;
        code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        more = 2;
        code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        more = 3;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (end - p <= more)
        return 0;
    for (int i = 1; i <= more; ++i) {
        if ((u[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (u[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (code < kMin[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return more + 1;
}

bool IsValidUtf8(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (int length = 0; p < end; p += length) {
        if ((length = Utf8SequenceLength(p, end)) == 0)
            return false;
    }
    return true;
}

QByteArray DetectCharset(const QByteArray& bytes)
{
    const QByteArray sample = Sample(bytes);
    return WholeCharset(sample, DetectorMatches(sample));
}

std::optional<SUtf16Order> Utf16Order(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return SUtf16Order{QStringConverter::Utf16LE, true};
    if (bytes.startsWith("\xFE\xFF"))
        return SUtf16Order{QStringConverter::Utf16BE, true};
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    // ASCII and Latin-1 characters have a NUL high byte, so UTF-16 text of them has a NUL in most
    // units, all or nearly all on one side; a NUL at each line's end in text of single bytes
    // falls on either side.
    const qsizetype units = std::min(bytes.size(), kSampleBytes) / 2;
    qsizetype evenNuls = 0;
    qsizetype oddNuls = 0;
    for (qsizetype i = 0; i < units; ++i) {
        evenNuls += bytes[2 * i] == '\0';
        oddNuls += bytes[2 * i + 1] == '\0';
    }
    const auto utf16 = [&](qsizetype high, qsizetype low, QStringConverter::Encoding encoding) {
        return high * 2 > units && low * 4 <= high &&
               ReadsAsText(QByteArrayView(bytes).first(2 * units), encoding);
    };
    if (utf16(oddNuls, evenNuls, QStringConverter::Utf16LE))
        return SUtf16Order{QStringConverter::Utf16LE, false};
    if (utf16(evenNuls, oddNuls, QStringConverter::Utf16BE))
        return SUtf16Order{QStringConverter::Utf16BE, false};
    // Chinese, Japanese or Korean UTF-16 has few NULs, but text of single bytes with a NUL in it
    // is seldom UTF-16 that reads as text, and never when its line ends are CR LF bytes.
    if (bytes.size() % 2 != 0 || !bytes.contains('\0') || bytes.contains("\r\n") ||
        kestro::IsValidUtf8(bytes))
        return std::nullopt;
    const bool le = ReadsAsCleanText(bytes, QStringConverter::Utf16LE);
    const bool be = ReadsAsCleanText(bytes, QStringConverter::Utf16BE);
    // Read both ways, the NULs of its ASCII characters tell the high bytes.
    if (le && (!be || oddNuls >= evenNuls))
        return SUtf16Order{QStringConverter::Utf16LE, false};
    if (be)
        return SUtf16Order{QStringConverter::Utf16BE, false};
    return std::nullopt;
}

std::optional<QString> DecodeUtf16(const QByteArray& bytes, QByteArray* charset,
                                   QStringConverter::Encoding* encoding)
{
    if (charset)
        charset->clear();
    const std::optional<SUtf16Order> order = Utf16Order(bytes);
    if (!order)
        return std::nullopt;
    if (encoding)
        *encoding = order->encoding;
    if (charset && !order->marked)
        *charset = order->encoding == QStringConverter::Utf16LE ? "UTF-16LE" : "UTF-16BE";
    QStringDecoder decoder(order->encoding);
    return QString(decoder.decode(QByteArrayView(bytes).sliced(order->marked ? 2 : 0)));
}

QString DecodeUndeclared(const QByteArray& bytes, QByteArray* charset, QByteArray* reading)
{
    const auto tell = [&](const QByteArray& name, const QByteArray& what) {
        if (charset)
            *charset = name;
        if (reading)
            *reading = what;
    };
    // Valid multi-byte sequences in words that are not all UTF-8, and the bytes that are not.
    qsizetype inStrayWords = 0;
    qsizetype stray = 0;
    qsizetype strayWords = 0;
    bool utf8Words = false;
    ForEachHighWord(bytes, [&](const char*, const char*, const SWordCounts& counts) {
        utf8Words |= counts.stray == 0;
        inStrayWords += counts.valid * (counts.stray > 0);
        strayWords += counts.stray > 0;
        stray += counts.stray;
        return true;
    });
    if (stray == 0) {
        tell({}, {});
        return QString::fromUtf8(bytes);
    }
    const QByteArray sample = Sample(bytes);
    const std::vector<SMatch> matches = DetectorMatches(sample);
    const QByteArray detected = WholeCharset(sample, matches);
    if (utf8Words) {
        // Words of UTF-8 that read as well in the legacy charset ("её" in KOI8-R, "女装" in GBK)
        // may be its own: only more of them than words that are not UTF-8 keep the text UTF-8.
        qsizetype alike = 0;
        bool unlike = false;
        ForEachHighWord(bytes, [&](const char* begin, const char* end, const SWordCounts& counts) {
            if (counts.stray > 0)
                return true;
            if (ReadsAlike(QByteArrayView(begin, end - begin), detected))
                ++alike;
            else
                unlike = true;
            return !unlike;
        });
        utf8Words = unlike || alike > strayWords;
    }
    // Text in an 8-bit charset holds byte pairs that are valid UTF-8 ("Пё" in cp1251), but mostly
    // inside its own words and fewer of them than bytes that are not.
    if (!utf8Words && inStrayWords < stray) {
        tell(detected, detected);
        return Decode(bytes, detected.constData());
    }
    const QByteArray strayCharset = StrayCharset(sample, matches);
    QChar::Script script = QChar::Script_Unknown;
    for (const SScriptCharset& candidate : kScriptCharsets) {
        if (strayCharset == candidate.charset)
            script = candidate.script;
    }
    if (const std::optional<SScriptCharset> named = ScriptCharset(strayCharset))
        script = named->script;
    CStrayDecoder decoder(strayCharset, script);
    QString text;
    text.reserve(bytes.size());
    const char* run = bytes.constData();
    // A word met twice (a title's, and its address's) is one word the user pasted.
    QSet<QByteArrayView> words;
    ForEachStrayWord(bytes, [&](const char* wordBegin, const char* wordEnd) {
        text += QString::fromUtf8(run, wordBegin - run);
        decoder.AppendWord(wordBegin, wordEnd, text);
        run = wordEnd;
        words.insert(QByteArrayView(wordBegin, wordEnd - wordBegin));
        return true;
    });
    text += QString::fromUtf8(run, bytes.constData() + bytes.size() - run);
    const qsizetype count = words.size();
    tell("UTF-8", "UTF-8; " + QByteArray::number(count) +
                      (count == 1 ? " word in it was in " : " words in it were in ") + strayCharset);
    return text;
}

} // namespace kestro
