#pragma once
// Text of foreign files that name no charset. UTF-16 is known by its byte-order mark, or without
// one by where its NULs fall. Valid UTF-8 is taken as it is. Otherwise the words that are not
// valid UTF-8 (a Latin-1 line pasted into a UTF-8 file, or all of a file in an 8-bit charset) are
// decoded in the charset ICU's detector finds for them, and every other word stays UTF-8: text in
// a single-byte charset next to never holds a word that is valid UTF-8. Text in a multi-byte
// charset (GB18030, Shift_JIS, ...) is decoded in it whole unless the file is mostly UTF-8.
// GB18030, the encoding of old exports, wins where the detector rates it as high as the best.

#include <QByteArray>
#include <QString>
#include <QStringConverter>

#include <optional>

namespace kestro {

// The length of the valid UTF-8 sequence at p (1 for ASCII), or 0 when none starts there.
int Utf8SequenceLength(const char* p, const char* end);

// The charset the detector finds for the words of bytes that are not UTF-8: a name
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
// that was guessed ("UTF-8" for text that is mostly UTF-8, a few stray words read in another).
QString DecodeUndeclared(const QByteArray& bytes, QByteArray* charset);

} // namespace kestro
