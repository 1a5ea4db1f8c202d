#pragma once
// How a mail leaves: with the compose window, xdg-email (the user's mail client); without one,
// "sendmail -t". Programs run from argument lists, never through a shell.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CSettingsStore;

// Results, numbered as the mail system always numbered them.
inline constexpr quint32 SUCCESS_SUCCESS = 0;
inline constexpr quint32 MAPI_USER_ABORT = 1;
inline constexpr quint32 MAPI_E_FAILURE = 2;
inline constexpr quint32 MAPI_E_LOGIN_FAILURE = 3;
inline constexpr quint32 MAPI_E_ATTACHMENT_NOT_FOUND = 11;
inline constexpr quint32 MAPI_E_UNKNOWN_RECIPIENT = 14;

struct SMailAttachment
{
    QString path;
    QString fileName; // the name the recipient sees; the path's file name when empty
    int position = -1;
};

struct SMailMessage
{
    QString subject;
    QString body;
    QStringList recipients;
    QList<SMailAttachment> attachments;
};

class IMailTransport
{
public:
    // Told, with the reason, when a mail handed to the mail client fails after Send returned.
    using LateFailure = std::function<void(const QString& reason)>;

    virtual ~IMailTransport() = default;
    // False when the program that does the sending is missing.
    virtual bool IsAvailable(bool withDialog) const = 0;
    virtual quint32 Send(const SMailMessage& message, bool withDialog, QString* error) = 0;
    // For the mails that follow; a transport that knows every outcome within Send never calls it.
    virtual void SetLateFailureHandler(LateFailure) {}
};

class CProcessMailTransport final : public IMailTransport
{
public:
    CProcessMailTransport(const QString& sendmailProgram,
                          const QString& xdgEmailProgram = QStringLiteral("xdg-email"));
    // The sendmail program from "SystemOption"/"SendmailPath" (default /usr/sbin/sendmail).
    static CProcessMailTransport FromSettings(const CSettingsStore& settings);

    bool IsAvailable(bool withDialog) const override;
    quint32 Send(const SMailMessage& message, bool withDialog, QString* error) override;
    void SetLateFailureHandler(LateFailure handler) override { m_lateFailure = std::move(handler); }

private:
    QString Program(bool withDialog) const;
    quint32 Compose(const SMailMessage& message, QString* error) const;
    quint32 SendDirect(const SMailMessage& message, QString* error) const;

    QString m_strSendmail;
    QString m_strXdgEmail;
    LateFailure m_lateFailure;
};

namespace kestro::mail {

// One plain address (local@domain): no name part, no list, nothing a program could take for
// an option or a header.
bool IsSingleAddress(const QString& address);
QStringList BuildXdgEmailArguments(const SMailMessage& message);
// The message as sendmail -t reads it; false when an attachment can not be read.
bool BuildMimeMessage(const SMailMessage& message, QByteArray* bytes, QString* error);

} // namespace kestro::mail
