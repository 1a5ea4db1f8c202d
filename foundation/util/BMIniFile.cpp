#include "foundation/util/BMIniFile.h"

#include "foundation/util/CharsetDetect.h"
#include "foundation/util/FileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The blanks around a line's names and values: ASCII ones only. An 8-bit file is read as
// Latin-1, where 0x85 and 0xA0 would count as spaces, and those are as often the last bytes of
// UTF-8 characters ("à" ends in 0xA0) that a later reading of the value needs whole.
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString TrimBlanks(const QString& text)
{
    return TrimBlanks(QStringView(text)).toString();
}

QString Unquote(const QString& value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

bool HasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

CBMIniFile::CBMIniFile(const QString& path)
{
    SetFileName(path);
}

void CBMIniFile::SetLegacyEncoding(const QByteArray& encoding)
{
    m_legacyEncoding = encoding;
    m_bParsed = false;
}

void CBMIniFile::SetDetectEncoding(bool detect)
{
    m_bDetect = detect;
    m_bParsed = false;
}

bool CBMIniFile::SetFileName(const QString& path)
{
    if (path.isEmpty())
        return false;
    m_strPath = path;
    m_bParsed = false;
    return true;
}

CBMIniFile::CFileStamp CBMIniFile::Stamp() const
{
    struct stat st = {};
    if (stat(QFile::encodeName(m_strPath).constData(), &st) != 0) {
        CFileStamp missing;
        if (errno != ENOENT && errno != ENOTDIR)
            missing.error = errno;
        return missing;
    }
    return {true, static_cast<qint64>(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, static_cast<quint64>(st.st_ino)};
}

bool CBMIniFile::Refresh()
{
    if (m_strPath.isEmpty())
        return false;
    if (m_bParsed && m_bReadOnce)
        return true;
    const CFileStamp stamp = Stamp();
    if (m_bParsed && stamp == m_stamp)
        return true;
    m_strError.clear();
    QByteArray bytes;
    // A file that is there but cannot be read is not an empty one: writing it would lose it.
    if (!Load(&stamp, bytes)) {
        m_bParsed = false;
        return false;
    }
    Parse(bytes);
    m_stamp = stamp;
    m_bParsed = true;
    return true;
}

bool CBMIniFile::Load(const CFileStamp* stamp, QByteArray& bytes)
{
    if (stamp && stamp->error != 0) {
        m_strError = QString::fromLocal8Bit(std::strerror(stamp->error));
        return false;
    }
    if (stamp && !stamp->exists)
        return true;
    // Without blocking: a FIFO or a device under the file's name must not hang the reader.
    const int fd =
        ::open(QFile::encodeName(m_strPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Unstamped, the open is the first look: a missing file reads as an empty one.
        if (!stamp && (errno == ENOENT || errno == ENOTDIR))
            return true;
        m_strError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        m_strError = QStringLiteral("it is not a regular file");
        return false;
    }
    if (st.st_size > m_nMaxBytes) {
        ::close(fd);
        m_strError = QStringLiteral("it is larger than %1 bytes").arg(m_nMaxBytes);
        return false;
    }
    // Plain reads into a buffer of the file's size, growing to the bound should the file grow.
    bytes.resize(std::min<qint64>(st.st_size, m_nMaxBytes) + 1);
    qint64 got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_strError = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        got += n;
        if (got == bytes.size()) {
            if (got > m_nMaxBytes)
                break;
            bytes.resize(std::min<qint64>(got * 2, m_nMaxBytes + 1));
        }
    }
    ::close(fd);
    bytes.resize(got);
    if (bytes.size() > m_nMaxBytes) {
        m_strError = QStringLiteral("it is larger than %1 bytes").arg(m_nMaxBytes);
        return false;
    }
    return true;
}

bool CBMIniFile::Read(QString* error)
{
    if (Refresh())
        return true;
    if (error)
        *error = m_strError.isEmpty() ? QStringLiteral("no file name") : m_strError;
    return false;
}

QString CBMIniFile::Decode(const QByteArray& bytes, bool* eightBit, QByteArray* guessed,
                           std::optional<QStringConverter::Encoding>* utf16, QByteArray* reading) const
{
    QByteArray utf16Guess;
    QStringConverter::Encoding order = QStringConverter::Utf16LE;
    if (std::optional<QString> text = kestro::DecodeUtf16(bytes, &utf16Guess, &order)) {
        *eightBit = false;
        if (utf16)
            *utf16 = order;
        if (guessed)
            *guessed = utf16Guess;
        if (reading)
            *reading = utf16Guess;
        return *text;
    }
    if (utf16)
        utf16->reset();
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(bytes);
    *eightBit = utf8.hasError();
    if (*eightBit && m_bDetect) {
        QByteArray charset;
        text = kestro::DecodeUndeclared(bytes, &charset, reading);
        // UTF-8 with a few stray bytes is written back as UTF-8.
        *eightBit = charset != "UTF-8";
        if (guessed)
            *guessed = charset;
    } else if (*eightBit) {
        QStringDecoder legacy(m_legacyEncoding.isEmpty() ? "ISO-8859-1" : m_legacyEncoding.constData());
        text = legacy.isValid() ? legacy(bytes) : QString::fromLatin1(bytes);
    }
    return text;
}

template <typename F> void CBMIniFile::SplitLines(const QString& text, F&& onLine)
{
    bool headerSeen = false;
    qsizetype start = 0;
    QString stripped;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        QStringView raw = QStringView(text).mid(start, end - start);
        start = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        // Editors that add a byte-order mark to a file that has one leave a second one behind.
        if (!headerSeen && raw.contains(QChar(0xFEFF))) {
            stripped = raw.toString();
            stripped.remove(QChar(0xFEFF));
            raw = stripped;
        }
        ELineKind kind = ELineKind::Other;
        QStringView name, value;
        const QStringView trimmed = TrimBlanks(raw);
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            kind = ELineKind::Section;
            name = TrimBlanks(trimmed.mid(1, close < 0 ? -1 : close - 1));
            headerSeen = true;
        } else if (!trimmed.isEmpty() && !trimmed.startsWith(u';')) {
            const qsizetype equals = trimmed.indexOf(u'=');
            kind = equals < 0 ? ELineKind::Bare : ELineKind::Pair;
            name = equals < 0 ? QStringView() : TrimBlanks(trimmed.left(equals));
            value = equals < 0 ? trimmed : TrimBlanks(trimmed.mid(equals + 1));
        }
        if (!onLine(kind, raw, name, value))
            break;
    }
}

