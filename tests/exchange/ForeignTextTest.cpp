#include "tests/exchange/ExchangeFixture.h"

#include "exchange/ImportCsv.h"
#include "exchange/ImportNetscape.h"

#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Titles as people write them, in the code page their programs used.
struct SLanguage
{
    const char* name;
    const char* codePage;
    QStringList titles;
    // The most fields that may come in wrong in each shape (see EShape), in either format: a
    // Turkish word reads as Latin letters in windows-1252 too, and a word or two of a
    // double-byte charset is told from GB18030 by nothing.
    std::array<int, 6> wrong = {};
};

const std::vector<SLanguage>& Languages()
{
    // The first five of each are single words, the ones a user pastes.
    static const std::vector<SLanguage> languages = {
        {"English",
         "windows-1252",
         {"Library", "Music", "Recipes", "Weather", "News", "Home page", "Train times", "Football results",
          "Maps and routes", "Online banking"}},
        {"French",
         "windows-1252",
         {"Crème", "Château", "Œuvres", "Noël", "Pâtisserie", "Où dîner à Paris", "Élections régionales",
          "Garçon de café", "Hôtel de ville", "Déjà vu"}},
        {"German",
         "ISO-8859-1",
         {"Köln", "Straßenbahn", "Übersetzung", "Bäckerei", "Öffnungszeiten", "Größe und Gewicht",
          "Müller und Söhne", "Fußball heute", "Schöne Grüße", "Mädchen für alles"}},
        {"Spanish",
         "ISO-8859-1",
         {"España", "Niño", "Málaga", "Corazón", "Canción", "Señor de los anillos", "¿Dónde está?",
          "Información turística", "Año nuevo", "Pequeña ciudad"}},
        {"Portuguese",
         "windows-1252",
         {"Coração", "Informações", "Açúcar", "Órgão", "Lição", "São Paulo", "Pão de queijo", "Não há",
          "Educação física", "Avó e avô"}},
        {"Swedish",
         "ISO-8859-1",
         {"Jämtland", "Göteborg", "Åre", "Smörgåsbord", "Räksmörgås", "Högskolan i Malmö", "Älvsjö station",
          "Björn Borg", "Sjötorp hamn", "Flygplatsen i Luleå"}},
        {"Russian",
         "windows-1251",
         {"Москва", "Закладки", "Избранное", "Новости", "Погода", "Санкт-Петербург", "Погода на завтра",
          "Пётр Фёдоров", "Железная дорога", "Главная страница"}},
        {"Greek",
         "windows-1253",
         {"Αθήνα", "Θεσσαλονίκη", "Ειδήσεις", "Ελληνικά", "Μουσική", "Καιρός σήμερα", "Αγαπημένα βιβλία",
          "Πανεπιστήμιο Αθηνών", "Αρχική σελίδα", "Βιβλία και περιοδικά"}},
        {"Polish",
         "windows-1250",
         {"Łódź", "Kraków", "Gdańsk", "Wrocław", "Książki", "Zażółć gęślą jaźń", "Pogoda na jutro",
          "Źródło wiedzy", "Święta Bożego Narodzenia", "Wiadomości"}},
        {"Turkish",
         "windows-1254",
         {"İstanbul", "Şişli", "Ağaç", "Güneş", "Çiçek", "Haberler ve güncel", "Türkçe sözlük",
          "Öğrenci işleri", "Işık hızı", "Kitaplık"},
         {7, 1, 2, 4, 0, 0}},
        {"Hebrew",
         "windows-1255",
         {"ירושלים", "חדשות", "ספרים", "מועדפים", "עברית", "תל אביב", "מזג האוויר", "דף הבית", "מוזיקה חדשה",
          "חיפה והסביבה"}},
        {"Arabic",
         "windows-1256",
         {"القاهرة", "الأخبار", "كتب", "المفضلة", "العربية", "الطقس اليوم", "الصفحة الرئيسية", "موسيقى عربية",
          "دمشق القديمة", "بيروت"}},
        {"Thai",
         "windows-874",
         {"กรุงเทพ", "หนังสือ", "ภาษาไทย", "เพลง", "ภูเก็ต", "ข่าววันนี้", "สภาพอากาศ", "รายการโปรด", "หน้าแรก",
          "เชียงใหม่"}},
        {"Chinese",
         "GBK",
         {"北京天气", "新闻", "音乐", "图书馆", "火车票", "精彩网址导航", "我的中文书签", "上海旅游指南",
          "中国银行", "天气预报"}},
        {"Traditional Chinese",
         "Big5",
         {"台北天氣", "新聞", "音樂", "圖書館", "電腦", "繁體中文", "我的書籤", "高雄", "火車時刻表",
          "颱風消息"},
         {0, 1, 2, 0, 0, 0}},
        {"Japanese",
         "Shift_JIS",
         {"東京", "天気予報", "ニュース", "音楽", "新幹線", "大阪の観光案内", "京都のお寺", "お気に入り",
          "図書館", "日本語"},
         {0, 1, 2, 0, 0, 0}},
        {"Korean",
         "EUC-KR",
         {"서울", "날씨", "뉴스", "음악", "도서관", "부산 바다 여행", "즐겨찾기", "한국어", "제주도",
          "지하철 노선도"},
         {0, 1, 2, 0, 0, 0}},
    };
    return languages;
}

