/*
 * Reads and writes the application's options as integers and strings in one settings section. The
 * proxy password is kept in the secret store, and the start-at-login switch as a desktop autostart
 * entry. Tables of value names and member pointers drive the loops for most integer values, and
 * the remaining values are read and written one by one. Validate is separate from Save; the
 * options dialog calls it first and saves only when it reports no problem.
 */
#include "shell/SystemOptions.h"

#include "platform/registry/SettingsStore.h"
#include "platform/secrets/SecretStore.h"
#include "platform/shell/Desktop.h"

#include <QCoreApplication>

namespace {

const QString kSection = QStringLiteral("SystemOption");
const QString kAutostartName = QStringLiteral("Kestro");
constexpr int kMinRecentFiles = 1;
constexpr int kMaxRecentFiles = 15;

// One integer value of the section and its member.
struct SIntValue
{
    const char* name;
    // A pointer to an int member, so that one loop can read or write any listed field through
    // o.*member.
    int SSystemOptions::*member;
};

// The General page's values in their saving order; "AutoRun" is saved with its entry.
constexpr SIntValue kGeneralValues[] = {
    {"AutoCheck", &SSystemOptions::autoCheck},
    {"CloseWnd", &SSystemOptions::closeWnd},
    {"ExpTree", &SSystemOptions::expTree},
    {"LBOpenUrl", &SSystemOptions::lbOpenUrl},
    {"LBPreviewUrl", &SSystemOptions::lbPreviewUrl},
    {"MiniRun", &SSystemOptions::miniRun},
    {"NoSplash", &SSystemOptions::noSplash},
    {"OpenFile", &SSystemOptions::openFile},
    {"RecentFileNum", &SSystemOptions::recentFileNum},
};
constexpr SIntValue kBrowserValues[] = {
    {"OpenUrlMiniWnd", &SSystemOptions::openUrlMiniWnd},
    {"NewWnd", &SSystemOptions::newWnd},
};
constexpr SIntValue kProxyFlags[] = {
    {"FtpProxy", &SSystemOptions::ftpProxy},
    {"HttpProxy", &SSystemOptions::httpProxy},
};

} // namespace

namespace kestro {

int GetSystemOptionInt(const CSettingsStore& settings, const QString& name)
{
    // A value absent from the section reads as 0.
    return settings.GetProfileInt(kSection, name, 0);
}

bool WriteSystemOptionInt(CSettingsStore& settings, const QString& name, int value)
{
    return settings.WriteProfileInt(kSection, name, value);
}

} // namespace kestro

CSystemOptions::CSystemOptions(CSettingsStore& settings, CSecretStore& secrets, IDesktop& desktop)
    : m_settings(settings), m_secrets(secrets), m_desktop(desktop),
      m_strProgramPath(QCoreApplication::applicationFilePath())
{
}

SSystemOptions CSystemOptions::Load() const
{
    SSystemOptions o;
    const auto load = [this, &o](const SIntValue& value) {
        // Each table value falls back to the default that SSystemOptions already holds, while
        // AutoRun, BrowseProg and SvrPort below fall back to 0.
        o.*value.member = m_settings.GetProfileInt(kSection, QLatin1String(value.name), o.*value.member);
    };
    o.autoRun = m_settings.GetProfileInt(kSection, QStringLiteral("AutoRun"), 0);
    for (const SIntValue& value : kGeneralValues)
        load(value);
    for (const SIntValue& value : kBrowserValues)
        load(value);
    o.browserPath = m_settings.GetProfileString(kSection, QStringLiteral("BRWPath"));
    o.browseProg = m_settings.GetProfileInt(kSection, QStringLiteral("BrowseProg"), 0);
    for (const SIntValue& value : kProxyFlags)
        load(value);
    o.server = m_settings.GetProfileString(kSection, QStringLiteral("SvrName"));
    // The password is read from the secret store, not from the settings section.
    o.password = m_secrets.ReadSecret(kSection, QStringLiteral("Passwd"));
    o.port = m_settings.GetProfileInt(kSection, QStringLiteral("SvrPort"), 0);
    o.userName = m_settings.GetProfileString(kSection, QStringLiteral("UserName"));
    return o;
}

SOptionsProblem CSystemOptions::Validate(const SSystemOptions& o)
{
    using P = SOptionsProblem;
    // Only the first problem is returned, in this order. For example, 0 recent files is reported
    // even when the proxy server is also blank.
    if (o.recentFileNum < kMinRecentFiles || o.recentFileNum > kMaxRecentFiles)
        return {P::RecentFileNum, QStringLiteral("Please enter an integer between 1 and 15.")};
    // Any choice other than the system default needs a path that is not blank.
    if (o.browseProg != 0 && o.browserPath.trimmed().isEmpty())
        return {P::BrowserPath, QStringLiteral("Please select a browser.")};
    // With the HTTP proxy off, server and port are not checked, so they may be blank or 0.
    if (o.httpProxy == 0)
        return {};
    if (o.server.trimmed().isEmpty())
        return {P::Server, QStringLiteral("Please enter proxy server name!")};
    if (o.port < kMinPort || o.port > kMaxPort)
        return {P::Port, QStringLiteral("Please enter proxy server port!")};
    return {};
}

bool CSystemOptions::SaveAutostart(bool on, QString* error)
{
    QString reason;
    // On failure, the desktop's reason goes into the message.
    const bool ok = on ? m_desktop.WriteAutostartEntry(kAutostartName, m_strProgramPath, &reason)
                       : m_desktop.RemoveAutostartEntry(kAutostartName, &reason);
    if (ok)
        return true;
    if (error)
        *error = (on ? QStringLiteral("Kestro can not be set to start at log-in: %1")
                     : QStringLiteral("Kestro can not be kept from starting at log-in: %1"))
                     .arg(reason);
    return false;
}

bool CSystemOptions::Save(const SSystemOptions& o, QString* error)
{
    QStringList problems;
    const auto save = [this, &o](const SIntValue& value) {
        m_settings.WriteProfileInt(kSection, QLatin1String(value.name), o.*value.member);
    };
    for (const SIntValue& value : kGeneralValues)
        save(value);
    QString problem;
    // AutoRun is written only when the autostart entry was changed, so the stored flag keeps
    // matching the desktop. On failure the old stored value stays and the problem is collected.
    if (SaveAutostart(o.autoRun != 0, &problem))
        m_settings.WriteProfileInt(kSection, QStringLiteral("AutoRun"), o.autoRun);
    else
        problems << problem;

    for (const SIntValue& value : kBrowserValues)
        save(value);
    m_settings.WriteProfileString(kSection, QStringLiteral("BRWPath"), o.browserPath);
    m_settings.WriteProfileInt(kSection, QStringLiteral("BrowseProg"), o.browseProg);

    for (const SIntValue& value : kProxyFlags)
        save(value);
    m_settings.WriteProfileString(kSection, QStringLiteral("SvrName"), o.server);
    // A failed password write is collected like the autostart failure, and the remaining values
    // are still written.
    if (!m_secrets.WriteSecret(kSection, QStringLiteral("Passwd"), o.password))
        problems << QStringLiteral("The proxy password can not be kept: %1").arg(m_secrets.GetLastError());
    m_settings.WriteProfileInt(kSection, QStringLiteral("SvrPort"), o.port);
    m_settings.WriteProfileString(kSection, QStringLiteral("UserName"), o.userName);

    // error receives every problem, one per line, and is empty on success.
    if (error)
        *error = problems.join(u'\n');
    return problems.isEmpty();
}

QString CSystemOptions::DefaultBrowser() const
{
    return m_desktop.BrowserOpenCommand();
}
