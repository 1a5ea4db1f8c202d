#include "exchange/ExchangeText.h"

#include <QFile>
#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>

namespace kestro {

namespace {

constexpr qint64 kReadPiece = 4 * 1024 * 1024;
constexpr qsizetype kCharsetLookahead = 4096;
constexpr qsizetype kFlushBytes = 256 * 1024;

bool IsCharsetChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == ':' || c == '.';
}

bool IsUtf8Name(const QByteArray& name)
{
    const QByteArray lower = name.toLower();
    return lower == "utf-8" || lower == "utf8";
}

} // namespace

bool ReadFileBytes(const QString& path, QByteArray& bytes, const std::function<bool()>& keepGoing,
                   QString* error)
{
    bytes.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Read straight into one buffer: files with embedded icons run to 100 MB.
    const qint64 size = file.size();
    bytes.resize(size);
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(bytes.data() + done, std::min(kReadPiece, size - done));
        if (got <= 0)
            break;
        done += got;
        if (keepGoing && !keepGoing()) {
            bytes.clear();
            if (error)
                error->clear();
            return false;
        }
    }
    bytes.truncate(done);
    // A file that grew meanwhile, or one whose size is not known (a pipe), is read to its end.
    const QByteArray rest = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    bytes += rest;
    return true;
}

bool IsValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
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
            return false;
        }
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (code < kMin[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += more + 1;
    }
    return true;
}

QByteArray FindDeclaredCharset(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(kCharsetLookahead).toLower();
    const qsizetype at = head.indexOf("charset=");
    if (at < 0)
        return {};
    qsizetype start = at + 8;
    while (start < head.size() && (head[start] == '"' || head[start] == '\'' || head[start] == ' '))
        ++start;
    qsizetype end = start;
    while (end < head.size() && IsCharsetChar(head[end]))
        ++end;
    return bytes.mid(start, end - start);
}

QByteArray ToUtf8(const QByteArray& bytes, const QByteArray& declaredCharset)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        return QString(decoder.decode(bytes.mid(2))).toUtf8();
    }
    const bool valid = IsValidUtf8(bytes);
    if (IsUtf8Name(declaredCharset)) {
        // A declared UTF-8 is taken at its word: a stray byte becomes U+FFFD, not a guess.
        return valid ? bytes : QString::fromUtf8(bytes).toUtf8();
    }
    if (!declaredCharset.isEmpty()) {
        QStringDecoder declared(declaredCharset.constData());
        if (declared.isValid())
            return QString(declared.decode(bytes)).toUtf8();
    }
    if (valid)
        return bytes;
    QStringDecoder legacy("GB18030");
    return QString(legacy.decode(bytes)).toUtf8();
}

QByteArray ToCrlfUtf8(const QString& text)
{
    // CR LF, LF and a lone CR are each one line end.
    QByteArray utf8 = text.toUtf8();
    utf8.replace("\r\n", "\n");
    utf8.replace('\r', '\n');
    utf8.replace("\n", "\r\n");
    return utf8;
}

QString OneLine(const QString& text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return line;
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines << text.mid(start);
    return lines;
}

} // namespace kestro

void CCrlfWriter::Write(const QString& text)
{
    m_buffer += kestro::ToCrlfUtf8(text);
    if (m_buffer.size() >= kestro::kFlushBytes)
        Flush();
}

bool CCrlfWriter::Flush()
{
    if (!m_buffer.isEmpty() && !m_bFailed && m_device.write(m_buffer) != m_buffer.size())
        m_bFailed = true;
    m_buffer.clear();
    return !m_bFailed;
}
