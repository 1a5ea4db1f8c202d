#pragma once
// What a bookmark asks to be told when its page changed or its check failed, and the services
// that tell the user. The checker calls them on the check thread.

#include <QString>

#include <atomic>

// The bookmark's action settings, one character 'Y' or 'N' each.
struct SCheckActionSettings
{
    char onUpdate = 'N';
    char onFailure = 'N';
    char showMessage = 'N';
    char playWave = 'N';
    char sendMail = 'N';
    char mailReason = 'N';
    char download = 'N';
    QString waveFile;
    QString mailTo;
    QString downloadDir;
};

inline constexpr const char* kMsgUpdateBox = "网址: %1 已经更新!";
inline constexpr const char* kMsgUpdateSubject = "URL has been updated……";
inline constexpr const char* kMsgUpdateBody = "Verification : %1 has been updated!";
inline constexpr const char* kMsgFailureBox = "Verification: %1 is invalid!";
inline constexpr const char* kMsgFailureSubject = "URL is invalid……";
inline constexpr const char* kMsgFailureBody = "Verification : %1 is invalid!";
inline constexpr const char* kMsgFailureReason = "\nreason : %1";

class ICheckActions
{
public:
    virtual ~ICheckActions() = default;
    // Each returns once the user closed the box it opened (a failed sound or mail opens one too),
    // or at once when abort is set meanwhile.
    virtual void ShowMessage(const QString& text, const std::atomic<bool>* abort) = 0;
    virtual void PlayWave(const QString& path, const std::atomic<bool>* abort) = 0;
    // No compose window; false, with the reason, when the mail did not leave.
    virtual bool SendMail(const QString& to, const QString& subject, const QString& body, QString* error,
                          const std::atomic<bool>* abort) = 0;
};
