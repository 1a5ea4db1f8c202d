/*
 * Builds the three pages of the Options sheet from controls tagged with ids, and moves values
 * between those controls and an SSystemOptions. Each page's Load sets its controls from the given
 * values. Each page's Store writes back only the fields it has controls for, so a caller that
 * first copies loaded options keeps the rest. The Browser and Proxy pages keep their controls'
 * enabled state in step with the chosen radio or checkbox, both on user input and, explicitly,
 * after Load.
 */
#include "shell/SysOptPages.h"

#include "foundation/ui/BMFileDialog.h"
#include "foundation/util/MessageBox.h"
#include "store/PropPageControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

using namespace kestro::pages;

namespace {

// An edit for a number: digits only, as many as the value may need.
QLineEdit* MakeNumberEdit(QWidget* parent, int id, int digits)
{
    // The pattern accepts from zero up to digits characters, so an empty edit is allowed while
    // typing. With digits 2 the largest entry is 99, and with 5 it is 99999; the range check is
    // left to the options' validation.
    QLineEdit* edit = MakeEdit(parent, id);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), edit));
    return edit;
}

// An empty or unreadable number is 0, which the checks refuse where 0 is no value.
int NumberOf(const QLineEdit* edit)
{
    bool ok = false;
    const int value = edit->text().toInt(&ok);
    // For the recent-files edit left empty this gives 0, which is below the minimum of 1 that
    // validation demands.
    return ok ? value : 0;
}

int Flag(const QCheckBox* check)
{
    return check->isChecked() ? 1 : 0;
}

} // namespace

// ---- General ----

CPgSysOptPropGeneral::CPgSysOptPropGeneral(QWidget* parent)
    : CBMPropteryPage(QStringLiteral("General"), parent)
{
    auto* layout = new QVBoxLayout(this);

    auto* startUp = new QGroupBox(QStringLiteral("&Start-Up"), this);
    auto* startLayout = new QVBoxLayout(startUp);
    startLayout->addWidget(
        MakeCheck(startUp, IDC_MINI_RUN, QStringLiteral("&Hide to system tray at the Kestro Start-Up")));
    startLayout->addWidget(
        MakeCheck(startUp, IDC_AUTO_RUN, QStringLiteral("&Auto-load Kestro on Windows Start-Up")));
    startLayout->addWidget(MakeCheck(startUp, IDC_NO_SPLASH,
                                     QStringLiteral("&Do not show Splash window at the Kestro Start-Up")));
    startLayout->addWidget(
        MakeCheck(startUp, IDC_OPEN_FILE, QStringLiteral("Auto-&Open the last file at the Kestro Start-Up")));
    layout->addWidget(startUp);

    auto* close = new QGroupBox(QStringLiteral("&Close"), this);
    auto* closeLayout = new QVBoxLayout(close);
    closeLayout->addWidget(MakeCheck(close, IDC_CLOSE_WND,
                                     QStringLiteral("Hide to &system tray on closing window(do not exit)")));
    layout->addWidget(close);

    auto* file = new QGroupBox(QStringLiteral("&File"), this);
    auto* fileLayout = new QGridLayout(file);
    fileLayout->addWidget(MakeCheck(file, IDC_EXP_TREE, QStringLiteral("Auto-e&xpand tree at opening file")),
                          0, 0, 1, 3);
    // Two digits are enough for the count of recent files, which validation limits to 1 through
    // 15.
    m_pRecentFiles = MakeNumberEdit(file, IDC_RECENT_FILES, 2);
    m_pRecentFiles->setMaximumWidth(40);
    fileLayout->addWidget(MakeLabel(QStringLiteral("Recent filelist contains:"), m_pRecentFiles), 1, 0);
    fileLayout->addWidget(m_pRecentFiles, 1, 1);
    fileLayout->addWidget(new QLabel(QStringLiteral("files"), file), 1, 2);
    // An empty, stretching fourth column keeps the label, the edit and the unit packed to the
    // left.
    fileLayout->setColumnStretch(3, 1);
    layout->addWidget(file);

    auto* view = new QGroupBox(QStringLiteral("URL list &view"), this);
    auto* viewLayout = new QVBoxLayout(view);
    viewLayout->addWidget(
        MakeCheck(view, IDC_PREVIEW_URL, QStringLiteral("&Preview URL in Kestro on Mouse Click")));
    viewLayout->addWidget(
        MakeCheck(view, IDC_OPEN_URL, QStringLiteral("Open URL in browser on Mouse Double-click")));
    layout->addWidget(view);
    layout->addStretch(1);
    SetTemplateSize(this, 258, 221);
}

// Finds a checkbox of this page by the Control id it was made with.
QCheckBox* CPgSysOptPropGeneral::Check(int id) const
{
    return FindControl<QCheckBox>(this, id);
}