void CBMIniFile::Parse(const QByteArray& bytes)
{
    m_guessedEncoding.clear();
    m_guessedReading.clear();
    const QString text = Decode(bytes, &m_bLatin1, &m_guessedEncoding, &m_utf16, &m_guessedReading);
    // A file of lone CRs is written back with CR LF.
    m_bCrLf = text.contains(QLatin1String("\r\n")) || (text.contains(u'\r') && !text.contains(u'\n'));
    m_lines.clear();
    SplitLines(text, [this](ELineKind kind, QStringView raw, QStringView name, QStringView value) {
        m_lines.append({kind, raw.toString(), name.toString(), value.toString()});
        return true;
    });
    RebuildIndex();
}

bool CBMIniFile::ReadValues(const QList<SIniKey>& keys, QList<std::optional<QString>>& values, QString* error)
{
    values = QList<std::optional<QString>>(keys.size());
    m_bValuesEightBit = false;
    m_strError.clear();
    QByteArray bytes;
    if (m_strPath.isEmpty() || !Load(nullptr, bytes)) {
        if (error)
            *error = m_strError.isEmpty() ? QStringLiteral("no file name") : m_strError;
        return false;
    }
    m_guessedEncoding.clear();
    m_guessedReading.clear();
    const QString text = Decode(bytes, &m_bValuesEightBit, &m_guessedEncoding, nullptr, &m_guessedReading);
    QList<QString> sections;
    for (const SIniKey& key : keys)
        sections.append(TrimBlanks(key.m_strSection).toCaseFolded());
    // Only the first header of a name counts, as in GetString.
    QStringList seen;
    QList<qsizetype> current; // indexes of the keys whose section is the one being read
    SplitLines(text, [&](ELineKind kind, QStringView, QStringView name, QStringView value) {
        if (kind == ELineKind::Section) {
            current.clear();
            const QString folded = name.toString().toCaseFolded();
            if (seen.contains(folded))
                return true;
            seen.append(folded);
            for (qsizetype i = 0; i < keys.size(); ++i) {
                if (sections[i] == folded)
                    current.append(i);
            }
        } else if (kind == ELineKind::Pair) {
            for (const qsizetype i : current) {
                if (!values[i] &&
                    name.compare(TrimBlanks(QStringView(keys[i].m_strKey)), Qt::CaseInsensitive) == 0)
                    values[i] = Unquote(value.toString());
            }
        }
        return true;
    });
    for (std::optional<QString>& value : values) {
        if (value && value->isEmpty())
            value.reset();
    }
    return true;
}

