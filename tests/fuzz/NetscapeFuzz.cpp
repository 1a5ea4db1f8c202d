// The Netscape bookmark file reader over any bytes: it must end, and what it hands over must be
// what the format allows: no line breaks in names or addresses, no empty address.
#include "exchange/ImportNetscape.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::CMemorySink sink;
    CImportNetscape task(&sink);
    task.m_hStartItem = sink.Start();
    task.m_nCommitIntervalMs = 0;
    task.Import(fuzzsupport::Bytes(data, size));
    for (const auto& folder : sink.folders)
        fuzzsupport::Expect(!folder.name.contains(u'\n') && !folder.name.contains(u'\r'),
                            "a line break in a folder name");
    for (const auto& url : sink.urls) {
        fuzzsupport::Expect(!url.name.contains(u'\n') && !url.address.contains(u'\n') &&
                                !url.address.contains(u'\r'),
                            "a line break in a bookmark name or address");
        fuzzsupport::Expect(!url.address.trimmed().isEmpty(), "a bookmark without an address");
    }
    return 0;
}
