#include "foundation/util/CharsetDetect.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Text as another program wrote it: each piece in the charset it names.
QByteArray Written(const std::vector<std::pair<const char*, QString>>& pieces)
{
    QByteArray bytes;
    for (const auto& [charset, text] : pieces) {
        QStringEncoder encoder(charset);
        bytes += QByteArray(encoder.encode(text));
        EXPECT_FALSE(encoder.hasError()) << charset;
    }
    return bytes;
}

struct SDecodeCase
{
    std::string what;
    QByteArray bytes;
    QString text;
    // What the reading says; "*" where only the text is checked.
    QByteArray reading;
};

void ExpectDecoded(const std::vector<SDecodeCase>& cases)
{
    for (const SDecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray reading = "?";
        const QString decoded = kestro::DecodeUndeclared(c.bytes, nullptr, &reading);
        EXPECT_EQ(decoded.toUtf8().toStdString(), c.text.toUtf8().toStdString());
        if (c.reading != "*") {
            EXPECT_EQ(reading, c.reading);
        }
    }
}

const QString kUtf8Rows[] = {
    QStringLiteral("Zürich Tourismus,http://z.test/\r\n"),  QStringLiteral("Café Müller,http://c.test/\r\n"),
    QStringLiteral("Genève Aéroport,http://g.test/\r\n"),   QStringLiteral("München Hbf,http://m.test/\r\n"),
    QStringLiteral("Crêpes à emporter,http://k.test/\r\n"), QStringLiteral("Ærø Færgen,http://a.test/\r\n"),
};

} // namespace

// One Latin-1 word pasted into a file, alone or beside UTF-8 rows, comes in as it was written,
// and the UTF-8 rows stay as they were.
TEST(CharsetDetectTest, ALatinOneWordInAUtf8FileIsReadAsWritten)
{
    const QString words[] = {
        QStringLiteral("España"),   QStringLiteral("Niño"),      QStringLiteral("Ça va"),
        QStringLiteral("Crème"),    QStringLiteral("Köln"),      QStringLiteral("Straße"),
        QStringLiteral("Größe"),    QStringLiteral("Ölfarbe"),   QStringLiteral("Málaga"),
        QStringLiteral("Århus"),    QStringLiteral("Øl"),        QStringLiteral("Señor"),
        QStringLiteral("Genève"),   QStringLiteral("Bücher"),    QStringLiteral("Mädchen"),
        QStringLiteral("Français"), QStringLiteral("São Paulo"), QStringLiteral("Fußball"),
        QStringLiteral("Über"),     QStringLiteral("Ærø"),       QStringLiteral("Jämtland"),
        QStringLiteral("Coração"),  QStringLiteral("Zürich"),
    };
    std::vector<SDecodeCase> cases;
    for (const QString& word : words) {
        const QString row = word + QStringLiteral(",http://w.test/\r\n");
        for (int utf8Rows : {0, 2, 6}) {
            QString utf8 = QStringLiteral("Name,URL\r\n");
            for (int i = 0; i < utf8Rows; ++i)
                utf8 += kUtf8Rows[i];
            // Alone, the whole file is in the charset detected, which must be a Western one.
            cases.push_back(
                {word.toStdString() + " beside " + std::to_string(utf8Rows) + " UTF-8 rows",
                 Written({{"UTF-8", utf8}, {"ISO-8859-1", row}}), utf8 + row,
                 utf8Rows == 0 ? QByteArray("*") : QByteArray("UTF-8; 1 word in it was in windows-1252")});
        }
    }
    ExpectDecoded(cases);
    for (const QString& word : words) {
        QByteArray charset;
        kestro::DecodeUndeclared(Written({{"ISO-8859-1", word + QStringLiteral(",http://w.test/\r\n")}}),
                                 &charset);
        EXPECT_TRUE(charset == "ISO-8859-1" || charset == "windows-1252") << charset.constData();
    }
}

