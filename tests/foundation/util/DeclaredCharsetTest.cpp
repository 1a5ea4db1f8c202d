#include "foundation/util/DeclaredCharset.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

// Only a META element or an XML declaration declares a charset, its label read as browsers read it.
TEST(DeclaredCharsetTest, OnlyADeclarationCounts)
{
    const struct
    {
        const char* what;
        QByteArray page;
        const char* charset;
    } cases[] = {
        {"a charset attribute", "<html><head><meta charset=\"latin1\">", "windows-1252"},
        {"http-equiv and content", "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">",
         "UTF-8"},
        {"content before http-equiv, unquoted",
         "<meta content='text/html;charset = gb2312' http-equiv=content-type />", "GB18030"},
        {"content without http-equiv", "<meta content=\"text/html; charset=koi8-r\">", ""},
        {"a label browsers don't know", "<meta charset=\"no-such-charset\">", ""},
        {"the first declaration that counts",
         "<meta charset=\"bogus\"><meta http-equiv=\"Content-Type\" content=\"text/html; charset=cp1251\">"
         "<meta charset=\"utf-8\">",
         "windows-1251"},
        {"UTF-16 in a page of single bytes", "<meta charset=\"utf-16le\">", "UTF-8"},
        {"x-user-defined", "<meta charset=x-user-defined>", "windows-1252"},
        {"the replacement encoding's labels", "<meta charset=\"iso-2022-kr\">", ""},
        {"a charset= in a link's address",
         "<DL><p><DT><A HREF=\"http://v.test/check?uri=x&charset=utf-8\">B\xFC"
         "cher</A>",
         ""},
        {"a form's accept-charset", "<form accept-charset=\"utf-8\" action=\"/s\"></form>", ""},
        {"a META inside another tag's attribute", "<a title='<meta charset=utf-8>'>x</a>", ""},
        {"a META in a comment", "<!-- <meta charset=\"utf-8\"> --><p>", ""},
        {"a META after a comment",
         "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n<!-- Do Not Edit! -->\r\n"
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Shift_JIS\">",
         "windows-31j"},
        {"an XML declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><xbel>", "ISO-8859-2"},
        {"an XML declaration not at the start", " <?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>", ""},
        {"a META that never ends", "<meta charset=\"utf-8\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kestro::FindPageCharset(c.page), QByteArray(c.charset));
    }
}

// Every charset a label names is one the decoder reads, and reads the same when looked up again.
TEST(DeclaredCharsetTest, EveryNamedCharsetDecodes)
{
    for (const char* label :
         {"utf8",   "cp866",  "latin2",  "latin3",      "latin4",     "cyrillic",   "arabic",
          "greek",  "hebrew", "logical", "latin6",      "iso8859-13", "iso8859-14", "l9",
          "koi8",   "koi8-u", "mac",     "tis-620",     "cp1250",     "cp1251",     "latin1",
          "cp1253", "latin5", "cp1255",  "cp1256",      "cp1257",     "cp1258",     "x-mac-ukrainian",
          "gbk",    "big5",   "euc-jp",  "iso-2022-jp", "sjis",       "euc-kr",     "unicodefffe"}) {
        SCOPED_TRACE(label);
        const QByteArray charset = kestro::CharsetForLabel(label);
        ASSERT_FALSE(charset.isEmpty());
        EXPECT_TRUE(QStringDecoder(charset.constData()).isValid());
        EXPECT_EQ(kestro::CharsetForLabel(charset), charset);
    }
}
