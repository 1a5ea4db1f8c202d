// The checker's rules over a fake HTTP client: normalisation, change detection, actions and
// downloads; and the action runner's threads.
#include "tests/support/QStringPrinter.h"
#include "tests/support/TestSupport.h"
#include "verify/CheckActionRunner.h"
#include "verify/UrlChecker.h"

#include "foundation/util/DateTimeText.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <thread>

using namespace testsupport;

namespace {

// Stands in for the real HTTP client: it records every request it receives and answers each one
// with the single canned response that Answer last set, so the checker's rules can be tested
// without a network.
class CFakeHttpClient final : public IHttpClient
{
public:
    SHttpResult Perform(const SHttpRequest& request) override
    {
        m_requests.push_back(request);
        SHttpResult result = m_response;
        // The wantBody callback is only consulted on a 200. When it refuses, the body is emptied
        // and bodySkipped is set. Any other status keeps its body, and so does a request that has
        // no callback.
        if (request.wantBody && result.status == 200 && !request.wantBody(result.status, result.headers)) {
            result.body.clear();
            result.bodySkipped = true;
        }
        return result;
    }

    // Starts from a fresh SHttpResult, so error fields and contentLength from an earlier answer
    // never carry over. Content-Type goes after the extra headers, and finalUrl is always the same
    // fake page.
    void Answer(int status, const QByteArray& type, const QByteArray& body, HttpHeaders extra = {})
    {
        m_response = SHttpResult();
        m_response.status = status;
        m_response.headers = extra;
        m_response.headers.append({"Content-Type", type});
        m_response.body = body;
        m_response.finalUrl = "http://fake.test/page";
        // As the real client gives it: the length it went by.
        for (const auto& [name, value] : extra) {
            if (name == "Content-Length")
                m_response.contentLength = value.toLongLong();
        }
    }

