// A checked page of any bytes: the headers (up to the first empty line, read as the transfer reads them)
// and the body go through the checker, which reads the type, dates, charset, title, keywords
// and description. What it keeps for a bookmark is one clean line.
#include "platform/http/CurlLibrary.h"
#include "platform/http/HttpClient.h"
#include "tests/fuzz/FuzzSupport.h"
#include "verify/UrlChecker.h"

namespace {

class CCannedClient final : public IHttpClient
{
public:
    SHttpResult Perform(const SHttpRequest&) override { return response; }
    SHttpResult response;
};

bool IsOneLine(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return text == text.trimmed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Held for the whole run, so that the dates the checker reads do not load libcurl each time.
    static const auto curl = kestro::http::UseCurlLibrary();
    const QByteArray bytes = fuzzsupport::Bytes(data, size);
    qsizetype split = bytes.indexOf("\n\n");
    CCannedClient client;
    client.response.status = 200;
    client.response.finalUrl = "http://page.test/";
    if (split >= 0) {
        // Line by line as the transfer reads them; the status stays 200.
        for (const QByteArray& line : bytes.left(split).split('\n'))
            kestro::http::ReadHeaderLine(line, client.response);
        client.response.status = 200;
        split += 2;
    } else {
        client.response.headers.append({QByteArray("Content-Type"), QByteArray("text/html")});
        split = 0;
    }
    client.response.body = bytes.mid(split);
    client.response.contentLength = client.response.body.size();

    CUrlChecker checker(client, nullptr);
    SUrlCheckInput input;
    input.address = QStringLiteral("page.test");
    input.titleUpdate = true;
    checker.Check(input);
    const SUrlCheckResult& result = checker.GetResult();
    fuzzsupport::Expect(result.valid, "a 200 response was not valid");
    fuzzsupport::Expect(IsOneLine(result.pageTitle) && IsOneLine(result.pageKeywords) &&
                            IsOneLine(result.pageDescription),
                        "a page text kept control characters or outer blanks");
    fuzzsupport::Expect(result.newName == result.pageTitle, "the new name is not the title");
    return 0;
}
