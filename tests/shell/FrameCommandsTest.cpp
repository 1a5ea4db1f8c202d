/*
 * Checks the frame's own commands (help and web launches, the two mails, the browser choice, the
 * start menu entry, the Options sheet, the update rules and the toolbar layout) against a started
 * program. The fixture swaps the program launcher for a recorder that fills m_launched, and the
 * mail factory for a CBMMapiMail over a recording transport that fills m_mails. No process starts
 * and no mail leaves. Each test runs commands through the command table and then compares what was
 * recorded, the messages shown, and the settings written.
 */
#include "shell/FrameCommands.h"
#include "platform/mail/BMMapiMail.h"
#include "shell/CommandIds.h"
#include "shell/CustomizeToolbarDlg.h"
#include "shell/ShellRegistration.h"
#include "shell/SysOptPropDlg.h"
#include "shell/SystemOptions.h"
#include "shell/ToolbarLayout.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/ModalDriver.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

using namespace kestro::cmd;

namespace {

// One entry per Send call: the message as handed over, and whether the mail client's dialog was
// asked for.
struct SSentMail
{
    SMailMessage message;
    bool withDialog = false;
};

// Reports itself available for any argument and takes every message with SUCCESS_SUCCESS, so the
// mail commands always reach Send and each call adds exactly one SSentMail.
class CRecordingTransport final : public IMailTransport
{
public:
    explicit CRecordingTransport(QList<SSentMail>& sent) : m_sent(sent) {}
    bool IsAvailable(bool) const override { return true; }
    quint32 Send(const SMailMessage& message, bool withDialog, QString*) override
    {
        m_sent.append({message, withDialog});
        return SUCCESS_SUCCESS;
    }

private:
    // Held by reference, so the list must outlive the transport; the fixture's m_mails does, as
    // the factory captures the fixture.
    QList<SSentMail>& m_sent;
};

class FrameCommandsTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The program is started with no document before the launcher and mail factory are
        // replaced, so only commands run after SetUp see the recorders.
        m_app = Start();
        m_pCommands = m_app->MainFrame()->findChild<CFrameCommands*>();
        ASSERT_NE(m_pCommands, nullptr);
        // Each launch is recorded as one list, the program first, so a test can check that an
        // argument stayed whole; returning true reports the launch as started.
        m_pCommands->SetLauncher([this](const QString& program, const QStringList& arguments) {
            m_launched << (QStringList{program} + arguments);
            return true;
        });
        // The factory builds a new mail object on each call, all of them appending to the same
        // m_mails.
        m_pCommands->SetMailFactory(
            [this] { return std::make_unique<CBMMapiMail>(std::make_unique<CRecordingTransport>(m_mails)); });
    }
    CCommandTable& Table() { return m_app->MainFrame()->Commands(); }

    std::unique_ptr<CKestroApp> m_app;
    CFrameCommands* m_pCommands = nullptr;
    QList<QStringList> m_launched;
    QList<SSentMail> m_mails;
};

TEST_F(FrameCommandsTest, HelpOpensTheHelpFileAsOneArgumentOrSaysItIsMissing)
{
    // The quote, space and $HOME in the folder name show whether the help path reaches the
    // launcher as a single argument, left as it is and not expanded.
    const QString directory = m_dir.FilePath(QStringLiteral("help \"dir\" $HOME"));
    ASSERT_TRUE(QDir().mkpath(directory));
    m_pCommands->SetHelpDirectory(directory);
    // With no KestroHelp.chm in the folder, the command still returns true, but it only shows the
    // message and starts nothing.
    EXPECT_TRUE(Table().Run(kHelpTopics));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Can not find the help file!")});
    EXPECT_TRUE(m_launched.isEmpty()) << "nothing is started";

    const QString help = QDir(directory).filePath(QStringLiteral("KestroHelp.chm"));
    ASSERT_TRUE(testsupport::WriteFile(help, "help"));
    EXPECT_TRUE(Table().Run(kHelpTopics));
    // Exactly one launch: xdg-open with the full help path as its only argument.
    EXPECT_EQ(m_launched, (QList<QStringList>{{QStringLiteral("xdg-open"), help}}));

    EXPECT_TRUE(Table().Run(kSupportWeb));
    EXPECT_EQ(m_launched.last(), (QStringList{QStringLiteral("xdg-open"), CFrameCommands::kWebAddress}));
}

