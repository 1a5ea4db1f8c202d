/*
 * Binds the frame's help, web, mail, options, view style, toolbar, shortcut, cleaning and
 * browser-choice commands to handlers. Install makes the object a child of the frame, and Register
 * sets the handlers and puts back the saved toolbar layout. Programs are started through the
 * launcher member, by default a detached QProcess, and mail goes through an object the mail
 * factory makes fresh for each send. Options, toolbar layout and browser choice are read and
 * written through the settings store given at install.
 */
#include "shell/FrameCommands.h"

#include "foundation/util/BMRegistry.h"
#include "foundation/util/BMShortcut.h"
#include "foundation/util/MakerAddresses.h"
#include "foundation/util/MessageBox.h"
#include "platform/mail/BMMapiMail.h"
#include "platform/registry/SettingsStore.h"
#include "platform/secrets/SecretStore.h"
#include "platform/shell/Desktop.h"
#include "shell/CleanTools.h"
#include "shell/CommandIds.h"
#include "shell/CustomizeToolbarDlg.h"
#include "shell/IEMenuExtDlg.h"
#include "shell/MainFrame.h"
#include "shell/ShellRegistration.h"
#include "shell/SysOptPropDlg.h"
#include "shell/SystemOptions.h"
#include "shell/ToolbarLayout.h"
#include "shell/ViewStyleDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QToolBar>

using namespace kestro::cmd;

namespace {

// Looked up in the application's directory unless a help directory has been set.
const QString kHelpFileName = QStringLiteral("KestroHelp.chm");
// The desktop's viewer for a file or an address.
const QString kOpener = QStringLiteral("xdg-open");
// The system option holding the browser choice as an index, from 0 to one less than
// kBrowserChoiceCount.
const QString kBrowseProg = QStringLiteral("BrowseProg");

} // namespace

const QString CFrameCommands::kWebAddress = kestro::MakerWebAddress();
const QString CFrameCommands::kSuggestionAddress = kestro::MakerMailAddress();

CFrameCommands* CFrameCommands::Install(CMainFrame& frame, CSettingsStore& settings)
{
    auto* commands = new CFrameCommands(frame, settings);
    commands->Register();
    return commands;
}

CFrameCommands::CFrameCommands(CMainFrame& frame, CSettingsStore& settings)
    : QObject(&frame), m_frame(frame), m_settings(settings),
      m_launcher([](const QString& program, const QStringList& arguments) {
          // True when the program started; it is not waited for, so the viewer's own success or
          // failure is never seen.
          return QProcess::startDetached(program, arguments);
      }),
      m_mailFactory([] { return std::make_unique<CBMMapiMail>(); })
{
}

void CFrameCommands::Register()
{
    CCommandTable& t = m_frame.Commands();
    t.SetHandler(kHelpTopics, [this] { ShowHelpTopics(); });
    t.SetHandler(kSupportWeb, [this] { VisitWebSite(); });
    t.SetHandler(kMailUs, [this] { MailSuggestion(); });
    t.SetHandler(kTellFriends, [this] { MailRecommendation(); });
    t.SetHandler(kOptions, [this] { ShowOptions(); });
    t.SetHandler(kViewStyle, [this] {
        // The dialog is given a callback that makes the frame apply the view style; when it is
        // called is up to the dialog.
        CViewStyleDlg dialog(m_settings, [this] { m_frame.ApplyViewStyle(); });
        dialog.exec();
    });
    t.SetHandler(kCustomizeToolbar, [this] { CustomizeToolbar(); });
    // The bar as the user left it.
    kestro::toolbar::Apply(m_frame.ToolBar(), t, kestro::toolbar::Load(m_settings));
    t.SetHandler(kShortcutDesktop, [this] { CreateShortcut(true); });
    t.SetHandler(kShortcutStartMenu, [this] { CreateShortcut(false); });
    t.SetHandler(kClearIEFavorite, [this] { RunCleanTool(&CCleanTools::ClearIEFavorites); });
    t.SetHandler(kClearRegistryInfo, [this] { RunCleanTool(&CCleanTools::ClearRegistryInfo); });
    t.SetHandler(kManageIEPopupMenu, [] {
        CBMRegistry registry(HKEY_CURRENT_USER);
        CIEMenuExtDlg dialog(registry);
        dialog.exec();
    });
    // The browser choice: one option, shown as a group of radio marks.
    for (int choice = 0; choice < kBrowserChoiceCount; ++choice) {
        // The ids run on from kBrowserChoice, so choice 2 has id kBrowserChoice + 2, stores 2, and
        // shows as checked while the stored value is 2.
        const int id = kBrowserChoice + choice;
        t.SetHandler(id, [this, choice] { kestro::WriteSystemOptionInt(m_settings, kBrowseProg, choice); });
        t.SetCheckedRule(
            id,
            [this, choice](const SCommandState&) {
                return kestro::GetSystemOptionInt(m_settings, kBrowseProg) == choice;
            },
            true);
    }
}