void CPgSysOptPropGeneral::Load(const SSystemOptions& o)
{
    // Any nonzero stored value checks the box, and Store writes it back as exactly 1.
    Check(IDC_AUTO_RUN)->setChecked(o.autoRun != 0);
    Check(IDC_CLOSE_WND)->setChecked(o.closeWnd != 0);
    Check(IDC_EXP_TREE)->setChecked(o.expTree != 0);
    Check(IDC_OPEN_URL)->setChecked(o.lbOpenUrl != 0);
    Check(IDC_PREVIEW_URL)->setChecked(o.lbPreviewUrl != 0);
    Check(IDC_MINI_RUN)->setChecked(o.miniRun != 0);
    Check(IDC_NO_SPLASH)->setChecked(o.noSplash != 0);
    Check(IDC_OPEN_FILE)->setChecked(o.openFile != 0);
    m_pRecentFiles->setText(QString::number(o.recentFileNum));
}

void CPgSysOptPropGeneral::Store(SSystemOptions& o) const
{
    // autoCheck has no control on this page, so it keeps whatever the caller's options held
    // before.
    o.autoRun = Flag(Check(IDC_AUTO_RUN));
    o.closeWnd = Flag(Check(IDC_CLOSE_WND));
    o.expTree = Flag(Check(IDC_EXP_TREE));
    o.lbOpenUrl = Flag(Check(IDC_OPEN_URL));
    o.lbPreviewUrl = Flag(Check(IDC_PREVIEW_URL));
    o.miniRun = Flag(Check(IDC_MINI_RUN));
    o.noSplash = Flag(Check(IDC_NO_SPLASH));
    o.openFile = Flag(Check(IDC_OPEN_FILE));
    o.recentFileNum = NumberOf(m_pRecentFiles);
}

// ---- Browser ----

CPgSysOptPropBrowse::CPgSysOptPropBrowse(DefaultBrowser defaultBrowser, QWidget* parent)
    : CBMPropteryPage(QStringLiteral("Browser"), parent), m_defaultBrowser(std::move(defaultBrowser))
{
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("&Browser"), this);
    auto* groupLayout = new QVBoxLayout(group);
    // Each button's group id is its control id minus IDC_SYSTEM_DEFAULT, giving 0 to 3. idClicked
    // therefore hands Choose the same choice index that Radio and Choice use, which relies on the
    // four control ids being consecutive.
    auto* radios = new QButtonGroup(this);
    const struct
    {
        int id;
        const char* text;
    } choices[] = {{IDC_SYSTEM_DEFAULT, "&System &Default"},
                   {IDC_EXPLORER, "Internet &Explorer"},
                   {IDC_NETSCAPE, "&Netscape Navigator"},
                   {IDC_OPERA, "&Opera"}};
    for (const auto& choice : choices) {
        auto* radio = new QRadioButton(QString::fromUtf8(choice.text), group);
        radio->setProperty(kControlId, choice.id);
        radios->addButton(radio, choice.id - IDC_SYSTEM_DEFAULT);
        groupLayout->addWidget(radio);
    }
    layout->addWidget(group);

    auto* pathRow = new QHBoxLayout;
    m_pPath = MakeEdit(this, IDC_PATH);
    m_pBrowse = MakeImageButton(this, IDC_BROWSE, QStyle::SP_DirOpenIcon);
    pathRow->addWidget(MakeLabel(QStringLiteral("Browser path:"), m_pPath));
    pathRow->addWidget(m_pPath, 1);
    pathRow->addWidget(m_pBrowse);
    layout->addLayout(pathRow);
    layout->addStretch(1);
    SetTemplateSize(this, 258, 221);

    // idClicked fires only on user clicks, so Load sets the path and the enabling itself.
    connect(radios, &QButtonGroup::idClicked, this, &CPgSysOptPropBrowse::Choose);
    connect(m_pBrowse, &QPushButton::clicked, this, &CPgSysOptPropBrowse::Browse);
}

QRadioButton* CPgSysOptPropBrowse::Radio(int choice) const
{
    return FindControl<QRadioButton>(this, IDC_SYSTEM_DEFAULT + choice);
}

int CPgSysOptPropBrowse::Choice() const
{
    // Returns the index of the first checked radio, or 0 (the system default) when none is
    // checked.
    for (int choice = 0; choice < 4; ++choice) {
        if (Radio(choice)->isChecked())
            return choice;
    }
    return 0;
}

void CPgSysOptPropBrowse::Choose(int choice)
{
    // Example: clicking Opera (choice 3) clears the path and enables the edit and the Browse
    // button, so the user must name the program. Clicking System Default fills the path with the
    // desktop's browser command, or leaves it empty when no callback was given, and disables both.
    const bool systemDefault = choice == 0;
    // The desktop's default is read when it is chosen, not kept up to date while the page shows.
    if (systemDefault)
        m_pPath->setText(m_defaultBrowser ? m_defaultBrowser() : QString());
    else
        m_pPath->clear();
    m_pPath->setEnabled(!systemDefault);
    m_pBrowse->setEnabled(!systemDefault);
}

