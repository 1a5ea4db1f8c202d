#pragma once
// INI files with the rules of the Windows private-profile functions that the hotlist and
// Internet shortcut formats rely on: section and key names ignore case and the first match
// wins; blanks around keys and values are trimmed; lines end in CRLF or LF; a ";" line is a
// comment; a write creates the file, the section or the key, or replaces the value in place and
// keeps every other line. Lines end in CR LF, LF or a lone CR (old Mac files); byte-order marks
// before the first section header are dropped. The file is parsed once and kept until it changes
// on disk, so reading thousands of keys costs one parse. Only a regular file is read, opened
// without blocking and up to a size bound. UTF-16 (with a byte-order mark, or known by its NULs;
// written back with a mark), UTF-8, or Latin-1 (or the detected charset, when asked) for files
// that are not valid UTF-8.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <optional>

struct SIniKey
{
    QString m_strSection;
    QString m_strKey;
};

struct CBMIniPair
{
    QString m_strKey;
    QString m_strValue;
};

class CBMIniFile final
{
public:
    explicit CBMIniFile(const QString& path = {});

    // A file that is not valid UTF-8 is read, and written back, in this encoding instead of
    // Latin-1 (for a format whose old files came in another 8-bit encoding).
    void SetLegacyEncoding(const QByteArray& encoding);
    // A file that is not valid UTF-8 is read, and written back, in the charset detected for it
    // instead (for a format whose old files came in no one encoding).
    void SetDetectEncoding(bool detect);
    // How the last read decoded a file that was not UTF-8, for the user: the charset detected, or
    // "UTF-8; 1 word in it was in windows-1252" for UTF-8 with stray bytes; empty when the file was UTF-8
    // or nothing was detected.
    QByteArray GetGuessedReading() const { return m_guessedReading; }
    // False for an empty path.
    bool SetFileName(const QString& path);
    // A larger file is not read (the reads find nothing, a write is refused).
    void SetMaxFileSize(qint64 bytes) { m_nMaxBytes = bytes; }
    // Once read, the file is not looked at again: for a reader that reads a file once and lets
    // it go, which then costs no further look at the disk for each key.
    void SetReadOnce(bool once) { m_bReadOnce = once; }
    // Reads the file once for the values of a few keys (as GetString gives them, none when
    // empty), keeping none of its lines: for a reader that needs a couple of keys and lets the
    // file go. False with the reason when it is there but can't be read.
    bool ReadValues(const QList<SIniKey>& keys, QList<std::optional<QString>>& values, QString* error);
    // Whether the file ReadValues last read was not UTF-8 and was read in the 8-bit encoding.
    bool ReadValuesEightBit() const { return m_bValuesEightBit; }
    // Reads the file when it changed; false with the reason when it is there but can't be read
    // (a missing file reads as an empty one).
    bool Read(QString* error);

    // The value (outer quotes removed) or the default; none when that text is empty.
    std::optional<QString> GetString(const QString& section, const QString& key,
                                     const QString& defaultValue = {});
    // Line breaks in the value become blanks; a section or key that would break the line
    // structure is refused. The file takes the new text whole or keeps its bytes: false with the
    // reason (the system's, when the file could not be written).
    bool WriteString(const QString& section, const QString& key, const QString& value,
                     QString* error = nullptr);
    // Whether a write of the text keeps the file in its encoding and reads back as the text in it:
    // UTF-8 and UTF-16 hold every text, a known 8-bit encoding only its own characters, and an
    // 8-bit file whose code page is not known (read as Latin-1) only ASCII. A write of a text
    // its encoding can't hold at all turns the file into UTF-8, its other lines keeping their
    // text in the charset their bytes tell.
    bool HoldsText(const QString& text);
    // Append in file order; false when the file is missing or empty or has nothing to give.
    bool GetSectionNames(QStringList& names);
    bool GetSection(const QString& section, QList<CBMIniPair>& pairs);
    // key=value lines over all sections.
    int GetItemCount();

private:
    enum class ELineKind
    {
        Other,
        Section,
        Pair,
        Bare
    };
    struct CLine
    {
        ELineKind kind = ELineKind::Other;
        QString text;
        QString name; // section name or key
        QString value;
        bool written = false; // made or changed by a write since the file was read
    };
    struct CFileStamp
    {
        bool exists = false;
        qint64 size = -1;
        qint64 modifiedNs = -1;
        quint64 inode = 0;
        int error = 0; // errno of a stat that failed other than for a missing file
        bool operator==(const CFileStamp&) const = default;
    };

    bool Refresh();
    // Without a stamp the file is not looked at beforehand.
    bool Load(const CFileStamp* stamp, QByteArray& bytes);
    // The text of the bytes: UTF-16, UTF-8, or the 8-bit encoding when they are not valid UTF-8;
    // guessed: the charset detected (when detection is on, or UTF-16 without a mark); utf16: the
    // byte order of UTF-16 text; reading: how a guessed text was read (see GetGuessedReading).
    QString Decode(const QByteArray& bytes, bool* eightBit, QByteArray* guessed = nullptr,
                   std::optional<QStringConverter::Encoding>* utf16 = nullptr,
                   QByteArray* reading = nullptr) const;
    void Parse(const QByteArray& bytes);
    // Calls onLine(kind, raw text, name, value) for each line until it returns false.
    template <typename F> static void SplitLines(const QString& text, F&& onLine);
    void RebuildIndex();
    qsizetype FindSection(const QString& section) const;
    qsizetype SectionEnd(qsizetype header) const;
    // The 8-bit encoding the file is read and written in; empty for the Latin-1 stand-in.
    QByteArray EightBitEncoding() const;
    // The text in the 8-bit encoding; false when the bytes would not read back as the text.
    bool EncodeEightBit(const QString& text, QByteArray& bytes) const;
    // Lines read as the Latin-1 stand-in and not written since, decoded again in the charset
    // their bytes tell together, for a file that must now be written in UTF-8.
    void DecodeReadLinesAgain();
    // Whether the text, decoded again from the line's bytes, is read as the same line: its kind,
    // and its sections, keys and values in the same places.
    static bool ReadsAsTheLine(const CLine& line, const QString& text);
    bool Save();
    CFileStamp Stamp() const;

    QString m_strPath;
    QList<CLine> m_lines;
    QHash<QString, qsizetype> m_sections; // case-folded name -> first header line
    CFileStamp m_stamp;
    bool m_bParsed = false;
    bool m_bReadOnce = false;
    bool m_bCrLf = false;
    bool m_bLatin1 = false; // the file is in the 8-bit encoding: Latin-1 or m_legacyEncoding
    std::optional<QStringConverter::Encoding> m_utf16; // the file is UTF-16 in this byte order
    bool m_bValuesEightBit = false;
    QByteArray m_legacyEncoding;
    qint64 m_nMaxBytes = qint64(64) << 20;
    QString m_strError;
    bool m_bDetect = false;
    QByteArray m_guessedEncoding;
    QByteArray m_guessedReading;
};
