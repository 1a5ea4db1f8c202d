#include "foundation/util/CharsetDetect.h"

#include <QStringDecoder>

#include <unicode/ucsdet.h>

#include <algorithm>
#include <memory>

namespace {

constexpr char kFallback[] = "windows-1252";
constexpr char kPreferred[] = "GB18030";
// The detector looks at its first 8 KB only.
constexpr qsizetype kSampleBytes = 8192;
// Text whose stray bytes are detected as a multi-byte charset is decoded in it whole unless it has
// at least this many valid multi-byte UTF-8 characters per stray byte.
constexpr int kValidPerStray = 4;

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

// Whether the word holds a byte that no valid UTF-8 sequence takes in.
bool HasStrayByte(const char* begin, const char* end)
{
    for (const char* p = begin; p < end;) {
        const int length = kestro::Utf8SequenceLength(p, end);
        if (length == 0)
            return true;
        p += length;
    }
    return false;
}

// Calls onWord(begin, end) for each word that is not valid UTF-8.
template <typename F> void ForEachStrayWord(const QByteArray& bytes, F&& onWord)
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
        if (high && HasStrayByte(start, p) && !onWord(start, p))
            return;
    }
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

// Charsets the detector names whose characters take more than one byte.
bool IsMultiByte(const QByteArray& charset)
{
    static const char* const kMultiByte[] = {"Shift_JIS", "GB18030", "EUC-JP", "EUC-KR", "Big5"};
    return std::any_of(std::begin(kMultiByte), std::end(kMultiByte),
                       [&](const char* name) { return charset == name; }) ||
           charset.startsWith("ISO-2022");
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
        if (candidate.startsWith("UTF-") || !DecodesCleanly(sample, candidate.constData()))
            continue;
        if (best.isEmpty()) {
            best = candidate;
            bestConfidence = confidence;
        } else if (candidate == kPreferred) {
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
    // ASCII and Latin-1 characters have a NUL high byte, so UTF-16 text has NULs in every few
    // units, all or nearly all on one side; text of single bytes has next to none.
    const qsizetype units = std::min(bytes.size(), kSampleBytes) / 2;
    qsizetype evenNuls = 0;
    qsizetype oddNuls = 0;
    for (qsizetype i = 0; i < units; ++i) {
        evenNuls += bytes[2 * i] == '\0';
        oddNuls += bytes[2 * i + 1] == '\0';
    }
    const auto highNuls = [units](qsizetype high, qsizetype low) {
        return high > 0 && high * 8 >= units && low * 4 <= high;
    };
    if (highNuls(oddNuls, evenNuls))
        return SUtf16Order{QStringConverter::Utf16LE, false};
    if (highNuls(evenNuls, oddNuls))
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

QString DecodeUndeclared(const QByteArray& bytes, QByteArray* charset)
{
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    qsizetype multiByte = 0;
    qsizetype stray = 0;
    for (const char* p = begin; p < end;) {
        const int length = Utf8SequenceLength(p, end);
        if (length == 0) {
            ++stray;
            ++p;
            continue;
        }
        if (length > 1)
            ++multiByte;
        p += length;
    }
    if (stray == 0) {
        if (charset)
            charset->clear();
        return QString::fromUtf8(bytes);
    }
    const QByteArray detected = DetectCharset(bytes);
    if (multiByte == 0 || (IsMultiByte(detected) && multiByte < kValidPerStray * stray)) {
        if (charset)
            *charset = detected;
        return Decode(bytes, detected.constData());
    }
    if (charset)
        *charset = multiByte >= stray ? QByteArray("UTF-8") : detected;
    QStringDecoder decoder(detected.constData());
    QString text;
    text.reserve(bytes.size());
    const char* run = begin;
    const bool known = decoder.isValid();
    ForEachStrayWord(bytes, [&](const char* wordBegin, const char* wordEnd) {
        text += QString::fromUtf8(run, wordBegin - run);
        const QByteArrayView word(wordBegin, wordEnd - wordBegin);
        decoder.resetState();
        text += known ? QString(decoder.decode(word)) : QString::fromLatin1(word);
        run = wordEnd;
        return true;
    });
    text += QString::fromUtf8(run, end - run);
    return text;
}

} // namespace kestro
