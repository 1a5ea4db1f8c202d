/*
 * Builds the four pages of the bookmark sheet and moves UrlPropData fields between them and their
 * controls. Each page has Load, and all but Add-on have Store, which writes only the fields that
 * page shows; flags go through SetFlag and GetFlag. Every control is tagged with an id through
 * kControlId. The Actions page keeps no members for its controls and finds each one by id, so the
 * ids given at construction are the ones Load, Store and UpdateEnabling must use. The settings
 * store remembers the last wave and download directories under "General".
 */
#include "store/UrlPropPages.h"

#include "foundation/ui/BMFileDialog.h"
#include "foundation/ui/BMSmallControls.h"
#include "foundation/util/Utility.h"
#include "platform/mail/BMMapiMail.h"
#include "platform/registry/SettingsStore.h"
#include "platform/sound/BMWaveSound.h"
#include "store/FolderChooser.h"
#include "store/KeywordListEdit.h"
#include "store/PropPageControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>

using namespace kestro::pages;

namespace {

// Section and value names in the settings store for the directories that the Actions page's browse
// buttons start from.
const QString kGeneral = QStringLiteral("General");
const QString kWaveDirValue = QStringLiteral("URLSelWaveDir");
const QString kDownloadDirValue = QStringLiteral("URLDowloadFileDir");

} // namespace

// ---- Edit ----

