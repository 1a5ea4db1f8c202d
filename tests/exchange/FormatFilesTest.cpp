/*
 * Checks how each bookmark reader and writer handles a file that cannot be opened, and how text
 * that names no charset is decoded and reported. Every test builds a document with MakeDocument,
 * opens it in a CDocumentExchangeStore, points a task at folder 1000000 and a file path, and calls
 * Run. The task's outcome message is then checked, and the document is read back through ScalarOn
 * or BookmarkTable. The decoding test skips the tasks and calls kestro::FindDeclaredCharset and
 * kestro::ToUtf8 directly, so each expectation is about the decoder alone.
 */
#include "tests/exchange/ExchangeFixture.h"

#include "exchange/ExchangeText.h"
#include "exchange/ExportCsv.h"
#include "exchange/ExportMosaic.h"
#include "exchange/ExportOpera.h"
#include "exchange/ImportCsv.h"
#include "exchange/ImportMosaic.h"
#include "exchange/ImportNetscape.h"
#include "exchange/ImportOpera.h"

#include <QStringEncoder>

#include <memory>

namespace {

class FormatFilesTest : public ExchangeTest
{
};

// A file that can't be made or read ends the task with 0 and says so once, whatever the format.
TEST_F(FormatFilesTest, AFileThatCannotBeWrittenOrReadIsReported)
{
    // The folder holds one address, so the row count at the end shows whether any failed task
    // added or removed a bookmark.
    const QString path =
        MakeDocument(QStringLiteral("doc.kt"),
                     {FolderSql(1000000, QStringLiteral("F"), 0),
                      UrlSql(1000000, QStringLiteral("A"), QStringLiteral("http://a.test/"), 1000000)});
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(path, nullptr));
    // The directory is never created, so the path can be neither created for writing nor opened
    // for reading.
    const QString nowhere = m_dir.FilePath(QStringLiteral("no such directory/file"));
    const QStringList columns = {QStringLiteral("url_address")};

    std::vector<std::unique_ptr<CImpExpTask>> exports;
    exports.push_back(std::make_unique<CExportOpera>(&store));
    exports.push_back(std::make_unique<CExportMosaic>(&store));
    auto csv = std::make_unique<CExportCsv>(&store);
    // The CSV exporter is given one column, url_address, so it runs the same path as the other
    // exporters up to the point where the file is opened.
    csv->m_columns = columns;
    exports.push_back(std::move(csv));
    // Each exporter must return 0 and begin its message with the same sentence, whatever its
    // format.
    for (const auto& task : exports) {
        task->m_hStartItem = store.FindFolder(1000000);
        task->m_strPath = nowhere;
        EXPECT_EQ(task->Run(), 0);
        EXPECT_TRUE(task->GetOutcomeMessage().startsWith(
            QStringLiteral("Cannot create the file \"%1\"").arg(nowhere)))
            << qPrintable(task->GetOutcomeMessage());
    }

    // Each importer runs against the same missing file and must return 0 with the "Cannot read"
    // sentence.
    std::vector<std::unique_ptr<CImpExpTask>> imports;
    imports.push_back(std::make_unique<CImportOpera>(&store));
    imports.push_back(std::make_unique<CImportMosaic>(&store));
    auto csvImport = std::make_unique<CImportCsv>(&store);
    csvImport->m_columns = columns;
    imports.push_back(std::move(csvImport));
    for (const auto& task : imports) {
        task->m_hStartItem = store.FindFolder(1000000);
        task->m_strPath = nowhere;
        EXPECT_EQ(task->Run(), 0);
        EXPECT_TRUE(
            task->GetOutcomeMessage().startsWith(QStringLiteral("Cannot read the file \"%1\"").arg(nowhere)))
            << qPrintable(task->GetOutcomeMessage());
    }
    // Still one row: no failed import added a bookmark and no failed export removed one.
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("1"));
}

