#include "foundation/util/BMIniFile.h"
#include "foundation/util/CharsetDetect.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

using testsupport::CTempDir;

namespace {

class IniFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_dir.FilePath("sample.ini");
        ASSERT_TRUE(QFile::copy(testsupport::DataPath("util/sample.ini"), m_path));
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        m_ini.SetFileName(m_path);
    }

    CTempDir m_dir;
    QString m_path;
    CBMIniFile m_ini;
};

} // namespace

TEST_F(IniFileTest, ReadsValues)
{
    struct Case
    {
        const char* section;
        const char* key;
        const char* defaultValue;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"User Menu0", "Menu_Name", "", "Top"},
        {"user MENU0", "menu_type", "", "TOPLEVEL"}, // names ignore case, blanks trimmed
        {"User Menu0", "Item1", "", "spaced value"},
        {"User Menu0", "key", "", "a=b"},
        {"User Menu0", "Quoted", "", "inner text"},
        {"User Menu0", "missing", "", std::nullopt}, // missing key, empty default
        {"User Menu0", "missing", "x", "x"},
        {"Missing", "Menu_Name", "x", "x"},
        {"User Menu1", "Menu_Name", "", std::nullopt},  // empty value
        {"User Menu1", "Menu_Name", "x", std::nullopt}, // found, so the default does not apply
        {"User Menu0", "no equals sign here", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, m_ini.GetString(c.section, c.key, c.defaultValue)) << c.section << "/" << c.key;
}

TEST_F(IniFileTest, SectionsAndPairs)
{
    QStringList names{"kept"};
    ASSERT_TRUE(m_ini.GetSectionNames(names));
    EXPECT_EQ((QStringList{"kept", "User Menu0", "user menu1", "USER MENU0"}), names);

    QList<CBMIniPair> pairs;
    ASSERT_TRUE(m_ini.GetSection("user menu0", pairs));
    QStringList got;
    for (const CBMIniPair& pair : pairs)
        got << pair.m_strKey + "|" + pair.m_strValue;
    EXPECT_EQ((QStringList{"Menu_Name|Top", "Menu_Type|TOPLEVEL",
                           "Item0|Home,http://a.example/?q=1,03-Mar-065 08:05:09", "Item1|spaced value",
                           "|no equals sign here", "Quoted|\"inner text\"", "key|a=b"}),
              got);
    EXPECT_FALSE(m_ini.GetSection("Missing", pairs));
    EXPECT_EQ(10, m_ini.GetItemCount());
}

TEST_F(IniFileTest, WriteReplacesInPlaceAndKeepsOtherLines)
{
    ASSERT_TRUE(m_ini.WriteString("USER MENU0", "ITEM1", "new"));
    ASSERT_TRUE(m_ini.WriteString("user menu1", "Item1", "added"));
    ASSERT_TRUE(m_ini.WriteString("New Section", "URL", "http://c.example/\r\n[Injected]"));
    EXPECT_FALSE(m_ini.WriteString("Bad]", "k", "v"));
    EXPECT_FALSE(m_ini.WriteString("S", "k=v", "v"));

    const QByteArray bytes = testsupport::ReadFile(m_path);
    EXPECT_TRUE(bytes.contains("; Mosaic-style hotlist used by the INI tests\r\n[User Menu0]\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nItem1=new\r\nno equals sign here\r\n"));
    EXPECT_TRUE(bytes.contains("Item0=Sub,http://b.example/\r\nItem1=added\r\n[USER MENU0]"));
    EXPECT_TRUE(bytes.endsWith("[New Section]\r\nURL=http://c.example/ [Injected]\r\n"));

    // A second object reads what the first wrote; the first sees a change made by the second.
    CBMIniFile other(m_path);
    EXPECT_EQ(std::optional<QString>("new"), other.GetString("User Menu0", "Item1"));
    ASSERT_TRUE(other.WriteString("User Menu0", "Item1", "from other"));
    EXPECT_EQ(std::optional<QString>("from other"), m_ini.GetString("User Menu0", "Item1"));
    QStringList names;
    m_ini.GetSectionNames(names);
    EXPECT_FALSE(names.contains("Injected"));
}

