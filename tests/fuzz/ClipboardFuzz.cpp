// The URL list's clipboard forms for any addresses (one a line): the HTML block's header must
// give the offsets of its own parts, whatever the addresses hold.
#include "store/UrlClipboardText.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

int HeaderNumber(const QByteArray& block, const QByteArray& name)
{
    const qsizetype at = block.indexOf("\t" + name + ":");
    fuzzsupport::Expect(at >= 0, "a header field is missing");
    const qsizetype start = at + name.size() + 2;
    return block.mid(start, block.indexOf('\n', start) - start).trimmed().toInt();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QStringList addresses = QString::fromUtf8(fuzzsupport::Bytes(data, size)).split(u'\n');
    const kestro::SClipboardHtml html = kestro::UrlsAsClipboardHtml(addresses);
    const QByteArray& block = html.block;
    using fuzzsupport::Expect;
    Expect(0 < html.startHtml && html.startHtml < html.startFragment &&
               html.startFragment <= html.endFragment && html.endFragment < html.endHtml &&
               html.endHtml == block.size(),
           "the offsets are out of order");
    const QByteArray head = block.left(html.startHtml);
    Expect(HeaderNumber(head, "StartHTML") == html.startHtml &&
               HeaderNumber(head, "EndHTML") == html.endHtml &&
               HeaderNumber(head, "StartFragment") == html.startFragment &&
               HeaderNumber(head, "EndFragment") == html.endFragment,
           "the header does not give the offsets");
    Expect(html.Document().startsWith("<html>") && html.Document().endsWith("</html>"),
           "the document is not where the header says");
    Expect(block.mid(html.startFragment - 20, 20) == "<!--StartFragment-->" &&
               block.mid(html.endFragment, 18) == "<!--EndFragment-->",
           "the fragment is not where the header says");
    // An address can not close the fragment early or open markup of its own.
    Expect(block.count("<!--EndFragment-->") == 1, "an address ended the fragment");
    Expect(kestro::UrlsAsClipboardText(addresses).count("\r\n") >= addresses.size(),
           "an address line is missing");
    return 0;
}