TEST_F(FrameCommandsTest, TheMailsOpenInTheMailClientWithTheirTexts)
{
    EXPECT_TRUE(Table().Run(kMailUs));
    EXPECT_TRUE(Table().Run(kTellFriends));
    ASSERT_EQ(m_mails.size(), 2);
    // Both mails ask for the client's dialog; the suggestion mail has the fixed address as its one
    // recipient, while the friends' mail has none, for the user to fill in.
    EXPECT_TRUE(m_mails[0].withDialog);
    EXPECT_EQ(m_mails[0].message.recipients, QStringList{CFrameCommands::kSuggestionAddress});
    EXPECT_EQ(m_mails[0].message.subject, QStringLiteral("Webmaster，some suggestions about Kestro1.0……"));
    EXPECT_TRUE(
        m_mails[0].message.body.startsWith(QStringLiteral("Webmaster：\n I downloaded the Kestro1.0,\t")));
    EXPECT_TRUE(m_mails[1].withDialog);
    EXPECT_TRUE(m_mails[1].message.recipients.isEmpty());
    EXPECT_EQ(m_mails[1].message.subject, QStringLiteral("Hello，a good program to you……"));
    EXPECT_TRUE(
        m_mails[1].message.body.contains(QStringLiteral("Download URL：") + CFrameCommands::kWebAddress));
}

TEST_F(FrameCommandsTest, AMailClientHandOffThatFailsIsReportedWhenItEnds)
{
    // The desktop's hand-off as it behaves with no mail client set up.
    const QString xdgEmail = m_dir.FilePath(QStringLiteral("xdg-email"));
    // Stands in for the desktop's hand-off when no client is set up: it waits 0.2 s, writes an
    // error and exits with status 3.
    ASSERT_TRUE(testsupport::WriteFile(
        xdgEmail,
        "#!/bin/sh\nsleep 0.2\necho \"xdg-email: no method available for opening 'mailto:'\" >&2\nexit 3\n"));
    // Without the owner's execute bit the script could not run as a program.
    QFile::setPermissions(xdgEmail, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A real process transport this time, so the failure comes from the script's exit status
    // rather than from a recorder.
    m_pCommands->SetMailFactory([&] {
        return std::make_unique<CBMMapiMail>(
            std::make_unique<CProcessMailTransport>(m_dir.FilePath(QStringLiteral("sendmail")), xdgEmail));
    });
    EXPECT_TRUE(Table().Run(kMailUs));
    // Run returns before the script ends, so no message can be there yet.
    EXPECT_TRUE(m_messages.isEmpty()) << "the window is not held while the hand-off runs";
    // The failure message arrives only once the event loop has seen the script end.
    EXPECT_TRUE(RunEventLoopUntil([this] { return !m_messages.isEmpty(); }));
    EXPECT_EQ(m_messages, QStringList{QString::fromUtf8(kMsgMailSendFailed)});
}

TEST_F(FrameCommandsTest, TheBrowserChoiceCommandsWriteTheOptionAndShowItsMark)
{
    const QString option = QStringLiteral("BrowseProg");
    // A fresh settings store reads the option as 0.
    EXPECT_EQ(kestro::GetSystemOptionInt(Settings(), option), 0);
    // Command ids kBrowserChoice to kBrowserChoice + kBrowserChoiceCount - 1 stand for choices 0
    // upward; kBrowserChoice + 2 writes 2.
    ASSERT_TRUE(Table().Run(kBrowserChoice + 2));
    EXPECT_EQ(kestro::GetSystemOptionInt(Settings(), option), 2);
    // Exactly one choice action is checked after the command, the one for the stored value.
    for (int choice = 0; choice < kBrowserChoiceCount; ++choice)
        EXPECT_EQ(Table().Action(kBrowserChoice + choice)->isChecked(), choice == 2) << choice;
    // A value written elsewhere (the Options sheet) shows at the next update.
    kestro::WriteSystemOptionInt(Settings(), option, 0);
    // UpdateAll reads the stored option again, so the check moves from choice 2 to choice 0.
    Table().UpdateAll();
    EXPECT_TRUE(Table().Action(kBrowserChoice)->isChecked());
    EXPECT_FALSE(Table().Action(kBrowserChoice + 2)->isChecked());
}

TEST_F(FrameCommandsTest, TheStartMenuShortcutIsTheRegisteredEntryAndNoSecondOne)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString menu = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    // The applications folder must lie under the test's own data home, so the entries written here
    // stay out of the user's real menu.
    ASSERT_TRUE(menu.startsWith(dataHome)) << "the test's own data directory";
    const QString exec = QCoreApplication::applicationFilePath();
    // Registration writes kestro.desktop; its bytes are kept to show that the shortcut command
    // leaves the entry as it was.
    kestro::shellreg::RegisterDocumentType(dataHome, exec, false);
    const QByteArray registered =
        testsupport::ReadFile(QDir(menu).filePath(QStringLiteral("kestro.desktop")));
    ASSERT_FALSE(registered.isEmpty());

    EXPECT_TRUE(Table().Run(kShortcutStartMenu));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
    const QStringList entries = QDir(menu).entryList({QStringLiteral("*.desktop")}, QDir::Files);
    EXPECT_EQ(entries, QStringList{QStringLiteral("kestro.desktop")});
    EXPECT_EQ(testsupport::ReadFile(QDir(menu).filePath(QStringLiteral("kestro.desktop"))), registered)
        << "its file types and icon stay";
    // A start with the entry in place finds nothing to write.
    EXPECT_FALSE(kestro::shellreg::RegisterDocumentType(dataHome, exec, false).desktopWritten);
    // Removing the menu folder lets later tests start with no entry in it.
    QDir(menu).removeRecursively();
}

