// INI files of any bytes: every read ends, and a write of one key leaves every other section as
// it was read: the same names, keys and values, in the same text, or where the write leaves a
// file that was read as Latin-1 (for its stray bytes) in UTF-8, read as what their bytes say.
#include "foundation/util/BMIniFile.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

const QString kSection = QStringLiteral("Fuzz Written Section");

// Whether the file is read as Latin-1, which gives its bytes back as they are.
bool ReadAsLatin1(const QString& path)
{
    CBMIniFile ini(path);
    QList<std::optional<QString>> values;
    return ini.ReadValues({}, values, nullptr) && ini.ReadValuesEightBit();
}

// The text with each run of characters beyond ASCII as one mark: what reading its bytes in
// another charset leaves as it was.
QString Shape(const QString& text)
{
    QString shape;
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            shape += c;
        else if (!shape.endsWith(QChar(0xFFFF)))
            shape += QChar(0xFFFF);
    }
    return shape;
}

QList<QPair<QString, QList<CBMIniPair>>> Sections(const QString& path)
{
    CBMIniFile ini(path);
    QStringList names;
    ini.GetSectionNames(names);
    QList<QPair<QString, QList<CBMIniPair>>> sections;
    for (const QString& name : names) {
        QList<CBMIniPair> pairs;
        ini.GetSection(name, pairs);
        if (name.compare(kSection, Qt::CaseInsensitive) != 0)
            sections.append({name, pairs});
    }
    return sections;
}

// latin1ToUtf8: the file was read as Latin-1 before the write and as UTF-8 after it. Its lines
// then keep their bytes, which read as the UTF-8 they are, or, where the write had to encode the
// file anew, their stray bytes are decoded in the charset they tell: either way every ASCII
// character stays where it was, and so does every run of other characters.
bool Same(const QList<QPair<QString, QList<CBMIniPair>>>& a,
          const QList<QPair<QString, QList<CBMIniPair>>>& b, bool latin1ToUtf8)
{
    const auto same = [latin1ToUtf8](const QString& before, const QString& after) {
        return before == after || (latin1ToUtf8 && Shape(before) == Shape(after));
    };
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!same(a[i].first, b[i].first) || a[i].second.size() != b[i].second.size())
            return false;
        for (qsizetype j = 0; j < a[i].second.size(); ++j) {
            if (!same(a[i].second[j].m_strKey, b[i].second[j].m_strKey) ||
                !same(a[i].second[j].m_strValue, b[i].second[j].m_strValue))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzzsupport::WriteTempFile(data, size, QStringLiteral("fuzz.ini"));
    const auto before = Sections(path);
    const bool latin1 = ReadAsLatin1(path);
    {
        CBMIniFile ini(path);
        ini.GetItemCount();
        ini.GetString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"));
        fuzzsupport::Expect(ini.WriteString(kSection, QStringLiteral("Key"), QStringLiteral("written value")),
                            "a plain key could not be written");
    }
    CBMIniFile ini(path);
    fuzzsupport::Expect(ini.GetString(kSection, QStringLiteral("key")) == QStringLiteral("written value"),
                        "the written value reads otherwise");
    fuzzsupport::Expect(Same(before, Sections(path), latin1 && !ReadAsLatin1(path)),
                        "a write changed another section");
    return 0;
}
