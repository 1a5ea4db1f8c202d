#include "shell/KestroApp.h"

#include "foundation/ui/BMFileDialog.h"
#include "foundation/ui/BMFlatLookHook.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/ui/BMWndAnimator.h"
#include "foundation/util/BMRegistry.h"
#include "foundation/util/MessageBox.h"
#include "foundation/util/Utility.h"
#include "platform/registry/SettingsStore.h"
#include "platform/secrets/SecretStore.h"
#include "resources/TemplateDatabase.h"
#include "shell/AboutDlg.h"
#include "shell/CleanTools.h"
#include "shell/CommandIds.h"
#include "shell/MainMenu.h"
#include "shell/ShellRegistration.h"
#include "shell/SingleInstance.h"
#include "shell/StatusPanes.h"
#include "shell/StorePanes.h"
#include "shell/TipOfDayDlg.h"
#include "store/BMDBTreeView.h"
#include "store/FileCommands.h"
#include "store/KestroView.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

using namespace kestro::cmd;
namespace status = kestro::status;

quint32 g_cfHtmlFormat = 0;

namespace {

const QString kSystemOption = QStringLiteral("SystemOption");
const QString kGeneral = QStringLiteral("General");
const QString kNewFileDir = QStringLiteral("KTNewFileDir");
const QString kFileDir = QStringLiteral("KTFileDir");
const QString kSaveFileDir = QStringLiteral("KTSaveFileDir");
const QString kDialogFileName = QStringLiteral("NewUrlDBFile");
const QString kDialogFilter = QStringLiteral("Kestro File (*.kt)");
const QString kOpenFileList = QStringLiteral("Open File List");
constexpr int kMaxUserName = 254;

QString OpenFileEntry(int index)
{
    return QStringLiteral("File%1").arg(index + 1);
}

// A box's text with the connection's reason, when there is one, on a line of its own.
QString WithReason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : text + u'\n' + reason;
}

QString SystemUserName()
{
    QString name;
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
        name = QString::fromLocal8Bit(entry->pw_name);
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    return name.left(kMaxUserName);
}

// Counts a wait for as long as it lives.
class CWaitCount final
{
public:
    explicit CWaitCount(int& count) : m_count(count) { ++m_count; }
    ~CWaitCount() { --m_count; }
    CWaitCount(const CWaitCount&) = delete;
    CWaitCount& operator=(const CWaitCount&) = delete;

private:
    int& m_count;
};

} // namespace

CKestroApp::CKestroApp(std::unique_ptr<CSettingsStore> settings) : m_pSettings(std::move(settings)) {}

CKestroApp::~CKestroApp()
{
    if (m_idleConnection)
        disconnect(m_idleConnection);
    delete m_pMainFrame.data();
}

