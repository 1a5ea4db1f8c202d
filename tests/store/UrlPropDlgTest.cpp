/*
 * Drives the bookmark property sheet and its pages through their widgets, with fakes for the
 * folder chooser, mail transport and wave output so each test can see what those collaborators
 * were asked. The fixture builds a sheet over a settings store backed by an in-memory registry,
 * assigns its data and edit mode, shows it and lets pending events run. Tests then click buttons
 * or set text, and check the sheet's data, its dialog result, the message boxes recorded and the
 * settings written. Saving as default writes to the fixture's shared settings, so a later sheet in
 * the same test reads those values back.
 */
#include "store/UrlPropDlg.h"
#include "foundation/ui/BMSmallControls.h"
#include "platform/mail/MailTransport.h"
#include "platform/registry/MemoryRegistry.h"
#include "platform/registry/SettingsStore.h"
#include "platform/sound/BMWaveSound.h"
#include "store/FolderChooser.h"
#include "store/KeywordListEdit.h"
#include "store/UrlPropPages.h"
#include "tests/store/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

// Records every request in asked; when answer is true it reports a fixed folder id and path as the
// pick, and when false it leaves the choice untouched and returns false, as a cancelled dialog
// would.
class CFakeChooser final : public IFolderChooser
{
public:
    bool Choose(SFolderChoice& choice) override
    {
        // Copied before the choice is filled, so asked holds what the page passed in rather than
        // what came back.
        asked.push_back(choice);
        if (!answer)
            return false;
        choice.chosen = 1000009;
        choice.path = QStringLiteral("File\\Other\\");
        return true;
    }
    bool answer = true;
    std::vector<SFolderChoice> asked;
};

// Appends each sent message to a list the test owns; the reference means that list must outlive
// the transport.
class CFakeTransport final : public IMailTransport
{
public:
    explicit CFakeTransport(QList<SMailMessage>& sent) : m_sent(sent) {}
    bool IsAvailable(bool) const override { return true; }
    quint32 Send(const SMailMessage& message, bool withDialog, QString*) override
    {
        // The page's test-mail button must always ask for the mail dialog, or the expectation
        // fails inside Send.
        EXPECT_TRUE(withDialog);
        m_sent << message;
        return SUCCESS_SUCCESS;
    }

private:
    QList<SMailMessage>& m_sent;
};

// Records each path opened instead of playing it; every call that returns an int returns 0.
class CFakeWaveOutput final : public IWaveOutput
{
public:
    explicit CFakeWaveOutput(QStringList& played) : m_played(played) {}
    int OpenDevice() override { return 0; }
    void CloseDevice() override {}
    int OpenFile(const QString& path) override
    {
        m_played << path;
        return 0;
    }
    int Play(std::function<void(int)>) override { return 0; }
    void CloseFile() override {}
    QString ErrorText(int) const override { return {}; }

private:
    QStringList& m_played;
};

// m_settings is built from m_registry and m_boxes binds to m_recorder's list, so both depend on
// members declared above them being constructed first.
class UrlPropDlgTest : public ::testing::Test
{
protected:
    // The sheet built and shown, as DoModal would show it.
    std::unique_ptr<CUrlPropDlg> Show(const UrlPropData& data, bool editExisting)
    {
        // Data and mode are assigned before show(), so anything the sheet does when it is shown
        // already sees them.
        auto sheet = std::make_unique<CUrlPropDlg>(m_settings);
        sheet->m_data = data;
        sheet->m_bEditExisting = editExisting;
        sheet->SetFolderChooser(&m_chooser);
        sheet->show();
        // Runs the events queued by showing, so the pages are filled before the test reads their
        // widgets.
        QApplication::processEvents();
        return sheet;
    }

    CMemoryRegistry m_registry;
    CSettingsStore m_settings{m_registry};
    CFakeChooser m_chooser;
    CMessageBoxRecorder m_recorder;
    QStringList& m_boxes = m_recorder.boxes;
};

// The refusal a duplicate keyword produces, in the form the recorder stores it.
const QString kDuplicate = QStringLiteral("Kestro:Keyword can not be duplicate, input again!");

} // namespace

