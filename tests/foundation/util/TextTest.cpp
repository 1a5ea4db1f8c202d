/*
 * Tests the text helpers: converting "YYYY-MM-DD hh:mm:ss" local time to and from time_t in a
 * fixed zone, rejecting partial or impossible dates, the case- and blank-tolerant FindNoCase, MD5
 * digests of the first 31 characters, and message boxes that show markup as plain text or go to a
 * handler on the main thread.
 */
#include "foundation/util/DateTimeText.h"
#include "foundation/util/FindNoCase.h"
#include "foundation/util/MD5Digest.h"
#include "foundation/util/MessageBox.h"
#include "tests/support/ModalDriver.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QLabel>
#include <QThread>

#include <cstdlib>

namespace {

// Runs the time tests in a zone with daylight saving, whatever the machine's zone is.
class TimeTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldTz = qgetenv("TZ");
        // Whether TZ was set is kept apart from its value because an unset TZ and an empty one
        // both read back as an empty array.
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Berlin");
        // tzset makes the C library read TZ again; without it, local-time conversions would keep
        // the previous zone.
        tzset();
    }
    void TearDown() override
    {
        if (m_hadTz)
            qputenv("TZ", m_oldTz);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_oldTz;
    bool m_hadTz = false;
};

} // namespace

TEST_F(TimeTextTest, TextAndTimeBothWays)
{
    struct Case
    {
        const char* text;
        std::time_t utc;
    };
    // Berlin is UTC+1 in winter and UTC+2 in summer: 2003-03-06 08:05:09 local is 07:05:09 UTC,
    // 12117 days after the epoch, giving 1046934309; 1971-01-01 00:00:00 local is one hour before
    // 31536000, giving 31532400.
    const Case cases[] = {
        {"2003-03-06 08:05:09", 1046934309}, // winter time
        {"2040-07-01 12:00:00", 2224749600}, // summer time, past 2038
        {"1971-01-01 00:00:00", 31532400},   // the default of a date never set
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.utc, StringToTime(c.text)) << c.text;
        EXPECT_EQ(QString(c.text), TimeToString(c.utc)) << c.text;
    }
    // A month and day padded with blanks instead of zeros parse the same.
    EXPECT_EQ(1046934309, StringToTime("2003- 3- 6 08:05:09"));
    EXPECT_EQ(StringToTime("2003-03-06 23:59:59"), StringToTime("2003- 3- 6 23:59:59"));
}

TEST_F(TimeTextTest, TextNotOfTheFullFormIsInvalid)
{
    for (const char* text : {"", "2003-03-06", "2003-xx-06 00:00:00", "2003-02-30 00:00:00",
                             "2003-13-01 00:00:00", "2003-01-01 24:00:00"})
        EXPECT_EQ(kInvalidTime, StringToTime(text)) << text;
    EXPECT_EQ(QString(), TimeToString(kInvalidTime));
}

TEST(FindNoCaseTest, Cases)
{
    struct Case
    {
        const char* text;
        int start;
        const char* pattern;
        int result;
        int end;
    };
    // result is the index where the match starts in text, and end is the index just past it,
    // counting skipped blanks: "<html><TITLE>x" matches at 6 and ends at 13.
    const Case cases[] = {
        {"<html><TITLE>x", 0, "<title>", 6, 13},            // letter case differs
        {"<META  NAME=\"a\">", 0, "meta name=", 1, 12},     // extra blank in the text skipped
        {"<meta content = \"x\">", 0, "content=\"", 6, 17}, // blanks around "=" skipped
        {"<metaname>", 0, "meta name", -1, 0},              // a blank of the pattern needs one
        {"abc", 5, "a", -1, 0},                             // start beyond the text
        {"abc", -1, "a", -1, 0},                            // negative start
        {"abcabc", 1, "ABC", 3, 6},                         // start skips the first, match at the end
        {"ab", 0, "abc", -1, 0},                            // text shorter than the pattern
        {"x</TITLE", 0, "</title>", -1, 0},                 // runs out of text
        {"no end tag here", 0, "</title>", -1, 0},
        {"a  b", 0, "ab", 0, 4}, // end counts the skipped blanks
    };
    for (const Case& c : cases) {
        // The -7 sentinel shows that FindNoCase writes end even when it fails, where the table
        // expects 0.
        int end = -7;
        EXPECT_EQ(c.result, FindNoCase(c.text, c.start, c.pattern, end)) << c.text << " / " << c.pattern;
        EXPECT_EQ(c.end, end) << c.text << " / " << c.pattern;
    }
}

TEST(MD5DigestTest, KnownTextAndThe31ByteCut)
{
    EXPECT_EQ(QString("5eb65d433a752f20d1da4eb86c784c8a"), GetMD5Digest("secret"));
    // Forty 'a's hash like 31 and thirty differently, so only the first 31 characters enter the
    // digest.
    const QString digest31 = GetMD5Digest(QString(31, u'a'));
    EXPECT_EQ(QString("3b0845db57c200be6052466f87b2198a"), digest31);
    EXPECT_EQ(digest31, GetMD5Digest(QString(40, u'a')));
    EXPECT_NE(digest31, GetMD5Digest(QString(30, u'a')));
    EXPECT_EQ(32, GetMD5Digest("").size());
}

TEST(MessageBoxTest, MarkupShowsAsText)
{
    const QString text = QStringLiteral("<a href=\"file:///etc\">page</a> <b>bold</b>");
    testsupport::CModalDriver driver;
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // The callback runs once the box is shown. It keeps the label text only when the label is
    // plain text, then accepts the box so ShowMessageBox returns.
    driver.Then<QMessageBox>([&](QMessageBox& box) {
        format = box.textFormat();
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            shown = label->textFormat() == Qt::PlainText ? label->text() : QString();
        box.accept();
    });
    ShowMessageBox(text);
    EXPECT_EQ(driver.Pending(), 0);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, text);
}

TEST(MessageBoxTest, HandlerReplacesTheBoxAlsoForWorkers)
{
    struct Seen
    {
        QString text, caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QThread* thread = nullptr;
    };
    QList<Seen> seen;
    // The previous handler is restored below so that later tests get the default box again.
    const MessageBoxHandler previous =
        SetMessageBoxHandler([&](const QString& text, const QString& caption, QMessageBox::Icon icon,
                                 QMessageBox::StandardButtons) {
            seen.append({text, caption, icon, QThread::currentThread()});
            return QMessageBox::Ok;
        });

    ShowErrorBox("Failed to add new URL!");
    std::unique_ptr<QThread> worker(QThread::create([] { ShowMessageBox("from worker"); }));
    worker->start();
    // The handler runs on the main thread, as seen[1].thread checks, so the main thread keeps
    // handling events while it waits for the worker.
    while (!worker->wait(10))
        QCoreApplication::processEvents();
    SetMessageBoxHandler(previous);

    ASSERT_EQ(2, seen.size());
    EXPECT_EQ(QString("Failed to add new URL!"), seen[0].text);
    EXPECT_EQ(QString("error"), seen[0].caption);
    EXPECT_EQ(QMessageBox::Critical, seen[0].icon);
    EXPECT_EQ(QString("Kestro"), seen[1].caption);
    EXPECT_EQ(QCoreApplication::instance()->thread(), seen[1].thread);
}
