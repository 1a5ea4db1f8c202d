// HTTP date headers: any text gives 0 or a time from 1900 to 9999, and that date written again
// reads back to the same time.
#include "platform/http/HttpClient.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDateTime>
#include <QLocale>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text = fuzzsupport::Bytes(data, size);
    const std::time_t time = kestro::http::ParseHttpDate(text);
    constexpr std::time_t kYear1900 = -2208988800;
    constexpr std::time_t kYear10000 = 253402300800;
    fuzzsupport::Expect(time == 0 || (time >= kYear1900 && time < kYear10000), "a time outside 1900 to 9999");
    const QDateTime when = QDateTime::fromSecsSinceEpoch(time, Qt::UTC);
    if (time != 0) {
        const QByteArray again =
            QLocale::c().toString(when, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
        fuzzsupport::Expect(kestro::http::ParseHttpDate(again) == time, "a written date reads otherwise");
    }

    // Header lookup over headers made from the same bytes, one "name: value" a line.
    SHttpResult response;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            response.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    for (const auto& [name, value] : response.headers) {
        fuzzsupport::Expect(response.HasHeader(name.toUpper()), "a header is not found by its name");
        (void)value;
    }
    return 0;
}