enum class EShape
{
    Whole,
    Pasted1,
    Pasted2,
    Pasted5,
    Utf16LE,
    Utf16BE
};

const char* ShapeName(EShape shape)
{
    switch (shape) {
    case EShape::Whole:
        return "whole file in its code page";
    case EShape::Pasted1:
        return "UTF-8, 1 title pasted";
    case EShape::Pasted2:
        return "UTF-8, 2 titles pasted";
    case EShape::Pasted5:
        return "UTF-8, 5 titles pasted";
    case EShape::Utf16LE:
        return "UTF-16LE";
    case EShape::Utf16BE:
        return "UTF-16BE";
    }
    return "";
}

QByteArray Encoded(const char* charset, const QString& text)
{
    QStringEncoder encoder(charset);
    QByteArray bytes = encoder.encode(text);
    EXPECT_FALSE(encoder.hasError()) << charset << ": " << text.toStdString();
    return bytes;
}

QByteArray Encoded(QStringConverter::Encoding encoding, const QString& text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

// Whether a shape pastes the row's title in the code page: the first words of the file.
bool IsPasted(EShape shape, qsizetype row)
{
    const qsizetype count = shape == EShape::Pasted1   ? 1
                            : shape == EShape::Pasted2 ? 2
                            : shape == EShape::Pasted5 ? 5
                                                       : 0;
    return row < count;
}

struct SFormat
{
    const char* name;
    QString head;
    std::function<QString(const QString& title, const QString& address)> row;
    QString tail;
    std::function<std::unique_ptr<CImpExpTask>(IBookmarkSink*)> make;
};

const std::vector<SFormat>& Formats()
{
    static const std::vector<SFormat> formats = {
        {"Netscape",
         QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<TITLE>Bookmarks</TITLE>\r\n"
                        "<H1>Bookmarks</H1>\r\n<DL><p>\r\n"),
         [](const QString& title, const QString& address) {
             return QStringLiteral("    <DT><A HREF=\"%1\">%2</A>\r\n").arg(address, title);
         },
         QStringLiteral("</DL><p>\r\n"),
         [](IBookmarkSink* sink) { return std::make_unique<CImportNetscape>(sink); }},
        {"CSV",
         {},
         [](const QString& title, const QString& address) {
             return QStringLiteral("%1,%2\r\n").arg(title, address);
         },
         {},
         [](IBookmarkSink* sink) {
             auto csv = std::make_unique<CImportCsv>(sink);
             csv->m_columns = {QStringLiteral("url_name"), QStringLiteral("url_address")};
             return csv;
         }},
    };
    return formats;
}

