// The CSV reader over any bytes, with every column it can fill: it must end, and it adds no more
// bookmarks than the text has lines.
#include "exchange/ImportCsv.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::CMemorySink sink;
    CImportCsv task(&sink);
    task.m_hStartItem = sink.Start();
    task.m_columns = {QStringLiteral("url_name"), QStringLiteral("url_address"), QStringLiteral("url_notes"),
                      QStringLiteral("url_level"), QStringLiteral("url_keywords")};
    const QByteArray bytes = fuzzsupport::Bytes(data, size);
    task.Import(bytes);
    fuzzsupport::Expect(sink.urls.size() <= bytes.count('\n') + bytes.count('\r') + 1,
                        "more bookmarks than lines");
    const QList<SCsvRecord> records = kestro::ParseCsv(QString::fromUtf8(bytes));
    fuzzsupport::Expect(records.size() <= bytes.count('\n') + bytes.count('\r') + 1,
                        "more records than lines");
    return 0;
}
