/*
 * Tests the system options: loading defaults from an empty section, the order and wording of
 * validation refusals, and where Save puts each value. They also cover the log-in autostart entry
 * and its failure path, and the property sheet's defaults and refusal handling. The fixture builds
 * settings, a file secret backend and `XDG_CONFIG_HOME` inside one temporary directory, so every
 * test starts with nothing stored. Most tests use a fake desktop, while the autostart test swaps
 * in the XDG one so a real entry file is written.
 */
#include "shell/SystemOptions.h"
#include "foundation/util/MessageBox.h"
#include "platform/registry/FileRegistry.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "platform/secrets/FileSecretBackend.h"
#include "platform/secrets/SecretStore.h"
#include "platform/shell/Desktop.h"
#include "platform/shell/FakeDesktop.h"
#include "shell/SysOptPages.h"
#include "shell/SysOptPropDlg.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using testsupport::CTempDir;

const QString kSection = QStringLiteral("SystemOption");

// Options over settings, secrets and an autostart directory in one temporary directory.
class SystemOptionsTest : public ::testing::Test
{
protected:
    // Members are initialised in declaration order, so `m_dir` exists before its paths are used
    // and `XDG_CONFIG_HOME` is redirected before the registry, secrets or desktop touch the disk.
    SystemOptionsTest()
        : m_config("XDG_CONFIG_HOME", m_dir.FilePath("config").toUtf8()),
          m_registry(m_dir.FilePath("registry")), m_settings(m_registry),
          m_secrets(std::make_unique<CFileSecretBackend>(m_dir.FilePath("secrets"))),
          m_options(m_settings, m_secrets, m_desktop)
    {
        // The directory name holds a space, which the autostart test relies on to check that
        // `Exec=` quotes the path.
        m_program = m_dir.FilePath("bin dir/kestro");
        QDir().mkpath(m_dir.FilePath("bin dir"));
        testsupport::WriteFile(m_program, "#!/bin/sh\n");
        m_options.SetProgramPath(m_program);
        // The default browser command the fake desktop reports; the sheet test expects the path
        // edit to show exactly this for the first radio button.
        m_desktop.m_strBrowser = QStringLiteral("firefox \"%1\"");
    }

