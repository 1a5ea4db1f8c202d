#pragma once
// The four pages of the bookmark sheet. Each page loads from and stores to the bookmark record it
// is given, so a page's edits can be read and checked without the sheet.

#include "foundation/ui/BMPropteryPage.h"
#include "store/UrlPropData.h"

#include <functional>
#include <memory>

class CBMFlatTabCtrl;
class CBMWaveSound;
class CKeywordListEdit;
class CSettingsStore;
class IFolderChooser;
class IMailTransport;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class CPgUrlPropEdit final : public CBMPropteryPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 8184;
    enum Control
    {
        IDC_LEVEL = 1027,
        IDC_STARS = 1028,
        IDC_ADDRESS = 1032,
        IDC_FOLDER = 1034,
        IDC_NOTE = 1037,
        IDC_ADD = 1038,
        IDC_REMOVE = 1040,
        IDC_UPDATE_TITLE = 1042,
        IDC_UPDATE_ADDRESS = 1043,
        IDC_NAME = 1070,
        IDC_FOLDER_BUTTON = 1071,
        IDC_BASIC = 1073,
        IDC_KEYWORD = 1082,
        IDC_KEYWORDS = 1083,
    };

    explicit CPgUrlPropEdit(QWidget* parent = nullptr);

    void Load(const UrlPropData& data);
    void Store(UrlPropData& data) const;

    // Not owned; none leaves the folder button without effect.
    void SetFolderChooser(IFolderChooser* chooser) { m_pChooser = chooser; }
    void SetFolderId(int typeId);
    int GetFolderId() const;
    void SetKeywords(const QString& commaText);
    QString GetKeywords() const;
    // Clamped to 0 to 5 stars.
    void SetLevel(int level);
    int GetLevel() const;

    // The folder button: the chooser, then the chosen folder's path and id.
    void ChooseFolder();

    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* AddressEdit() const { return m_pAddress; }
    QLineEdit* FolderEdit() const { return m_pFolder; }
    QSpinBox* LevelSpin() const { return m_pLevel; }
    QLabel* StarsLabel() const { return m_pStars; }
    CKeywordListEdit* Keywords() const { return m_pKeywords; }

private:
    IFolderChooser* m_pChooser = nullptr; // not owned
    QLineEdit* m_pName = nullptr;         // children of the page
    QLineEdit* m_pAddress = nullptr;
    QLineEdit* m_pFolder = nullptr;
    QPushButton* m_pFolderButton = nullptr;
    QSpinBox* m_pLevel = nullptr;
    QLabel* m_pStars = nullptr;
    QLineEdit* m_pNote = nullptr;
    CKeywordListEdit* m_pKeywords = nullptr;
    QCheckBox* m_pUpdateTitle = nullptr;
    QCheckBox* m_pUpdateAddress = nullptr;
};

// The imported page data of the Add-on page: title and address.
class CFrmViewForTabCtrl final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 8208;
    enum Control
    {
        IDC_TITLE = 1027,
        IDC_URL = 1028,
    };

    explicit CFrmViewForTabCtrl(QWidget* parent = nullptr);
    void SetTexts(const QString& title, const QString& url);
    QLineEdit* TitleEdit() const { return m_pTitle; }
    QLineEdit* UrlEdit() const { return m_pUrl; }

private:
    QLineEdit* m_pTitle = nullptr; // children of the form
    QLineEdit* m_pUrl = nullptr;
};

// Shows what the last check took from the web page; changes nothing.
class CPgUrlPropAddon final : public CBMPropteryPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 8185;

    explicit CPgUrlPropAddon(QWidget* parent = nullptr);
    void Load(const UrlPropData& data);

    CBMFlatTabCtrl* Tabs() const { return m_pTabs; }
    CFrmViewForTabCtrl* ContentForm() const { return m_pForm; }
    QPlainTextEdit* KeywordsEdit() const { return m_pKeywords; }
    QPlainTextEdit* DescriptionEdit() const { return m_pDescription; }

private:
    CBMFlatTabCtrl* m_pTabs = nullptr; // children of the page
    CFrmViewForTabCtrl* m_pForm = nullptr;
    QPlainTextEdit* m_pKeywords = nullptr;
    QPlainTextEdit* m_pDescription = nullptr;
};

class CPgUrlPropAdvance final : public CBMPropteryPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 8186;
    enum Control
    {
        IDC_USER = 1035,
        IDC_PASSWORD = 1036,
        IDC_AUTH = 1072,
        IDC_GROUP = 1074,
    };

    explicit CPgUrlPropAdvance(QWidget* parent = nullptr);
    void Load(const UrlPropData& data);
    void Store(UrlPropData& data) const;

    QCheckBox* AuthCheck() const { return m_pAuth; }
    QLineEdit* UserEdit() const { return m_pUser; }
    QLineEdit* PasswordEdit() const { return m_pPassword; }

private:
    void UpdateEnabling();

    QCheckBox* m_pAuth = nullptr; // children of the page
    QLineEdit* m_pUser = nullptr;
    QLineEdit* m_pPassword = nullptr;
};

class CPgUrlPropAction final : public CBMPropteryPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 8188;
    enum Control
    {
        IDC_ON_UPDATE = 1046,
        IDC_ON_FAILURE = 1047,
        IDC_MSGBOX = 1048,
        IDC_PLAY_WAVE = 1049,
        IDC_PLAY = 1050,
        IDC_WAVE_BROWSE = 1051,
        IDC_SEND_MAIL = 1052,
        IDC_MAIL = 1053,
        IDC_WAVE_PATH = 1054,
        IDC_MAIL_CONTENT = 1055,
        IDC_MAIL_VISITED = 1056,
        IDC_DOWNLOAD = 1057,
        IDC_DOWNLOAD_PATH = 1058,
        IDC_SPARE = 1059,
        IDC_DOWNLOAD_BROWSE = 1060,
        IDC_DOWNLOAD_VISITED = 1061,
        IDC_MAIL_TO = 1028,
    };

    // The settings keep the folders last chosen for wave files and downloads; not owned.
    explicit CPgUrlPropAction(CSettingsStore& settings, QWidget* parent = nullptr);
    ~CPgUrlPropAction() override;

    void Load(const UrlPropData& data);
    void Store(UrlPropData& data) const;

    // The test buttons and the browse buttons.
    void PlayWave();
    void ComposeMail();
    void ChooseWaveFile();
    void ChooseDownloadFolder();

    // Stand-ins for tests: the sound device, the mail transport, the file and folder dialogs
    // (given the starting folder, they return the choice or "" on Cancel).
    void SetWaveSound(std::unique_ptr<CBMWaveSound> sound);
    void SetMailTransportFactory(std::function<std::unique_ptr<IMailTransport>()> factory);
    void SetFileDialogs(std::function<QString(const QString&)> askWaveFile,
                        std::function<QString(const QString&)> askDownloadFolder);

    QCheckBox* Check(int id) const;
    QLineEdit* Edit(int id) const;
    QPushButton* Button(int id) const;

private:
    void UpdateEnabling();

    CSettingsStore& m_settings;
    std::unique_ptr<CBMWaveSound> m_pWaveSound; // made on the first play
    std::function<std::unique_ptr<IMailTransport>()> m_mailTransportFactory;
    std::function<QString(const QString&)> m_askWaveFile;
    std::function<QString(const QString&)> m_askDownloadFolder;
};
