// The link import's parser over any page: it must end, and each link it lists has a web address
// and a name that is plain, folded text.
#include "exchange/AddressScheme.h"
#include "exchange/ExchangeText.h"
#include "exchange/HtmlLinks.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = fuzzsupport::Bytes(data, size);
    const QString text = QString::fromUtf8(kestro::ToUtf8(bytes, kestro::FindDeclaredCharset(bytes)));
    const QList<SHtmlLink> links = kestro::ParseHtmlLinks(text);
    fuzzsupport::Expect(links.size() <= text.count(u'<'), "more links than start tags");
    // An entity or an image's alt value may carry a '<' into a name; the anchor's own text can't.
    const bool markupMayStay =
        text.contains(u'&') || text.contains(QLatin1StringView("alt"), Qt::CaseInsensitive);
    for (const SHtmlLink& link : links) {
        fuzzsupport::Expect(kestro::IsWebAddress(link.m_strAddress), "a link without a web address");
        fuzzsupport::Expect(link.m_strAddress == link.m_strAddress.trimmed(), "an address not trimmed");
        fuzzsupport::Expect(link.m_strName == link.m_strName.simplified(), "a name not folded");
        fuzzsupport::Expect(markupMayStay || !link.m_strName.contains(u'<'), "markup in a name");
    }
    return 0;
}