bool CKestroApp::InitInstance(const QStringList& arguments, const QString& instanceDir)
{
    // 1. The settings store.
    if (!m_pSettings)
        m_pSettings = std::make_unique<CSettingsStore>();

    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The document file to open."));
    parser.parse(arguments);
    const QStringList positional = parser.positionalArguments();

    // 2. One instance: a second start hands its file to the first and ends.
    m_pInstance = std::make_unique<CSingleInstance>(instanceDir);
    if (!m_pInstance->Acquire()) {
        QString path = positional.value(0);
        if (!path.isEmpty())
            path = QFileInfo(path).absoluteFilePath();
        QString error;
        m_nExitCode = m_pInstance->HandOver(path, 3000, &error) ? 0 : 1;
        if (m_nExitCode != 0)
            qWarning("Kestro is running already, and it does not answer: %s", qPrintable(error));
        return false;
    }
    // Listening at once: a later start during the start-up is queued, not refused. What it
    // hands over is carried out once the start-up is over.
    if (QString error; m_pInstance->Listen(&error))
        connect(m_pInstance.get(), &CSingleInstance::HandedOver, this, &CKestroApp::OnHandedOver);
    else
        qWarning("Kestro can not take files from later starts: %s", qPrintable(error));

    // 3. The recent-file list.
    m_recentFiles = CRecentFileList(m_pSettings->GetProfileInt(kSystemOption, QStringLiteral("RecentFileNum"),
                                                               CRecentFileList::kDefaultSize));
    m_recentFiles.Load(*m_pSettings);

    // 4. The splash.
    if (m_pSettings->GetProfileInt(kSystemOption, QStringLiteral("NoSplash"), 0) == 0) {
        auto splash = std::make_unique<CAboutDlg>();
        splash->SetMailAction([this] { MailUs(); });
        m_pSplash = std::move(splash);
        m_pSplash->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    // 7 to 10. The look, the HTML clipboard format and the user's name.
    CBMFlatLookHook::GetInstance().Install(CBMFlatLookHook::kDialogMode);
    CBMWndAnimator::SetEnabled(QGuiApplication::platformName() == QLatin1String("xcb"));
    g_cfHtmlFormat = CBMClipboard::RegisterFormat(QStringLiteral("HTML Format"));
    m_strUserName = SystemUserName();

    // 11. The document type on the desktop, when it is missing or changed.
    if (m_bRegisterDocumentType) {
        QByteArray icon;
        QBuffer buffer(&icon);
        buffer.open(QIODevice::WriteOnly);
        kestro::menus::ProgramIcon().pixmap(48, 48).save(&buffer, "PNG");
        const auto registration = kestro::shellreg::RegisterDocumentType(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
            QCoreApplication::applicationFilePath(), true, icon);
        if (!registration.error.isEmpty())
            qWarning("Kestro could not register its document type: %s", qPrintable(registration.error));
    }

    // 12. The start file.
    const SStartFile start = DetermineStartFile(positional, *m_pSettings);
    m_bHasStartFile = start.hasStartFile;
    m_strStartFile = start.path;
    m_reopenFiles = start.reopen;

    // 13. The main frame, its views and the start file. A window hidden in the tray is no reason
    // to end; the program ends when the frame is closed.
    QApplication::setQuitOnLastWindowClosed(false);
    m_pMainFrame = new CMainFrame(*this, m_folderViewFactory);
    m_pMainFrame->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_pMainFrame, &QObject::destroyed, qApp, &QCoreApplication::quit);
    RegisterCommands();
    if (auto* folderView = qobject_cast<CTabClassView*>(m_pMainFrame->FolderView())) {
        m_pStorePanes = new CStorePanes(*m_pMainFrame, *folderView, *m_pSettings, m_strUserName);
        m_pStorePanes->SetPreviewBrowserFactory(m_previewBrowser);
        if (!m_closeFile)
            m_closeFile = [view = QPointer<CTabClassView>(folderView)] {
                return view && view->GetFileCommands().CloseFile();
            };
    }
    if (m_frameReady)
        m_frameReady(*m_pMainFrame);
    m_bFirstFileNew = false;
    OpenStartDocument();

    // 14, 15. Show the frame, then the splash goes.
    m_pMainFrame->InitialShowWindow();
    m_pSplash.reset();

    // 16. The tip of the day.
    if (CTipOfDayDlg::ShowsAtStartup(*m_pSettings))
        ShowTipOfTheDay();

    // The idle hook is also what carries out the hand-overs, so none runs before this point.
    m_idleConnection = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                               this, &CKestroApp::OnIdle);
    return true;
}

CStorePanes* CKestroApp::StorePanes() const
{
    return m_pStorePanes.data();
}

SStartFile CKestroApp::DetermineStartFile(const QStringList& positional, const CSettingsStore& settings)
{
    if (!positional.isEmpty() && !positional.first().isEmpty())
        return {true, positional.first(), {}};
    // On, as it is until the Options sheet saves it off: the files open at the last exit, all of them.
    if (settings.GetProfileInt(kSystemOption, QStringLiteral("OpenFile"), 1) == 0)
        return {};
    const QStringList files = FilesOpenAtExit(settings);
    if (files.isEmpty())
        return {};
    return {true, files.first(), files};
}

QStringList CKestroApp::FilesOpenAtExit(const CSettingsStore& settings)
{
    QStringList files;
    for (int i = 0;; ++i) {
        const QString path = settings.GetProfileString(kOpenFileList, OpenFileEntry(i));
        if (path.isEmpty())
            return files;
        files << path;
    }
}

