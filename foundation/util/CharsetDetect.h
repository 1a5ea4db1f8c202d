#pragma once
// Text of foreign files that name no charset. Valid UTF-8 is taken as it is. UTF-8 with a few
// stray bytes in it (a Latin-1 byte pasted into a UTF-8 file) stays UTF-8, each stray byte read
// as windows-1252. Anything else is decoded in the charset ICU's detector finds for it; GB18030,
// the encoding of old exports, wins where the detector rates it as high as the best.

#include <QByteArray>
#include <QString>

namespace kestro {

// The length of the valid UTF-8 sequence at p (1 for ASCII), or 0 when none starts there.
int Utf8SequenceLength(const char* p, const char* end);

// The charset the detector finds for bytes that are not UTF-8: a name QStringDecoder knows;
// windows-1252 when it finds none it can decode with.
QByteArray DetectCharset(const QByteArray& bytes);

// The text of bytes that declare no charset. charset: empty for valid UTF-8, else the charset
// that was guessed ("UTF-8" for UTF-8 with stray bytes).
QString DecodeUndeclared(const QByteArray& bytes, QByteArray* charset);

} // namespace kestro