void CBMIniFile::RebuildIndex()
{
    m_sections.clear();
    // Walking backwards leaves the first header of each name in the index.
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
        if (m_lines[i].kind == ELineKind::Section)
            m_sections.insert(m_lines[i].name.toCaseFolded(), i);
    }
}

qsizetype CBMIniFile::FindSection(const QString& section) const
{
    return m_sections.value(TrimBlanks(section).toCaseFolded(), -1);
}

qsizetype CBMIniFile::SectionEnd(qsizetype header) const
{
    qsizetype end = header + 1;
    while (end < m_lines.size() && m_lines[end].kind != ELineKind::Section)
        ++end;
    return end;
}

std::optional<QString> CBMIniFile::GetString(const QString& section, const QString& key,
                                             const QString& defaultValue)
{
    QString result = defaultValue;
    const qsizetype header = Refresh() ? FindSection(section) : -1;
    if (header >= 0) {
        const QString wanted = TrimBlanks(key);
        const qsizetype end = SectionEnd(header);
        for (qsizetype i = header + 1; i < end; ++i) {
            if (m_lines[i].kind == ELineKind::Pair &&
                m_lines[i].name.compare(wanted, Qt::CaseInsensitive) == 0) {
                result = Unquote(m_lines[i].value);
                break;
            }
        }
    }
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

bool CBMIniFile::WriteString(const QString& section, const QString& key, const QString& value, QString* error)
{
    const QString sectionName = TrimBlanks(section), keyName = TrimBlanks(key);
    if (sectionName.isEmpty() || keyName.isEmpty() || HasLineBreak(sectionName) ||
        sectionName.contains(u']') || HasLineBreak(keyName) || keyName.contains(u'=') ||
        keyName.startsWith(u'[') || keyName.startsWith(u';')) {
        if (error)
            *error = QStringLiteral("the section or key name would break the file's lines");
        return false;
    }
    if (!Read(error))
        return false;
    QString flatValue = value;
    flatValue.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    CLine pair{ELineKind::Pair, keyName + u'=' + flatValue, keyName, TrimBlanks(flatValue), true};

    qsizetype header = FindSection(sectionName);
    if (header < 0) {
        m_lines.append({ELineKind::Section, u'[' + sectionName + u']', sectionName, {}, true});
        m_lines.append(pair);
    } else {
        const qsizetype end = SectionEnd(header);
        qsizetype insertAt = header + 1;
        bool replaced = false;
        for (qsizetype i = header + 1; i < end && !replaced; ++i) {
            CLine& line = m_lines[i];
            if (line.kind == ELineKind::Pair && line.name.compare(keyName, Qt::CaseInsensitive) == 0) {
                line.text = line.name + u'=' + flatValue;
                line.value = pair.value;
                line.written = true;
                replaced = true;
            } else if (line.kind != ELineKind::Other || !TrimBlanks(line.text).isEmpty()) {
                insertAt = i + 1; // after the section's last non-blank line
            }
        }
        if (!replaced)
            m_lines.insert(insertAt, pair);
    }
    RebuildIndex();
    if (Save())
        return true;
    if (error)
        *error = m_strError;
    return false;
}

bool CBMIniFile::HoldsText(const QString& text)
{
    if (!Refresh() || !m_bLatin1)
        return true;
    // Latin-1 only stands in for a code page not known: its bytes beyond ASCII may be other
    // letters in the file's own one (cp1251 reads "Köln" as "Kцln").
    if (EightBitEncoding().isEmpty())
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    QByteArray bytes;
    return EncodeEightBit(text, bytes);
}

bool CBMIniFile::EncodeEightBit(const QString& text, QByteArray& bytes) const
{
    // Without a known charset of its own (none named, or one this Qt can't write), Latin-1.
    QByteArray encoding = EightBitEncoding();
    QStringEncoder encoder(encoding.constData());
    if (!encoder.isValid()) {
        encoding = "ISO-8859-1";
        encoder = QStringEncoder(QStringConverter::Latin1);
    }
    bytes = encoder(text);
    QStringDecoder decoder(encoding.constData());
    return QString(decoder(bytes)) == text;
}

QByteArray CBMIniFile::EightBitEncoding() const
{
    const QByteArray encoding = m_bDetect ? m_guessedEncoding : m_legacyEncoding;
    return !encoding.isEmpty() && QStringDecoder(encoding.constData()).isValid() ? encoding : QByteArray();
}

void CBMIniFile::DecodeReadLinesAgain()
{
    if (!EightBitEncoding().isEmpty())
        return;
    QList<qsizetype> read;
    QByteArrayList bytes;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (!m_lines[i].written) {
            read.append(i);
            bytes.append(m_lines[i].text.toLatin1());
        }
    }
    // All the stray bytes of the file together tell its charset better than those of one line.
    const QStringList texts = kestro::DecodeUndeclared(bytes.join('\n'), nullptr).split(u'\n');
    if (texts.size() != read.size())
        return;
    // A section name read anew must not become the name of another section (which it would then
    // hide, or be hidden by): the names keep finding the sections they found.
    QHash<QString, QString> names; // case-folded name as now read -> as read before
    for (const CLine& line : m_lines) {
        if (line.kind == ELineKind::Section)
            names.insert(line.name.toCaseFolded(), line.name.toCaseFolded());
    }
    for (qsizetype i = 0; i < read.size(); ++i) {
        CLine& line = m_lines[read[i]];
        if (!ReadsAsTheLine(line, texts[i]))
            continue;
        if (line.kind == ELineKind::Section) {
            const QString was = line.name.toCaseFolded();
            QString now;
            SplitLines(texts[i], [&now](ELineKind, QStringView, QStringView name, QStringView) {
                now = name.toString().toCaseFolded();
                return false;
            });
            if (names.value(now, was) != was)
                continue;
            names.insert(now, was);
        }
        line.text = texts[i];
    }
}

