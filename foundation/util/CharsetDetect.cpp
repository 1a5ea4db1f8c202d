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
// UTF-8 with at least this many valid multi-byte characters per stray byte stays UTF-8.
constexpr int kValidPerStray = 4;

struct CDetectorCloser
{
    void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};

bool IsHigh(char c)
{
    return static_cast<unsigned char>(c) >= 0x80;
}

// The words that hold non-ASCII bytes, a blank between them: in a large file those may all lie
// past the part the detector would see, and ASCII words around them (addresses, keys) only blur
// its letter statistics. A word ends at a byte below 0x40, which no double-byte charset uses as
// the second byte of a character.
QByteArray Sample(const QByteArray& bytes)
{
    QByteArray sample;
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    while (at < size && sample.size() < kSampleBytes) {
        while (at < size && static_cast<unsigned char>(bytes[at]) < 0x40)
            ++at;
        const qsizetype start = at;
        bool high = false;
        while (at < size && static_cast<unsigned char>(bytes[at]) >= 0x40)
            high |= IsHigh(bytes[at++]);
        if (high) {
            sample += QByteArrayView(bytes).sliced(start, at - start);
            sample += ' ';
        }
    }
    return sample.left(kSampleBytes);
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
        // out" by the detector and would turn 8-bit text into nonsense.
        const QByteArray candidate(name);
        if (candidate.startsWith("UTF-") || !QStringDecoder(name).isValid())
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
    if (multiByte < kValidPerStray * stray) {
        const QByteArray detected = DetectCharset(bytes);
        if (charset)
            *charset = detected;
        return Decode(bytes, detected.constData());
    }
    if (charset)
        *charset = "UTF-8";
    QString text;
    text.reserve(bytes.size());
    const char* run = begin;
    for (const char* p = begin; p < end;) {
        const int length = Utf8SequenceLength(p, end);
        if (length > 0) {
            p += length;
            continue;
        }
        text += QString::fromUtf8(run, p - run);
        text += Decode(QByteArray(p, 1), kFallback);
        run = ++p;
    }
    text += QString::fromUtf8(run, end - run);
    return text;
}

} // namespace kestro
