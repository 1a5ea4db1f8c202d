// INI files of any bytes: every read ends, and a write of one key leaves every other section as
// it was read.
#include "foundation/util/BMIniFile.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

const QString kSection = QStringLiteral("Fuzz Written Section");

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

bool Same(const QList<QPair<QString, QList<CBMIniPair>>>& a,
          const QList<QPair<QString, QList<CBMIniPair>>>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].first != b[i].first || a[i].second.size() != b[i].second.size())
            return false;
        for (qsizetype j = 0; j < a[i].second.size(); ++j) {
            if (a[i].second[j].m_strKey != b[i].second[j].m_strKey ||
                a[i].second[j].m_strValue != b[i].second[j].m_strValue)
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
    fuzzsupport::Expect(Same(Sections(path), before), "a write changed another section");
    return 0;
}
