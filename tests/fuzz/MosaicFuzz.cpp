// The Mosaic hotlist reader over any bytes (it reads an INI file): it must end, menus that
// reference each other or name one menu many times included, adding no more folders and
// bookmarks than the file has lines; its items are taken from lines.
#include "exchange/ImportMosaic.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::CMemorySink sink;
    CImportMosaic task(&sink);
    task.m_hStartItem = sink.Start();
    // Each folder comes from a section header or a reference line, each bookmark from an item line.
    const QByteArray bytes = fuzzsupport::Bytes(data, size);
    sink.maxAdds = bytes.count('\n') + bytes.count('\r') + 1;
    task.m_strPath = fuzzsupport::WriteTempFile(data, size, QStringLiteral("fuzz.hot"));
    task.Run();
    sink.ExpectNoLineBreaks(bytes);
    return 0;
}
