#include "exchange/ExchangeText.h"

#include "foundation/util/CharsetDetect.h"
#include "foundation/util/DeclaredCharset.h"

#include <QFile>
#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>

namespace kestro {

namespace {

constexpr qint64 kReadPiece = 4 * 1024 * 1024;
constexpr qsizetype kCharsetLookahead = 4096;
constexpr qsizetype kFlushBytes = 256 * 1024;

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

QByteArray FindDeclaredCharset(const QByteArray& bytes)
{
    return FindPageCharset(QByteArrayView(bytes).first(std::min(bytes.size(), kCharsetLookahead)));
}

QByteArray ToUtf8(const QByteArray& bytes, const QByteArray& declaredCharset, QByteArray* guessedCharset)
{
    if (guessedCharset)
        guessedCharset->clear();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    // Before the declaration: one in UTF-16 can't be read as one, and the NULs tell UTF-16 anyway.
    if (const std::optional<QString> text = DecodeUtf16(bytes, guessedCharset))
        return text->toUtf8();
    const bool valid = IsValidUtf8(bytes);
    const QByteArray declared = CharsetForLabel(declaredCharset);
    if (declared == "UTF-8") {
        // A declared UTF-8 is taken at its word: a stray byte becomes U+FFFD, not a guess.
        return valid ? bytes : QString::fromUtf8(bytes).toUtf8();
    }
    if (!declared.isEmpty()) {
        QStringDecoder decoder(declared.constData());
        if (decoder.isValid())
            return QString(decoder.decode(bytes)).toUtf8();
    }
    if (valid)
        return bytes;
    return DecodeUndeclared(bytes, nullptr, guessedCharset).toUtf8();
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

bool RemoveControls(QString& text)
{
    const qsizetype size = text.size();
    text.removeIf([](QChar c) {
        return c.category() == QChar::Other_Control && c != u'\t' && c != u'\n' && c != u'\r';
    });
    return text.size() != size;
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
    if (!m_buffer.isEmpty() && !m_bFailed && !kestro::WriteAll(m_device, m_buffer, nullptr))
        m_bFailed = true;
    m_buffer.clear();
    return !m_bFailed;
}