bool IsPastedShape(EShape shape)
{
    return shape == EShape::Pasted1 || shape == EShape::Pasted2 || shape == EShape::Pasted5;
}

// The titles of the file in their order: the language's own; a UTF-8 file has the phrases of
// six Western languages and Russian after them, as a user's bookmarks do.
QStringList FileTitles(const SLanguage& language, EShape shape)
{
    QStringList titles = language.titles;
    if (!IsPastedShape(shape))
        return titles;
    for (const SLanguage& other : Languages()) {
        static const char* const kBeside[] = {"English",    "French",  "German", "Spanish",
                                              "Portuguese", "Swedish", "Russian"};
        if (&other != &language && std::any_of(std::begin(kBeside), std::end(kBeside), [&](const char* name) {
                return qstrcmp(name, other.name) == 0;
            }))
            titles += other.titles.mid(5);
    }
    return titles;
}

QString Address(qsizetype row)
{
    return QStringLiteral("http://%1.test/%2").arg(row).arg(row * 7);
}

// The file another program wrote: the titles in the format, in the shape's bytes.
QByteArray FileBytes(const SFormat& format, const SLanguage& language, EShape shape)
{
    const auto text = [&](const QString& piece) -> QByteArray {
        switch (shape) {
        case EShape::Whole:
            return Encoded(language.codePage, piece);
        case EShape::Utf16LE:
            return Encoded(QStringConverter::Utf16LE, piece);
        case EShape::Utf16BE:
            return Encoded(QStringConverter::Utf16BE, piece);
        default:
            return piece.toUtf8();
        }
    };
    const QStringList titles = FileTitles(language, shape);
    QByteArray bytes = text(format.head);
    for (qsizetype i = 0; i < titles.size(); ++i) {
        if (IsPasted(shape, i)) {
            // The row as UTF-8 with its title pasted from a program of the code page.
            const QString row = format.row(QStringLiteral("\x01"), Address(i));
            const qsizetype at = row.indexOf(u'\x01');
            bytes += row.left(at).toUtf8() + Encoded(language.codePage, titles[i]) + row.mid(at + 1).toUtf8();
        } else {
            bytes += text(format.row(titles[i], Address(i)));
        }
    }
    return bytes + text(format.tail);
}

class ForeignTextTest : public ExchangeTest
{
protected:
    // Imports the file into a new document; the rows SQLite reads back, and the outcome.
    QStringList Import(const SFormat& format, const QByteArray& bytes, QString* outcome)
    {
        const QString document =
            MakeDocument(QStringLiteral("doc%1.kt").arg(++m_nFiles), {FolderSql(1000000, "F", 0)});
        const QString file = m_dir.FilePath(QStringLiteral("bookmarks%1.%2").arg(m_nFiles).arg(format.name));
        EXPECT_TRUE(testsupport::WriteFile(file, bytes));
        {
            CDocumentExchangeStore store;
            EXPECT_TRUE(store.Open(document, nullptr));
            const std::unique_ptr<CImpExpTask> task = format.make(&store);
            task->m_hStartItem = store.FindFolder(1000000);
            task->m_nTargetFolderId = 1000000;
            task->m_strPath = file;
            task->Run();
            store.Commit(nullptr);
            if (outcome)
                *outcome = task->GetOutcomeMessage();
        }
        return BookmarkTable(document, 1000000);
    }

    int m_nFiles = 0;
};

// Fields (titles and addresses) that SQLite does not read back as written.
int WrongFields(const QStringList& titles, const QStringList& rows)
{
    int wrong = 0;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QStringList fields = i < rows.size() ? rows[i].split(u'|') : QStringList();
        wrong += fields.size() < 3 || fields[1] != titles[i];
        wrong += fields.size() < 3 || fields[2] != Address(i);
    }
    return wrong + std::max<int>(0, int(rows.size() - titles.size())) * 2;
}

