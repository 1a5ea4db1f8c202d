/*
 * Runs the bookmark sheet over m_data. OnInitDialog builds the four pages and fills them, with a
 * new bookmark first taking the saved defaults. Accepting collects the pages into a copy that
 * replaces m_data only when it passes CheckUrlPropData.
 */
#include "store/UrlPropDlg.h"

#include "foundation/util/MessageBox.h"
#include "store/PropPageControls.h"
#include "store/UrlPropPages.h"

CUrlPropDlg::CUrlPropDlg(CSettingsStore& settings, QWidget* parent)
    : CBMPropSheetDlg(parent), m_settings(settings)
{
    SetCaptionText(QStringLiteral("URL property"));
}

CUrlPropDlg::~CUrlPropDlg() = default;

void CUrlPropDlg::LoadDefaults()
{
    CUrlDefaults::Load(m_settings).ApplyTo(m_data);
}

bool CUrlPropDlg::OnInitDialog()
{
    m_pEdit = new CPgUrlPropEdit;
    m_pEdit->SetFolderChooser(m_pChooser);
    m_pAddon = new CPgUrlPropAddon;
    m_pAdvance = new CPgUrlPropAdvance;
    m_pAction = new CPgUrlPropAction(m_settings);
    AddPage(m_pEdit);
    AddPage(m_pAddon);
    AddPage(m_pAdvance);
    AddPage(m_pAction);
    SetCaptionText(QStringLiteral("URL property"));
    if (!CBMPropSheetDlg::OnInitDialog())
        return false;
    kestro::pages::ActivatePagesLastToFirst(Sheet());
    FillPages();
    ShowSaveAsDefault(true);
    return true;
}

void CUrlPropDlg::FillPages()
{
    if (!m_bEditExisting)
        LoadDefaults();
    m_pEdit->Load(m_data);
    m_pAddon->Load(m_data);
    m_pAdvance->Load(m_data);
    m_pAction->Load(m_data);
}

UrlPropData CUrlPropDlg::CollectPages() const
{
    // The check schedule and the page data have no page and go back as they came.
    UrlPropData data = m_data;
    // The Add-on page is not asked: it only shows imported page data, which the copy already
    // carries.
    m_pEdit->Store(data);
    m_pAdvance->Store(data);
    m_pAction->Store(data);
    return data;
}

bool CUrlPropDlg::ValidateAndCollect()
{
    const UrlPropData data = CollectPages();
    const QString problem = kestro::CheckUrlPropData(data);
    if (!problem.isEmpty()) {
        kestro::pages::ShowSheetMessage(problem);
        return false;
    }
    // After a refusal, m_data still holds what the caller put in.
    m_data = data;
    return true;
}

void CUrlPropDlg::SaveAsDefault()
{
    // m_data takes the collected values before the save, unchecked, and keeps them even when the
    // save fails.
    m_data = CollectPages();
    if (!CUrlDefaults::Save(m_data, m_settings))
        ShowErrorBox(QStringLiteral("Failed to save the default URL property!"));
}