void CPgSysOptPropBrowse::Browse()
{
    // The file dialog opens in the folder of the path currently in the edit.
    const QString path =
        kestro::GetOpenFileName(this, QStringLiteral("Open"), QFileInfo(m_pPath->text()).path(),
                                QStringLiteral("Application File (*)"));
    // A cancelled dialog returns an empty path, and the edit stays as it was.
    if (path.isEmpty())
        return;
    // A chosen file that is not executable is refused with a warning, and the previous path stays.
    if (!QFileInfo(path).isExecutable()) {
        ShowMessageBox(QStringLiteral("%1 is not a program.").arg(path), QString(), QMessageBox::Warning);
        return;
    }
    m_pPath->setText(path);
}

void CPgSysOptPropBrowse::Load(const SSystemOptions& o)
{
    // A stored index outside 0 to 3 falls back to the system default.
    const int choice = o.browseProg >= 0 && o.browseProg < 4 ? o.browseProg : 0;
    Radio(choice)->setChecked(true);
    // For the system default the path is taken fresh from the desktop, not from the stored
    // browserPath. Otherwise the stored path is shown and made editable here, because checking the
    // radio in code does not reach Choose.
    if (choice == 0) {
        Choose(0);
    } else {
        m_pPath->setText(o.browserPath);
        m_pPath->setEnabled(true);
        m_pBrowse->setEnabled(true);
    }
}

void CPgSysOptPropBrowse::Store(SSystemOptions& o) const
{
    // The path is saved whatever the choice, so with the system default the desktop command shown
    // in the edit becomes browserPath.
    o.browseProg = Choice();
    o.browserPath = m_pPath->text();
}

// ---- Proxy server ----

CPgSysOptPropProxy::CPgSysOptPropProxy(QWidget* parent)
    : CBMPropteryPage(QStringLiteral("Proxy server"), parent)
{
    m_pUse = MakeCheck(this, IDC_HTTP_PROXY, QStringLiteral("Use proxy for HTTP connection:"));
    QLineEdit* server = MakeEdit(this, IDC_SERVER);
    QLineEdit* port = MakeNumberEdit(this, IDC_PORT, 5);
    port->setMaximumWidth(60);
    QLineEdit* user = MakeEdit(this, IDC_USER_NAME);
    QLineEdit* password = MakePasswordEdit(this, IDC_PASSWORD);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_pUse, 0, 0, 1, 4);
    grid->addWidget(MakeLabel(QStringLiteral("Server:"), server), 1, 0);
    grid->addWidget(server, 1, 1);
    grid->addWidget(MakeLabel(QStringLiteral("Port:"), port), 1, 2);
    grid->addWidget(port, 1, 3);
    grid->addWidget(MakeLabel(QStringLiteral("User name:"), user), 2, 0);
    grid->addWidget(user, 2, 1, 1, 3);
    grid->addWidget(MakeLabel(QStringLiteral("Password:"), password), 3, 0);
    grid->addWidget(password, 3, 1, 1, 3);
    grid->setRowStretch(4, 1);
    SetTemplateSize(this, 258, 221);
    // toggled also fires when Load changes the check state, but not when the state stays the same,
    // hence the explicit call in Load.
    connect(m_pUse, &QCheckBox::toggled, this, &CPgSysOptPropProxy::UpdateEnabling);
}

QLineEdit* CPgSysOptPropProxy::Edit(int id) const
{
    return FindControl<QLineEdit>(this, id);
}

void CPgSysOptPropProxy::UpdateEnabling()
{
    // The four edits are usable only while the proxy is switched on; their texts are kept and
    // stored either way.
    for (int id : {IDC_SERVER, IDC_PORT, IDC_USER_NAME, IDC_PASSWORD})
        Edit(id)->setEnabled(m_pUse->isChecked());
}

void CPgSysOptPropProxy::Load(const SSystemOptions& o)
{
    m_pUse->setChecked(o.httpProxy != 0);
    Edit(IDC_SERVER)->setText(o.server);
    Edit(IDC_PORT)->setText(QString::number(o.port));
    Edit(IDC_USER_NAME)->setText(o.userName);
    Edit(IDC_PASSWORD)->setText(o.password);
    UpdateEnabling();
}

void CPgSysOptPropProxy::Store(SSystemOptions& o) const
{
    // ftpProxy has no control here and passes through unchanged.
    o.httpProxy = Flag(m_pUse);
    o.server = Edit(IDC_SERVER)->text();
    // An empty port edit stores 0. Validate checks the port only while httpProxy is on.
    o.port = NumberOf(Edit(IDC_PORT));
    o.userName = Edit(IDC_USER_NAME)->text();
    o.password = Edit(IDC_PASSWORD)->text();
}