    // Every byte the settings files hold.
    QByteArray SettingsBytes() const
    {
        QByteArray bytes;
        // Walks subdirectories too, so a check on these bytes sees every file the file registry
        // wrote, wherever it put them.
        QDirIterator it(m_dir.FilePath("registry"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            bytes += testsupport::ReadFile(it.next());
        return bytes;
    }

    // Declared first so it outlives every member that keeps a path inside it.
    CTempDir m_dir;
    CScopedEnv m_config;
    CFileRegistry m_registry;
    CSettingsStore m_settings;
    CSecretStore m_secrets;
    CFakeDesktop m_desktop;
    CSystemOptions m_options;
    QString m_program;
};

TEST_F(SystemOptionsTest, AnEmptySectionLoadsEveryDefault)
{
    // An empty section must compare equal to a default-constructed struct, with 10 recent files
    // and port 0.
    const SSystemOptions loaded = m_options.Load();
    EXPECT_TRUE(loaded == SSystemOptions{});
    EXPECT_EQ(loaded.recentFileNum, 10);
    EXPECT_EQ(loaded.port, 0) << "a missing port shows 0";
    // A missing `BrowseProg` reads as 0, and a written value reads back unchanged.
    EXPECT_EQ(kestro::GetSystemOptionInt(m_settings, QStringLiteral("BrowseProg")), 0);
    ASSERT_TRUE(kestro::WriteSystemOptionInt(m_settings, QStringLiteral("BrowseProg"), 3));
    EXPECT_EQ(kestro::GetSystemOptionInt(m_settings, QStringLiteral("BrowseProg")), 3);
}

TEST(SystemOptionsValidation, RefusesInTheSheetsOrder)
{
    using P = SOptionsProblem;
    // Builds default options and applies one change, so each case differs from the defaults in
    // only the fields it names.
    const auto with = [](const std::function<void(SSystemOptions&)>& change) {
        SSystemOptions o;
        change(o);
        return o;
    };
    // Turns the HTTP proxy on, since server and port are only checked when it is set.
    const auto proxy = [](const QString& server, int port) {
        return [server, port](SSystemOptions& o) {
            o.httpProxy = 1;
            o.server = server;
            o.port = port;
        };
    };
    const struct
    {
        SSystemOptions options;
        P::EField field;
        const char* message;
    } cases[] = {
        {with([](SSystemOptions& o) { o.recentFileNum = 0; }), P::RecentFileNum,
         "Please enter an integer between 1 and 15."},
        {with([](SSystemOptions& o) { o.recentFileNum = 1; }), P::None, ""},
        {with([](SSystemOptions& o) { o.recentFileNum = 15; }), P::None, ""},
        {with([](SSystemOptions& o) { o.recentFileNum = 16; }), P::RecentFileNum,
         "Please enter an integer between 1 and 15."},
        {with([](SSystemOptions& o) { o.browseProg = 3; }), P::BrowserPath, "Please select a browser."},
        {with([](SSystemOptions& o) {
             o.browseProg = 3;
             o.browserPath = QStringLiteral("/usr/bin/opera");
         }),
         P::None, ""},
        {with([](SSystemOptions& o) { o.browserPath.clear(); }), P::None, ""}, // the default needs no path
        {with(proxy(QString(), 8080)), P::Server, "Please enter proxy server name!"},
        {with(proxy(QStringLiteral("proxy"), 0)), P::Port, "Please enter proxy server port!"},
        {with(proxy(QStringLiteral("proxy"), 1)), P::None, ""},
        {with(proxy(QStringLiteral("proxy"), 65535)), P::None, ""},
        {with(proxy(QStringLiteral("proxy"), 65536)), P::Port, "Please enter proxy server port!"},
        {with([](SSystemOptions& o) { o.port = 70000; }), P::None, ""}, // no proxy, no check
        {with([](SSystemOptions& o) {
             // Several fields differ here, and the recent file count is still the problem
             // reported, which is the sheet's order.
             o.recentFileNum = 0;
             o.browseProg = 1;
         }),
         P::RecentFileNum, "Please enter an integer between 1 and 15."},
    };
    // Both the field and the exact message must match; an empty message goes with `None`.
    for (const auto& c : cases) {
        const SOptionsProblem problem = CSystemOptions::Validate(c.options);
        EXPECT_EQ(problem.field, c.field) << c.message;
        EXPECT_EQ(problem.message, QString::fromUtf8(c.message));
    }
}

TEST_F(SystemOptionsTest, SaveWritesTheValuesShownAndThePasswordOnlyToTheSecretStore)
{
    SSystemOptions o;
    o.autoCheck = 1; // the hidden values go through unchanged
    o.newWnd = 1;
    o.openUrlMiniWnd = 1;
    o.ftpProxy = 1;
    o.closeWnd = 1;
    o.miniRun = 1;
    o.openFile = 1;
    o.recentFileNum = 4;
    o.browseProg = 2;
    o.browserPath = QStringLiteral("/opt/nav/navigator");
    o.httpProxy = 1;
    o.server = QStringLiteral("proxy.local");
    o.port = 3128;
    o.userName = QStringLiteral("me");
    o.password = QStringLiteral("pa55-Geheim");
    QString error;
    // The error text is printed if Save fails, so a failing run shows why.
    ASSERT_TRUE(m_options.Save(o, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(m_options.Load() == o);
    // Checks the stored key names directly, not only a Load round trip.
    EXPECT_EQ(m_settings.GetProfileInt(kSection, QStringLiteral("SvrPort"), -1), 3128);
    EXPECT_EQ(m_settings.GetProfileString(kSection, QStringLiteral("BRWPath")), o.browserPath);
    // `autoRun` was left at 0, so `AutoRun` is written as 0.
    EXPECT_EQ(m_settings.GetProfileInt(kSection, QStringLiteral("AutoRun"), -1), 0);

    // The password must appear in no settings key and nowhere in the raw settings bytes.
    EXPECT_FALSE(m_settings.HasProfileValue(kSection, QStringLiteral("Passwd")));
    EXPECT_FALSE(SettingsBytes().contains("pa55-Geheim"));
    // A new store over the same secrets directory reads the password back, so it was persisted to
    // disk.
    EXPECT_EQ(CSecretStore(ESecretBackend::File, m_dir.FilePath("secrets"))
                  .ReadSecret(kSection, QStringLiteral("Passwd")),
              o.password);
}

TEST_F(SystemOptionsTest, AutostartEntryFollowsTheBoxAndAFailedWriteKeepsTheOldValue)
{
    // The XDG desktop writes a real entry under the redirected config directory.
    CXdgDesktop xdg;
    CSystemOptions options(m_settings, m_secrets, xdg);
    options.SetProgramPath(m_program);
    const QString entry = m_dir.FilePath("config/autostart/Kestro.desktop");

    SSystemOptions o;
    o.autoRun = 1;
    QString error;
    ASSERT_TRUE(options.Save(o, &error)) << error.toStdString();
    const QString text = QString::fromUtf8(testsupport::ReadFile(entry));
    // The program path is quoted because it contains a space.
    EXPECT_TRUE(text.contains("\nExec=\"" + m_program + "\"\n")) << text.toStdString();
    EXPECT_EQ(m_settings.GetProfileInt(kSection, QStringLiteral("AutoRun"), -1), 1);

    o.autoRun = 0;
    ASSERT_TRUE(options.Save(o, &error)) << error.toStdString();
    // Clearing the box deletes the entry file.
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_EQ(m_settings.GetProfileInt(kSection, QStringLiteral("AutoRun"), -1), 0);

    // A file where the autostart directory belongs: nothing can be written there.
    ASSERT_TRUE(QDir(m_dir.FilePath("config/autostart")).removeRecursively());
    // A plain file in place of the autostart directory makes the entry impossible to write.
    ASSERT_TRUE(testsupport::WriteFile(m_dir.FilePath("config/autostart"), "not a directory"));
    o.autoRun = 1;
    o.closeWnd = 1;
    // Save reports failure and gives a message, yet `AutoRun` keeps its old 0 while the other
    // values are still stored.
    EXPECT_FALSE(options.Save(o, &error));
    EXPECT_TRUE(error.startsWith("Kestro can not be set to start at log-in")) << error.toStdString();
    EXPECT_EQ(m_settings.GetProfileInt(kSection, QStringLiteral("AutoRun"), -1), 0) << "nothing will start";
    EXPECT_EQ(m_settings.GetProfileInt(kSection, QStringLiteral("CloseWnd"), -1), 1) << "the rest is saved";
}

TEST_F(SystemOptionsTest, TheSheetShowsTheDefaultsAndStaysOpenOnARefusal)
{
    QStringList messages;
    // Captures each message box text and answers Ok; the old handler is put back after the sheet
    // closes.
    const MessageBoxHandler old = SetMessageBoxHandler(
        [&](const QString& text, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
            messages << text;
            return QMessageBox::Ok;
        });
    testsupport::CModalDriver driver;
    bool checked = false;
    // The callback runs against the sheet while `DoModal` is blocking; `checked` proves it ran.
    driver.Then<CSysOptPropDlg>([&](CSysOptPropDlg& sheet) {
        CPgSysOptPropGeneral* general = sheet.GeneralPage();
        for (int id : {CPgSysOptPropGeneral::IDC_AUTO_RUN, CPgSysOptPropGeneral::IDC_MINI_RUN,
                       CPgSysOptPropGeneral::IDC_CLOSE_WND})
            EXPECT_FALSE(general->Check(id)->isChecked()) << id;
        EXPECT_TRUE(general->Check(CPgSysOptPropGeneral::IDC_OPEN_FILE)->isChecked())
            << "a start reopens the last files until the box is cleared";
        EXPECT_EQ(general->RecentFilesEdit()->text(), "10");
        CPgSysOptPropBrowse* browse = sheet.BrowsePage();
        EXPECT_TRUE(browse->Radio(0)->isChecked());
        EXPECT_EQ(browse->PathEdit()->text(), m_desktop.m_strBrowser);
        EXPECT_FALSE(browse->PathEdit()->isEnabled());
        EXPECT_EQ(sheet.ProxyPage()->Edit(CPgSysOptPropProxy::IDC_PORT)->text(), "0");
        EXPECT_FALSE(sheet.ProxyPage()->Edit(CPgSysOptPropProxy::IDC_SERVER)->isEnabled());

        // Choosing the fourth browser option clears and enables the path edit, so pressing OK is
        // refused for the missing browser.
        browse->Radio(3)->click();
        EXPECT_TRUE(browse->PathEdit()->text().isEmpty());
        EXPECT_TRUE(browse->PathEdit()->isEnabled());
        general->Check(CPgSysOptPropGeneral::IDC_CLOSE_WND)->setChecked(true);
        sheet.OkButton().click();
        EXPECT_TRUE(sheet.isVisible()) << "a refused value keeps the sheet open";
        checked = true;
        // Cancel closes the sheet and ends `DoModal`.
        sheet.CancelButton().click();
    });
    CSysOptPropDlg sheet(m_options);
    sheet.DoModal();
    SetMessageBoxHandler(old);
    EXPECT_TRUE(checked);
    EXPECT_EQ(messages, QStringList{"Please select a browser."});
    // The close-window box was ticked before OK was refused, yet nothing reached the settings.
    EXPECT_FALSE(m_settings.HasProfileValue(kSection, QStringLiteral("CloseWnd"))) << "Cancel saves nothing";
}

} // namespace
