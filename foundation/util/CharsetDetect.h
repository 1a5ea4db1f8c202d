#pragma once
// Text of foreign files that name no charset. UTF-16 is known by its byte-order mark, or without
// one by a NUL on one side of most units, the other side text, or, in text with NULs that is not
// UTF-8, by reading as text in one byte order. Valid UTF-8 is taken as it is. Text with words of
// valid UTF-8 in it keeps every valid sequence and decodes only the stray bytes, in one charset
// told from all of them together: windows-1252, unless their letters read as one other script
// (Cyrillic, Greek, Hebrew, Arabic, Thai) in a charset of it rather than as Latin letters beside
// ASCII ones; a multi-byte charset (GB18030, Shift_JIS, ...) only where they run in pairs that no
// such script explains. Text without such words (or with only a few that read as well in that
// charset) is decoded whole in the charset the detector rates best, GB18030 or a Western one
// winning a near tie. GB18030's four-byte characters are kept whole.

#include <QByteArray>
#include <QString>
#include <QStringConverter>

#include <optional>

namespace kestro {

// The length of the valid UTF-8 sequence at p (1 for ASCII), or 0 when none starts there.
int Utf8SequenceLength(const char* p, const char* end);
// Whether the bytes are UTF-8 throughout.
bool IsValidUtf8(QByteArrayView bytes);

// The charset the detector finds for the words of bytes that are not UTF-8 (see above): a name
// QStringDecoder knows; windows-1252 when it finds none it can decode with.
QByteArray DetectCharset(const QByteArray& bytes);

// How bytes are UTF-16: the byte order, and whether a byte-order mark gave it (else where the NULs
// fall did). None for anything else; bytes that start with UTF-8's own mark are never UTF-16.
struct SUtf16Order
{
    QStringConverter::Encoding encoding;
    bool marked;
};
std::optional<SUtf16Order> Utf16Order(const QByteArray& bytes);

// The text of UTF-16 bytes: those that start with a byte-order mark (LE or BE, the mark dropped),
// and those without one whose NULs show them to be UTF-16; none for anything else. charset:
// "UTF-16LE" or "UTF-16BE" when that was told from the NULs, else empty; encoding: the byte order.
std::optional<QString> DecodeUtf16(const QByteArray& bytes, QByteArray* charset = nullptr,
                                   QStringConverter::Encoding* encoding = nullptr);

// The text of bytes that declare no charset. charset: empty for valid UTF-8, else the charset
// that was guessed ("UTF-8" for UTF-8 with stray bytes in it). reading: what was done, for the
// user: the charset the whole text was read in, or "UTF-8; 3 words in it were in windows-1252",
// each word counted once however often it stands in the text.
QString DecodeUndeclared(const QByteArray& bytes, QByteArray* charset, QByteArray* reading = nullptr);

} // namespace kestro
