#pragma once
// The three pages of the Options sheet. Each shows the values it is given and puts back the
// ones it shows; the values without a control pass through untouched.

#include "foundation/ui/BMPropteryPage.h"
#include "shell/SystemOptions.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CPgSysOptPropGeneral final : public CBMPropteryPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 8205;
    enum Control
    {
        IDC_AUTO_RUN = 1042,
        IDC_OPEN_FILE = 1043,
        IDC_MINI_RUN = 1044,
        IDC_NO_SPLASH = 1045,
        IDC_EXP_TREE = 1050,
        IDC_PREVIEW_URL = 1051,
        IDC_OPEN_URL = 1052,
        IDC_CLOSE_WND = 1053,
        IDC_RECENT_FILES = 1171,
    };

    explicit CPgSysOptPropGeneral(QWidget* parent = nullptr);
    void Load(const SSystemOptions& options);
    void Store(SSystemOptions& options) const;

    QCheckBox* Check(int id) const;
    QLineEdit* RecentFilesEdit() const { return m_pRecentFiles; }

private:
    QLineEdit* m_pRecentFiles = nullptr; // child of the page
};

class CPgSysOptPropBrowse final : public CBMPropteryPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 8206;
    enum Control
    {
        IDC_SYSTEM_DEFAULT = 1159,
        IDC_EXPLORER = 1160,
        IDC_NETSCAPE = 1161,
        IDC_OPERA = 1162,
        IDC_BROWSE = 1163,
        IDC_PATH = 1164,
    };
    using DefaultBrowser = std::function<QString()>;

    // defaultBrowser: what "System Default" shows in the path; asked each time it is chosen.
    explicit CPgSysOptPropBrowse(DefaultBrowser defaultBrowser, QWidget* parent = nullptr);
    void Load(const SSystemOptions& options);
    void Store(SSystemOptions& options) const;

    QRadioButton* Radio(int choice) const;
    int Choice() const;
    QLineEdit* PathEdit() const { return m_pPath; }
    QPushButton* BrowseButton() const { return m_pBrowse; }

private:
    void Choose(int choice);
    void Browse();

    DefaultBrowser m_defaultBrowser;
    QLineEdit* m_pPath = nullptr; // children of the page
    QPushButton* m_pBrowse = nullptr;
};

class CPgSysOptPropProxy final : public CBMPropteryPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 8207;
    enum Control
    {
        IDC_HTTP_PROXY = 1165,
        IDC_PORT = 1167,
        IDC_USER_NAME = 1168,
        IDC_PASSWORD = 1169,
        IDC_SERVER = 1170,
    };

    explicit CPgSysOptPropProxy(QWidget* parent = nullptr);
    void Load(const SSystemOptions& options);
    void Store(SSystemOptions& options) const;

    QCheckBox* UseProxy() const { return m_pUse; }
    QLineEdit* Edit(int id) const;

private:
    void UpdateEnabling();

    QCheckBox* m_pUse = nullptr; // child of the page
};