TEST_F(FrameCommandsTest, OptionsOpensTheSheetWithNoParent)
{
    testsupport::CModalDriver driver;
    bool shown = false;
    // The handler runs on the sheet once it shows; Cancel closes it, so Run can return.
    driver.Then<CSysOptPropDlg>([&](CSysOptPropDlg& sheet) {
        shown = true;
        EXPECT_EQ(sheet.parentWidget(), nullptr);
        sheet.CancelButton().click();
    });
    EXPECT_TRUE(Table().Run(kOptions));
    EXPECT_TRUE(shown);
}

// The real table of a started program, its pieces' own rules included.
TEST_F(FrameCommandsTest, EachUpdateConditionFollowsFocusSelectionModeAndFile)
{
    using F = SCommandState;
    // One view situation: a file item selected, a folder selected, writable, selected row count,
    // focus, and report (details) mode.
    struct SView
    {
        bool fileItem;
        bool folder;
        bool writable;
        int rows;
        F::EFocus focus;
        bool report;
    };
    const auto make = [](const SView& v) {
        SCommandState s;
        s.fileItem = v.fileItem;
        s.folder = v.folder;
        s.writable = v.writable;
        s.selectedRows = v.rows;
        s.focus = v.focus;
        s.reportMode = v.report;
        return s;
    };
    // Named states reused across the cases; readOnly, for instance, is a folder of a file that
    // cannot be written, with 2 rows selected and the focus in the tree.
    const SCommandState none = make({false, false, true, 0, F::FocusTree, false});
    const SCommandState root = make({true, false, true, 0, F::FocusTree, false});
    const SCommandState folder = make({true, true, true, 0, F::FocusTree, false});
    const SCommandState readOnly = make({true, true, false, 2, F::FocusTree, false});
    const SCommandState listIcons = make({true, true, true, 2, F::FocusList, false});
    const SCommandState listDetails = make({true, true, true, 2, F::FocusList, true});
    const SCommandState listEmpty = make({true, true, true, 0, F::FocusList, true});
    const SCommandState elsewhere = make({true, true, true, 2, F::FocusOther, false});
    const struct
    {
        int id;
        const char* name;
        SCommandState state;
        bool enabled;
    } cases[] = {
        {kNewFolder, "New Folder, file item writable", root, true},
        {kNewFolder, "", none, false},
        {kNewFolder, "", readOnly, false},
        {kNewBookmark, "New Bookmark, folder writable", root, false},
        {kNewBookmark, "", folder, true},
        {kNewBookmark, "", readOnly, false},
        {kExportNetscape, "an export, folder", readOnly, true},
        {kExportNetscape, "", root, false},
        {kImportNetscape, "an import, writable", readOnly, false},
        {kCopyAsText, "Copy as text, row", readOnly, true},
        {kCopyAsText, "", folder, false},
        {kCopyToFolder, "Copy To Folder, row writable", readOnly, false},
        {kCopyToFolder, "", listIcons, true},
        {kDelete, "Delete, by focus", folder, true},
        {kDelete, "", root, false},
        {kDelete, "", listEmpty, false},
        {kDelete, "", listIcons, true},
        {kDelete, "", readOnly, false},
        {kDelete, "Delete with the focus in neither view", elsewhere, false},
        {kMoveToFolder, "Move, by focus", listDetails, true},
        {kProperty, "Property, by focus", root, false},
        {kRename, "Rename, rename", root, true},
        {kRename, "", listIcons, true},
        {kRename, "", listDetails, false},
        {kRename, "", readOnly, false},
        {kCustomizeColumns, "Customize Columns, details", listDetails, true},
        {kCustomizeColumns, "", listIcons, false},
        {kRefresh, "Refresh, folder", root, false},
        {kRefresh, "", readOnly, true},
        {kOptions, "Options, always", none, true},
        {kHelpTopics, "Help, always", none, true},
        {kBrowserChoice + 3, "a browser choice, while it has a handler", none, true},
        {kShortcutQuickLaunch, "no Quick Launch here", none, false},
        {kCustomizeToolbar, "Customize Toolbar, while it has a handler", none, true},
        {kClearIEHistory, "no browser history to clear here", none, false},
        {kClearIEFavorite, "the clean-up tools, while they have a handler", none, true},
        {kManageIEPopupMenu, "", none, true},
        {kClearRecentFile, "", none, true},
        {kClearRegistryInfo, "", none, true},
    };
    // A case with an empty name belongs to the last named one, so a failure prints that group's
    // name with the command id.
    const char* name = "";
    for (const auto& c : cases) {
        if (*c.name)
            name = c.name;
        // IsEnabled is given the built state in place of the program's live one, so each rule is
        // checked on its own.
        EXPECT_EQ(Table().IsEnabled(c.id, c.state), c.enabled) << name << " (" << c.id << ")";
    }
}

