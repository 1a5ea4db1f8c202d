/*
 * Turns an SMailMessage into a run of one of two programs, from argument lists. Send checks every
 * recipient, then Compose hands the mail to xdg-email, or SendDirect pipes a MIME message from
 * BuildMimeMessage to sendmail. On the UI thread Compose returns once the program starts and
 * reports a bad exit later through the late-failure handler; off it, the program is detached and
 * its end goes unseen.
 */
#include "platform/mail/MailTransport.h"

#include "platform/registry/SettingsStore.h"

#include <QCoreApplication>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

namespace {

// Ten seconds for a program to start; two minutes for sendmail to take a mail and finish.
constexpr int kStartTimeoutMs = 10000;
constexpr int kSendTimeoutMs = 120000;

void Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// A header text on one line, encoded when it is not plain ASCII.
QByteArray HeaderText(const QString& text)
{
    // simplified() turns any run of whitespace, line breaks included, into one space, so a subject
    // can never start a second header line.
    const QString line = text.simplified();
    bool ascii = true;
    // Only printable ASCII from 0x20 to 0x7e goes as it is; anything else, such as a subject with
    // an umlaut, becomes one UTF-8 base64 encoded word.
    for (QChar c : line)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    if (ascii)
        return line.toLatin1();
    return "=?UTF-8?B?" + line.toUtf8().toBase64() + "?=";
}

QByteArray Base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // Lines of 76 characters, each ended by CRLF: 100 bytes give 136 characters, so one line of 76
    // and one of 60.
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

QByteArray CrLf(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // CRLF is folded to LF first so that the last step does not double it: "a\r\nb\rc\n" ends as
    // "a\r\nb\r\nc\r\n".
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    bytes.replace("\n", "\r\n");
    return bytes;
}

} // namespace

namespace kestro::mail {

bool IsSingleAddress(const QString& address)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[^\s@,;:<>()\[\]"\\]+@[^\s@,;:<>()\[\]"\\]+$)"));
    for (QChar c : address) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return !address.startsWith(u'-') && pattern.match(address).hasMatch();
}

QStringList BuildXdgEmailArguments(const SMailMessage& message)
{
    QStringList arguments{QStringLiteral("--utf8")};
    if (!message.subject.isEmpty())
        arguments << QStringLiteral("--subject") << message.subject;
    if (!message.body.isEmpty())
        arguments << QStringLiteral("--body") << message.body;
    // Attachments go by absolute path, so the result does not depend on the working directory;
    // only the path is passed, not the display name. Recipients come last as plain arguments,
    // which Send has checked beforehand.
    for (const SMailAttachment& attachment : message.attachments)
        arguments << QStringLiteral("--attach") << QFileInfo(attachment.path).absoluteFilePath();
    arguments << message.recipients;
    return arguments;
}

bool BuildMimeMessage(const SMailMessage& message, QByteArray* bytes, QString* error)
{
    QByteArray out = "To: " + message.recipients.join(QStringLiteral(", ")).toLatin1() + "\r\n";
    out += "Subject: " + HeaderText(message.subject) + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    const QByteArray textPart =
        "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
        Base64Lines(CrLf(message.body));
    // Without attachments the mail is a single text part; with them it is multipart/mixed, with
    // the text first.
    if (message.attachments.isEmpty()) {
        *bytes = out + textPart;
        return true;
    }
    // Every part is base64, whose alphabet has no '-', so no content line can equal a boundary
    // line such as "--kestro-9c2e".
    const QByteArray boundary = "kestro-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n" + textPart;
    for (const SMailAttachment& attachment : message.attachments) {
        QFile file(attachment.path);
        // An unreadable attachment stops the build with the path and reason in error, and bytes is
        // left as it was; Send maps this to MAPI_E_ATTACHMENT_NOT_FOUND.
        if (!file.open(QIODevice::ReadOnly)) {
            Fail(error, QStringLiteral("%1: %2").arg(attachment.path, file.errorString()));
            return false;
        }
        const QString name =
            attachment.fileName.isEmpty() ? QFileInfo(attachment.path).fileName() : attachment.fileName;
        // The name goes as an RFC 2231 parameter: "a b.txt" becomes filename*=UTF-8''a%20b.txt.
        const QByteArray encodedName = QUrl::toPercentEncoding(name);
        out += "--" + boundary + "\r\n";
        out += "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename*=UTF-8''" + encodedName + "\r\n\r\n";
        out += Base64Lines(file.readAll());
    }
    *bytes = out + "--" + boundary + "--\r\n";
    return true;
}

} // namespace kestro::mail

CProcessMailTransport::CProcessMailTransport(const QString& sendmailProgram, const QString& xdgEmailProgram)
    : m_strSendmail(sendmailProgram), m_strXdgEmail(xdgEmailProgram)
{
}