// A duplicate is a whole keyword matched ignoring case: "java" against "javascript" is not one,
// while "TRAVEL" against "Travel" is, and the trailing space keeps "javascript " distinct.
TEST(KeywordRuleTest, WholeKeywordsIgnoringCase)
{
    const QStringList list = {QStringLiteral("javascript"), QStringLiteral("Travel")};
    struct Case
    {
        const char* candidate;
        bool duplicate;
    };
    for (const Case& c :
         {Case{"java", false}, Case{"tra", false}, Case{"travelling", false}, Case{"TRAVEL", true},
          Case{"travel", true}, Case{"JavaScript", true}, Case{"javascript ", false}}) {
        EXPECT_EQ(kestro::IsDuplicateKeyword(list, QString::fromLatin1(c.candidate)), c.duplicate)
            << c.candidate;
    }
}

// Control ids, comma splitting with case-blind sorting, adding, refusing a duplicate with one
// message, and removing several selected items.
TEST_F(UrlPropDlgTest, KeywordListSortsAddsRefusesAndRemoves)
{
    CPgUrlPropEdit page;
    CKeywordListEdit* keywords = page.Keywords();
    EXPECT_EQ(keywords->Input()->property("controlId").toInt(), 1082);
    EXPECT_EQ(keywords->List()->property("controlId").toInt(), 1083);

    page.SetKeywords(QStringLiteral("zeta,Alpha,beta,"));
    // The trailing comma yields an empty fourth item; sorting ignores case, so the order is "",
    // Alpha, beta, zeta.
    EXPECT_EQ(keywords->Items(), QStringList({"", "Alpha", "beta", "zeta"})) << "\"a,\" keeps its empty item";
    page.SetKeywords(QString());
    EXPECT_TRUE(keywords->Items().isEmpty());
    page.SetKeywords(QStringLiteral("javascript,travel"));

    // Both buttons start disabled: the input is empty and nothing is selected.
    EXPECT_FALSE(keywords->AddButton()->isEnabled());
    EXPECT_FALSE(keywords->RemoveButton()->isEnabled());
    for (const char* accepted : {"java", "Tra", "travelling"}) {
        keywords->Input()->setText(QString::fromLatin1(accepted));
        EXPECT_TRUE(keywords->AddButton()->isEnabled());
        keywords->AddButton()->click();
        EXPECT_EQ(keywords->Input()->text(), QString::fromLatin1(accepted)) << "the input keeps its text";
    }
    EXPECT_TRUE(m_boxes.isEmpty());
    // The joined list comes back sorted ignoring case, so the added "Tra" lands between
    // "javascript" and "travel".
    EXPECT_EQ(page.GetKeywords(), QStringLiteral("java,javascript,Tra,travel,travelling"));

    keywords->Input()->setText(QStringLiteral("TRAVEL"));
    keywords->AddButton()->click();
    // The refusal shows one message and leaves the list as it was.
    EXPECT_EQ(m_boxes, QStringList({kDuplicate}));
    EXPECT_EQ(page.GetKeywords(), QStringLiteral("java,javascript,Tra,travel,travelling"));

    // In the sorted list, items 0 and 3 are "java" and "travel".
    keywords->List()->item(0)->setSelected(true);
    keywords->List()->item(3)->setSelected(true);
    EXPECT_TRUE(keywords->RemoveButton()->isEnabled());
    keywords->RemoveButton()->click();
    EXPECT_EQ(page.GetKeywords(), QStringLiteral("javascript,Tra,travelling"));
    // Removing clears the selection, so Remove goes disabled again.
    EXPECT_FALSE(keywords->RemoveButton()->isEnabled());
}