bool CBMIniFile::ReadsAsTheLine(const CLine& line, const QString& text)
{
    const auto ascii = [](QStringView text) {
        QString kept;
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                kept += c;
        }
        return kept;
    };
    // A multi-byte character that took an ASCII byte, or a byte-order mark the decoder dropped or
    // the reader would, makes it another line.
    if (text.contains(QChar(0xFEFF)) || ascii(text) != ascii(line.text))
        return false;
    ELineKind kind = ELineKind::Other;
    SplitLines(text, [&kind](ELineKind first, QStringView, QStringView, QStringView) {
        kind = first;
        return false;
    });
    if (kind != line.kind)
        return false;
    // So does a character that matches an ASCII letter without regard to case (the Kelvin sign),
    // which could make a key the written one. Blanks beyond ASCII are kept by the reader, so they
    // move nothing.
    return std::none_of(text.begin(), text.end(),
                        [](QChar c) { return c.unicode() >= 0x80 && c.toCaseFolded().unicode() < 0x80; });
}

bool CBMIniFile::Save()
{
    const auto joined = [this] {
        QStringList texts;
        texts.reserve(m_lines.size());
        for (const CLine& line : m_lines)
            texts.append(line.text);
        const QString eol = m_bCrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
        return texts.join(eol) + eol;
    };
    QString text = joined();
    QByteArray bytes;
    bool decodedAgain = false;
    // The file in UTF-8, where the lines that were read keep what they said, never their Latin-1
    // reading; those whose bytes are UTF-8 keep their bytes.
    const auto toUtf8 = [&] {
        DecodeReadLinesAgain();
        decodedAgain = true;
        text = joined();
        bytes = text.toUtf8();
        m_bLatin1 = false;
    };
    if (m_utf16) {
        // With a byte-order mark, which tells the next read the encoding for certain.
        QStringEncoder encoder(*m_utf16, QStringConverter::Flag::WriteBom);
        bytes = encoder(text);
    } else if (m_bLatin1) {
        if (!EncodeEightBit(text, bytes))
            toUtf8();
    } else {
        bytes = text.toUtf8();
    }
    // The next read guesses the encoding from the bytes again. Once a write has replaced the only
    // bytes that were not UTF-8, the rest reads as the UTF-8 it is, or would read as UTF-16; such
    // a file is written in UTF-8, which reads back as written.
    if (m_bLatin1) {
        bool eightBit = false;
        if (Decode(bytes, &eightBit) != text)
            toUtf8();
    }
    // UTF-8 with NULs may have as many on one side as UTF-16 has once the new lines are in; its
    // own byte-order mark keeps the next read from taking it for UTF-16.
    if (!m_utf16 && !m_bLatin1 && bytes.contains('\0') && kestro::Utf16Order(bytes))
        bytes.prepend("\xEF\xBB\xBF");

    // Written beside the file and renamed over it: a failed write leaves the old file whole.
    const QFileInfo info(m_strPath);
    const QString target = info.isSymLink() ? info.canonicalFilePath() : m_strPath;
    // A link to nothing has no file to write beside: its name alone would put the copy elsewhere.
    if (target.isEmpty()) {
        m_strError = QStringLiteral("it is a link to nothing");
        m_bParsed = false;
        return false;
    }
    if (!kestro::WriteFileWhole(target, bytes, kestro::EWholeFile::Replace, &m_strError)) {
        // What is kept in memory is read again from the file as it stayed.
        m_bParsed = false;
        return false;
    }
    m_stamp = Stamp();
    // The lines' keys and values are read again with their new text.
    if (decodedAgain)
        m_bParsed = false;
    return true;
}

bool CBMIniFile::GetSectionNames(QStringList& names)
{
    if (!Refresh() || !m_stamp.exists || m_stamp.size == 0)
        return false;
    bool any = false;
    for (const CLine& line : m_lines) {
        if (line.kind == ELineKind::Section) {
            names.append(line.name);
            any = true;
        }
    }
    return any;
}

bool CBMIniFile::GetSection(const QString& section, QList<CBMIniPair>& pairs)
{
    if (!Refresh() || !m_stamp.exists || m_stamp.size == 0)
        return false;
    const qsizetype header = FindSection(section);
    if (header < 0)
        return false;
    bool any = false;
    const qsizetype end = SectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == ELineKind::Pair || m_lines[i].kind == ELineKind::Bare) {
            pairs.append({m_lines[i].name, m_lines[i].value});
            any = true;
        }
    }
    return any;
}

int CBMIniFile::GetItemCount()
{
    if (!Refresh())
        return 0;
    int count = 0;
    bool inSection = false;
    for (const CLine& line : m_lines) {
        if (line.kind == ELineKind::Section)
            inSection = true;
        else if (inSection && (line.kind == ELineKind::Pair || line.kind == ELineKind::Bare))
            ++count;
    }
    return count;
}
