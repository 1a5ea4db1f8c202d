#pragma once
// Text of foreign files. Files are read as bytes and parsed as UTF-8: a byte order mark, the NULs
// of UTF-16, or a declared charset (its label read as browsers read it) decides (invalid
// sequences become U+FFFD); a file that declares nothing is UTF-8 when it is valid UTF-8, else
// decoded in the charset that is detected for it. Writers emit UTF-8 with CRLF line ends.

#include "foundation/util/FileWrite.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace kestro {

// Reads the whole file in pieces, calling keepGoing between them; false with the reason when the
// file can't be read, or without one when keepGoing said stop.
bool ReadFileBytes(const QString& path, QByteArray& bytes, const std::function<bool()>& keepGoing,
                   QString* error);

// The charset a META element or an XML declaration in the first few kilobytes names; empty when
// none does.
QByteArray FindDeclaredCharset(const QByteArray& bytes);

// The text as UTF-8 bytes (see above); declaredCharset may be empty. guessedCharset: how a text
// that had to be guessed was read (the charset detected, or "UTF-8; 2 words in it were in windows-1252"),
// empty when none had to be.
QByteArray ToUtf8(const QByteArray& bytes, const QByteArray& declaredCharset,
                  QByteArray* guessedCharset = nullptr);

// The text as UTF-8 with every line end (CR LF, LF or a lone CR) stored as CR LF.
QByteArray ToCrlfUtf8(const QString& text);

// Drops the control characters (NUL, the other C0 and the C1 ones) but tab and line ends, which
// no title or address holds where its text was read right; whether there were any.
bool RemoveControls(QString& text);

// The text on one line: each line end (CR LF, LF or a lone CR) a blank.
QString OneLine(const QString& text);

// The file's text split at its line ends (CR LF, LF or a lone CR), the line ends dropped; a line
// end at the very end gives no empty last line.
QStringList SplitLines(const QString& text);

} // namespace kestro

// Exports' text into a device as UTF-8 with CR LF line ends, in pieces of a quarter megabyte.
class CCrlfWriter final
{
public:
    explicit CCrlfWriter(QIODevice& device) : m_device(device) {}
    CCrlfWriter(const CCrlfWriter&) = delete;
    CCrlfWriter& operator=(const CCrlfWriter&) = delete;

    void Write(const QString& text);
    // Writes what is buffered; false once any write failed.
    bool Flush();
    // Once failed, nothing more is written, so the device's error is the failed write's.
    bool Failed() const { return m_bFailed; }

private:
    QIODevice& m_device;
    QByteArray m_buffer;
    bool m_bFailed = false;
};