// Files that name no charset and are not UTF-8 are read in the charset detected for them; what a
// page declares is read as browsers read it.
TEST_F(FormatFilesTest, TextThatNamesNoCharsetIsDecodedInTheOneDetected)
{
    // The encoders report no errors here, so each case's text must be encodable in the charset it
    // names.
    const auto in = [](const char* charset, const QString& text) -> QByteArray {
        QStringEncoder encoder(charset);
        return encoder.encode(text);
    };
    const auto utf16 = [](QStringConverter::Encoding order, const QString& text) -> QByteArray {
        QStringEncoder encoder(order);
        return encoder.encode(text);
    };
    const QString spreadsheet = QStringLiteral("Name;City\r\nCafé Müller;Zürich\r\n“Grüße” – 5 €;Köln\r\n");
    const QString latin1 = QStringLiteral("Zürich, Genève, Straße\r\nMünchen, Köln, Ærø\r\n");
    const QString chinese = QStringLiteral("精彩网址导航\r\n我的中文书签\r\n");
    const QString utf8 = QStringLiteral("José,München\r\nZoë,Köln\r\n中文,Genève\r\n");
    const QString cyrillic = QStringLiteral("Закладки\r\n");
    // In cp1251, words of it hold byte pairs that are valid UTF-8 ("Пё", "Р»").
    const QString russian = QStringLiteral("Пётр Фёдоров, ЗАО «МИР», Москва\r\n"
                                           "Закладки и избранные страницы, новости дня\r\n");
    const QString cyrillicWords =
        QStringLiteral("Пётр Фёдоров, Москва\r\nЗакладки и избранные страницы, новости дня\r\n");
    const QString punctuation = QStringLiteral("O’Neil’s “best” page – 5 € only");
    const QString books = QStringLiteral("Bücher für Kinder");
    const QString table = QStringLiteral("Name,URL\r\nBücher,http://a.test/\r\n中文,http://b.test/\r\n");
    const struct
    {
        const char* what;
        QByteArray bytes;
        // When this is empty, the charset comes from FindDeclaredCharset on the bytes. In several
        // cases that finds nothing, and detection decides.
        QByteArray declared; // else what the bytes declare
        QString text;
        // The expected value of ToUtf8's out-parameter. It is empty when a declaration or valid
        // UTF-8 made a guess needless, and otherwise it is the charset name or a sentence on
        // pasted words.
        const char* guessed;
    } cases[] = {
        {"a cp1252 spreadsheet export", in("windows-1252", spreadsheet), {}, spreadsheet, "windows-1252"},
        {"Latin-1", in("ISO-8859-1", latin1), {}, latin1, "ISO-8859-1"},
        {"GB18030", in("GB18030", chinese), {}, chinese, "GB18030"},
        {"cp1251", in("windows-1251", russian), {}, russian, "windows-1251"},
        {"KOI8-R", in("KOI8-R", cyrillicWords), {}, cyrillicWords, "KOI8-R"},
        {"UTF-8 with one stray Latin-1 byte",
         utf8.toUtf8() + "Z\xFCrich\r\n",
         {},
         utf8 + QStringLiteral("Zürich\r\n"),
         "UTF-8; 1 word in it was in windows-1252"},
        {"UTF-8 with a pasted Latin-1 line",
         QStringLiteral("Zürich Tourismus\r\nCafé Müller\r\n").toUtf8() + "M\xFCller GmbH\r\n",
         {},
         QStringLiteral("Zürich Tourismus\r\nCafé Müller\r\nMüller GmbH\r\n"),
         "UTF-8; 1 word in it was in windows-1252"},
        {"one stray byte alone", "Z\xFCrich", {}, QStringLiteral("Zürich"), "ISO-8859-1"},
        {"valid UTF-8", utf8.toUtf8(), {}, utf8, ""},
        {"a declared charset", in("windows-1251", cyrillic), "windows-1251", cyrillic, ""},
        {"a declared UTF-8 with a stray byte", "Z\xFCrich", "utf-8", QStringLiteral("Z\uFFFDrich"), ""},
        {"a declared ISO-8859-1 holding cp1252 punctuation",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">" +
             in("windows-1252", punctuation),
         {},
         QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">") +
             punctuation,
         ""},
        {"a declared US-ASCII",
         "<META CHARSET=US-ASCII>" + in("windows-1252", punctuation),
         {},
         QStringLiteral("<META CHARSET=US-ASCII>") + punctuation,
         ""},
        {"UTF-16 declared in a page of single bytes",
         "<meta charset=\"utf-16\">" + books.toUtf8(),
         {},
         QStringLiteral("<meta charset=\"utf-16\">") + books,
         ""},
        {"a charset= in a link's address",
         "<DL><p><DT><A HREF=\"http://v.test/check?uri=x&charset=utf-8\">" + in("windows-1252", books) +
             "</A>",
         {},
         QStringLiteral("<DL><p><DT><A HREF=\"http://v.test/check?uri=x&charset=utf-8\">") + books +
             QStringLiteral("</A>"),
         "ISO-8859-1"},
        {"a form's accept-charset",
         "<form accept-charset=\"utf-8\" action=\"/s\"></form><a href=\"http://a.test/\">" +
             in("windows-1252", books) + "</a>",
         {},
         QStringLiteral("<form accept-charset=\"utf-8\" action=\"/s\"></form><a href=\"http://a.test/\">") +
             books + QStringLiteral("</a>"),
         "ISO-8859-1"},
        {"UTF-16LE without a mark", utf16(QStringConverter::Utf16LE, table), {}, table, "UTF-16LE"},
        {"UTF-16BE without a mark", utf16(QStringConverter::Utf16BE, table), {}, table, "UTF-16BE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // It starts as "?" rather than empty, so a case that expects "" fails unless ToUtf8 really
        // clears it.
        QByteArray guessed = "?";
        // A given charset takes the place of the one the bytes declare. In the "declared UTF-8
        // with a stray byte" case this makes 0xFC decode to U+FFFD instead of being guessed as
        // Latin-1.
        const QByteArray declared = c.declared.isEmpty() ? kestro::FindDeclaredCharset(c.bytes) : c.declared;
        // The text must match exactly. For the ISO-8859-1 and US-ASCII declarations, the curly
        // quotes, dash and euro sign written in windows-1252 must come back as those characters.
        EXPECT_EQ(QString::fromUtf8(kestro::ToUtf8(c.bytes, declared, &guessed)), c.text);
        EXPECT_EQ(guessed, QByteArray(c.guessed));
    }
}