// Stray bytes among UTF-8 are decoded in one charset told from all of them together, and the
// valid UTF-8 sequences around them, in the same word too, stay as they were.
TEST(CharsetDetectTest, OnlyTheStrayBytesAreDecoded)
{
    const QString apostrophe = QStringLiteral("’");
    const QString dash = QStringLiteral("–");
    // Rows long enough for the detector to tell their charset: a short one can't be told apart.
    const QString japanese =
        QStringLiteral("大阪の観光案内,http://o.test/\r\n京都のお寺と神社,http://k.test/\r\n");
    const QString korean =
        QStringLiteral("서울 관광 안내,http://s.test/\r\n부산 바다 여행,http://b.test/\r\n");
    const QString chinese = QStringLiteral("北京旅游指南,http://b.test/\r\n上海天气预报,http://s.test/\r\n");
    const std::vector<SDecodeCase> cases = {
        {"a cp1252 apostrophe and dash inside UTF-8 words",
         Written({{"UTF-8", kUtf8Rows[1] + QStringLiteral("Müller")},
                  {"windows-1252", apostrophe},
                  {"UTF-8", QStringLiteral("s Café, Zürich")},
                  {"windows-1252", dash},
                  {"UTF-8", QStringLiteral("Genf\r\n")}}),
         kUtf8Rows[1] + QStringLiteral("Müller’s Café, Zürich–Genf\r\n"),
         "UTF-8; 2 words in it were in windows-1252"},
        {"a cp1252 apostrophe in the only UTF-8 word",
         Written({{"UTF-8", QStringLiteral("Müller")},
                  {"windows-1252", apostrophe},
                  {"UTF-8", QStringLiteral("s")}}),
         QStringLiteral("Müller’s"), "UTF-8; 1 word in it was in windows-1252"},
        {"a Latin-1 row and a cp1252 quote",
         Written({{"UTF-8", kUtf8Rows[0] + kUtf8Rows[3]},
                  {"windows-1252", QStringLiteral("“Größe” – Straße,http://s.test/\r\n")}}),
         kUtf8Rows[0] + kUtf8Rows[3] + QStringLiteral("“Größe” – Straße,http://s.test/\r\n"),
         "UTF-8; 3 words in it were in windows-1252"},
        {"a Shift_JIS row among Japanese UTF-8 rows",
         Written(
             {{"UTF-8", japanese},
              {"Shift_JIS", QStringLiteral("東京の天気予報です、明日は晴れでしょう,http://t.test/\r\n")}}),
         japanese + QStringLiteral("東京の天気予報です、明日は晴れでしょう,http://t.test/\r\n"),
         "UTF-8; 1 word in it was in Shift_JIS"},
        {"an EUC-KR row among Korean UTF-8 rows",
         Written({{"UTF-8", korean},
                  {"EUC-KR", QStringLiteral("제주도의 날씨 정보와 관광 안내,http://j.test/\r\n")}}),
         korean + QStringLiteral("제주도의 날씨 정보와 관광 안내,http://j.test/\r\n"),
         "UTF-8; 5 words in it were in EUC-KR"},
        {"a GBK row among Chinese UTF-8 rows",
         Written(
             {{"UTF-8", chinese}, {"GBK", QStringLiteral("精彩网址导航我的中文书签,http://j.test/\r\n")}}),
         chinese + QStringLiteral("精彩网址导航我的中文书签,http://j.test/\r\n"),
         "UTF-8; 1 word in it was in GB18030"},
    };
    ExpectDecoded(cases);
}