TEST_F(UrlPropDlgTest, LevelSpinnerStepsFromTheLevelBothWaysAndStopsAtTheEnds)
{
    CPgUrlPropEdit page;
    QSpinBox* spin = page.LevelSpin();
    struct Case
    {
        int start;
        int key;
        int expected;
    };
    // Each case sets a level and presses one arrow key: from 3, up gives 4 and down gives 2; the
    // range 0..5 holds at both ends, and the star label follows each new level.
    for (const Case& c : {Case{3, Qt::Key_Up, 4}, Case{3, Qt::Key_Down, 2}, Case{5, Qt::Key_Up, 5},
                          Case{0, Qt::Key_Down, 0}, Case{0, Qt::Key_Up, 1}, Case{5, Qt::Key_Down, 4}}) {
        page.SetLevel(c.start);
        QTest::keyClick(spin, Qt::Key(c.key));
        EXPECT_EQ(page.GetLevel(), c.expected) << c.start << " " << c.key;
        EXPECT_EQ(page.StarsLabel()->text(), kestro::LevelStars(c.expected));
    }
    // SetLevel clamps: 7 becomes 5 with five stars, and -3 becomes 0 with empty text.
    page.SetLevel(7);
    EXPECT_EQ(page.GetLevel(), 5);
    EXPECT_EQ(page.StarsLabel()->text(), QStringLiteral("★★★★★"));
    page.SetLevel(-3);
    EXPECT_EQ(page.GetLevel(), 0);
    EXPECT_EQ(page.StarsLabel()->text(), QString());
}

TEST_F(UrlPropDlgTest, PagesStoreWhatTheyLoadedAndLeaveThePageDataAlone)
{
    UrlPropData data;
    data.name = QString(40000, u'n'); // kept whole: the file has no width limits
    data.address = QStringLiteral("http://a/");
    data.notes = QStringLiteral("two\nlines");
    data.typeId = 1000004;
    data.folderPath = QStringLiteral("File\\A\\");
    // Out of range; after OK the stored level is clamped to 5, as the expected data below shows.
    data.level = 7;
    // Keywords are stored sorted, so "b,a" comes back as "a,b".
    data.keywords = QStringLiteral("b,a");
    data.needAuth = u'Y';
    data.authName = QStringLiteral("user");
    data.authPwd = QStringLiteral("secret");
    data.impTitle = QStringLiteral("imported");
    data.chkInterval = 9;
    data.isValid = u'N';
    data.playWave = u'Y';
    data.wavePath = QStringLiteral("/w.wav");

    auto sheet = Show(data, true);
    // An edit-existing sheet has this caption, shows the save-as-default button and opens on the
    // first of its four pages.
    EXPECT_EQ(sheet->GetCaptionText(), QStringLiteral("URL property"));
    EXPECT_TRUE(sheet->SaveAsDefaultButton().isVisible());
    EXPECT_EQ(sheet->Sheet().GetPageCount(), 4);
    EXPECT_EQ(sheet->Sheet().currentIndex(), 0);
    EXPECT_EQ(sheet->AdvancePage()->PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(sheet->AddonPage()->ContentForm()->TitleEdit()->text(), QStringLiteral("imported"));

    sheet->OkButton().click();
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    // All other fields, including login, check interval and wave settings, must round-trip
    // unchanged.
    UrlPropData expected = data;
    expected.level = 5;
    expected.keywords = QStringLiteral("a,b");
    EXPECT_EQ(sheet->m_data, expected);
}

TEST_F(UrlPropDlgTest, OkRefusesWithTheFirstMessageAndStaysOnTheCurrentPage)
{
    UrlPropData data;
    data.address = QStringLiteral("http://a/");
    data.sendMail = u'Y';
    auto sheet = Show(data, true);
    // Validation on OK reports only the first missing field, keeps the sheet open on page index 2
    // and writes nothing into m_data.
    sheet->Sheet().SetActivePage(2);
    sheet->OkButton().click();
    EXPECT_EQ(m_boxes, QStringList({"Kestro:Please enter URL name!"}));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->Sheet().currentIndex(), 2);
    EXPECT_TRUE(sheet->m_data.name.isEmpty());

    // Once the name is given, the next check is the mail address, because sendMail is 'Y'.
    sheet->EditPage()->NameEdit()->setText(QStringLiteral("n"));
    sheet->OkButton().click();
    EXPECT_EQ(m_boxes.last(), QStringLiteral("Kestro:Please enter email address!"));
    sheet->ActionPage()->Edit(CPgUrlPropAction::IDC_MAIL_TO)->setText(QStringLiteral("a@b.c"));
    sheet->OkButton().click();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(sheet->m_data.name, QStringLiteral("n"));
    EXPECT_EQ(sheet->m_data.mailTo, QStringLiteral("a@b.c"));
}