void CKestroApp::SaveFilesOpenAtExit()
{
    const std::vector<DBTreeFile>& files = m_pMainFrame->FolderView()->GetTree().GetFiles();
    const int count = static_cast<int>(files.size());
    for (int i = 0; i < count; ++i)
        m_pSettings->WriteProfileString(kOpenFileList, OpenFileEntry(i), files[size_t(i)].path);
    for (int i = count; m_pSettings->DeleteProfileValue(kOpenFileList, OpenFileEntry(i)); ++i) {
    }
}

void CKestroApp::OpenStartDocument()
{
    // The start's files are not entered in the recent-file list: a list the user emptied stays
    // empty over a restart.
    if (!m_reopenFiles.isEmpty()) {
        for (const QString& path : std::as_const(m_reopenFiles))
            OpenStartFile(path);
        return;
    }
    if (m_bHasStartFile && !m_strStartFile.isEmpty()) {
        OpenStartFile(m_strStartFile);
        return;
    }
    // The very first start opens a new, empty document, so that there is something to work in.
    // Once that document exists the start is no first one, whatever the recent list holds.
    QString path = m_strDefaultDocument;
    if (path.isEmpty())
        path = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                   .filePath(QStringLiteral("Bookmarks.kt"));
    if (!m_recentFiles.IsEmpty() || QFileInfo::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!WriteTemplateDatabase(path, &error)) {
        ShowMessageBox(
            QStringLiteral("Unable to create the file %1: %2").arg(QDir::toNativeSeparators(path), error),
            QString(), QMessageBox::Warning);
        return;
    }
    OpenStartFile(path);
}

void CKestroApp::RegisterCommands()
{
    CCommandTable& t = m_pMainFrame->Commands();
    t.SetHandler(kFileNew, [this] { OnFileNew(); });
    t.SetHandler(kFileOpen, [this] { OnFileOpen(); });
    t.SetHandler(kSaveAs, [this] { OnFileSaveAs(); });
    t.SetHandler(kCloseFile, [this] { CloseCurrentFile(); });
    t.SetHandler(kExit, [this] { OnAppExit(); });
    t.SetHandler(kClearRecentFile, [this] { ClearRecentFiles(); });
    t.SetHandler(kTipOfTheDay, [this] { ShowTipOfTheDay(); });
    t.SetHandler(kAbout, [this] {
        CAboutDlg about;
        about.SetMailAction([this] { MailUs(); });
        about.exec();
    });
    for (int i = 0; i < kRecentFileCount; ++i) {
        t.SetHandler(kRecentFile + i, [this, i] { OpenRecentFile(i); });
        t.SetEnabledRule(kRecentFile + i,
                         [this, i](const SCommandState&) { return i < m_recentFiles.Files().size(); });
    }
    UpdateRecentFileMenu();
}

void CKestroApp::MailUs()
{
    // The splash's link is live before the main window exists.
    if (m_pMainFrame)
        m_pMainFrame->Commands().Run(kMailUs);
}

void CKestroApp::ShowTipOfTheDay()
{
    CTipOfDayDlg dialog(*m_pSettings);
    dialog.exec();
}

bool CKestroApp::ClearRecentFiles()
{
    CBMRegistry registry(HKEY_CURRENT_USER);
    CSecretStore secrets;
    const bool cleared = CCleanTools(registry, *m_pSettings, secrets).ClearRecentFiles(m_recentFiles);
    UpdateRecentFileMenu();
    return cleared;
}

void CKestroApp::UpdateRecentFileMenu()
{
    if (!m_pMainFrame)
        return;
    CCommandTable& t = m_pMainFrame->Commands();
    const int count = static_cast<int>(m_recentFiles.Files().size());
    for (int i = 0; i < kRecentFileCount; ++i) {
        QAction* action = t.Action(kRecentFile + i);
        // An empty list shows its first entry, disabled.
        action->setVisible(i < count || i == 0);
        action->setText(i < count ? m_recentFiles.MenuText(i) : QStringLiteral("Recent File"));
    }
    t.UpdateAll();
}

