/*
 * Runs the Options sheet. It builds the three pages and fills them from the options store once the
 * sheet is set up. On OK it collects the pages' values over the loaded ones, checks them and saves
 * them. A failed check brings the offending page and field forward and keeps the sheet open, while
 * a failed save only shows a warning.
 */
#include "shell/SysOptPropDlg.h"

#include "foundation/util/MessageBox.h"
#include "shell/SysOptPages.h"
#include "store/PropPageControls.h"

#include <QLineEdit>

CSysOptPropDlg::CSysOptPropDlg(CSystemOptions& options, QWidget* parent)
    : CBMPropSheetDlg(parent), m_options(options)
{
    SetCaptionText(QStringLiteral("Options"));
    ShowSaveAsDefault(false);
    ShowHelpButton(false);
}

bool CSysOptPropDlg::OnInitDialog()
{
    m_pGeneral = new CPgSysOptPropGeneral;
    // The lambda asks the options store for the default browser each time System Default is
    // picked.
    m_pBrowse = new CPgSysOptPropBrowse([this] { return m_options.DefaultBrowser(); });
    m_pProxy = new CPgSysOptPropProxy;
    AddPage(m_pGeneral);
    AddPage(m_pBrowse);
    AddPage(m_pProxy);
    if (!CBMPropSheetDlg::OnInitDialog())
        return false;
    kestro::pages::ActivatePagesLastToFirst(Sheet());
    LoadOptions();
    return true;
}

void CSysOptPropDlg::LoadOptions()
{
    // The loaded copy is kept so that Collect can start from it and keep the values that no page
    // shows.
    m_loaded = m_options.Load();
    m_pProxy->Load(m_loaded);
    m_pBrowse->Load(m_loaded);
    m_pGeneral->Load(m_loaded);
}

SSystemOptions CSysOptPropDlg::Collect() const
{
    SSystemOptions options = m_loaded;
    m_pProxy->Store(options);
    m_pBrowse->Store(options);
    m_pGeneral->Store(options);
    return options;
}

bool CSysOptPropDlg::ValidateOptions(const SSystemOptions& options)
{
    const SOptionsProblem problem = CSystemOptions::Validate(options);
    if (problem.field == SOptionsProblem::None)
        return true;
    QWidget* page = nullptr;
    QWidget* field = nullptr;
    switch (problem.field) {
    case SOptionsProblem::RecentFileNum:
        page = m_pGeneral;
        field = m_pGeneral->RecentFilesEdit();
        break;
    case SOptionsProblem::BrowserPath:
        page = m_pBrowse;
        field = m_pBrowse->PathEdit();
        break;
    case SOptionsProblem::Server:
        page = m_pProxy;
        field = m_pProxy->Edit(CPgSysOptPropProxy::IDC_SERVER);
        break;
    case SOptionsProblem::Port:
    // None has already returned above; it shares this branch only so that every case sets page and
    // field.
    case SOptionsProblem::None:
        page = m_pProxy;
        field = m_pProxy->Edit(CPgSysOptPropProxy::IDC_PORT);
        break;
    }
    Sheet().SetActivePage(Sheet().indexOf(page));
    field->setFocus();
    kestro::pages::ShowSheetMessage(problem.message);
    return false;
}

void CSysOptPropDlg::SaveOptions(const SSystemOptions& options)
{
    QString error;
    if (!m_options.Save(options, &error))
        ShowMessageBox(error, QString(), QMessageBox::Warning);
}

bool CSysOptPropDlg::ValidateAndCollect()
{
    const SSystemOptions options = Collect();
    if (!ValidateOptions(options))
        return false;
    // A save failure is reported inside SaveOptions, but true is still returned, so the sheet
    // closes.
    SaveOptions(options);
    return true;
}
