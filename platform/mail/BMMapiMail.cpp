/*
 * Gathers a mail in m_message and, on Send, first checks that the transport's program exists. It
 * then runs the transport with the output of BuildMessage and turns the numeric result into true
 * or false, with the reason in m_strLastError. Failures go to the reporter from SetReporter, or to
 * a message box when none is set, both through ReportTo.
 */
#include "platform/mail/BMMapiMail.h"

#include "foundation/util/MessageBox.h"
#include "platform/registry/SettingsStore.h"

#include <QApplication>
#include <QGuiApplication>
#include <QThread>

namespace {

// False in a program without a QApplication, where there is no cursor to change, and on any thread
// but the application's.
bool OnUiThread()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The program's one box path; from a worker the box opens on the UI thread and the worker waits.
void ShowMailMessage(const QString& text)
{
    // Without a QApplication no box can be shown, so the text goes to the warning log instead.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        ShowMessageBox(text, QString(), QMessageBox::Warning);
    else
        qWarning("kestro: %s", qPrintable(text));
}

} // namespace

CBMMapiMail::CBMMapiMail()
    : m_transport(
          std::make_unique<CProcessMailTransport>(CProcessMailTransport::FromSettings(CSettingsStore())))
{
}

CBMMapiMail::CBMMapiMail(std::unique_ptr<IMailTransport> transport) : m_transport(std::move(transport)) {}

CBMMapiMail::~CBMMapiMail() = default;

bool CBMMapiMail::AddRecipient(const QString& address)
{
    m_message.recipients.append(address);
    return true;
}

bool CBMMapiMail::AddAttachment(const QString& path, const QString& fileName)
{
    m_message.attachments.append({path, fileName});
    return true;
}

SMailMessage CBMMapiMail::BuildMessage() const
{
    SMailMessage message = m_message;
    const int length = int(message.body.size());
    for (int i = 0; i < message.attachments.size(); ++i) {
        message.body += u' ';
        // Positions count from the body's original length: a body "Hi" with two attachments
        // becomes "Hi" plus two blanks, with the attachments at 2 and 3.
        message.attachments[i].position = length + i;
    }
    return message;
}

void CBMMapiMail::Report(const char* text)
{
    ReportTo(m_reporter, text);
}

void CBMMapiMail::ReportTo(const std::function<void(const QString&)>& reporter, const char* text)
{
    const QString message = QString::fromUtf8(text);
    if (reporter)
        reporter(message);
    else
        ShowMailMessage(message);
}

bool CBMMapiMail::Send(quint32 flags)
{
    const bool withDialog = (flags & MAPI_DIALOG) != 0;
    if (!m_transport->IsAvailable(withDialog)) {
        m_nErrorState = 1;
        m_strLastError = QString::fromUtf8(kMsgMailNoSupport);
        Report(kMsgMailNoSupport);
        return false;
    }
    m_nErrorState = 0;
    // A hand-off that fails once Send has returned is told as any failed send; this object may be
    // gone by then.
    m_transport->SetLateFailureHandler([reporter = m_reporter](const QString& reason) {
        qWarning("kestro: mail not sent: %s", qPrintable(reason));
        ReportTo(reporter, kMsgMailSendFailed);
    });
    const bool waitCursor = OnUiThread();
    if (waitCursor)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const quint32 result = m_transport->Send(BuildMessage(), withDialog, &m_strLastError);
    if (waitCursor)
        QGuiApplication::restoreOverrideCursor();

    // A mail that did not leave is a failure, whatever the reason (a failed login included).
    if (result == SUCCESS_SUCCESS || result == MAPI_USER_ABORT) {
        m_strLastError.clear();
        return true;
    }
    // The transport may fail without giving a reason, so the generic text fills in.
    if (m_strLastError.isEmpty())
        m_strLastError = QString::fromUtf8(kMsgMailSendFailed);
    qWarning("kestro: mail not sent: %s", qPrintable(m_strLastError));
    Report(kMsgMailSendFailed);
    return false;
}
