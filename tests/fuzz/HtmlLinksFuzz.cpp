// The link import's parser over any page: it must end, and each link it lists has a web address
// and a name that is plain, folded text. The page's bytes read as undeclared text keep what is
// valid UTF-8 in them.
#include "exchange/AddressScheme.h"
#include "exchange/ExchangeText.h"
#include "exchange/HtmlLinks.h"
#include "foundation/util/CharsetDetect.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>

namespace {

void CheckUndeclared(const QByteArray& bytes)
{
    QByteArray reading;
    const QString text = kestro::DecodeUndeclared(bytes, nullptr, &reading);
    if (kestro::IsValidUtf8(bytes)) {
        fuzzsupport::Expect(text == QString::fromUtf8(bytes) && reading.isEmpty(), "valid UTF-8 changed");
        return;
    }
    if (!reading.startsWith("UTF-8, "))
        return;
    // Each run of bytes from 0x40 up that is valid UTF-8 comes through as it is.
    int checked = 0;
    for (const QByteArray& run : bytes.split(' ')) {
        const QByteArray word = run.trimmed();
        if (checked < 64 && !word.isEmpty() &&
            std::all_of(word.begin(), word.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x40; }) &&
            kestro::IsValidUtf8(word)) {
            ++checked;
            fuzzsupport::Expect(text.contains(QString::fromUtf8(word)), "a UTF-8 word not kept");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = fuzzsupport::Bytes(data, size);
    const QString text = QString::fromUtf8(kestro::ToUtf8(bytes, kestro::FindDeclaredCharset(bytes)));
    CheckUndeclared(bytes);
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