// Words and sentences of many languages, in files wholly in their code page, in UTF-8 with words
// pasted from a program of that code page, and in UTF-16 without a mark, come back from SQLite
// as they were written; French, German, Spanish, Portuguese, Swedish and Russian all of them.
TEST_F(ForeignTextTest, TitlesComeInAsWritten)
{
    const EShape shapes[] = {EShape::Whole,   EShape::Pasted1, EShape::Pasted2,
                             EShape::Pasted5, EShape::Utf16LE, EShape::Utf16BE};
    for (const SLanguage& language : Languages()) {
        for (const EShape shape : shapes) {
            for (const SFormat& format : Formats()) {
                SCOPED_TRACE(std::string(language.name) + ", " + ShapeName(shape) + ", " + format.name);
                const QStringList rows = Import(format, FileBytes(format, language, shape), nullptr);
                EXPECT_LE(WrongFields(FileTitles(language, shape), rows), language.wrong[size_t(shape)])
                    << qPrintable(rows.join(u'\n'));
            }
        }
    }
}

// The files of the faults people met, each with what the outcome says of it word for word.
TEST_F(ForeignTextTest, EachFileComesInAsWrittenAndTheOutcomeSaysHow)
{
    const SFormat& netscape = Formats()[0];
    const SFormat& csv = Formats()[1];
    // Rows written as the format writes them, each piece of the title in the charset it names.
    using SPieces = std::vector<std::pair<const char*, QString>>;
    const auto file = [](const SFormat& format, const std::vector<SPieces>& titles, const char* charset) {
        QByteArray bytes = Encoded(charset, format.head);
        for (size_t i = 0; i < titles.size(); ++i) {
            const QString row = format.row(QStringLiteral("\x01"), Address(qsizetype(i)));
            const qsizetype at = row.indexOf(u'\x01');
            bytes += Encoded(charset, row.left(at));
            for (const auto& [pieceCharset, text] : titles[i])
                bytes += Encoded(pieceCharset, text);
            bytes += Encoded(charset, row.mid(at + 1));
        }
        return bytes + Encoded(charset, format.tail);
    };
    const auto whole = [](const char* charset, const QStringList& titles) {
        std::vector<SPieces> rows;
        for (const QString& title : titles)
            rows.push_back({{charset, title}});
        return rows;
    };
    // Sentences longer than the ASCII of their rows: fewer than half the units hold a NUL.
    const QStringList cjk = {"北京今天的天气很好，适合和朋友一起出去散步，晚上可能会下小雨。",
                             "東京の天気予報によると、明日は一日中雨が降るので傘を忘れないでください。",
                             "서울의지하철노선도를확인하고가장빠른길을찾아보세요.오늘도좋은하루되세요!",
                             "上海旅游指南：外滩、豫园、南京路和城隍庙都是值得一去的好地方。"};
    const QStringList gb = {"精彩网址导航", "我的中文书签", "表情😀笑脸", "商标™名称", "生僻字𠀀在这里"};
    std::vector<SPieces> kolnAndCreme(50, SPieces{{"UTF-8", QStringLiteral("Köln")}});
    kolnAndCreme.push_back({{"ISO-8859-1", QStringLiteral("Crème")}});
    const std::vector<SPieces> moscow = {{{"UTF-8", QStringLiteral("Zürich")}},
                                         {{"windows-1251", QStringLiteral("Москва")}},
                                         {{"UTF-8", QStringLiteral("Genève")}}};
    const std::vector<SPieces> cafe = {
        {{"UTF-8", QStringLiteral("Zürich")}},
        {{"UTF-8", QStringLiteral("Café")}, {"GBK", QStringLiteral("北京天气")}}};
    const struct
    {
        const char* what;
        const SFormat& format;
        QByteArray bytes;
        QStringList titles;
        const char* outcome; // %1 the file's name
    } cases[] = {
        {"Chinese, Japanese and Korean in UTF-16LE", csv, file(csv, whole("UTF-16LE", cjk), "UTF-16LE"), cjk,
         "Kestro read \"%1\" as UTF-16LE."},
        {"Chinese, Japanese and Korean in UTF-16BE", csv, file(csv, whole("UTF-16BE", cjk), "UTF-16BE"), cjk,
         "Kestro read \"%1\" as UTF-16BE."},
        {"GB18030 with four-byte characters", csv, file(csv, whole("GB18030", gb), "GB18030"), gb,
         "Kestro read \"%1\" as GB18030."},
        {"GB18030 with four-byte characters", netscape, file(netscape, whole("GB18030", gb), "GB18030"), gb,
         "Kestro read \"%1\" as GB18030."},
        {"one Latin-1 word beside 50 UTF-8 rows", csv, file(csv, kolnAndCreme, "UTF-8"),
         QStringList(50, QStringLiteral("Köln")) << QStringLiteral("Crème"),
         "Kestro read \"%1\" as UTF-8; 1 word in it was in windows-1252."},
        {"one cp1251 word among UTF-8 ones",
         netscape,
         file(netscape, moscow, "UTF-8"),
         {"Zürich", "Москва", "Genève"},
         "Kestro read \"%1\" as UTF-8; 1 word in it was in windows-1251."},
        {"a UTF-8 word joined to GBK characters",
         csv,
         file(csv, cafe, "UTF-8"),
         {"Zürich", "Café北京天气"},
         "Kestro read \"%1\" as UTF-8; 1 word in it was in GB18030."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + c.format.name);
        QString outcome;
        const QStringList rows = Import(c.format, c.bytes, &outcome);
        EXPECT_EQ(WrongFields(c.titles, rows), 0) << qPrintable(rows.join(u'\n'));
        EXPECT_EQ(outcome, QString::fromUtf8(c.outcome).arg(
                               QStringLiteral("bookmarks%1.%2").arg(m_nFiles).arg(c.format.name)));
    }
}

