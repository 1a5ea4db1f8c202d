// The Opera hotlist reader over any bytes: it must end, and its entries are taken from lines.
#include "exchange/ImportOpera.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::CMemorySink sink;
    CImportOpera task(&sink);
    task.m_hStartItem = sink.Start();
    const QByteArray bytes = fuzzsupport::Bytes(data, size);
    task.Import(bytes);
    sink.ExpectNoLineBreaks(bytes);
    return 0;
}
