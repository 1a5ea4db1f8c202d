#pragma once
// Text of foreign files that name no charset. UTF-16 is known by its byte-order mark, or without
// one by a NUL on one side of most units, the other side text. Valid UTF-8 is taken as it is.
// Text with words of valid UTF-8 in it keeps every valid sequence and decodes only the stray
// bytes, in one charset told from all of them together; text without such words (or with only a
// few that read as well in that charset) is decoded whole in it. A multi-byte charset (GB18030,
// Shift_JIS, ...) is taken only where the stray bytes run in pairs as its characters do; GB18030,
// the encoding of old exports, wins where the detector rates it as high as the best, and
// windows-1252 where nothing tells another 8-bit charset apart.

#include <QByteArray>
#include <QString>
#include <QStringConverter>

#include <optional>

namespace kestro {

// The length of the valid UTF-8 sequence at p (1 for ASCII), or 0 when none starts there.
int Utf8SequenceLength(const char* p, const char* end);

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
// user ("UTF-8, 3 words as windows-1252", or the charset the whole text was read in).
QString DecodeUndeclared(const QByteArray& bytes, QByteArray* charset, QByteArray* reading = nullptr);

} // namespace kestro
