#include "tests/exchange/ExchangeFixture.h"

#include "exchange/ExportCsv.h"
#include "exchange/ExportMosaic.h"
#include "exchange/ExportOpera.h"
#include "exchange/ImportCsv.h"
#include "exchange/ImportMosaic.h"
#include "exchange/ImportOpera.h"

#include <memory>

namespace {

class FormatFilesTest : public ExchangeTest
{
};

// A file that can't be made or read ends the task with 0 and says so once, whatever the format.
TEST_F(FormatFilesTest, AFileThatCannotBeWrittenOrReadIsReported)
{
    const QString path =
        MakeDocument(QStringLiteral("doc.kt"),
                     {FolderSql(1000000, QStringLiteral("F"), 0),
                      UrlSql(1000000, QStringLiteral("A"), QStringLiteral("http://a.test/"), 1000000)});
    CDocumentExchangeStore store;
    ASSERT_TRUE(store.Open(path, nullptr));
    const QString nowhere = m_dir.FilePath(QStringLiteral("no such directory/file"));
    const QStringList columns = {QStringLiteral("url_address")};

    std::vector<std::unique_ptr<CImpExpTask>> exports;
    exports.push_back(std::make_unique<CExportOpera>(&store));
    exports.push_back(std::make_unique<CExportMosaic>(&store));
    auto csv = std::make_unique<CExportCsv>(&store);
    csv->m_columns = columns;
    exports.push_back(std::move(csv));
    for (const auto& task : exports) {
        task->m_hStartItem = store.FindFolder(1000000);
        task->m_strPath = nowhere;
        EXPECT_EQ(task->Run(), 0);
        EXPECT_TRUE(task->GetOutcomeMessage().startsWith(
            QStringLiteral("Cannot create the file \"%1\"").arg(nowhere)))
            << qPrintable(task->GetOutcomeMessage());
    }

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
    EXPECT_EQ(ScalarOn(path, QStringLiteral("select count(*) from kt_url")), QStringLiteral("1"));
}

} // namespace