void CKestroApp::OpenRecentFile(int index)
{
    const QString path = m_recentFiles.Files().value(index);
    if (path.isEmpty())
        return;
    if (!OpenDocumentFile(path)) {
        m_recentFiles.Remove(path);
        m_recentFiles.Save(*m_pSettings);
        UpdateRecentFileMenu();
    }
}

bool CKestroApp::OpenDBFile(const QString& path)
{
    return m_pMainFrame && m_pMainFrame->FolderView()->OpenFile(path);
}

bool CKestroApp::OpenDocumentFile(const QString& path)
{
    return Opened(path, OpenDBFile(path));
}

bool CKestroApp::OpenStartFile(const QString& path)
{
    if (OpenDBFile(path))
        return true;
    ReportOpenFailure(path);
    return false;
}

void CKestroApp::ReportOpenFailure(const QString& path)
{
    const QString reason = m_pMainFrame ? m_pMainFrame->FolderView()->GetTree().GetOpenError() : QString();
    ShowMessageBox(
        WithReason(QStringLiteral("Unable to open the file %1.").arg(QDir::toNativeSeparators(path)), reason),
        QString(), QMessageBox::Warning);
}

bool CKestroApp::Opened(const QString& path, bool ok)
{
    if (!ok) {
        ReportOpenFailure(path);
        return false;
    }
    m_recentFiles.Add(path);
    m_recentFiles.Save(*m_pSettings);
    UpdateRecentFileMenu();
    return true;
}

bool CKestroApp::IsOpenHere(const QString& path) const
{
    if (!m_pMainFrame)
        return false;
    return m_pMainFrame->FolderView()->GetTree().HoldsFile(path);
}

bool CKestroApp::WriteTemplateDatabase(const QString& path, QString* error)
{
    if (IsOpenHere(path)) {
        if (error)
            *error = QStringLiteral("the file is open in Kestro");
        return false;
    }
    return ::WriteTemplateDatabase(path, error);
}

