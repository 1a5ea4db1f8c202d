#pragma once
// The main frame's own commands: the help, the mails to and about the maker, the web site, the
// program's shortcuts, the Options sheet, the toolbar's customising and the choice of browser. A
// child of the main frame.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CBMMapiMail;
class CCleanTools;
class CMainFrame;
class CSettingsStore;

class CFrameCommands final : public QObject
{
    Q_OBJECT
public:
    // Starts a program with its arguments, never through a shell; false when it does not start.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
    using MailFactory = std::function<std::unique_ptr<CBMMapiMail>()>;

    // The maker's addresses: values of the deployment.
    static const QString kWebAddress;
    static const QString kSuggestionAddress;

    // Gives the frame's own commands their handlers. settings: where the options live.
    static CFrameCommands* Install(CMainFrame& frame, CSettingsStore& settings);

    void SetLauncher(Launcher launcher) { m_launcher = std::move(launcher); }
    void SetMailFactory(MailFactory factory) { m_mailFactory = std::move(factory); }
    // Where the help file is looked for; by default the program's directory.
    void SetHelpDirectory(const QString& directory) { m_strHelpDirectory = directory; }
    QString HelpFilePath() const;

    // The commands.
    bool ShowHelpTopics();
    bool VisitWebSite();
    bool MailSuggestion();
    bool MailRecommendation();
    void ShowOptions();
    bool CreateShortcut(bool desktop);
    // Customize Toolbar: the bar changes and is kept on OK.
    bool CustomizeToolbar();
    bool RunCleanTool(bool (CCleanTools::*operation)());

private:
    CFrameCommands(CMainFrame& frame, CSettingsStore& settings);
    void Register();
    bool SendWithDialog(const QStringList& recipients, const QString& subject, const QString& body);

    CMainFrame& m_frame;
    CSettingsStore& m_settings;
    Launcher m_launcher;
    MailFactory m_mailFactory;
    QString m_strHelpDirectory;
};