CPgUrlPropEdit::CPgUrlPropEdit(QWidget* parent) : CBMPropteryPage(QStringLiteral("Edit"), parent)
{
    auto* basic = new QGroupBox(QStringLiteral("Basic"), this);
    basic->setProperty(kControlId, IDC_BASIC);
    m_pName = MakeEdit(basic, IDC_NAME);
    m_pAddress = MakeEdit(basic, IDC_ADDRESS);
    m_pFolder = MakeEdit(basic, IDC_FOLDER, true);
    m_pFolderButton = MakeImageButton(basic, IDC_FOLDER_BUTTON, QStyle::SP_DirIcon);
    m_pLevel = new QSpinBox(basic);
    m_pLevel->setProperty(kControlId, IDC_LEVEL);
    // The same 0 to 5 range that LevelStars clamps to.
    m_pLevel->setRange(0, 5);
    m_pStars = new QLabel(basic);
    m_pStars->setProperty(kControlId, IDC_STARS);
    m_pNote = MakeEdit(basic, IDC_NOTE);

    auto* grid = new QGridLayout(basic);
    grid->addWidget(MakeLabel(QStringLiteral("&Name:"), m_pName), 0, 0);
    grid->addWidget(m_pName, 0, 1, 1, 3);
    grid->addWidget(MakeLabel(QStringLiteral("&URL:"), m_pAddress), 1, 0);
    grid->addWidget(m_pAddress, 1, 1, 1, 3);
    grid->addWidget(MakeLabel(QStringLiteral("&Folder:"), m_pFolder), 2, 0);
    grid->addWidget(m_pFolder, 2, 1, 1, 2);
    grid->addWidget(m_pFolderButton, 2, 3);
    grid->addWidget(MakeLabel(QStringLiteral("&Level:"), m_pLevel), 3, 0);
    grid->addWidget(m_pLevel, 3, 1);
    grid->addWidget(m_pStars, 3, 2, 1, 2);
    grid->addWidget(MakeLabel(QStringLiteral("&Note:"), m_pNote), 4, 0);
    grid->addWidget(m_pNote, 4, 1, 1, 3);
    grid->setColumnStretch(2, 1);

    // The four ids go to the keyword list control, together with the message it shows when a
    // keyword is already in the list.
    m_pKeywords = new CKeywordListEdit({IDC_KEYWORD, IDC_ADD, IDC_KEYWORDS, IDC_REMOVE},
                                       QStringLiteral("Keyword can not be duplicate, input again!"), this);
    m_pUpdateTitle = MakeCheck(this, IDC_UPDATE_TITLE, QStringLiteral("Update name from web page &title"));
    m_pUpdateAddress = MakeCheck(this, IDC_UPDATE_ADDRESS, QStringLiteral("Update URL if &redirected"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(basic);
    auto* keywordLabel = new QLabel(QStringLiteral("&Keywords:"), this);
    // The label's buddy is the keyword input, so its "&K" mnemonic moves the focus to the input
    // rather than to the list.
    keywordLabel->setBuddy(m_pKeywords->Input());
    layout->addWidget(keywordLabel);
    layout->addWidget(m_pKeywords, 1);
    layout->addWidget(m_pUpdateTitle);
    layout->addWidget(m_pUpdateAddress);
    SetTemplateSize(this, 302, 275);

    // Keeps the stars label in step with the spin box while the user changes the level.
    connect(m_pLevel, &QSpinBox::valueChanged, this,
            [this](int level) { m_pStars->setText(kestro::LevelStars(level)); });
    connect(m_pFolderButton, &QPushButton::clicked, this, &CPgUrlPropEdit::ChooseFolder);
}

void CPgUrlPropEdit::Load(const UrlPropData& data)
{
    m_pName->setText(data.name);
    m_pFolder->setText(data.folderPath);
    // The folder id has no field of its own: it rides as user data on the folder edit, and
    // GetFolderId reads it back for Store and ChooseFolder.
    SetFolderId(data.typeId);
    m_pNote->setText(data.notes);
    m_pAddress->setText(data.address);
    SetFlag(m_pUpdateTitle, data.updateTtl);
    SetFlag(m_pUpdateAddress, data.updateAddr);
    SetKeywords(data.keywords);
    SetLevel(data.level);
}

void CPgUrlPropEdit::Store(UrlPropData& data) const
{
    data.name = m_pName->text();
    // Path and id come from the edit separately; ChooseFolder sets both together, which keeps them
    // matched.
    data.folderPath = m_pFolder->text();
    data.typeId = GetFolderId();
    data.notes = m_pNote->text();
    data.address = m_pAddress->text();
    data.updateTtl = GetFlag(m_pUpdateTitle);
    data.updateAddr = GetFlag(m_pUpdateAddress);
    data.level = GetLevel();
    data.keywords = GetKeywords();
}

void CPgUrlPropEdit::SetFolderId(int typeId)
{
    SetDlgItemUserData(this, IDC_FOLDER, typeId);
}

int CPgUrlPropEdit::GetFolderId() const
{
    return GetDlgItemUserData(this, IDC_FOLDER);
}

void CPgUrlPropEdit::SetKeywords(const QString& commaText)
{
    m_pKeywords->SetKeywords(commaText);
}

QString CPgUrlPropEdit::GetKeywords() const
{
    return m_pKeywords->GetKeywords();
}

void CPgUrlPropEdit::SetLevel(int level)
{
    // A stored level outside 0 to 5 is clamped (9 shows as 5), and Store then writes back the
    // clamped value.
    m_pLevel->setValue(qBound(0, level, 5));
    // The text is set directly rather than left to valueChanged, which setValue emits only when
    // the value actually changes.
    m_pStars->setText(kestro::LevelStars(m_pLevel->value()));
}

int CPgUrlPropEdit::GetLevel() const
{
    return m_pLevel->value();
}

void CPgUrlPropEdit::ChooseFolder()
{
    // Without a chooser, the folder button does nothing.
    if (!m_pChooser)
        return;
    // The file root carries the id 0, so excluding 0 keeps a bookmark inside a folder.
    SFolderChoice choice;
    // current preselects the folder the bookmark is in now.
    choice.current = GetFolderId();
    choice.excluded = 0;
    // A cancelled choice leaves both the path and the id as they were.
    if (!m_pChooser->Choose(choice))
        return;
    m_pFolder->setText(choice.path);
    SetFolderId(choice.chosen);
}

// ---- Add-on ----

CFrmViewForTabCtrl::CFrmViewForTabCtrl(QWidget* parent) : QWidget(parent)
{
    m_pTitle = MakeEdit(this, IDC_TITLE, true);
    m_pUrl = MakeEdit(this, IDC_URL, true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(MakeLabel(QStringLiteral("Title:"), m_pTitle), 0, 0);
    grid->addWidget(m_pTitle, 0, 1);
    grid->addWidget(MakeLabel(QStringLiteral("URL:"), m_pUrl), 1, 0);
    grid->addWidget(m_pUrl, 1, 1);
    grid->setRowStretch(2, 1);
}

void CFrmViewForTabCtrl::SetTexts(const QString& title, const QString& url)
{
    m_pTitle->setText(title);
    m_pUrl->setText(url);
}

CPgUrlPropAddon::CPgUrlPropAddon(QWidget* parent) : CBMPropteryPage(QStringLiteral("Add-on"), parent)
{
    auto* group = new QGroupBox(QStringLiteral("Import information from web page"), this);
    m_pTabs = new CBMFlatTabCtrl(group);
    m_pTabs->setProperty(kControlId, 1173);
    m_pForm = new CFrmViewForTabCtrl;
    m_pKeywords = new QPlainTextEdit;
    m_pDescription = new QPlainTextEdit;
    // Both views are read-only: the imported keywords and description are only shown.
    for (QPlainTextEdit* edit : {m_pKeywords, m_pDescription}) {
        edit->setReadOnly(true);
        edit->setProperty(kControlId, 1174);
    }
    m_pTabs->addTab(m_pForm, QStringLiteral("Content Info"));
    m_pTabs->addTab(m_pKeywords, QStringLiteral("Keywords"));
    m_pTabs->addTab(m_pDescription, QStringLiteral("Description"));
    m_pTabs->setCurrentIndex(0);
    (new QVBoxLayout(group))->addWidget(m_pTabs);
    (new QVBoxLayout(this))->addWidget(group);
    SetTemplateSize(this, 302, 241);
}

// There is no Store. These imported fields go back unchanged through the copy of the record that
// CollectPages starts from.
void CPgUrlPropAddon::Load(const UrlPropData& data)
{
    m_pKeywords->setPlainText(data.impKeywds);
    m_pDescription->setPlainText(data.impDesc);
    m_pForm->SetTexts(data.impTitle, data.impAddr);
}

// ---- Advance ----

CPgUrlPropAdvance::CPgUrlPropAdvance(QWidget* parent) : CBMPropteryPage(QStringLiteral("Advance"), parent)
{
    auto* group = new QGroupBox(QStringLiteral("Authentication "), this);
    group->setProperty(kControlId, IDC_GROUP);
    m_pAuth = MakeCheck(group, IDC_AUTH, QStringLiteral("Enable authentication"));
    m_pUser = MakeEdit(group, IDC_USER);
    // The password is shown masked and never leaves the page but into the record.
    m_pPassword = MakePasswordEdit(group, IDC_PASSWORD);
    auto* grid = new QGridLayout(group);
    grid->addWidget(m_pAuth, 0, 0, 1, 2);
    grid->addWidget(MakeLabel(QStringLiteral("&User name:"), m_pUser), 1, 0);
    grid->addWidget(m_pUser, 1, 1);
    grid->addWidget(MakeLabel(QStringLiteral("Password:"), m_pPassword), 2, 0);
    grid->addWidget(m_pPassword, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch();
    SetTemplateSize(this, 302, 215);
    connect(m_pAuth, &QCheckBox::toggled, this, &CPgUrlPropAdvance::UpdateEnabling);
    // Run once at construction, so the user and password fields match the box's initial state
    // before any toggled signal.
    UpdateEnabling();
}

void CPgUrlPropAdvance::Load(const UrlPropData& data)
{
    SetFlag(m_pAuth, data.needAuth);
    m_pUser->setText(data.authName);
    m_pPassword->setText(data.authPwd);
    // Called directly rather than left to toggled, which Qt emits only when the checked state
    // changes.
    UpdateEnabling();
}

void CPgUrlPropAdvance::Store(UrlPropData& data) const
{
    data.needAuth = GetFlag(m_pAuth);
    data.authName = m_pUser->text();
    // User name and password are stored even while authentication is off and the fields are
    // disabled, so unchecking the box does not clear them.
    data.authPwd = m_pPassword->text();
}

void CPgUrlPropAdvance::UpdateEnabling()
{
    m_pUser->setEnabled(m_pAuth->isChecked());
    m_pPassword->setEnabled(m_pAuth->isChecked());
}

// ---- Actions ----

CPgUrlPropAction::CPgUrlPropAction(CSettingsStore& settings, QWidget* parent)
    : CBMPropteryPage(QStringLiteral("Actions"), parent), m_settings(settings)
{
    // These controls are locals; the page reaches them later only by their ids, through Check,
    // Edit and Button.
    QCheckBox* onUpdate =
        MakeCheck(this, IDC_ON_UPDATE, QStringLiteral("Do actions if web page is &updated(new stuff found)"));
    QCheckBox* onFailure =
        MakeCheck(this, IDC_ON_FAILURE, QStringLiteral("Do actions if verification of URL is failed"));
    auto* group = new QGroupBox(QStringLiteral("&Actions"), this);
    QCheckBox* msgBox = MakeCheck(group, IDC_MSGBOX, QStringLiteral("Show &message box"));
    QCheckBox* playWave = MakeCheck(group, IDC_PLAY_WAVE, QStringLiteral("Play &wave"));
    QPushButton* play = MakeImageButton(group, IDC_PLAY, QStyle::SP_MediaPlay);
    QLineEdit* wavePath = MakeEdit(group, IDC_WAVE_PATH);
    QPushButton* waveBrowse = MakeImageButton(group, IDC_WAVE_BROWSE, QStyle::SP_DirOpenIcon);
    QCheckBox* sendMail = MakeCheck(group, IDC_SEND_MAIL, QStringLiteral("&Send email to "));
    QPushButton* mail = MakeImageButton(group, IDC_MAIL, QStyle::SP_FileDialogDetailedView);
    QLineEdit* mailTo = MakeEdit(group, IDC_MAIL_TO);
    QCheckBox* mailContent = MakeCheck(group, IDC_MAIL_CONTENT, QStringLiteral("Include content to email"));
    QCheckBox* mailVisited =
        MakeCheck(group, IDC_MAIL_VISITED, QStringLiteral("将网址置为已经访问过状态(&S)"));
    QCheckBox* download = MakeCheck(group, IDC_DOWNLOAD, QStringLiteral("&Download to"));
    QPushButton* spare = MakeButton(group, IDC_SPARE, QString());
    QLineEdit* downloadPath = MakeEdit(group, IDC_DOWNLOAD_PATH);
    QPushButton* downloadBrowse = MakeImageButton(group, IDC_DOWNLOAD_BROWSE, QStyle::SP_DirOpenIcon);
    QCheckBox* downloadVisited =
        MakeCheck(group, IDC_DOWNLOAD_VISITED, QStringLiteral("将网址置为已经访问过状态(&S)"));
    // Hidden, but the two check boxes are still loaded and stored, so url_mail_visited and
    // url_downld_visited pass through the sheet unchanged.
    mailVisited->hide();
    spare->hide();
    downloadVisited->hide();

    auto* grid = new QGridLayout(group);
    grid->addWidget(msgBox, 0, 0, 1, 4);
    grid->addWidget(playWave, 1, 0);
    grid->addWidget(play, 1, 1);
    grid->addWidget(wavePath, 1, 2);
    grid->addWidget(waveBrowse, 1, 3);
    grid->addWidget(sendMail, 2, 0);
    grid->addWidget(mail, 2, 1);
    grid->addWidget(mailTo, 2, 2, 1, 2);
    grid->addWidget(mailContent, 3, 0, 1, 4);
    grid->addWidget(mailVisited, 4, 0, 1, 4);
    grid->addWidget(download, 5, 0);
    grid->addWidget(spare, 5, 1);
    grid->addWidget(downloadPath, 5, 2);
    grid->addWidget(downloadBrowse, 5, 3);
    grid->addWidget(downloadVisited, 6, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(onUpdate);
    layout->addWidget(onFailure);
    layout->addWidget(group);
    layout->addStretch();
    SetTemplateSize(this, 302, 229);

    // Each check box that governs other controls re-runs UpdateEnabling when it is toggled.
    for (QCheckBox* check : {playWave, sendMail, download})
        connect(check, &QCheckBox::toggled, this, &CPgUrlPropAction::UpdateEnabling);
    // The address text matters too, because the Mail button needs a non-empty address.
    connect(mailTo, &QLineEdit::textChanged, this, &CPgUrlPropAction::UpdateEnabling);
    connect(play, &QPushButton::clicked, this, &CPgUrlPropAction::PlayWave);
    connect(waveBrowse, &QPushButton::clicked, this, &CPgUrlPropAction::ChooseWaveFile);
    connect(mail, &QPushButton::clicked, this, &CPgUrlPropAction::ComposeMail);
    connect(downloadBrowse, &QPushButton::clicked, this, &CPgUrlPropAction::ChooseDownloadFolder);

    // Default dialogs, which SetFileDialogs can replace. The remembered directory is passed with
    // "*.wav" appended.
    m_askWaveFile = [this](const QString& dir) {
        return kestro::GetOpenFileName(this, QString(), dir + QStringLiteral("*.wav"),
                                       QStringLiteral("Wave file(*.wav)"));
    };
    m_askDownloadFolder = [this](const QString& dir) {
        return kestro::GetExistingDirectory(this, QStringLiteral("Download path"), dir);
    };
    // Brings the enabling in line with the initial check states before Load runs.
    UpdateEnabling();
}

CPgUrlPropAction::~CPgUrlPropAction() = default;

QCheckBox* CPgUrlPropAction::Check(int id) const
{
    // Looks the control up by the id given at construction. Callers use the result without a null
    // check, so each id they ask for must exist on this page.
    return FindControl<QCheckBox>(this, id);
}

QLineEdit* CPgUrlPropAction::Edit(int id) const
{
    return FindControl<QLineEdit>(this, id);
}

QPushButton* CPgUrlPropAction::Button(int id) const
{
    return FindControl<QPushButton>(this, id);
}

void CPgUrlPropAction::Load(const UrlPropData& data)
{
    SetFlag(Check(IDC_ON_UPDATE), data.doUpdate);
    SetFlag(Check(IDC_ON_FAILURE), data.doFailed);
    SetFlag(Check(IDC_MSGBOX), data.showMsgbox);
    SetFlag(Check(IDC_PLAY_WAVE), data.playWave);
    Edit(IDC_WAVE_PATH)->setText(data.wavePath);
    SetFlag(Check(IDC_SEND_MAIL), data.sendMail);
    Edit(IDC_MAIL_TO)->setText(data.mailTo);
    SetFlag(Check(IDC_MAIL_CONTENT), data.mailWhys);
    SetFlag(Check(IDC_MAIL_VISITED), data.mailVisited);
    SetFlag(Check(IDC_DOWNLOAD), data.downldFile);
    Edit(IDC_DOWNLOAD_PATH)->setText(data.downldPath);
    SetFlag(Check(IDC_DOWNLOAD_VISITED), data.downldVisited);
    // Called after every flag is set, because toggled is emitted only for boxes whose state
    // changed.
    UpdateEnabling();
}

void CPgUrlPropAction::Store(UrlPropData& data) const
{
    data.doUpdate = GetFlag(Check(IDC_ON_UPDATE));
    data.doFailed = GetFlag(Check(IDC_ON_FAILURE));
    data.showMsgbox = GetFlag(Check(IDC_MSGBOX));
    data.playWave = GetFlag(Check(IDC_PLAY_WAVE));
    data.wavePath = Edit(IDC_WAVE_PATH)->text();
    data.sendMail = GetFlag(Check(IDC_SEND_MAIL));
    data.mailTo = Edit(IDC_MAIL_TO)->text();
    data.mailWhys = GetFlag(Check(IDC_MAIL_CONTENT));
    data.mailVisited = GetFlag(Check(IDC_MAIL_VISITED));
    data.downldFile = GetFlag(Check(IDC_DOWNLOAD));
    data.downldPath = Edit(IDC_DOWNLOAD_PATH)->text();
    data.downldVisited = GetFlag(Check(IDC_DOWNLOAD_VISITED));
}

void CPgUrlPropAction::UpdateEnabling()
{
    // The play and browse buttons and the path edit follow the Play wave box.
    const bool wave = Check(IDC_PLAY_WAVE)->isChecked();
    for (int id : {IDC_PLAY, IDC_WAVE_BROWSE})
        Button(id)->setEnabled(wave);
    Edit(IDC_WAVE_PATH)->setEnabled(wave);

    const bool mail = Check(IDC_SEND_MAIL)->isChecked();
    Edit(IDC_MAIL_TO)->setEnabled(mail);
    Check(IDC_MAIL_CONTENT)->setEnabled(mail);
    Check(IDC_MAIL_VISITED)->setEnabled(mail);
    // Mail needs both the box and an address: with the box checked and the address empty, the
    // button stays disabled.
    Button(IDC_MAIL)->setEnabled(mail && !Edit(IDC_MAIL_TO)->text().isEmpty());

    const bool download = Check(IDC_DOWNLOAD)->isChecked();
    // The hidden spare button follows the Download box as well.
    for (int id : {IDC_SPARE, IDC_DOWNLOAD_BROWSE})
        Button(id)->setEnabled(download);
    Edit(IDC_DOWNLOAD_PATH)->setEnabled(download);
    Check(IDC_DOWNLOAD_VISITED)->setEnabled(download);
}

// Replaces the sound object that PlayWave would otherwise create on first use.
void CPgUrlPropAction::SetWaveSound(std::unique_ptr<CBMWaveSound> sound)
{
    m_pWaveSound = std::move(sound);
}

void CPgUrlPropAction::SetMailTransportFactory(std::function<std::unique_ptr<IMailTransport>()> factory)
{
    m_mailTransportFactory = std::move(factory);
}

void CPgUrlPropAction::SetFileDialogs(std::function<QString(const QString&)> askWaveFile,
                                      std::function<QString(const QString&)> askDownloadFolder)
{
    m_askWaveFile = std::move(askWaveFile);
    m_askDownloadFolder = std::move(askDownloadFolder);
}

void CPgUrlPropAction::PlayWave()
{
    if (!m_pWaveSound)
        m_pWaveSound = std::make_unique<CBMWaveSound>();
    // The previous file and device are closed first, so pressing Play again restarts the sound.
    m_pWaveSound->CloseFile();
    m_pWaveSound->CloseDevice();
    // Plays only when OpenDevice returns 0; any other result leaves the page silent.
    if (m_pWaveSound->OpenDevice() == 0)
        m_pWaveSound->PlayFile(this, Edit(IDC_WAVE_PATH)->text());
}

void CPgUrlPropAction::ComposeMail()
{
    // A new mail object is made on each click, over a transport from the factory when one is set.
    auto mail = m_mailTransportFactory ? std::make_unique<CBMMapiMail>(m_mailTransportFactory())
                                       : std::make_unique<CBMMapiMail>();
    mail->AddRecipient(Edit(IDC_MAIL_TO)->text());
    // MAPI_DIALOG has the mail system show its compose dialog with the recipient filled in,
    // instead of sending at once.
    mail->Send(MAPI_DIALOG);
}

void CPgUrlPropAction::ChooseWaveFile()
{
    const QString path = m_askWaveFile(m_settings.GetProfileString(kGeneral, kWaveDirValue));
    // An empty result, as from a cancelled dialog, changes neither the edit nor the remembered
    // directory.
    if (path.isEmpty())
        return;
    Edit(IDC_WAVE_PATH)->setText(path);
    // The file's directory is remembered, so the next browse starts where this file was.
    m_settings.WriteProfileString(kGeneral, kWaveDirValue, GetPathDirectory(path));
}

void CPgUrlPropAction::ChooseDownloadFolder()
{
    // The remembered directory is cut to its first 259 characters before it is passed to the
    // dialog.
    const QString folder =
        m_askDownloadFolder(m_settings.GetProfileString(kGeneral, kDownloadDirValue).left(259));
    if (folder.isEmpty())
        return;
    Edit(IDC_DOWNLOAD_PATH)->setText(folder);
    // Unlike the wave file, where the file's directory is kept, the chosen folder itself is
    // remembered.
    m_settings.WriteProfileString(kGeneral, kDownloadDirValue, folder);
}