TEST(IniFileMissingTest, WriteCreatesTheFile)
{
    CTempDir dir;
    CBMIniFile ini(dir.FilePath("Site.url"));
    QStringList names;
    EXPECT_FALSE(ini.GetSectionNames(names));
    QList<CBMIniPair> pairs;
    EXPECT_FALSE(ini.GetSection("InternetShortcut", pairs));
    EXPECT_EQ(0, ini.GetItemCount());

    ASSERT_TRUE(ini.WriteString("InternetShortcut", "URL", "http://a.example/ü"));
    EXPECT_EQ(QByteArray("[InternetShortcut]\nURL=http://a.example/\xc3\xbc\n"),
              testsupport::ReadFile(dir.FilePath("Site.url")));
    EXPECT_EQ(std::optional<QString>("http://a.example/ü"),
              CBMIniFile(dir.FilePath("Site.url")).GetString("internetshortcut", "url"));

    testsupport::WriteFile(dir.FilePath("empty.ini"), "");
    EXPECT_FALSE(CBMIniFile(dir.FilePath("empty.ini")).GetSectionNames(names));
    EXPECT_FALSE(CBMIniFile().SetFileName({}));
    EXPECT_FALSE(CBMIniFile(dir.FilePath("no/such/dir.ini")).WriteString("s", "k", "v"));
}

// A rewrite takes the file's place whole: the file keeps its mode, a link stays a link to the
// rewritten file, nothing is left beside them, and a write that can't be made gives the system's
// reason.
TEST(IniFileMissingTest, ARewriteKeepsModeAndLinkAndLeavesNothingBeside)
{
    CTempDir dir;
    const QString path = dir.FilePath("Site.url");
    const QString link = dir.FilePath("Link.url");
    ASSERT_TRUE(
        testsupport::WriteFile(path, "[InternetShortcut]\r\nURL=http://old.test/\r\nIconIndex=0\r\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(path, link));
    for (const QString& name : {path, link}) {
        SCOPED_TRACE(qPrintable(name));
        QString error;
        ASSERT_TRUE(
            CBMIniFile(name).WriteString("InternetShortcut", "URL", "http://new.test/" + name, &error))
            << qPrintable(error);
        EXPECT_EQ(testsupport::ReadFile(path),
                  "[InternetShortcut]\r\nURL=http://new.test/" + name.toUtf8() + "\r\nIconIndex=0\r\n");
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{"Link.url", "Site.url"}));
    }
    QString error;
    EXPECT_FALSE(CBMIniFile(dir.FilePath("no/such/dir.ini")).WriteString("s", "k", "v", &error));
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

// A link to nothing is refused: its copy is made nowhere, neither beside the link nor in the
// folder the program runs in.
TEST(IniFileMissingTest, AWriteThroughALinkToNothingFailsAndLeavesNothing)
{
    CTempDir dir;
    const QString link = dir.FilePath("Gone.url");
    ASSERT_TRUE(QFile::link(dir.FilePath("missing/Site.url"), link));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.Path()));
    QString error;
    const bool written = CBMIniFile(link).WriteString("InternetShortcut", "URL", "http://new.test/", &error);
    const QStringList left =
        QDir(dir.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    ASSERT_TRUE(QDir::setCurrent(before));
    EXPECT_FALSE(written);
    EXPECT_EQ(error, QStringLiteral("it is a link to nothing"));
    EXPECT_EQ(left, QStringList{"Gone.url"});
}

TEST(IniFileMissingTest, Latin1FileStaysLatin1)
{
    CTempDir dir;
    const QString path = dir.FilePath("old.hot");
    testsupport::WriteFile(path, "[Menu]\nName=Caf\xe9\n");
    CBMIniFile ini(path);
    EXPECT_EQ(std::optional<QString>(QString::fromUtf8("Café")), ini.GetString("Menu", "Name"));
    ASSERT_TRUE(ini.WriteString("Menu", "Other", "x"));
    EXPECT_EQ(QByteArray("[Menu]\nName=Caf\xe9\nOther=x\n"), testsupport::ReadFile(path));
}