// A word pasted into a title and its address is one word; a text that a decode gave control
// characters keeps the rest, and the outcome says it was not read right.
TEST_F(ForeignTextTest, TheOutcomeCountsAPastedWordOnceAndTellsOfControlCharacters)
{
    const QByteArray creme = "Cr\xE8me";
    const QByteArray pasted = "<DL><p>\r\n<DT><A HREF=\"http://a.test/" + creme + "\">" + creme +
                              "</A>\r\n<DT><A HREF=\"http://b.test/\">Köln</A>\r\n</DL><p>\r\n";
    QString outcome;
    EXPECT_EQ(Import(Formats()[0], pasted, &outcome),
              QStringList({QStringLiteral("|Crème|http://a.test/Crème|<null>"),
                           QStringLiteral("|Köln|http://b.test/|<null>")}));
    EXPECT_EQ(outcome, QStringLiteral("Kestro read \"bookmarks%1.Netscape\" as UTF-8; 1 word in it was in "
                                      "windows-1252.")
                           .arg(m_nFiles));

    // ASCII lines that end in a NUL, as some programs write them: not UTF-16, and no NUL stored.
    QByteArray nulEnded;
    for (const char* row : {"Home page,http://a.test/", "News,http://b.test/", "Music,http://c.test/"})
        nulEnded += QByteArray(row) + '\0' + "\r\n";
    EXPECT_EQ(Import(Formats()[1], nulEnded, &outcome),
              QStringList({QStringLiteral("|Home page|http://a.test/|<null>"),
                           QStringLiteral("|News|http://b.test/|<null>"),
                           QStringLiteral("|Music|http://c.test/|<null>")}));
    EXPECT_EQ(outcome, QStringLiteral("3 titles or addresses in \"bookmarks%1.CSV\" were not read right: the "
                                      "control characters in them were left out.")
                           .arg(m_nFiles));
}

} // namespace