    // Public so a test can set error fields after Answer and can inspect the requests that went
    // out.
    SHttpResult m_response;
    std::vector<SHttpRequest> m_requests;
};

// Records each action as one line ("box: ", "wave: ", "mail: " plus its text) in call order, and
// ignores the abort flag. SendMail always reports success, so a test can compare the whole list.
class CRecordingActions final : public ICheckActions
{
public:
    void ShowMessage(const QString& text, const std::atomic<bool>*) override { calls << "box: " + text; }
    void PlayWave(const QString& path, const std::atomic<bool>*) override { calls << "wave: " + path; }
    bool SendMail(const QString& to, const QString& subject, const QString& body, QString* error,
                  const std::atomic<bool>*) override
    {
        calls << "mail: " + to + " | " + subject + " | " + body;
        return true;
    }
    QStringList calls;
};

TEST(NormalizeUrlTest, Addresses)
{
    // One case per address: the error code the check gives (601 when the address is refused), the
    // URL actually sent, and the host:port that RequestHost reports.
    const struct
    {
        const char* address;
        int code;            // 0: requested
        const char* request; // what went out
        const char* host;    // the server a run counts it against
    } cases[] = {
        {"  host/x", 0, "http://host/x", "host:80"},
        {"//host/x", 0, "http://host/x", "host:80"},
        {"/host/x", 0, "http://host/x", "host:80"},
        {"HTTP://Host/x", 0, "http://host/x", "host:80"},
        {"https://host:8443/a?b=c", 0, "https://host:8443/a?b=c", "host:8443"},
        {"https://host/", 0, "https://host/", "host:443"},
        {"http://host", 0, "http://host/", "host:80"},
        {"host/a b\t ", 0, "http://host/a%20b", "host:80"},
        {"", 601, "", ""},
        {"   ", 601, "", ""},
        {"ftp://host/x", 601, "", ""},
        {"javascript:alert(1)", 601, "", ""},
        {"http://", 601, "", ""},
    };
    for (const auto& c : cases) {
        CFakeHttpClient client;
        client.Answer(200, "text/html", "x");
        CUrlChecker checker(client, nullptr);
        SUrlCheckInput input;
        input.address = QString::fromUtf8(c.address);
        checker.Check(input);
        EXPECT_EQ(checker.GetResult().errorCode, c.code) << c.address;
        EXPECT_EQ(kestro::verify::RequestHost(input.address), QString::fromUtf8(c.host)) << c.address;
        if (c.code == 0) {
            ASSERT_EQ(client.m_requests.size(), 1u) << c.address;
            EXPECT_EQ(client.m_requests[0].url, QByteArray(c.request)) << c.address;
        } else {
            EXPECT_TRUE(client.m_requests.empty()) << c.address;
            EXPECT_EQ(checker.GetStatusText(),
                      c.code == 601 ? QStringLiteral("URL format is not valid") : QString());
        }
    }
    // StatusText gives an empty string for codes it has no text for (0, 416, 600). The 206 text is
    // compared verbatim.
    EXPECT_EQ(kestro::verify::StatusText(416), QString());
    EXPECT_EQ(kestro::verify::StatusText(0), QString());
    EXPECT_EQ(kestro::verify::StatusText(600), QString());
    EXPECT_EQ(kestro::verify::StatusText(206), QStringLiteral("partial GET furfilled"));
}

// Text types are judged by length after line ends become CR LF. Other types are judged by
// Last-Modified and Content-Length. For example, "a\nb\n" (4 bytes) counts as "a\r\nb\r\n", which
// is 6, and "a\rb\n" drops the lone CR to give "ab\r\n", which is 4.
TEST(ChangeDetectionTest, TextByLengthOtherByLastModifiedAndLength)
{
    const std::time_t t1 = kestro::http::ParseHttpDate("Wed, 21 Oct 2015 07:28:00 GMT");
    const std::time_t t2 = kestro::http::ParseHttpDate("Thu, 22 Oct 2015 07:28:00 GMT");
    // The cases use 0 for "no stored time", so t1 must differ from it.
    ASSERT_NE(t1, 0);
    const QByteArray page = "a\nb\n"; // 6 with CR LF line ends
    const struct
    {
        const char* name;
        QByteArray type;
        QByteArray body;
        HttpHeaders headers;
        int storedLength;
        std::time_t storedTime;
        bool changed;
        int length;
        std::time_t time;
    } cases[] = {
        {"text, same length",
         "text/html",
         page,
         {{"Date", "Thu, 22 Oct 2015 07:28:00 GMT"}},
         6,
         t1,
         false,
         6,
         t2},
        {"text, CR LF alike", "text/plain", "a\r\nb\r\n", {}, 6, 0, false, 6, 0},
        {"text, a lone CR dropped", "text/plain", "a\rb\n", {}, 4, 0, false, 4, 0},
        {"text, one shorter", "text/html", page, {}, 7, 0, true, 6, 0},
        {"text, one longer", "text/html", page, {}, 5, 0, true, 6, 0},
        {"other, same time",
         "image/png",
         "",
         {{"Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT"}, {"Content-Length", "9"}},
         9,
         t1,
         false,
         9,
         t1},
        {"other, new time",
         "image/png",
         "",
         {{"Last-Modified", "Thu, 22 Oct 2015 07:28:00 GMT"}, {"Content-Length", "9"}},
         9,
         t1,
         true,
         9,
         t2},
        {"other, no time", "image/png", "", {{"Content-Length", "9"}}, 9, t1, false, 9, t1},
        {"other, no time, new length", "image/png", "", {{"Content-Length", "10"}}, 9, t1, true, 10, t1},
    };
    // In the first case the text page takes its new time from the Date header (t2), while its
    // length stays 6. In "other, no time" the stored t1 is kept, and only a new Content-Length (10
    // against 9) counts as a change.
    for (const auto& c : cases) {
        CFakeHttpClient client;
        client.Answer(200, c.type, c.body, c.headers);
        CUrlChecker checker(client, nullptr);
        SUrlCheckInput input;
        input.address = QStringLiteral("http://fake.test/page");
        input.docLength = c.storedLength;
        input.lastModified = c.storedTime;
        ASSERT_TRUE(checker.Check(input)) << c.name;
        EXPECT_EQ(checker.GetResult().changed, c.changed) << c.name;
        EXPECT_EQ(checker.GetResult().docLength, c.length) << c.name;
        EXPECT_EQ(checker.GetResult().lastModified, c.time) << c.name;
    }
}

TEST(ChangeDetectionTest, ABodyThatBrokeOffFailsTheCheck)
{
    CFakeHttpClient client;
    client.Answer(200, "text/html", "<title>half");
    // Set after Answer because Answer resets the whole response.
    client.m_response.error = EHttpError::Read;
    client.m_response.errorText = QStringLiteral("connection reset");
    CRecordingActions actions;
    CUrlChecker checker(client, &actions);
    SUrlCheckInput input;
    input.address = QStringLiteral("fake.test");
    input.docLength = 100;
    input.actions.onUpdate = 'Y';
    input.actions.showMessage = 'Y';
    // A body cut off by a read error fails the check with kCheckErrorRequest. The stored length of
    // 100 is kept, no title is taken, and the update actions do not run even though onUpdate and
    // showMessage are on. The log joins the prefix, the reason and errorText.
    EXPECT_FALSE(checker.Check(input));
    const SUrlCheckResult& result = checker.GetResult();
    EXPECT_EQ(result.errorCode, kCheckErrorRequest);
    EXPECT_FALSE(result.changed);
    EXPECT_TRUE(result.pageTitle.isEmpty());
    EXPECT_EQ(result.docLength, 100);
    EXPECT_EQ(
        checker.GetLogText(),
        QStringLiteral("Connect to http server error: the page could not be read whole: connection reset"));
    EXPECT_TRUE(actions.calls.isEmpty()) << "a failure runs only the failure actions";
}

TEST(ProxyTest, TheClientGetsTheProxyLoginAndA407StaysA407)
{
    // The client sends the login only in its one resend after a 407 (the local proxy test counts
    // the requests); the checker adds none of its own.
    CFakeHttpClient client;
    // The checker passes the proxy as "host:port" together with its login, sends exactly one
    // request, and reports a 407 through its status text.
    client.Answer(407, "text/html", "");
    CUrlChecker checker(client, nullptr);
    SUrlCheckInput input;
    input.address = QStringLiteral("http://fake.test/");
    input.proxy = {true, QStringLiteral("proxy.test"), 3128, QStringLiteral("pu"), QStringLiteral("pp")};
    EXPECT_FALSE(checker.Check(input));
    ASSERT_EQ(client.m_requests.size(), 1u);
    EXPECT_EQ(client.m_requests[0].proxy, QStringLiteral("proxy.test:3128"));
    EXPECT_EQ(client.m_requests[0].proxyUser, QStringLiteral("pu"));
    EXPECT_EQ(client.m_requests[0].proxyPassword, QStringLiteral("pp"));
    EXPECT_EQ(checker.GetStatusText(), QStringLiteral("proxy authentication required"));
}

TEST(CheckActionsTest, WhichActionsRun)
{
    const QString addr = QStringLiteral("http://fake.test/page");
    SCheckActionSettings all;
    // Every switch is on, with a wave file and a recipient, and the two variants turn off one
    // thing each. When a mail is sent on failure with mailReason on, it adds "reason : " and the
    // status text, "object not found" for a 404.
    all.onUpdate = all.onFailure = all.showMessage = all.playWave = all.sendMail = all.mailReason = 'Y';
    all.waveFile = QStringLiteral("/sounds/ding.wav");
    all.mailTo = QStringLiteral("me@example.test");
    SCheckActionSettings noUpdate = all;
    noUpdate.onUpdate = 'N';
    SCheckActionSettings noRecipient = all;
    noRecipient.mailTo.clear();
    const QString updateBox = QString::fromUtf8("box: 网址: %1 已经更新!").arg(addr);
    const QString updateMail =
        QString::fromUtf8(
            "mail: me@example.test | URL has been updated…… | Verification : %1 has been updated!")
            .arg(addr);
    const QString failBox = QStringLiteral("box: Verification: %1 is invalid!").arg(addr);
    const QString failMail =
        QString::fromUtf8("mail: me@example.test | URL is invalid…… | Verification : %1 is "
                          "invalid!\nreason : object not found")
            .arg(addr);
    const QString wave = QStringLiteral("wave: /sounds/ding.wav");
    const struct
    {
        const char* name;
        int status;
        int storedLength; // the page is 1 long
        SCheckActionSettings settings;
        QStringList calls;
    } cases[] = {
        {"changed", 200, 0, all, {updateBox, wave, updateMail}},
        {"changed, on update off", 200, 0, noUpdate, {}},
        {"unchanged", 200, 1, all, {}},
        {"failed", 404, 0, all, {failBox, wave, failMail}},
        {"failed, no recipient", 404, 0, noRecipient, {failBox, wave}},
        {"failed, on failure off", 404, 0, SCheckActionSettings(), {}},
    };
    for (const auto& c : cases) {
        CFakeHttpClient client;
        client.Answer(c.status, "text/html", "x");
        CRecordingActions actions;
        CUrlChecker checker(client, &actions);
        SUrlCheckInput input;
        input.address = addr;
        input.docLength = c.storedLength;
        input.actions = c.settings;
        checker.Check(input);
        EXPECT_EQ(actions.calls, c.calls) << c.name;
    }
}

TEST(CheckActionsTest, DownloadsNeverOverwriteAndStayInTheirFolder)
{
    CTempDir dir;
    CFakeHttpClient client;
    client.Answer(200, "text/html", "<title>a</title>\n");
    CUrlChecker checker(client, nullptr);
    SUrlCheckInput input;
    input.address = QStringLiteral("http://fake.test/page");
    input.actions.onUpdate = input.actions.download = 'Y';
    input.actions.downloadDir = dir.Path();
    // Three changes of one host within the same second or two: three files.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(checker.Check(input));
    const QStringList files = QDir(dir.Path()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3) << files.join(u' ').toStdString();
    for (const QString& name : files) {
        EXPECT_TRUE(name.startsWith(QLatin1String("fake.test20"))) << name.toStdString();
        EXPECT_EQ(ReadFile(dir.FilePath(name)), "<title>a</title>\r\n");
    }

    // A document that is not text is saved with its body.
    client.Answer(200, "application/pdf", "%PDF-1.4\n", {{"Content-Length", "9"}});
    input.address = QStringLiteral("http://pdf.test/doc.pdf");
    ASSERT_TRUE(checker.Check(input));
    const QStringList pdf = QDir(dir.Path()).entryList({QStringLiteral("pdf.test*")}, QDir::Files);
    ASSERT_EQ(pdf.size(), 1);
    EXPECT_EQ(ReadFile(dir.FilePath(pdf[0])), "%PDF-1.4\n");

    // No folder: nothing written anywhere, and the log says so.
    input.actions.downloadDir.clear();
    ASSERT_TRUE(checker.Check(input));
    EXPECT_EQ(checker.GetLogText(), QStringLiteral("page not saved: no download folder is set"));

    const std::time_t now = StringToTime(QStringLiteral("2026-12-16 11:20:05"));
    // DownloadFileName drops slashes, backslashes, colons and spaces from the host, so "../a
    // b/\\c:d" becomes "..abcd". It appends the time as yyyy_MM_dd_hh_mm_ss, adds _n only when n
    // is above 0, and ends in ".htm". A trailing slash on the folder is not doubled.
    EXPECT_EQ(kestro::verify::DownloadFileName(QStringLiteral("/d"), QStringLiteral("../a b/\\c:d"), now, 0),
              QStringLiteral("/d/..abcd2026_12_16_11_20_05.htm"));
    EXPECT_EQ(kestro::verify::DownloadFileName(QStringLiteral("/d/"), QStringLiteral("h.test"), now, 2),
              QStringLiteral("/d/h.test2026_12_16_11_20_05_2.htm"));
}

TEST(CheckActionsTest, TitlesBecomeCleanNames)
{
    // CleanTitle trims, folds runs of blanks, tabs and line ends into one space, and decodes named
    // and numeric entities. Unknown or malformed entities such as &#+65; stay as written. &#0;
    // becomes the replacement character, while &#1;, C0 and C1 controls and DEL become spaces; ESC
    // leaves "[31m" behind.
    const struct
    {
        const char* raw;
        const char* name;
    } cases[] = {
        {"  Plain  ", "Plain"},
        {"Two\r\nLines\tand  blanks", "Two Lines and blanks"},
        {"&lt;b&gt; &amp; &quot;q&quot; &#39;s&#x27; &nbsp;x", "<b> & \"q\" 's' x"},
        {"&unknown; & &#0; &#xZZ;", "&unknown; & \xEF\xBF\xBD &#xZZ;"}, // as bookmark files decode it
        {"&eacute;t&eacute; &hearts; &#+65; &# 65;", "\xC3\xA9t\xC3\xA9 \xE2\x99\xA5 &#+65; &# 65;"},
        {"A\x01"
         "B\x1b[31m\x7f"
         "C &#1;D",
         "A B [31m C D"},
        {"\xC2\x85"
         "x\xC2\x9Fy",
         "x y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kestro::verify::CleanTitle(QString::fromUtf8(c.raw)), QString::fromUtf8(c.name)) << c.raw;
    // An embedded NUL is treated like any other control character and becomes a single space.
    const QString withNul = QStringLiteral("Nul") + QChar(0) + QStringLiteral("Byte");
    EXPECT_EQ(kestro::verify::CleanTitle(withNul), QStringLiteral("Nul Byte"));
}

// Pumps the UI thread's events until done() holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    // Each round handles events for up to 10 ms and then sleeps 1 ms, so queued work for this
    // thread runs while the loop waits.
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // Checks once more after the loop, so a condition met during the last round still counts.
    return done();
}

// The checker runs on a worker thread with the runner as its actions. Box and wave handlers must
// run on the thread that pumps events, while mail runs on the worker. Check must not return before
// the box handler has finished.
TEST(CheckActionRunnerTest, BoxAndSoundOnTheUiThreadMailOnTheCaller)
{
    QThread* ui = QThread::currentThread();
    std::atomic<bool> boxOnUi{false}, waveOnUi{false}, mailOnWorker{false}, boxClosed{false};
    SCheckActionHandlers handlers;
    // The handler keeps pumping events for 150 ms, so the UI thread stays responsive while only
    // the worker waits for the box.
    handlers.showMessage = [&](const QString&) {
        boxOnUi = QThread::currentThread() == ui;
        // The user reads the box for a while; only the check thread waits meanwhile.
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 150)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        boxClosed = true;
    };
    handlers.playWave = [&](const QString&) {
        waveOnUi = QThread::currentThread() == ui;
        return QString();
    };
    handlers.sendMail = [&](const QString&, const QString&, const QString&, QString*, QString*) {
        mailOnWorker = QThread::currentThread() != ui;
        return true;
    };
    CCheckActionRunner runner(handlers);
    CFakeHttpClient client;
    client.Answer(404, "text/html", "");
    std::atomic<bool> done{false}, closedBeforeMail{false};
    std::thread worker([&] {
        CUrlChecker checker(client, &runner);
        SUrlCheckInput input;
        input.address = QStringLiteral("fake.test");
        input.actions.onFailure = input.actions.showMessage = input.actions.playWave =
            input.actions.sendMail = 'Y';
        input.actions.mailTo = QStringLiteral("me@example.test");
        checker.Check(input);
        // Read right after Check returns: true only when the box handler finished before the check
        // went on.
        closedBeforeMail = boxClosed.load();
        done = true;
    });
    // Nothing queued for the UI thread runs unless this thread pumps events. Waiting for waveOnUi
    // as well as done covers a wave handler that has not run yet when the check ends.
    EXPECT_TRUE(PumpUntil([&] { return done.load() && waveOnUi.load(); }));
    worker.join();
    EXPECT_TRUE(boxOnUi);
    EXPECT_TRUE(waveOnUi);
    EXPECT_TRUE(mailOnWorker);
    EXPECT_TRUE(closedBeforeMail) << "the check waits for the box";
}

// The UI thread does not pump events here, so the worker's box cannot open. Raising abort must
// release ShowMessage within 500 ms.
TEST(CheckActionRunnerTest, AStopReleasesAWaitingBox)
{
    std::atomic<int> shown{0};
    SCheckActionHandlers handlers;
    handlers.showMessage = [&](const QString&) { ++shown; };
    CCheckActionRunner runner(handlers);
    std::atomic<bool> abort{false};
    // The UI thread is busy (as when it joins the worker): the box can not open.
    std::thread worker([&] { runner.ShowMessage(QStringLiteral("changed"), &abort); });
    // Gives the worker 100 ms to be waiting inside ShowMessage before the stop comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    abort = true;
    QElapsedTimer timer;
    timer.start();
    worker.join();
    EXPECT_LT(timer.elapsed(), 500);
    // Runs anything still queued for this thread, proving that the stopped box was dropped rather
    // than shown late.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 0) << "a box of a stopped check is not shown afterwards";
}

} // namespace
