// The Mosaic hotlist reader over any bytes (it reads an INI file): it must end, menus that
// reference each other included, and its items are taken from lines.
#include "exchange/ImportMosaic.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::CMemorySink sink;
    CImportMosaic task(&sink);
    task.m_hStartItem = sink.Start();
    task.m_strPath = fuzzsupport::WriteTempFile(data, size, QStringLiteral("fuzz.hot"));
    task.Run();
    sink.ExpectNoLineBreaks(fuzzsupport::Bytes(data, size), false);
    return 0;
}