// The encoding is guessed from the bytes at every read: a write that replaces the only bytes that
// were not UTF-8 must not make the rest read otherwise (here a byte-order mark read as Latin-1,
// which as UTF-8 would turn the first line into a section of the same name).
TEST(IniFileMissingTest, AWriteKeepsWhatTheOtherLinesMean)
{
    CTempDir dir;
    const QString path = dir.FilePath("Site.url");
    testsupport::WriteFile(path, "\xef\xbb\xbf[internetshortcut]\nurl = http://old.test/\xc3\xa9\n"
                                 "[InternetShortcut]\nURL=t\x91\x91hird\n");
    CBMIniFile ini(path);
    QStringList before;
    ASSERT_TRUE(ini.GetSectionNames(before));
    EXPECT_EQ(QStringList{"InternetShortcut"}, before);

    ASSERT_TRUE(ini.WriteString("InternetShortcut", "URL", "http://new.test/"));
    CBMIniFile again(path);
    EXPECT_EQ(std::optional<QString>("http://new.test/"), again.GetString("InternetShortcut", "URL"));
    QStringList after;
    ASSERT_TRUE(again.GetSectionNames(after));
    EXPECT_EQ(before, after);
    QList<CBMIniPair> first;
    ASSERT_TRUE(again.GetSection("InternetShortcut", first));
    EXPECT_EQ(1, first.size());
}

// A file in a code page keeps its other lines as they were written: byte for byte while the page
// holds what is written, and as text when the write must put the file into UTF-8.
TEST(IniFileMissingTest, AWriteTheCodePageCantHoldKeepsTheOtherLinesText)
{
    CTempDir dir;
    const QString path = dir.FilePath("desktop.ini");
    const QString text = QStringLiteral("[Desktop]\r\nFolder=C:\\Users\\Пользователи Иван\\Рабочий стол\r\n"
                                        "; Ярлык для Ивана\r\nName=Иван\r\n");
    const QByteArray before = QStringEncoder("windows-1251").encode(text);
    const struct
    {
        QString value;
        QByteArray after;
    } cases[] = {
        {QStringLiteral("plain"), before + "Title=plain\r\n"},
        {QStringLiteral("北京"), (text + QStringLiteral("Title=北京\r\n")).toUtf8()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.value));
        ASSERT_TRUE(testsupport::WriteFile(path, before));
        CBMIniFile ini(path);
        EXPECT_EQ(ini.HoldsText(c.value), c.value == QStringLiteral("plain"));
        ASSERT_TRUE(ini.WriteString("Desktop", "Title", c.value));
        EXPECT_EQ(testsupport::ReadFile(path), c.after);
        EXPECT_EQ(ini.GetString("Desktop", "Title"), std::optional<QString>(c.value));
    }
}

// A UTF-8 file with a stray byte of another code page is read as Latin-1, which keeps its bytes;
// a write that replaces the stray byte leaves a file that reads as UTF-8, and the other lines keep
// their bytes, so they read as the text they were written as.
TEST(IniFileMissingTest, AWriteThatLeavesOnlyUtf8KeepsTheOtherLinesBytes)
{
    CTempDir dir;
    const QString path = dir.FilePath("Mixed.url");
    const QString lines[] = {
        QStringLiteral("IconFile=C:\\Users\\Müller\\icon.ico"),
        QStringLiteral("Name=voilà"),
        QStringLiteral("Title=10\u00A0km"),
        // Blanks beyond ASCII are no blanks to the reader, at a value's ends too.
        QStringLiteral("Unit=km\u00A0"),
        QStringLiteral("Gap=\u2003x"),
        QStringLiteral("; Straße"),
        QStringLiteral("[Größe]"),
        QStringLiteral("Kind=Ärger"),
    };
    QByteArray rest;
    for (const QString& line : lines)
        rest += line.toUtf8() + "\r\n";
    const QByteArray before = "[InternetShortcut]\r\nURL=http://a.test/caf\xe9\x92s\r\n" + rest;
    ASSERT_TRUE(testsupport::WriteFile(path, before));
    CBMIniFile ini(path);
    EXPECT_TRUE(ini.HoldsText("http://new.test/"));
    ASSERT_TRUE(ini.WriteString("InternetShortcut", "URL", "http://new.test/"));
    EXPECT_EQ(testsupport::ReadFile(path), "[InternetShortcut]\r\nURL=http://new.test/\r\n" + rest);
    CBMIniFile again(path);
    EXPECT_EQ(again.GetString("InternetShortcut", "URL"), std::optional<QString>("http://new.test/"));
    EXPECT_EQ(again.GetString("InternetShortcut", "IconFile"),
              std::optional<QString>(QStringLiteral("C:\\Users\\Müller\\icon.ico")));
    EXPECT_EQ(again.GetString("InternetShortcut", "Name"), std::optional<QString>(QStringLiteral("voilà")));
    EXPECT_EQ(again.GetString("InternetShortcut", "Title"),
              std::optional<QString>(QStringLiteral("10\u00A0km")));
    EXPECT_EQ(again.GetString("InternetShortcut", "Unit"),
              std::optional<QString>(QStringLiteral("km\u00A0")));
    EXPECT_EQ(again.GetString("InternetShortcut", "Gap"), std::optional<QString>(QStringLiteral("\u2003x")));
    EXPECT_EQ(again.GetString("Größe", "Kind"), std::optional<QString>(QStringLiteral("Ärger")));
}