// Every reader of such files says which charset it read them in, and reads them so: an 8-bit
// charset, UTF-16 without a byte-order mark, and UTF-8 with a word pasted in Latin-1.
TEST_F(FormatFilesTest, AnImportOfAnUndeclaredCharsetNamesIt)
{
    // The name mixes windows-1252 punctuation with Latin-1 letters, so a wrong single-byte guess
    // or a wrong UTF-16 byte order changes the stored title.
    const QString name = QStringLiteral("“Grüße” – Café Müller déjà vu à la crème brûlée");
    const struct
    {
        const char* what;
        std::function<std::unique_ptr<CImpExpTask>(IBookmarkSink*)> make;
        QString file;
    } cases[] = {
        {"Opera", [](IBookmarkSink* sink) { return std::make_unique<CImportOpera>(sink); },
         "Opera Hotlist version 2.0\r\n\r\n#URL\r\n\tNAME=" + name + "\r\n\tURL=http://a.test/\r\n"},
        {"Mosaic", [](IBookmarkSink* sink) { return std::make_unique<CImportMosaic>(sink); },
         "[User Menu0]\r\nMenu_Name=Top\r\nMenu_Type=TOPLEVEL\r\nItem0=" + name + ",http://a.test/\r\n"},
        {"Netscape", [](IBookmarkSink* sink) { return std::make_unique<CImportNetscape>(sink); },
         "<DL><p><DT><A HREF=\"http://a.test/\">" + name + "</A></DL>"},
        {"CSV",
         [](IBookmarkSink* sink) {
             auto csv = std::make_unique<CImportCsv>(sink);
             csv->m_columns = {QStringLiteral("url_name"), QStringLiteral("url_address")};
             return csv;
         },
         name + ",http://a.test/\r\n"},
    };
    const auto encoded = [](const char* charset, const QString& text) -> QByteArray {
        QStringEncoder encoder(charset);
        return encoder.encode(text);
    };
    // Only the bytes of "Müller" are swapped for their ISO-8859-1 form, so the file is UTF-8 apart
    // from one word.
    const auto pasted = [&](const QString& text) {
        return text.toUtf8().replace(QStringLiteral("Müller").toUtf8(),
                                     encoded("ISO-8859-1", QStringLiteral("Müller")));
    };
    // write: none for the file wholly in the charset.
    const struct
    {
        // The text after "as" in the expected message. For the pasted case it is a whole sentence
        // rather than a charset name.
        const char* charset;
        std::function<QByteArray(const QString&)> write;
    } encodings[] = {
        {"windows-1252", {}},
        {"UTF-16LE", {}},
        {"UTF-16BE", {}},
        {"UTF-8; 1 word in it was in windows-1252", pasted},
    };
    // The counter gives each encoding and reader pair its own document and file name. The same
    // number appears in the expected outcome.
    int n = 0;
    // The four encodings are the outer loop, so every reader is checked against each of them in
    // turn.
    for (const auto& [charset, write] : encodings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + charset);
            const QString path =
                MakeDocument(QStringLiteral("doc%1.kt").arg(++n), {FolderSql(1000000, "F", 0)});
            const QString file = m_dir.FilePath(QStringLiteral("file%1").arg(n));
            // With no write function, the file is encoded by the charset name. The pasted case
            // needs its own function, because its label cannot name an encoder.
            testsupport::WriteFile(file, write ? write(c.file) : encoded(charset, c.file));
            QString outcome;
            {
                CDocumentExchangeStore store;
                ASSERT_TRUE(store.Open(path, nullptr));
                const std::unique_ptr<CImpExpTask> task = c.make(&store);
                task->m_hStartItem = store.FindFolder(1000000);
                task->m_nTargetFolderId = 1000000;
                task->m_strPath = file;
                // A readable file in any of these encodings must import with a result of 1.
                EXPECT_EQ(task->Run(), 1);
                store.Commit(nullptr);
                outcome = task->GetOutcomeMessage();
            }
            // The message must name the charset word for word. For UTF-16 without a mark this
            // includes the byte order.
            EXPECT_EQ(outcome,
                      QStringLiteral("Kestro read \"file%1\" as %2.").arg(n).arg(QLatin1String(charset)));
            const QStringList rows = BookmarkTable(path, 1000000);
            // An empty table would make back() undefined, so the test stops here first.
            ASSERT_FALSE(rows.isEmpty());
            // The new bookmark is expected to be the folder's last row, with its title and address
            // between bars, as BookmarkTable lays them out.
            EXPECT_TRUE(rows.back().contains(u'|' + name + QStringLiteral("|http://a.test/|")))
                << qPrintable(rows.join(u'\n'));
        }
    }
}

} // namespace
