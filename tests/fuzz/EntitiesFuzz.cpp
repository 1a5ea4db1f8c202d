// The HTML entity decoder over any text, and the writers' escaping undone by it.
#include "foundation/util/HtmlEntities.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(fuzzsupport::Bytes(data, size));
    const QString decoded = kestro::DecodeHtmlEntities(text);
    // Every entity is at least as long as what it stands for.
    fuzzsupport::Expect(decoded.size() <= text.size(), "decoding made the text longer");
    fuzzsupport::Expect(kestro::DecodeHtmlEntities(kestro::EscapeHtml(text)) == text,
                        "escaped text did not decode to itself");
    return 0;
}