TEST_F(UrlPropDlgTest, SaveAsDefaultThenCancelAndTheNextNewBookmarkStartsFromIt)
{
    UrlPropData data;
    data.name = QStringLiteral("template");
    data.address = QStringLiteral("http://t/");
    data.needAuth = u'Y';
    data.authName = QStringLiteral("user");
    data.authPwd = QStringLiteral("secret");
    auto sheet = Show(data, true);
    sheet->EditPage()->SetLevel(2);
    sheet->ActionPage()->Check(CPgUrlPropAction::IDC_ON_FAILURE)->setChecked(true);
    // Saving as default keeps the sheet open and takes the values on screen, such as level 2 and
    // the failure check, into the settings.
    sheet->SaveAsDefaultButton().click();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_EQ(sheet->m_data.level, 2);
    // Cancelling afterwards rejects the sheet, but the defaults already written stay in the
    // settings.
    sheet->CancelButton().click();
    EXPECT_EQ(sheet->result(), QDialog::Rejected);

    UrlPropData fresh;
    fresh.typeId = 1000002;
    fresh.folderPath = QStringLiteral("File\\B\\");
    // A new bookmark (edit mode false) starts from the saved name, level and action checks, while
    // its folder id and path come from its own data.
    auto next = Show(fresh, false);
    EXPECT_EQ(next->EditPage()->NameEdit()->text(), QStringLiteral("template"));
    EXPECT_EQ(next->EditPage()->GetLevel(), 2);
    EXPECT_EQ(next->EditPage()->GetFolderId(), 1000002);
    EXPECT_EQ(next->EditPage()->FolderEdit()->text(), fresh.folderPath);
    EXPECT_TRUE(next->ActionPage()->Check(CPgUrlPropAction::IDC_ON_FAILURE)->isChecked());
    // Login fields are not taken from defaults: authentication is off, user and password are
    // empty, and the user edit is disabled.
    EXPECT_FALSE(next->AdvancePage()->AuthCheck()->isChecked()) << "the login is not a default";
    EXPECT_TRUE(next->AdvancePage()->UserEdit()->text().isEmpty());
    EXPECT_TRUE(next->AdvancePage()->PasswordEdit()->text().isEmpty());
    EXPECT_FALSE(next->AdvancePage()->UserEdit()->isEnabled());

    // Edit mode never starts from the defaults.
    auto edit = Show(UrlPropData(), true);
    EXPECT_TRUE(edit->EditPage()->NameEdit()->text().isEmpty());
}

TEST_F(UrlPropDlgTest, FolderButtonAsksTheChooserWithTheRootExcluded)
{
    UrlPropData data;
    data.typeId = 1000004;
    data.folderPath = QStringLiteral("File\\A\\");
    auto sheet = Show(data, true);
    CPgUrlPropEdit* page = sheet->EditPage();
    // With answer false the chooser is still asked, but the folder id and text stay as loaded.
    m_chooser.answer = false;
    page->ChooseFolder();
    EXPECT_EQ(page->GetFolderId(), 1000004);
    EXPECT_EQ(page->FolderEdit()->text(), data.folderPath);
    m_chooser.answer = true;
    page->ChooseFolder();
    // The second request carries the current folder id, excluded 0 and the root allowed; the
    // chooser's pick then replaces both id and path.
    ASSERT_EQ(m_chooser.asked.size(), 2u);
    EXPECT_EQ(m_chooser.asked[1].current, 1000004);
    EXPECT_EQ(m_chooser.asked[1].excluded, 0);
    EXPECT_FALSE(m_chooser.asked[1].rootForbidden);
    EXPECT_EQ(page->GetFolderId(), 1000009);
    EXPECT_EQ(page->FolderEdit()->text(), QStringLiteral("File\\Other\\"));
}