QString CFrameCommands::HelpFilePath() const
{
    // An empty help directory means the application's own directory.
    const QString directory =
        m_strHelpDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : m_strHelpDirectory;
    return QDir(directory).absoluteFilePath(kHelpFileName);
}

bool CFrameCommands::ShowHelpTopics()
{
    const QString path = HelpFilePath();
    // Also false for a directory of that name, so the viewer is only started on a real file.
    if (!QFileInfo(path).isFile()) {
        ShowMessageBox(QStringLiteral("Can not find the help file!"), QStringLiteral("error"),
                       QMessageBox::Critical);
        return false;
    }
    // The path is one argument: blanks or quotes in it reach the viewer as they are.
    return m_launcher(kOpener, {path});
}

bool CFrameCommands::VisitWebSite()
{
    return m_launcher(kOpener, {kWebAddress});
}

bool CFrameCommands::SendWithDialog(const QStringList& recipients, const QString& subject,
                                    const QString& body)
{
    // A new mail object for each send, freed on return, so recipients never carry over from one
    // mail to the next.
    const std::unique_ptr<CBMMapiMail> mail = m_mailFactory();
    for (const QString& recipient : recipients)
        mail->AddRecipient(recipient);
    mail->SetSubject(subject);
    mail->SetBody(body);
    // The mail layer tells the user itself when the mail client fails.
    return mail->Send(MAPI_DIALOG);
}

bool CFrameCommands::MailSuggestion()
{
    // The one recipient is the maker's suggestion address; the subject and the start of the body
    // are filled in for the user to go on writing.
    return SendWithDialog({kSuggestionAddress},
                          QStringLiteral("Webmaster，some suggestions about Kestro1.0……"),
                          QStringLiteral("Webmaster：\n I downloaded the Kestro1.0,\tnow I have some "
                                         "suggestions to you：\n一、"));
}

bool CFrameCommands::MailRecommendation()
{
    const QString body =
        QStringLiteral(
            "Hello :-)\n"
            "　　\tI have found a handy and powerful program: Kestro, a bookmark manager and web\n"
            "　　\tmonitoring program. It checks your favourite Internet pages and tells you when\n"
            "　　\ttheir content has changed or they can no longer be reached. Take it from me, or\n"
            "　　\tdownload it from its maker's web site.\n"
            "　　\tDownload URL：%1\n")
            .arg(kWebAddress);
    // No recipients are given, so the user picks them in the mail dialog; the body carries the web
    // address.
    return SendWithDialog({}, QStringLiteral("Hello，a good program to you……"), body);
}

void CFrameCommands::ShowOptions()
{
    // The secret store and desktop live only while the dialog runs; the options object refers to
    // them and to the settings.
    CSecretStore secrets;
    CXdgDesktop desktop;
    CSystemOptions options(m_settings, secrets, desktop);
    CSysOptPropDlg dialog(options);
    dialog.DoModal();
}

bool CFrameCommands::CustomizeToolbar()
{
    QToolBar* bar = m_frame.ToolBar();
    // The dialog starts from the bar as it is now. Cancel returns false and leaves the bar and the
    // settings as they were.
    CCustomizeToolbarDlg dialog(m_frame.Commands(), kestro::toolbar::Current(bar));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Applied first and then saved, so a save that fails still leaves the new layout on the bar
    // for this session, and the result reports only the save.
    kestro::toolbar::Apply(bar, m_frame.Commands(), dialog.Layout());
    return kestro::toolbar::Save(m_settings, dialog.Layout());
}

bool CFrameCommands::CreateShortcut(bool desktop)
{
    // Only the applications-menu shortcut is given the desktop entry built from the executable's
    // path; the desktop one takes none.
    CBMShortcut shortcut;
    // The menu's entry is the one the document type registers, with its file types and icon.
    const bool ok = desktop ? shortcut.CreateDesktopShortcut()
                            : shortcut.CreateStartMenuShortcut(
                                  kestro::shellreg::DesktopEntry(QCoreApplication::applicationFilePath()));
    if (!ok)
        ShowMessageBox(desktop ? QStringLiteral("Unable to create the shortcut on the desktop.")
                               : QStringLiteral("Unable to create the shortcut in the applications menu."),
                       QString(), QMessageBox::Warning);
    return ok;
}

// Runs one member function of a clean-tools object made for this call alone, on the current user's
// registry, the settings and a fresh secret store, and returns that function's result.
bool CFrameCommands::RunCleanTool(bool (CCleanTools::*operation)())
{
    CBMRegistry registry(HKEY_CURRENT_USER);
    CSecretStore secrets;
    CCleanTools tools(registry, m_settings, secrets);
    return (tools.*operation)();
}
