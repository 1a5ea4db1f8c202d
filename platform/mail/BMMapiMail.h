#pragma once
// Sends a mail: recipients, subject, body text and attachments. With MAPI_DIALOG the user's
// mail client opens with the mail for the user to finish (a hand-off that fails after Send has
// returned is told when it ends); without it the mail goes straight out.
// An object belongs to the thread that made it; its messages reach the user on the UI thread.

#include "platform/mail/MailTransport.h"

#include <functional>
#include <memory>

inline constexpr quint32 MAPI_LOGON_UI = 0x1;
inline constexpr quint32 MAPI_DIALOG = 0x8;

inline constexpr const char* kMsgMailNoSupport = "Unable to load mail system support.";
inline constexpr const char* kMsgMailSendFailed = "Send Mail failed to send message.";

class CBMMapiMail final
{
public:
    // Mails through xdg-email and the sendmail program of the settings.
    CBMMapiMail();
    explicit CBMMapiMail(std::unique_ptr<IMailTransport> transport);
    ~CBMMapiMail();
    CBMMapiMail(const CBMMapiMail&) = delete;
    CBMMapiMail& operator=(const CBMMapiMail&) = delete;

    bool AddRecipient(const QString& address);
    bool AddAttachment(const QString& path, const QString& fileName = {});
    void SetSubject(const QString& subject) { m_message.subject = subject; }
    void SetBody(const QString& body) { m_message.body = body; }
    const QString& GetBody() const { return m_message.body; }
    bool Send(quint32 flags);

    // 0 none, 1 the mail program is missing.
    int GetErrorState() const { return m_nErrorState; }
    const QString& GetLastError() const { return m_strLastError; }
    // Tells the user; by default a message box on the UI thread.
    void SetReporter(std::function<void(const QString&)> reporter) { m_reporter = std::move(reporter); }

    // The message as it goes out: one blank per attachment after the body, each attachment
    // placed at its blank.
    SMailMessage BuildMessage() const;

private:
    void Report(const char* text);
    static void ReportTo(const std::function<void(const QString&)>& reporter, const char* text);

    std::unique_ptr<IMailTransport> m_transport;
    SMailMessage m_message;
    int m_nErrorState = 0;
    QString m_strLastError;
    std::function<void(const QString&)> m_reporter;
};