QString CKestroApp::AskPath(EFileDialog kind, const QString& dirEntry)
{
    const QString dir = m_pSettings->GetProfileString(kGeneral, dirEntry);
    const CWaitCount waiting(m_nFileDialogs);
    if (m_fileDialog)
        return m_fileDialog(kind, dir);
    QFileDialog dialog(m_pMainFrame,
                       kind == EFileDialog::Open ? QStringLiteral("Open") : QStringLiteral("Save As"), dir,
                       kDialogFilter);
    kestro::PrepareFileDialog(dialog);
    dialog.setDefaultSuffix(QStringLiteral("kt"));
    dialog.selectFile(kDialogFileName);
    if (kind == EFileDialog::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void CKestroApp::StoreDirectory(const QString& entry, const QString& path)
{
    m_pSettings->WriteProfileString(kGeneral, entry, GetPathDirectory(QFileInfo(path).absoluteFilePath()));
}

void CKestroApp::OnFileNew()
{
    const QString path = AskPath(EFileDialog::New, kNewFileDir);
    if (!path.isEmpty())
        NewDocumentFile(path);
}

bool CKestroApp::NewDocumentFile(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (IsOpenHere(path)) {
        ShowMessageBox(
            QStringLiteral("The file %1 is open in Kestro; it can not be replaced by a new file.").arg(shown),
            QString(), QMessageBox::Warning);
        return false;
    }
    QString error;
    if (!WriteTemplateDatabase(path, &error)) {
        ShowMessageBox(QStringLiteral("Unable to create the file %1: %2").arg(shown, error), QString(),
                       QMessageBox::Warning);
        return false;
    }
    if (!OpenDocumentFile(path))
        return false;
    StoreDirectory(kNewFileDir, path);
    return true;
}

void CKestroApp::OnFileOpen()
{
    const QString path = AskPath(EFileDialog::Open, kFileDir);
    if (!path.isEmpty())
        OpenFileFromMenu(path);
}

bool CKestroApp::OpenFileFromMenu(const QString& path)
{
    CMainFrame* frame = m_pMainFrame;
    const bool animation = frame->StatusAnimation();
    if (frame->StatusMode() != status::kProgress)
        frame->SetStatusMode(status::kProgress, animation);
    frame->SetStatusText(QStringLiteral("Loading URL folder..."));
    const bool ok = OpenDBFile(path);
    frame->SetStatusText(ok ? QStringLiteral("Loading file over!")
                            : QStringLiteral("Failed to load the file!"));
    frame->SetStatusMode(status::kIdle, animation);
    StoreDirectory(kFileDir, path);
    return Opened(path, ok);
}

void CKestroApp::OnFileSaveAs()
{
    // Named before the dialog waits: whatever opens meanwhile, this file is the one copied.
    const quint64 file = m_pMainFrame->FolderView()->GetTree().GetCurFileRef().handle;
    const QString path = AskPath(EFileDialog::SaveAs, kSaveFileDir);
    if (!path.isEmpty())
        SaveFileAs(file, path);
}

bool CKestroApp::SaveFileAs(const QString& path)
{
    return SaveFileAs(m_pMainFrame->FolderView()->GetTree().GetCurFileRef().handle, path);
}

bool CKestroApp::SaveFileAs(quint64 file, const QString& path)
{
    QString reason;
    const bool ok = m_pMainFrame->FolderView()->GetTree().SaveFileAs(file, path, &reason);
    StoreDirectory(kSaveFileDir, path);
    if (!ok)
        ShowMessageBox(
            WithReason(QStringLiteral("Unable to save the file as %1.").arg(QDir::toNativeSeparators(path)),
                       reason),
            QString(), QMessageBox::Warning);
    return ok;
}

void CKestroApp::OnAppExit()
{
    m_bExiting = true;
    if (m_pMainFrame)
        m_pMainFrame->close();
}

bool CKestroApp::CloseCurrentFile()
{
    if (m_closeFile)
        return m_closeFile();
    CBMDBTree& tree = m_pMainFrame->FolderView()->GetTree();
    const int index = tree.GetCurIndex();
    if (index < 0)
        return false;
    // Only into a file that may be written, and quietly: closing is no time for an error box.
    if (tree.IsCurFileWritable())
        tree.UpdateFileField(QStringLiteral("last_modifier"), m_strUserName, true, /*quiet=*/true);
    tree.RemoveFile(index);
    return true;
}

bool CKestroApp::CloseAllFiles()
{
    if (!m_pMainFrame)
        return true;
    SaveFilesOpenAtExit();
    const std::vector<DBTreeFile>& files = m_pMainFrame->FolderView()->GetTree().GetFiles();
    // One try a file: a close that leaves its file open must not keep the program from ending.
    for (size_t tries = files.size(); tries > 0 && !files.empty(); --tries)
        CloseCurrentFile();
    return files.empty();
}

void CKestroApp::OnHandedOver(const QString& path)
{
    // Never at once: the socket is read inside any event loop, a modal one too, and inside the
    // progress updates of a long load.
    m_handOvers.push_back(path);
}

bool CKestroApp::IsWaitingForUser() const
{
    if (m_nFileDialogs > 0 || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return true;
    // A name being typed in place: opening a file now would close the editor and lose it.
    const CStorePanes* panes = StorePanes();
    return (m_pMainFrame && m_pMainFrame->FolderView() && m_pMainFrame->FolderView()->IsRenaming()) ||
           (panes && panes->UrlList() && panes->UrlList()->GetOpenRename().open);
}

void CKestroApp::CarryOutHandOvers()
{
    // Each open may ask something in turn; what arrives meanwhile waits behind the rest.
    while (!m_handOvers.empty() && m_pMainFrame && !IsWaitingForUser()) {
        const QString path = m_handOvers.front();
        m_handOvers.pop_front();
        m_pMainFrame->ShowMainWindow();
        if (!path.isEmpty())
            OpenDocumentFile(path);
    }
}

void CKestroApp::OnIdle()
{
    if (m_bInIdle || !m_pMainFrame)
        return;
    m_bInIdle = true;
    // The hook runs inside modal loops as well; the hand-overs check for themselves. The command
    // states are not updated here: they follow the changes they depend on.
    CarryOutHandOvers();
    m_bInIdle = false;
}