TEST(ToolbarLayoutTest, ASavedLayoutKeepsKnownCommandsOnceAndItsSeparators)
{
    using namespace kestro::toolbar;
    const struct
    {
        const char* text;
        bool ok;
        QList<int> layout;
    } cases[] = {
        {"57600,0,57601", true, {kFileNew, kSeparator, kFileOpen}},
        {"57601, 57601,0,0,99999,32821",
         true,
         {kFileOpen, kSeparator, kSeparator}}, // no second copy, no stranger
        {"", true, {}},                        // the user took every button off
        {"57600,,x", false, {}},
    };
    for (const auto& c : cases) {
        // The list starts holding -1, so a successful parse that failed to replace it would show
        // up.
        QList<int> layout{-1};
        EXPECT_EQ(FromText(QString::fromLatin1(c.text), &layout), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(layout, c.layout) << c.text;
        }
    }
    // ToText joins the ids with commas and no spaces.
    EXPECT_EQ(ToText({kFileNew, kSeparator, kExit}), QStringLiteral("57600,0,57665"));
    CMemoryRegistry registry;
    CSettingsStore settings(registry);
    // With nothing stored, and with text that does not parse, Load falls back to the default bar.
    EXPECT_EQ(Load(settings), DefaultLayout());
    settings.WriteProfileString(QStringLiteral("Control Bar State"), QStringLiteral("Toolbar Buttons"),
                                QStringLiteral("garbage"));
    EXPECT_EQ(Load(settings), DefaultLayout());
}