TEST_F(UrlPropDlgTest, ActionsEnableTheirControlsAndTestButtonsReachSoundAndMail)
{
    CPgUrlPropAction page(m_settings);
    using P = CPgUrlPropAction;
    // Each dependent control stays disabled until its check is set.
    EXPECT_FALSE(page.Button(P::IDC_PLAY)->isEnabled());
    EXPECT_FALSE(page.Edit(P::IDC_MAIL_TO)->isEnabled());
    EXPECT_FALSE(page.Edit(P::IDC_DOWNLOAD_PATH)->isEnabled());

    page.Check(P::IDC_PLAY_WAVE)->setChecked(true);
    EXPECT_TRUE(page.Button(P::IDC_PLAY)->isEnabled());
    EXPECT_TRUE(page.Button(P::IDC_WAVE_BROWSE)->isEnabled());
    EXPECT_TRUE(page.Edit(P::IDC_WAVE_PATH)->isEnabled());
    page.Check(P::IDC_SEND_MAIL)->setChecked(true);
    EXPECT_TRUE(page.Edit(P::IDC_MAIL_TO)->isEnabled());
    // The mail button needs both send-mail checked and a non-empty address; unchecking disables it
    // again.
    EXPECT_FALSE(page.Button(P::IDC_MAIL)->isEnabled()) << "no address yet";
    page.Edit(P::IDC_MAIL_TO)->setText(QStringLiteral("me@example.org"));
    EXPECT_TRUE(page.Button(P::IDC_MAIL)->isEnabled());
    page.Check(P::IDC_SEND_MAIL)->setChecked(false);
    EXPECT_FALSE(page.Button(P::IDC_MAIL)->isEnabled());
    page.Check(P::IDC_SEND_MAIL)->setChecked(true);
    page.Check(P::IDC_DOWNLOAD)->setChecked(true);
    EXPECT_TRUE(page.Button(P::IDC_DOWNLOAD_BROWSE)->isEnabled());

    QStringList played;
    // Play opens whatever path the wave edit holds, and the fake records it.
    page.SetWaveSound(std::make_unique<CBMWaveSound>(std::make_unique<CFakeWaveOutput>(played)));
    page.Edit(P::IDC_WAVE_PATH)->setText(QStringLiteral("/sounds/ding.wav"));
    page.Button(P::IDC_PLAY)->click();
    EXPECT_EQ(played, QStringList({"/sounds/ding.wav"}));

    QList<SMailMessage> sent;
    // The factory supplies the transport used for the test mail, which goes to the address in the
    // edit.
    page.SetMailTransportFactory([&sent] { return std::make_unique<CFakeTransport>(sent); });
    page.Button(P::IDC_MAIL)->click();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].recipients, QStringList({"me@example.org"}));

    // The browse buttons remember their folders.
    QStringList startedIn;
    // The first callback serves wave browsing, the second download browsing; the second returns
    // empty once startedIn holds more than two entries, so the download dialog here acts as
    // cancelled.
    page.SetFileDialogs(
        [&startedIn](const QString& dir) {
            startedIn << dir;
            return QStringLiteral("/music/bells/ring.wav");
        },
        [&startedIn](const QString& dir) {
            startedIn << dir;
            return startedIn.size() > 2 ? QString() : QStringLiteral("/data/downloads");
        });
    page.Button(P::IDC_WAVE_BROWSE)->click();
    page.Button(P::IDC_WAVE_BROWSE)->click();
    page.Button(P::IDC_DOWNLOAD_BROWSE)->click();
    // The first wave browse starts in "" because no folder is remembered; picking ring.wav stores
    // "/music/bells/", so the second starts there, and download browsing keeps its own memory,
    // still empty.
    EXPECT_EQ(startedIn, QStringList({"", "/music/bells/", ""}));
    EXPECT_EQ(page.Edit(P::IDC_WAVE_PATH)->text(), QStringLiteral("/music/bells/ring.wav"));
    // The wave folder is kept in the settings under General / URLSelWaveDir.
    EXPECT_EQ(m_settings.GetProfileString("General", "URLSelWaveDir"), QStringLiteral("/music/bells/"));
    EXPECT_EQ(page.Edit(P::IDC_DOWNLOAD_PATH)->text(), QString()) << "a cancelled dialog changes nothing";

    UrlPropData stored;
    // Store writes each set action check as 'Y', together with the mail address.
    page.Store(stored);
    EXPECT_EQ(stored.playWave, u'Y');
    EXPECT_EQ(stored.sendMail, u'Y');
    EXPECT_EQ(stored.downldFile, u'Y');
    EXPECT_EQ(stored.mailTo, QStringLiteral("me@example.org"));
}
