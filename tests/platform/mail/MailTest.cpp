/*
 * Tests the mail object and the process transport. CBMMapiMail collects a subject, body,
 * recipients and attachments, builds an SMailMessage and passes it to an IMailTransport, sending
 * failures to a reporter callback. SMailFixture plugs in CFakeTransport, which records each
 * message and returns a chosen result, so result mapping and body layout can be checked without
 * any mail system. CProcessMailTransport is run against shell scripts in a temporary directory.
 * One script acts as sendmail and saves its arguments and input; others act as the desktop compose
 * hand-off, whose end may come after the mail object is gone.
 */
#include "platform/mail/BMMapiMail.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

using testsupport::CTempDir;

namespace {

// Records every message passed to Send, keeps the last dialog flag and returns m_nResult;
// IsAvailable answers m_bAvailable, so a test can make the transport look absent.
class CFakeTransport final : public IMailTransport
{
public:
    bool IsAvailable(bool withDialog) const override { return m_bAvailable; }
    quint32 Send(const SMailMessage& message, bool withDialog, QString* error) override
    {
        m_sent.append(message);
        m_bLastDialog = withDialog;
        return m_nResult;
    }

    bool m_bAvailable = true;
    quint32 m_nResult = SUCCESS_SUCCESS;
    bool m_bLastDialog = false;
    QList<SMailMessage> m_sent;
};

struct SMailFixture
{
    // mail is built from MakeTransport, which also sets transport; transport is declared before
    // mail, so its nullptr initialiser runs first and cannot overwrite the pointer afterwards. The
    // raw pointer stays valid because mail owns the transport.
    SMailFixture() : mail(MakeTransport())
    {
        // Keeps every reported text in shown, so tests can check both what was said to the user
        // and that nothing was.
        mail.SetReporter([this](const QString& text) { shown << text; });
    }
    std::unique_ptr<IMailTransport> MakeTransport()
    {
        auto fake = std::make_unique<CFakeTransport>();
        transport = fake.get();
        return fake;
    }
    CFakeTransport* transport = nullptr;
    CBMMapiMail mail;
    QStringList shown;
};

TEST(BMMapiMailTest, OnlyAMailThatLeftCountsAsSent)
{
    // A user abort still counts as sent and reports nothing; login failure and general failure
    // return false and report kMsgMailSendFailed exactly once.
    const struct
    {
        quint32 result;
        bool sent;
    } cases[] = {
        {SUCCESS_SUCCESS, true},
        {MAPI_USER_ABORT, true},
        {MAPI_E_LOGIN_FAILURE, false},
        {MAPI_E_FAILURE, false},
    };
    for (const auto& c : cases) {
        SMailFixture f;
        f.transport->m_nResult = c.result;
        EXPECT_EQ(f.mail.Send(MAPI_DIALOG), c.sent) << c.result;
        EXPECT_TRUE(f.transport->m_bLastDialog);
        EXPECT_EQ(f.shown, c.sent ? QStringList() : QStringList{kMsgMailSendFailed}) << c.result;
    }

    // With the transport unavailable, Send returns false without calling the transport, sets error
    // state 1 and reports kMsgMailNoSupport rather than the send failure.
    SMailFixture missing;
    missing.transport->m_bAvailable = false;
    EXPECT_FALSE(missing.mail.Send(4));
    EXPECT_EQ(missing.mail.GetErrorState(), 1);
    EXPECT_EQ(missing.shown, QStringList{kMsgMailNoSupport});
    EXPECT_TRUE(missing.transport->m_sent.isEmpty());
}

TEST(BMMapiMailTest, EachAttachmentStandsAtABlankAfterTheBody)
{
    SMailFixture f;
    f.mail.SetBody("hello");
    f.mail.AddRecipient("a@example.org");
    // Without attachments the built body is the body as set.
    EXPECT_EQ(f.mail.BuildMessage().body, "hello");

    // Each attachment adds one blank to the sent body, and its position is that blank's index:
    // "hello" is 5 long, so the blanks land at 5 and 6 and the body becomes "hello" plus two
    // spaces.
    f.mail.AddAttachment("/tmp/one.kt");
    f.mail.AddAttachment("/tmp/two.kt", "Two.kt");
    ASSERT_TRUE(f.mail.Send(MAPI_DIALOG));
    const SMailMessage& sent = f.transport->m_sent.at(0);
    EXPECT_EQ(sent.body, "hello  ");
    EXPECT_EQ(sent.attachments.at(0).position, 5);
    EXPECT_EQ(sent.attachments.at(1).position, 6);
    EXPECT_EQ(sent.recipients, QStringList{"a@example.org"});
    EXPECT_EQ(f.mail.GetBody(), "hello"); // sending twice does not grow the body
}

TEST(MailTransportTest, RecipientMustBeOnePlainAddress)
{
    for (const char* good : {"a@example.org", "first.last+tag@sub.example.org"})
        EXPECT_TRUE(kestro::mail::IsSingleAddress(good)) << good;
    // Lists, separators, display-name forms, a leading dash, a newline carrying a header, a
    // missing @ and spaces are all refused; only one bare address passes.
    for (const char* bad :
         {"", "a@b, c@d", "a@b;c@d", "Name <a@b>", "-oQ/tmp@x", "a@b\nBcc: c@d", "plain", "a b@c"})
        EXPECT_FALSE(kestro::mail::IsSingleAddress(bad)) << bad;
}

TEST(MailTransportTest, ComposeWindowGetsAnArgumentList)
{
    SMailMessage message;
    message.subject = "Kestro \"file\"";
    message.body = "see $HOME; `x`";
    message.recipients = {"a@example.org"};
    message.attachments = {{"/tmp/my file.kt", {}, 0}};
    // Quotes, $ and backticks stay unchanged as separate list items because no shell parses them;
    // recipients come last.
    EXPECT_EQ(kestro::mail::BuildXdgEmailArguments(message),
              (QStringList{"--utf8", "--subject", "Kestro \"file\"", "--body", "see $HOME; `x`", "--attach",
                           "/tmp/my file.kt", "a@example.org"}));
    // An empty subject, body and attachment list drop their flags entirely, leaving only --utf8
    // and the recipient.
    message.subject.clear();
    message.body.clear();
    message.attachments.clear();
    EXPECT_EQ(kestro::mail::BuildXdgEmailArguments(message), (QStringList{"--utf8", "a@example.org"}));
}

// A stand-in for sendmail that keeps its arguments and the message it was handed.
QString WriteFakeSendmail(const CTempDir& dir, int exitCode)
{
    // The script writes its arguments to args and its standard input to message beside itself,
    // then exits with exitCode; owner execute permission lets the transport run it.
    const QString path = dir.FilePath("sendmail");
    const QByteArray script =
        "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/args\"\ncat > \"$(dirname \"$0\")/message\"\nexit " +
        QByteArray::number(exitCode) + "\n";
    EXPECT_TRUE(testsupport::WriteFile(path, script));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(MailTransportTest, MailWithoutWindowIsHandedToTheSendmailOfTheSettings)
{
    CTempDir dir;
    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    // FromSettings reads the path from SystemOption/SendmailPath, so the transport runs the script
    // written here.
    settings.WriteProfileString("SystemOption", "SendmailPath", WriteFakeSendmail(dir, 0));
    const QString attachment = dir.FilePath("report.txt");
    ASSERT_TRUE(testsupport::WriteFile(attachment, "attached bytes"));

    CBMMapiMail mail(std::make_unique<CProcessMailTransport>(CProcessMailTransport::FromSettings(settings)));
    // Any reported text fails the test, since this send must succeed silently.
    mail.SetReporter([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    mail.SetSubject("Page updated: 新");
    mail.SetBody("line one\n.\nline three");
    mail.AddRecipient("watcher@example.org");
    mail.AddAttachment(attachment);
    ASSERT_TRUE(mail.Send(4)) << mail.GetLastError().toStdString();

    // -t makes sendmail take recipients from the headers, and -i keeps the lone dot line in the
    // body from ending the input.
    EXPECT_EQ(testsupport::ReadFile(dir.FilePath("args")), "-t -i\n");
    const QByteArray sent = testsupport::ReadFile(dir.FilePath("message"));
    EXPECT_TRUE(sent.startsWith("To: watcher@example.org\r\n"));
    // The non-ASCII subject goes out as an RFC 2047 base64 encoded-word; the body is base64 with
    // newlines turned into CRLF and the attachment blank at its end, and the attachment name uses
    // the RFC 2231 form.
    EXPECT_TRUE(
        sent.contains("Subject: =?UTF-8?B?" + QString("Page updated: 新").toUtf8().toBase64() + "?=\r\n"));
    EXPECT_TRUE(sent.contains(QByteArray("line one\r\n.\r\nline three ").toBase64()));
    EXPECT_TRUE(sent.contains("filename*=UTF-8''report.txt"));
    EXPECT_TRUE(sent.contains(QByteArray("attached bytes").toBase64()));
}

TEST(MailTransportTest, MissingFailingOrMisaddressedSendmailIsAFailure)
{
    CTempDir dir;
    SMailMessage message;
    message.recipients = {"a@example.org"};
    QString error;

    CProcessMailTransport missing(dir.FilePath("no-such-sendmail"));
    // A missing sendmail makes IsAvailable false, and a mail object over it fails with error state
    // 1, like the unavailable fake transport.
    EXPECT_FALSE(missing.IsAvailable(false));
    CBMMapiMail mail(std::make_unique<CProcessMailTransport>(dir.FilePath("no-such-sendmail")));
    mail.SetReporter([](const QString&) {});
    mail.AddRecipient("a@example.org");
    EXPECT_FALSE(mail.Send(4));
    EXPECT_EQ(mail.GetErrorState(), 1);

    CProcessMailTransport failing(WriteFakeSendmail(dir, 75));
    // A nonzero exit maps to MAPI_E_FAILURE, and the exit code appears in the error text.
    EXPECT_EQ(failing.Send(message, false, &error), MAPI_E_FAILURE);
    EXPECT_TRUE(error.contains("75"));

    // Removing the saved input first lets the check below prove the script never ran for a
    // recipient carrying an injected header.
    QFile::remove(dir.FilePath("message"));
    message.recipients = {"a@example.org\nBcc: b@example.org"};
    EXPECT_EQ(failing.Send(message, false, &error), MAPI_E_UNKNOWN_RECIPIENT);
    EXPECT_FALSE(QFile::exists(dir.FilePath("message")));
    message.recipients.clear();
    // An empty recipient list is refused the same way.
    EXPECT_EQ(failing.Send(message, false, &error), MAPI_E_UNKNOWN_RECIPIENT);
}

TEST(MailTransportTest, AHandOffToTheMailClientThatFailsIsToldWhenItEnds)
{
    CTempDir dir;
    const auto client = [&dir](const QString& name, const QByteArray& script) {
        const QString path = dir.FilePath(name);
        EXPECT_TRUE(testsupport::WriteFile(path, script));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    // A client that exits with an error is reported only later, because Send returns before the
    // process finishes; a script whose interpreter is missing cannot start and is reported at
    // once.
    const struct
    {
        const char* name;
        QString program;
        bool sent;      // what Send returns
        bool toldLater; // one message once the hand-off ends
    } cases[] = {
        {"no mail client on the desktop",
         client("none",
                "#!/bin/sh\necho \"xdg-email: no method available for opening 'mailto:'\" >&2\nexit 3\n"),
         true, true},
        {"a client that takes it", client("good", "#!/bin/sh\nsleep 0.2\nexit 0\n"), true, false},
        {"a hand-off that can not start", client("broken", "#!/no/such/interpreter\n"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList shown;
        bool ended = false;
        {
            // shown is checked again after this scope ends, so any later report must come from the
            // hand-off that is still running, not from the mail object.
            CBMMapiMail mail(std::make_unique<CProcessMailTransport>(dir.FilePath("sendmail"), c.program));
            mail.SetReporter([&shown](const QString& text) { shown << text; });
            mail.AddRecipient("a@example.org");
            EXPECT_EQ(mail.Send(MAPI_DIALOG), c.sent);
            EXPECT_EQ(shown, c.sent ? QStringList{} : QStringList{kMsgMailSendFailed}) << "at once";
            shown.clear();
            // The hand-off outlives the mail object.
        }
        // The running hand-off is found as a child of the application object; once it is
        // destroyed, any late report has been made. qWaitFor runs the event loop for up to 10000
        // ms so the process can finish, and when no child exists nothing is awaited.
        if (QProcess* running = QCoreApplication::instance()->findChild<QProcess*>()) {
            QObject::connect(running, &QObject::destroyed, [&ended] { ended = true; });
            EXPECT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 10000));
        }
        EXPECT_EQ(shown, c.toldLater ? QStringList{kMsgMailSendFailed} : QStringList{});
    }
}

} // namespace
