// HTTP date headers: any text gives 0 or a time from 1900 to 9999, and that date written again
// reads back to the same time.
#include "platform/http/CurlLibrary.h"
#include "platform/http/HttpClient.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDateTime>
#include <QLocale>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Held for the whole run: with no holder each date read would load and unload libcurl, and
    // the run would time the loader rather than the parser.
    static const auto curl = kestro::http::UseCurlLibrary();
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

    return 0;
}
