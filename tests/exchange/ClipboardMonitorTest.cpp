#include "exchange/ClipboardMonitor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

TEST(ClipboardMonitorTest, AcceptsTheFirstLineOfAWebAddressCopiedElsewhere)
{
    struct Case
    {
        const char* text;
        bool ownCopy;
        const char* accepted;
    };
    const Case cases[] = {
        {"http://a.example/", false, "http://a.example/"},
        {"HTTP://A.EXAMPLE/", false, "HTTP://A.EXAMPLE/"},
        {"https://a.example/x?y=1", false, "https://a.example/x?y=1"},
        {"HttpS://a.example", false, "HttpS://a.example"},
        {"ftp://a.example/", false, ""},
        {"http:a.example/", false, ""},
        {"https:/a.example", false, ""},
        {"file:///etc/passwd", false, ""},
        {"a.example", false, ""},
        {" http://a.example/", false, ""},
        {"http://a.example/\r\nsecond line", false, "http://a.example/"},
        {"http://a.example/\nsecond", false, "http://a.example/"},
        {"\nhttp://a.example/", false, ""},
        {"", false, ""},
        {"http://a.example/", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kestro::AcceptClipboardText(QString::fromUtf8(c.text), c.ownCopy),
                  QString::fromUtf8(c.accepted))
            << c.text << (c.ownCopy ? " (own copy)" : "");
}

TEST(ClipboardMonitorTest, TheJoinLooksOnceAndOnlyTheFirstJoinOfTheRunIsDropped)
{
    std::optional<SClipboardText> clipboard =
        SClipboardText{QStringLiteral("http://waiting.example/"), false};
    CClipboardWatch watch(nullptr, [&clipboard] { return clipboard; });
    QSignalSpy captured(&watch, &CClipboardWatch::Captured);

    // The address on the clipboard when the program starts listening is not taken.
    watch.SetListening(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(captured.count(), 0);
    // A second join while listening looks no second time.
    watch.SetListening(true);
    QCoreApplication::processEvents();
    watch.OnClipboardChanged();
    ASSERT_EQ(captured.count(), 1);
    EXPECT_EQ(captured.takeFirst().at(0).toString(), QStringLiteral("http://waiting.example/"));

    // Off and on again: the address still on the clipboard is taken at once.
    watch.SetListening(false);
    watch.SetListening(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(captured.count(), 1);

    // Nothing of no text or of the program's own copy, and nothing while off.
    clipboard.reset();
    watch.OnClipboardChanged();
    clipboard = SClipboardText{QStringLiteral("http://own.example/"), true};
    watch.OnClipboardChanged();
    clipboard = SClipboardText{QStringLiteral("http://later.example/"), false};
    watch.SetListening(false);
    watch.OnClipboardChanged();
    EXPECT_EQ(captured.count(), 1);
}
