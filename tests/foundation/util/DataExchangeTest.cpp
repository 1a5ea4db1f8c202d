/*
 * Tests the private drag-and-drop encoding of URL ids, the data source that offers it, the
 * clipboard wrapper, and the HTML title and meta extractors. The drag format is the 15-byte marker
 * "Kestro DragDrop", then a 32-bit little-endian count, then each id as 32-bit little-endian.
 * Decoding accepts only an exact size and otherwise returns no value. The clipboard test needs a
 * running Qt GUI application, and it shows that each SetData replaces every earlier format. The
 * HTML cases fix exactly what each extractor leaves in its out text, including when it leaves the
 * text untouched.
 */
#include "foundation/util/BMClipboard.h"
#include "foundation/util/HtmlText.h"
#include "foundation/util/UrlDataSource.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

TEST(UrlDragDataTest, EncodesTheBytesExactly)
{
    const QByteArray none = EncodeUrlDragData({});
    // With no ids the encoding is just the marker and a zero count: 15 + 4 = 19 bytes.
    EXPECT_EQ(QByteArray("Kestro DragDrop\0\0\0\0", 19), none);

    // 1000001 is 0x000F4241, so it is stored as 41 42 0F 00, and 0x01020304 comes out reversed,
    // which shows little-endian order. The total is 19 + 3 × 4 = 31 bytes.
    const QByteArray three = EncodeUrlDragData({1000001, 0x01020304, 7});
    EXPECT_EQ(QByteArray("Kestro DragDrop"
                         "\x03\x00\x00\x00"
                         "\x41\x42\x0f\x00"
                         "\x04\x03\x02\x01"
                         "\x07\x00\x00\x00",
                         31),
              three);
    EXPECT_EQ((QList<quint32>{1000001, 0x01020304, 7}), DecodeUrlDragData(three));
    // A zero count decodes to an empty list, which is distinct from a refusal.
    EXPECT_EQ(QList<quint32>{}, DecodeUrlDragData(none));
}

TEST(UrlDragDataTest, RefusesAnythingElse)
{
    const QByteArray good = EncodeUrlDragData({1, 2});
    // Each entry differs from a valid encoding in one way. A count of 0xFFFFFFFF with no ids
    // behind it must be refused, and the marker is compared case-sensitively.
    const QByteArray refused[] = {
        good.left(good.size() - 1),                        // short by one byte
        good + QByteArray(1, '\0'),                        // one byte too many
        QByteArray("Kestro DragDrop\xff\xff\xff\xff", 19), // a count far past the data
        QByteArray("kestro DragDrop\0\0\0\0", 19),         // marker differs
        QByteArray("Kestro Drag"),                         // shorter than the header
        QByteArray(),
    };
    for (const QByteArray& bytes : refused)
        EXPECT_FALSE(DecodeUrlDragData(bytes).has_value()) << bytes.toHex().toStdString();
}

TEST(UrlDragDataTest, DataSourceOffersOnlyThePrivateType)
{
    CUrlDataSource source;
    source.AddId(5);
    source.AddId(6);
    // Only the private MIME type is offered, so no text is exposed. Asking for any other format,
    // or rendering file data for it, yields empty bytes.
    EXPECT_EQ(QStringList{kUrlDragMimeType}, source.formats());
    EXPECT_FALSE(source.hasText());
    EXPECT_EQ(EncodeUrlDragData({5, 6}), source.data(kUrlDragMimeType));
    EXPECT_TRUE(source.data("text/plain").isEmpty());
    EXPECT_TRUE(source.OnRenderFileData("text/plain").isEmpty());
}

TEST(ClipboardTest, TextAndHtmlRoundTrip)
{
    // Registered format names compare case-insensitively: both spellings give one id, and that id
    // differs from CF_TEXT.
    const quint32 html = CBMClipboard::RegisterFormat("HTML Format");
    EXPECT_EQ(html, CBMClipboard::RegisterFormat("html format"));
    EXPECT_NE(CF_TEXT, html);

    CBMClipboard clipboard;
    ASSERT_TRUE(clipboard.Open());
    ASSERT_TRUE(clipboard.SetData("Kestro http://a.example/ ü", CF_TEXT));
    EXPECT_TRUE(CBMClipboard::IsFormatAvailable(CF_TEXT));
    EXPECT_FALSE(CBMClipboard::IsFormatAvailable(html));
    // The bytes reach the system clipboard as UTF-8, so the ü survives the round trip.
    EXPECT_EQ(QString::fromUtf8("Kestro http://a.example/ ü"), QGuiApplication::clipboard()->text());
    EXPECT_EQ(std::optional<QByteArray>("Kestro http://a.example/ ü"), clipboard.GetData(CF_TEXT));
    EXPECT_FALSE(clipboard.GetData(html).has_value());

    // A new copy replaces the old one entirely.
    ASSERT_TRUE(clipboard.SetData("<a href=\"x\">x</a>", html));
    EXPECT_EQ(std::optional<QByteArray>("<a href=\"x\">x</a>"), clipboard.GetData(html));
    EXPECT_FALSE(CBMClipboard::IsFormatAvailable(CF_TEXT));
    // Format 0 is refused, and an id never registered reads as no value.
    EXPECT_FALSE(clipboard.SetData("x", 0));
    EXPECT_FALSE(clipboard.GetData(9999).has_value());
}

TEST(HtmlTextTest, TitleKeywordsDescription)
{
    enum EWhat
    {
        Title,
        Keywords,
        Description
    };
    struct Case
    {
        EWhat what;
        const char* page;
        const char* expected; // "unchanged" leaves the out text as it was
    };
    // Matching ignores case. An underscore or spaces may stand between meta and name, but nothing
    // at all may not. A title or content that never closes yields empty text. A quote followed by
    // "/>" does not end the content, while one followed by " >" does.
    const Case cases[] = {
        {Title, "<HTML><TITLE>My page</TITLE></HTML>", "My page"},
        {Title, "<html><body>no title</body></html>", "unchanged"},
        {Title, "<title>start only", ""},
        {Title, "</title><title>x", ""},
        {Title, "<title> keep  blanks </title>", " keep  blanks "},
        {Keywords, "<meta name=\"keywords\" content=\"a, b\">", "a, b"},
        {Keywords, "<META NAME=\"Keywords\" CONTENT=\"x\" >", "x"},
        {Keywords, "<meta_name=\"keywords\"content=\"k\">", "k"},
        {Keywords, "<meta name=\"description\" content=\"d\">", "unchanged"},
        {Keywords, "<meta_name=\"description\"content=\"d\">", "unchanged"},
        {Description, "<meta  name = \"description\"  content = \"spaced\">", "spaced"},
        {Description, "<metaname=\"description\" content=\"d\">", "unchanged"},
        {Description, "<meta name=\"description\" content=\"\">", ""},
        {Description, "<meta name=\"description\" content=\"open", ""},
        {Description, "<meta name=\"description\" content=\"v\"/><p class=\"c\">", "v\"/><p class=\"c"},
    };
    for (const Case& c : cases) {
        // Starting from a marker text tells "left alone" apart from "set to empty".
        QString out = "unchanged";
        if (c.what == Title)
            GetHtmlTitle(c.page, out);
        else if (c.what == Keywords)
            GetHtmlKeywords(c.page, out);
        else
            GetHtmlDescription(c.page, out);
        EXPECT_EQ(QString(c.expected), out) << c.page;
    }
}
