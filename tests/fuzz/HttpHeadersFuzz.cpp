// The head of a response of any bytes, line by line as the transfer hands it over: every header
// kept is a trimmed name without a colon and a trimmed value, neither holding a line break; a
// status line drops what came before it, so only the last response's headers are kept; each header
// is found by its name in any letter case.
#include "platform/http/HttpClient.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = fuzzsupport::Bytes(data, size);
    SHttpResult result;
    result.body = "left from the response before";
    qsizetype linesSinceStatus = 0;
    bool anyStatus = false;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        const bool status =
            kestro::http::ReadHeaderLine(QByteArrayView(bytes).sliced(start, next - start), result);
        if (status) {
            anyStatus = true;
            linesSinceStatus = 0;
            fuzzsupport::Expect(result.headers.isEmpty() && result.body.isEmpty(),
                                "a status line kept what the response before had");
        } else {
            ++linesSinceStatus;
        }
        start = next;
    }
    fuzzsupport::Expect(result.headers.size() <= linesSinceStatus, "more headers than lines");
    fuzzsupport::Expect(anyStatus || !result.body.isEmpty(), "a header line dropped the body");
    for (const auto& [name, value] : result.headers) {
        fuzzsupport::Expect(!name.isEmpty() && name == name.trimmed() && !name.contains(':'),
                            "a header name is empty, untrimmed or holds a colon");
        fuzzsupport::Expect(value == value.trimmed(), "a header value is untrimmed");
        fuzzsupport::Expect(!name.contains('\n') && !value.contains('\n'), "a line break in a header");
        fuzzsupport::Expect(result.HasHeader(name.toUpper()) && result.HasHeader(name.toLower()),
                            "a header is not found by its name");
    }
    return 0;
}