TEST_F(ShellTest, CustomizeToolbarShowsHidesAndMovesButtonsKeepsThemOverARestartAndResets)
{
    using namespace kestro::toolbar;
    auto app = Start();
    testsupport::CModalDriver driver;
    // Row of the item whose UserRole holds the command id, or -1 if the list has no such item.
    const auto row = [](QListWidget* list, int id) {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->data(Qt::UserRole).toInt() == id)
                return i;
        }
        return -1;
    };
    QList<int> expected = DefaultLayout();
    driver.Then<CCustomizeToolbarDlg>([&](CCustomizeToolbarDlg& dialog) {
        EXPECT_EQ(dialog.Layout(), DefaultLayout());
        QListWidget* current = dialog.CurrentList();
        for (int i = 0; i < current->count(); ++i) {
            if (current->item(i)->data(Qt::UserRole).toInt() != kSeparator) {
                EXPECT_FALSE(current->item(i)->icon().isNull()) << current->item(i)->text().toStdString();
            }
        }
        // A single available item means the default bar already shows every command, leaving only
        // the separator to add.
        EXPECT_EQ(dialog.AvailableList()->count(), 1) << "only the separator is left to add";
        // Delete off the bar, Options two places up, a separator first.
        current->setCurrentRow(row(current, kDelete));
        ASSERT_TRUE(dialog.RemoveSelected());
        EXPECT_GE(row(dialog.AvailableList(), kDelete), 0);
        current->setCurrentRow(row(current, kOptions));
        ASSERT_TRUE(dialog.MoveSelected(-1));
        ASSERT_TRUE(dialog.MoveSelected(-1));
        dialog.AvailableList()->setCurrentRow(row(dialog.AvailableList(), kSeparator));
        current->setCurrentRow(0);
        ASSERT_TRUE(dialog.AddSelected());
        dialog.accept();
    });
    expected.removeAll(kDelete);
    const qsizetype options = expected.indexOf(kOptions);
    // Mirrors the dialog's steps: Delete is removed, Options moves from index i to i - 2, and the
    // separator added with row 0 current comes first.
    expected.move(options, options - 2);
    expected.prepend(kSeparator);

    CMainFrame* frame = app->MainFrame();
    ASSERT_TRUE(frame->Commands().Run(kCustomizeToolbar));
    EXPECT_EQ(driver.Pending(), 0);
    EXPECT_EQ(Current(frame->ToolBar()), expected);
    // A command taken off the bar keeps its action, but the toolbar has no widget for it.
    EXPECT_EQ(frame->ToolBar()->widgetForAction(frame->Commands().Action(kDelete)), nullptr);

    // A restart shows the bar so; the view-style button keeps its drop-down.
    m_answer = QMessageBox::Yes;
    EXPECT_TRUE(frame->close());
    // The frame is deleted before the app is reset, so the next Start builds its bar only from the
    // saved layout.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();
    app = Start();
    frame = app->MainFrame();
    EXPECT_EQ(Current(frame->ToolBar()), expected);
    auto* viewStyle = qobject_cast<QToolButton*>(
        frame->ToolBar()->widgetForAction(frame->Commands().Action(kSwitchViewStyle)));
    ASSERT_NE(viewStyle, nullptr);
    // The view-style button keeps its drop-down menu when the bar is rebuilt from settings.
    EXPECT_EQ(viewStyle->popupMode(), QToolButton::MenuButtonPopup);

    // Cancel changes nothing; Reset gives the program's own bar.
    driver.Then<CCustomizeToolbarDlg>([](CCustomizeToolbarDlg& dialog) {
        dialog.Reset();
        dialog.reject();
    });
    // Reset followed by Cancel returns false and leaves the customised bar in place.
    EXPECT_FALSE(app->MainFrame()->findChild<CFrameCommands*>()->CustomizeToolbar());
    EXPECT_EQ(Current(frame->ToolBar()), expected);
    driver.Then<CCustomizeToolbarDlg>([](CCustomizeToolbarDlg& dialog) {
        dialog.Reset();
        EXPECT_EQ(dialog.Layout(), DefaultLayout());
        dialog.accept();
    });
    // Reset followed by OK puts the default bar on screen and writes it to settings.
    ASSERT_TRUE(frame->Commands().Run(kCustomizeToolbar));
    EXPECT_EQ(Current(frame->ToolBar()), DefaultLayout());
    EXPECT_EQ(Load(Settings()), DefaultLayout());
}

} // namespace
