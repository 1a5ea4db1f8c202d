#include "foundation/util/CharsetDetect.h"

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
        while (p < end && IsWordByte(*p))
            high |= IsHigh(*p++);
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

// Whether a word of valid UTF-8 reads as well in the charset: without an error, as letters, and
// in a multi-byte charset in no more characters than in UTF-8 (its CJK takes three bytes a
// character, a double-byte charset two).
bool ReadsAlike(QByteArrayView word, const QByteArray& charset)
{
    QStringDecoder decoder(charset.constData());
    // The blank ends a lead byte left without its trail byte.
    QString text = decoder.decode(word.toByteArray() + ' ');
    if (decoder.hasError())
        return false;
    text.chop(1);
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x80 || c.isLetter(); }) &&
           (!IsMultiByte(charset) || text.size() <= QString::fromUtf8(word).size());
}

// Decodes the stray bytes of words that are not valid UTF-8 in one charset, one it knows, and
// keeps each valid UTF-8 sequence as it is.
class CStrayDecoder
{
public:
    explicit CStrayDecoder(const QByteArray& charset)
        : m_charset(charset), m_decoder(charset.constData()), m_bMultiByte(IsMultiByte(charset))
    {
    }

    void AppendWord(const char* begin, const char* end, QString& text)
    {
        if (!m_bMultiByte) {
            AppendSingleBytes(begin, end, text, [this](QByteArrayView run) {
                m_decoder.resetState();
                return QString(m_decoder.decode(run));
            });
            return;
        }
        AppendMixed(begin, end, text);
    }

private:
    // Each run of stray bytes is decoded whole, the valid UTF-8 between them kept.
    template <typename F>
    static void AppendSingleBytes(const char* begin, const char* end, QString& text, F&& decode)
    {
        for (const char* p = begin; p < end;) {
            const char* const valid = p;
            int length = 0;
            while (p < end && (length = kestro::Utf8SequenceLength(p, end)) > 0)
                p += length;
            text += QString::fromUtf8(valid, p - valid);
            const char* const stray = p;
            while (p < end && kestro::Utf8SequenceLength(p, end) == 0)
                ++p;
            if (p > stray)
                text += decode(QByteArrayView(stray, p - stray));
        }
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
    // taken; a two-byte sequence that could be either goes to the legacy charset. Each step is
    // kept in one byte of the word's length, the costs of the next few bytes in a ring.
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
                    relax(i, length, length == 2 ? 11 : 10, kUtf8);
                if (i + 1 < size && Legacy(p, 2) != 0)
                    relax(i, 2, 10, kLegacy);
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

QByteArray DetectCharset(const QByteArray& bytes)
{
    const QByteArray sample = Sample(bytes);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, CDetectorCloser> detector(ucsdet_open(&status));
    if (U_FAILURE(status) || sample.isEmpty())
        return kFallback;
    ucsdet_setText(detector.get(), sample.constData(), int32_t(sample.size()), &status);
    int32_t found = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &found, &status);
    if (U_FAILURE(status) || !matches)
        return kFallback;
    const bool doubleBytes = PairsLikeDoubleBytes(sample);
    QByteArray best;
    int32_t bestConfidence = 0;
    // The matches come best first.
    for (int32_t i = 0; i < found; ++i) {
        UErrorCode matchStatus = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &matchStatus);
        const int32_t confidence = ucsdet_getConfidence(matches[i], &matchStatus);
        if (U_FAILURE(matchStatus) || !name || confidence <= 0)
            continue;
        if (!best.isEmpty() && confidence < bestConfidence)
            break;
        // UTF-8 is ruled out already; UTF-16 and UTF-32 without their mark are only "not ruled
        // out" by the detector and would turn 8-bit text into nonsense. The detector rates short
        // texts even in charsets they make no sense in.
        QByteArray candidate(name);
        // Latin-1's bytes 0x80 to 0x9F are windows-1252's punctuation, as browsers read them.
        if (candidate == "ISO-8859-1" && std::any_of(sample.begin(), sample.end(), [](char c) {
                return IsC1(static_cast<unsigned char>(c));
            }))
            candidate = kFallback;
        if (candidate.startsWith("UTF-") || (IsMultiByte(candidate) && !doubleBytes) ||
            !DecodesCleanly(sample, candidate.constData()))
            continue;
        if (best.isEmpty()) {
            best = candidate;
            bestConfidence = confidence;
        } else if (candidate == kPreferred || (IsWestern(candidate) && !IsMultiByte(best))) {
            best = candidate;
        }
    }
    return best.isEmpty() ? QByteArray(kFallback) : best;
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
    const QByteArray detected = DetectCharset(bytes);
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
    const QByteArray strayCharset = detected == "ISO-8859-1" ? QByteArray(kFallback) : detected;
    CStrayDecoder decoder(strayCharset);
    QString text;
    text.reserve(bytes.size());
    const char* run = bytes.constData();
    qsizetype words = 0;
    ForEachStrayWord(bytes, [&](const char* wordBegin, const char* wordEnd) {
        text += QString::fromUtf8(run, wordBegin - run);
        decoder.AppendWord(wordBegin, wordEnd, text);
        run = wordEnd;
        ++words;
        return true;
    });
    text += QString::fromUtf8(run, bytes.constData() + bytes.size() - run);
    tell("UTF-8",
         "UTF-8, " + QByteArray::number(words) + (words == 1 ? " word as " : " words as ") + strayCharset);
    return text;
}

} // namespace kestro
