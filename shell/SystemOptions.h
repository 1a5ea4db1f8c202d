#pragma once
// The program options of the "SystemOption" section: every value with its default, the checks
// the Options sheet makes before it saves, and the saving itself. Starting at log-in is an
// autostart entry of the desktop; the proxy password lives in the secret store, never in the
// settings.

#include <QString>

class CSecretStore;
class CSettingsStore;
class IDesktop;

namespace kestro {

// An integer of "SystemOption"; 0 when it is missing.
int GetSystemOptionInt(const CSettingsStore& settings, const QString& name);
bool WriteSystemOptionInt(CSettingsStore& settings, const QString& name, int value);

} // namespace kestro

struct SSystemOptions
{
    // General
    int autoCheck = 0; // stored only
    int autoRun = 0;
    int closeWnd = 0;
    int expTree = 0;
    int lbOpenUrl = 0;
    int lbPreviewUrl = 0;
    int miniRun = 0;
    int noSplash = 0;
    int openFile = 1; // what a start does while the value was never saved
    int recentFileNum = 10;
    // Browser
    int openUrlMiniWnd = 0; // stored only
    int newWnd = 0;         // stored only
    QString browserPath;
    int browseProg = 0; // 0 the desktop's default browser, 1 to 3 the program at browserPath
    // Proxy server
    int ftpProxy = 0; // stored only
    int httpProxy = 0;
    QString server;
    QString password;
    int port = 0;
    QString userName;

    bool operator==(const SSystemOptions&) const = default;
};

// A refused value: its message and where it is.
struct SOptionsProblem
{
    enum EField
    {
        None,
        RecentFileNum,
        BrowserPath,
        Server,
        Port,
    };
    EField field = None;
    QString message;
};

class CSystemOptions final
{
public:
    static constexpr int kMinPort = 1;
    static constexpr int kMaxPort = 65535;

    // Each must outlive this object.
    CSystemOptions(CSettingsStore& settings, CSecretStore& secrets, IDesktop& desktop);

    // Every value, its default where it is missing.
    SSystemOptions Load() const;
    // In the sheet's order; field None when every value may be saved.
    static SOptionsProblem Validate(const SSystemOptions& options);
    // Writes every value. The autostart entry is written or removed first: when that fails,
    // "AutoRun" keeps its old value, so it always says what will happen at log-in. False, with
    // the reason, when the entry or the password could not be written; the rest is saved.
    bool Save(const SSystemOptions& options, QString* error);

    // What "System Default" opens addresses with, as the desktop tells it.
    QString DefaultBrowser() const;
    // The program that the autostart entry starts (tests).
    void SetProgramPath(const QString& path) { m_strProgramPath = path; }

private:
    bool SaveAutostart(bool on, QString* error);

    CSettingsStore& m_settings;
    CSecretStore& m_secrets;
    IDesktop& m_desktop;
    QString m_strProgramPath;
};