CProcessMailTransport CProcessMailTransport::FromSettings(const CSettingsStore& settings)
{
    return CProcessMailTransport(settings.GetProfileString(QStringLiteral("SystemOption"),
                                                           QStringLiteral("SendmailPath"),
                                                           QStringLiteral("/usr/sbin/sendmail")));
}

QString CProcessMailTransport::Program(bool withDialog) const
{
    const QString program = withDialog ? m_strXdgEmail : m_strSendmail;
    // A value with a slash is used as given; a bare name is looked up on PATH and yields an empty
    // path when it is not found, which IsAvailable then rejects.
    return program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
}

bool CProcessMailTransport::IsAvailable(bool withDialog) const
{
    const QFileInfo info(Program(withDialog));
    return info.isFile() && info.isExecutable();
}

quint32 CProcessMailTransport::Send(const SMailMessage& message, bool withDialog, QString* error)
{
    // Recipients are checked in both modes before any program runs; the first bad one ends the
    // call.
    for (const QString& recipient : message.recipients) {
        if (!kestro::mail::IsSingleAddress(recipient)) {
            Fail(error, QStringLiteral("\"%1\" is not one mail address").arg(recipient));
            return MAPI_E_UNKNOWN_RECIPIENT;
        }
    }
    // sendmail -t takes its recipients from the To header, so it needs at least one; the compose
    // window lets the user add them.
    if (!withDialog && message.recipients.isEmpty()) {
        Fail(error, QStringLiteral("a mail sent without the compose window needs a recipient"));
        return MAPI_E_UNKNOWN_RECIPIENT;
    }
    return withDialog ? Compose(message, error) : SendDirect(message, error);
}

quint32 CProcessMailTransport::Compose(const SMailMessage& message, QString* error) const
{
    const QStringList arguments = kestro::mail::BuildXdgEmailArguments(message);
    QCoreApplication* app = QCoreApplication::instance();
    // Only the UI thread's loop can watch the hand-off's end; elsewhere it is let go.
    if (!app || QThread::currentThread() != app->thread()) {
        // A detached program is not watched, so once it starts the result is success, whatever it
        // does later.
        if (!QProcess::startDetached(Program(true), arguments)) {
            Fail(error, QStringLiteral("%1 could not be started").arg(m_strXdgEmail));
            return MAPI_E_FAILURE;
        }
        return SUCCESS_SUCCESS;
    }
    // The mail client may stay open as long as the user likes, so the hand-off is not waited for;
    // its end is watched, and a failure then (a desktop without a mail client) is told.
    auto process = std::make_unique<QProcess>();
    process->setProgram(Program(true));
    process->setArguments(arguments);
    // Input and output go to the null device; standard error stays piped for the failure reason.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(kStartTimeoutMs)) {
        Fail(error, QStringLiteral("%1 could not be started: %2").arg(m_strXdgEmail, process->errorString()));
        return MAPI_E_FAILURE;
    }
    // A child of the application: one still running at exit ends with it, the client it started
    // carries on.
    QProcess* running = process.release();
    running->setParent(app);
    QObject::connect(
        running, &QProcess::finished, running,
        [running, failed = m_lateFailure, name = m_strXdgEmail](int code, QProcess::ExitStatus status) {
            // A crash or a non-zero exit is a failure, and its standard error text goes into the
            // reason.
            if (status != QProcess::NormalExit || code != 0) {
                const QString reason =
                    QStringLiteral("%1 failed (exit code %2): %3")
                        .arg(name, QString::number(code),
                             QString::fromLocal8Bit(running->readAllStandardError()).trimmed());
                if (failed)
                    failed(reason);
            }
            running->deleteLater();
        });
    return SUCCESS_SUCCESS;
}

quint32 CProcessMailTransport::SendDirect(const SMailMessage& message, QString* error) const
{
    QByteArray bytes;
    // The message is built before sendmail starts, so an unreadable attachment never starts it.
    if (!kestro::mail::BuildMimeMessage(message, &bytes, error))
        return MAPI_E_ATTACHMENT_NOT_FOUND;
    QProcess process;
    // -t: recipients from the message; -i: a line holding only "." does not end it.
    process.start(Program(false), {QStringLiteral("-t"), QStringLiteral("-i")});
    if (!process.waitForStarted(kStartTimeoutMs)) {
        Fail(error, QStringLiteral("%1 could not be started: %2").arg(m_strSendmail, process.errorString()));
        return MAPI_E_FAILURE;
    }
    process.write(bytes);
    // Closing the input gives sendmail its end of file; without it sendmail would keep waiting and
    // the call would run into the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(kSendTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        Fail(error, QStringLiteral("%1 did not finish").arg(m_strSendmail));
        return MAPI_E_FAILURE;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        Fail(error, QStringLiteral("%1 failed (exit code %2): %3")
                        .arg(m_strSendmail, QString::number(process.exitCode()),
                             QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
        return MAPI_E_FAILURE;
    }
    return SUCCESS_SUCCESS;
}