// Names that match others without regard to case only once their bytes read as UTF-8 ("[Ä]" and
// "[ä]", the Kelvin sign and "K"): a write that leaves the file in UTF-8 keeps each name finding
// its own section or value, and the written value reads back.
TEST(IniFileMissingTest, NamesThatMatchOnceReadAsUtf8KeepFindingTheirOwn)
{
    const struct
    {
        const char* what;
        QByteArray bytes;
        QStringList values; // of every pair, in file order, once written
    } cases[] = {
        {"sections",
         QStringLiteral("[Ä]\r\nA=1\r\n[ä]\r\nB=2\r\n").toUtf8() + "[S]\r\nKey=x\x92\r\n",
         {"1", "2", "new"}},
        {"keys", QStringLiteral("[S]\r\n\u212Aey=old\r\n").toUtf8() + "Key=x\x92\r\n", {"old", "new"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        const QString path = dir.FilePath("Names.ini");
        ASSERT_TRUE(testsupport::WriteFile(path, c.bytes));
        CBMIniFile ini(path);
        ASSERT_TRUE(ini.WriteString("S", "Key", "new"));
        CBMIniFile again(path);
        EXPECT_EQ(again.GetString("S", "Key"), std::optional<QString>("new"));
        QStringList names;
        ASSERT_TRUE(again.GetSectionNames(names));
        QStringList values;
        for (const QString& name : names) {
            QList<CBMIniPair> section;
            ASSERT_TRUE(again.GetSection(name, section));
            for (const CBMIniPair& pair : section)
                values << pair.m_strValue;
        }
        EXPECT_EQ(values, c.values);
    }
}

// A UTF-8 file with a few NULs may look like UTF-16 once a write has added its ASCII lines; the
// write must read back as what was written, and not as UTF-16.
TEST(IniFileMissingTest, AWriteToUtf8WithNulsReadsBackAsWritten)
{
    CTempDir dir;
    const QString path = dir.FilePath("Nuls.url");
    testsupport::WriteFile(path, QByteArray("\0\0\0/\0b\0", 7));
    CBMIniFile ini(path);
    ASSERT_TRUE(ini.WriteString("InternetShortcut", "URL", "http://written.test/a page?q=1"));
    const QByteArray bytes = testsupport::ReadFile(path);
    // Its own byte-order mark, where it needs one, keeps it from reading as UTF-16.
    EXPECT_FALSE(kestro::DecodeUtf16(bytes).has_value()) << bytes.toHex().constData();
    CBMIniFile again(path);
    EXPECT_EQ(std::optional<QString>("http://written.test/a page?q=1"),
              again.GetString("InternetShortcut", "URL"));
    // The mark changes nothing that was there: written again, the file is the same.
    ASSERT_TRUE(again.WriteString("InternetShortcut", "URL", "http://written.test/a page?q=1"));
    EXPECT_EQ(bytes, testsupport::ReadFile(path));
}

namespace {

// The text in UTF-16 of the byte order the mark gives, the mark first.
QByteArray Utf16(const char* mark, const char* text)
{
    QStringEncoder encoder(QByteArray(mark) == "\xFF\xFE" ? QStringConverter::Utf16LE
                                                          : QStringConverter::Utf16BE);
    return QByteArray(mark) + encoder.encode(QString::fromUtf8(text));
}

} // namespace

// Line ends and marks as other programs leave them: each file's URL and what a write makes of it.
TEST(IniFileMissingTest, LineEndsAndByteOrderMarksOfOtherPrograms)
{
    struct SCase
    {
        const char* name;
        QByteArray bytes;
        const char* url;
        QByteArray afterWrite;
    };
    const QList<SCase> cases = {
        {"CR only (old Mac files)", "[InternetShortcut]\rURL=http://cr.test/\rIconIndex=0\r",
         "http://cr.test/", "[InternetShortcut]\r\nURL=http://new.test/\r\nIconIndex=0\r\n"},
        {"mixed", "[InternetShortcut]\r\nA=1\rURL=http://mixed.test/\n", "http://mixed.test/",
         "[InternetShortcut]\r\nA=1\r\nURL=http://new.test/\r\n"},
        {"two byte-order marks", "\xef\xbb\xbf\xef\xbb\xbf[InternetShortcut]\r\nURL=http://bom.test/\r\n",
         "http://bom.test/", "[InternetShortcut]\r\nURL=http://new.test/\r\n"},
        {"a mark on a line of its own",
         "\xef\xbb\xbf\r\n\xef\xbb\xbf [InternetShortcut]\nURL=http://own.test/\n", "http://own.test/",
         "\r\n [InternetShortcut]\r\nURL=http://new.test/\r\n"},
        // As PowerShell's Out-File writes them; written back in the same form.
        {"UTF-16LE with its mark", Utf16("\xFF\xFE", "[InternetShortcut]\r\nURL=http://le.test/\r\n"),
         "http://le.test/", Utf16("\xFF\xFE", "[InternetShortcut]\r\nURL=http://new.test/\r\n")},
        {"UTF-16BE with its mark", Utf16("\xFE\xFF", "[InternetShortcut]\r\nURL=http://be.test/\r\n"),
         "http://be.test/", Utf16("\xFE\xFF", "[InternetShortcut]\r\nURL=http://new.test/\r\n")},
    };
    CTempDir dir;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.FilePath("case.url");
        ASSERT_TRUE(testsupport::WriteFile(path, c.bytes));
        CBMIniFile ini(path);
        EXPECT_EQ(std::optional<QString>(QString::fromUtf8(c.url)), ini.GetString("InternetShortcut", "URL"));
        ASSERT_TRUE(ini.WriteString("InternetShortcut", "URL", "http://new.test/"));
        EXPECT_EQ(c.afterWrite, testsupport::ReadFile(path));
        QStringList names;
        ASSERT_TRUE(CBMIniFile(path).GetSectionNames(names));
        EXPECT_EQ(QStringList{"InternetShortcut"}, names);
    }
}

// Only a regular file is read, without blocking and up to the bound; the reason is given.
TEST(IniFileMissingTest, WhatIsNoRegularFileOrTooLargeIsNotRead)
{
    CTempDir dir;
    const QString fifo = dir.FilePath("fifo.url");
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(fifo).constData(), 0600));
    const QString zero = dir.FilePath("zero.url");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString large = dir.FilePath("large.url");
    ASSERT_TRUE(
        testsupport::WriteFile(large, "[InternetShortcut]\nURL=http://large.test/" + QByteArray(100, 'x')));
    struct SCase
    {
        QString path;
        const char* reason;
    };
    for (const SCase& c : {SCase{fifo, "not a regular file"}, SCase{zero, "not a regular file"},
                           SCase{large, "larger than 64 bytes"}}) {
        SCOPED_TRACE(c.path.toStdString());
        CBMIniFile ini(c.path);
        ini.SetMaxFileSize(64);
        QString error;
        EXPECT_FALSE(ini.Read(&error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_EQ(std::nullopt, ini.GetString("InternetShortcut", "URL"));
        EXPECT_FALSE(ini.WriteString("InternetShortcut", "URL", "http://new.test/"));
    }
    QString error;
    EXPECT_TRUE(CBMIniFile(dir.FilePath("missing.url")).Read(&error));
    EXPECT_TRUE(QFileInfo(zero).isSymLink());
}

TEST(IniFileReadOnceTest, KeepsWhatWasReadOnceAndReadsAFileOfTheBoundWhole)
{
    CTempDir dir;
    const QString path = dir.FilePath("once.url");
    const QByteArray file = "[InternetShortcut]\nURL=http://first.test/\n";
    ASSERT_TRUE(testsupport::WriteFile(path, file));
    CBMIniFile ini(path);
    ini.SetMaxFileSize(file.size());
    ini.SetReadOnce(true);
    ASSERT_TRUE(ini.Read(nullptr));
    ASSERT_TRUE(testsupport::WriteFile(path, "[InternetShortcut]\nURL=http://second.test/\n"));
    EXPECT_EQ(QStringLiteral("http://first.test/"), ini.GetString("InternetShortcut", "URL"));
    // Without it, a change on disk is read again.
    CBMIniFile fresh(path);
    ASSERT_TRUE(fresh.Read(nullptr));
    ASSERT_TRUE(testsupport::WriteFile(path, file));
    EXPECT_EQ(QStringLiteral("http://first.test/"), fresh.GetString("InternetShortcut", "URL"));
}

// The one-pass read of a few keys gives what GetString gives, first sections and keys winning.
TEST_F(IniFileTest, ReadValuesGivesWhatGetStringGives)
{
    const QList<SIniKey> keys = {{"User Menu0", "Menu_Name"}, {"user MENU0", " menu_type "},
                                 {"User Menu0", "Item1"},     {"User Menu0", "key"},
                                 {"User Menu0", "Quoted"},    {"User Menu0", "missing"},
                                 {"Missing", "Menu_Name"},    {"User Menu1", "Menu_Name"},
                                 {"User Menu1", "Item0"},     {"User Menu0", "no equals sign here"}};
    QList<std::optional<QString>> values;
    QString error;
    ASSERT_TRUE(CBMIniFile(m_path).ReadValues(keys, values, &error)) << error.toStdString();
    ASSERT_EQ(keys.size(), values.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        EXPECT_EQ(m_ini.GetString(keys[i].m_strSection, keys[i].m_strKey), values[i])
            << keys[i].m_strSection.toStdString() << "/" << keys[i].m_strKey.toStdString();
    EXPECT_EQ(std::optional<QString>("Top"), values[0]);
}

TEST(IniFileMissingTest, ReadValuesKeepsTheLineRulesAndRefusals)
{
    CTempDir dir;
    const QString path = dir.FilePath("case.url");
    const QList<QByteArray> files = {
        "[InternetShortcut]\rURL=http://cr.test/\rIconIndex=0\r",
        "[InternetShortcut]\r\nA=1\rURL=http://mixed.test/\n",
        "\xef\xbb\xbf\xef\xbb\xbf[InternetShortcut]\r\nURL=http://bom.test/\r\n",
        "\xef\xbb\xbf\r\n\xef\xbb\xbf [InternetShortcut]\nURL=http://own.test/\n",
        "[InternetShortcut.W]\nURL=+AGEAYg-\n[InternetShortcut]\nURL=\"caf\xe9\"\n[internetshortcut]\nURL="
        "no\n",
    };
    const QList<SIniKey> keys = {{"InternetShortcut", "URL"}, {"InternetShortcut.W", "URL"}};
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.toStdString());
        ASSERT_TRUE(testsupport::WriteFile(path, bytes));
        QList<std::optional<QString>> values;
        ASSERT_TRUE(CBMIniFile(path).ReadValues(keys, values, nullptr));
        CBMIniFile ini(path);
        EXPECT_EQ(ini.GetString("InternetShortcut", "URL"), values[0]);
        EXPECT_EQ(ini.GetString("InternetShortcut.W", "URL"), values[1]);
        EXPECT_TRUE(values[0].has_value());
    }
    const QString fifo = dir.FilePath("fifo.url");
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(fifo).constData(), 0600));
    QList<std::optional<QString>> values;
    QString error;
    EXPECT_FALSE(CBMIniFile(fifo).ReadValues(keys, values, &error));
    EXPECT_TRUE(error.contains(QLatin1String("not a regular file"))) << error.toStdString();
    CBMIniFile large(path);
    large.SetMaxFileSize(8);
    EXPECT_FALSE(large.ReadValues(keys, values, &error));
    EXPECT_TRUE(error.contains(QLatin1String("larger than 8 bytes"))) << error.toStdString();
    EXPECT_TRUE(CBMIniFile(dir.FilePath("missing.url")).ReadValues(keys, values, &error));
    EXPECT_EQ((QList<std::optional<QString>>{std::nullopt, std::nullopt}), values);
}