// Files wholly in a legacy charset are read whole in it, though some of their byte pairs are
// valid UTF-8; and valid UTF-8 is taken as it is.
TEST(CharsetDetectTest, LegacyFilesAreReadWholeAndUtf8AsItIs)
{
    const QString spreadsheet = QStringLiteral("Name;City\r\nCafé Müller;Zürich\r\n“Grüße” – 5 €;Köln\r\n");
    const QString latin1 = QStringLiteral("Zürich, Genève, Straße\r\nMünchen, Köln, Ærø\r\n");
    const QString chinese = QStringLiteral("精彩网址导航\r\n我的中文书签\r\n");
    const QString russian = QStringLiteral("Пётр Фёдоров, ЗАО «МИР», Москва\r\n"
                                           "Закладки и избранные страницы, новости дня\r\n");
    const QString cyrillicWords =
        QStringLiteral("Пётр Фёдоров, Москва\r\nЗакладки и избранные страницы, новости дня\r\n");
    // Many of their characters end in a byte below 0x80.
    const QString big5 = QStringLiteral(
        "台北天氣預報，今天是晴天，明天會下雨。\r\n這是一個繁體中文的書籤檔案，包含網址與說明。\r\n");
    const QString japanese = QStringLiteral(
        "東京の天気予報です、明日は晴れでしょう。\r\nコンピュータのプログラムを書いています。\r\n");
    const QString shortWord = QStringLiteral("女装,http://a.test/\r\n");
    const QString her = QStringLiteral("Её книга и её закладки\r\n");
    std::vector<SDecodeCase> cases = {
        {"cp1252", Written({{"windows-1252", spreadsheet}}), spreadsheet, "windows-1252"},
        {"Latin-1", Written({{"ISO-8859-1", latin1}}), latin1, "ISO-8859-1"},
        {"GB18030", Written({{"GB18030", chinese}}), chinese, "GB18030"},
        {"cp1251", Written({{"windows-1251", russian}}), russian, "windows-1251"},
        {"KOI8-R", Written({{"KOI8-R", cyrillicWords}}), cyrillicWords, "KOI8-R"},
        {"Big5", Written({{"Big5", big5}}), big5, "Big5"},
        {"Shift_JIS", Written({{"Shift_JIS", japanese}}), japanese, "Shift_JIS"},
        // Words that are valid UTF-8 as well: "女装" is C5 AE D7 B0, "её" in KOI8-R C5 A3.
        {"GB18030 with a word that is valid UTF-8", Written({{"GB18030", shortWord + chinese}}),
         shortWord + chinese, "GB18030"},
        {"KOI8-R with a word that is valid UTF-8", Written({{"KOI8-R", her + cyrillicWords}}),
         her + cyrillicWords, "KOI8-R"},
    };
    const QString utf8[] = {
        kUtf8Rows[0] + kUtf8Rows[1] + kUtf8Rows[2] + kUtf8Rows[3] + kUtf8Rows[4] + kUtf8Rows[5],
        QStringLiteral("精彩网址导航,http://j.test/\r\n東京の天気,서울 관광\r\n"),
        QStringLiteral("Пётр Фёдоров, «МИР» — “quotes” € 😀 \u200B\r\n"),
        QStringLiteral("plain ASCII, http://a.test/?q=1\r\n"),
    };
    for (const QString& text : utf8)
        cases.push_back({"valid UTF-8: " + text.toStdString(), text.toUtf8(), text, ""});
    ExpectDecoded(cases);
}

// UTF-16 without a byte-order mark is known by a NUL on one side of most units and text on the
// other; an ASCII file whose lines end in a NUL is none.
TEST(CharsetDetectTest, Utf16WithoutAMarkIsToldByItsNuls)
{
    const QString table = QStringLiteral("Name,URL\r\nBücher,http://a.test/\r\n中文,http://b.test/\r\n");
    const QString shortcut = QStringLiteral("[InternetShortcut]\r\nURL=http://a.test/\r\n");
    for (const auto& [order, name] : {std::pair{QStringConverter::Utf16LE, "UTF-16LE"},
                                      std::pair{QStringConverter::Utf16BE, "UTF-16BE"}}) {
        for (const QString& text : {table, shortcut}) {
            SCOPED_TRACE(name);
            QStringEncoder encoder(order);
            QByteArray charset;
            const std::optional<QString> decoded = kestro::DecodeUtf16(encoder.encode(text), &charset);
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(decoded->toUtf8(), text.toUtf8());
            EXPECT_EQ(charset, QByteArray(name));
        }
    }
    // Lines of 15 bytes and a NUL: one unit in eight holds a NUL, always on the same side.
    QByteArray nulEnded;
    QByteArray nulBeforeCrLf;
    for (int i = 0; i < 6; ++i) {
        nulEnded += "URL" + QByteArray::number(i) + "=http://a/\n" + '\0';
        nulBeforeCrLf += "Name" + QByteArray::number(i) + QByteArray("=Pages\0\r\n", 9);
    }
    const struct
    {
        const char* what;
        QByteArray bytes;
    } notUtf16[] = {
        {"lines ending in a NUL", nulEnded},
        {"lines ending in a NUL and a CR LF", nulBeforeCrLf},
        // Not UTF-8, so it is tried as UTF-16 too, and reads as CJK without controls; but its line
        // ends are bytes of their own.
        {"Latin-1 lines ending in a NUL", QByteArray("M\xFCnchen\0\r\nK\xF6ln!\0\r\nZ\xFCrich\0\r\n", 27)},
    };
    for (const auto& c : notUtf16) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(kestro::Utf16Order(c.bytes).has_value());
        EXPECT_FALSE(kestro::DecodeUtf16(c.bytes).has_value());
        // Read as what it is: ASCII, NULs and all.
        EXPECT_EQ(kestro::DecodeUndeclared(c.bytes, nullptr), QString::fromLatin1(c.bytes));
    }
}
