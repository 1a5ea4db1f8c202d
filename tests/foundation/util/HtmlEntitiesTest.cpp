/*
 * Tests that DecodeHtmlEntities turns named and numeric references into characters and leaves
 * malformed ones as written, that it undoes EscapeHtml, and that a final entity still decodes
 * after a long run of ampersands.
 */
#include "foundation/util/HtmlEntities.h"

#include <gtest/gtest.h>

using kestro::DecodeHtmlEntities;
using kestro::EscapeHtml;

TEST(HtmlEntitiesTest, DecodesNamedAndNumericEntitiesAndLeavesTheRest)
{
    const struct
    {
        const char* in;
        // Expected text is UTF-16, so U+1F600 is compared as the surrogate pair QString holds.
        const char16_t* out;
    } cases[] = {
        {"?a=1&amp;b=2", u"?a=1&b=2"},
        {"&lt;b&gt; &quot;x&quot; &#39;y&apos;", u"<b> \"x\" 'y'"},
        {"caf&eacute; &Eacute; &nbsp;&copy;&euro;&hellip;&mdash;", u"café É \u00a0©€…—"},
        {"&alpha;&Omega;&sigmaf;", u"αΩς"},
        {"&#x1F600; &#128512; &#X41;", u"\U0001F600 \U0001F600 A"},
        {"&#0; &#xD800; &#x110000;", u"\uFFFD \uFFFD \uFFFD"},
        // Not entities: unknown names, no semicolon, signs and blanks in numbers, a lone "&".
        {"&bogus; &amp &#; &#x; &#-1; &# 12; a & b", u"&bogus; &amp &#; &#x; &#-1; &# 12; a & b"},
        {"&amp;amp;", u"&amp;"},
        // The longest bodies an entity may have, and one character more.
        {"&thetasym; &#x10FFFF; &#000000065; &#0000000065;", u"ϑ 􏿿 A &#0000000065;"},
        {"&&&amp;&;&&lt;", u"&&&&;&<"},
        {"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeHtmlEntities(QString::fromUtf8(c.in)), QString::fromUtf16(c.out)) << c.in;
}

TEST(HtmlEntitiesTest, EscapeIsUndoneByDecode)
{
    const QString text = QStringLiteral("a <b> & \"c\" </DL><p> 'd' &amp; 中文");
    EXPECT_EQ(EscapeHtml(text),
              QStringLiteral("a &lt;b&gt; &amp; &quot;c&quot; &lt;/DL&gt;&lt;p&gt; 'd' &amp;amp; 中文"));
    // EscapeHtml leaves the single quote alone and turns the literal "&amp;" into "&amp;amp;",
    // which decodes back to "&amp;" and not to "&".
    EXPECT_EQ(DecodeHtmlEntities(EscapeHtml(text)), text);
}

TEST(HtmlEntitiesTest, AnEntityAfterALongRunOfAmpersandsIsStillDecoded)
{
    const QString run(100000, u'&');
    // Each ampersand of the run but the last is followed by another "&", so only the last forms
    // "&amp;"; the output is the run, with that entity's "&" in place of the last one, followed by
    // "<".
    EXPECT_EQ(DecodeHtmlEntities(run + QStringLiteral("amp;&lt;")), run + QStringLiteral("<"));
    EXPECT_EQ(DecodeHtmlEntities(run + QStringLiteral(" ;")), run + QStringLiteral(" ;"));
}
