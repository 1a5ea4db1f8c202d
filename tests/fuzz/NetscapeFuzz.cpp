// The Netscape bookmark file reader over any bytes: it must end, and what it hands over must be
// what the format allows.
#include "exchange/ImportNetscape.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::CMemorySink sink;
    CImportNetscape task(&sink);
    task.m_hStartItem = sink.Start();
    task.m_nCommitIntervalMs = 0;
    const QByteArray bytes = fuzzsupport::Bytes(data, size);
    task.Import(bytes);
    sink.ExpectNoLineBreaks(bytes);
    for (const auto& url : sink.urls)
        fuzzsupport::Expect(!url.address.isEmpty(), "a bookmark without an address");
    return 0;
}
