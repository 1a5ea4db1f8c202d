/*
 * Builds the five-page file property sheet and fills it from m_data, m_facts and m_counts. On OK
 * it checks each page for over-limit text, then collects every page into copies. Those copies
 * replace m_data and m_facts only when the Security page accepts its passwords.
 */
#include "store/FilePropDlg.h"

#include "store/FilePropPages.h"
#include "store/PropPageControls.h"

CFilePropDlg::CFilePropDlg(QWidget* parent) : CBMPropSheetDlg(parent)
{
    SetCaptionText(QStringLiteral("File property"));
}

// The pages are added before the base initialisation runs, and they are activated and filled only
// after it succeeds.
bool CFilePropDlg::OnInitDialog()
{
    m_pGeneral = new CPgFilePropGeneral;
    m_pSummary = new CPgFilePropSummary;
    m_pStatics = new CPgFilePropStatics;
    m_pAuthor = new CPgFilePropAuthor;
    m_pSecurity = new CPgFilePropSecurity;
    for (CBMPropteryPage* page :
         std::initializer_list<CBMPropteryPage*>{m_pGeneral, m_pSummary, m_pStatics, m_pAuthor, m_pSecurity})
        AddPage(page);
    if (!CBMPropSheetDlg::OnInitDialog())
        return false;
    kestro::pages::ActivatePagesLastToFirst(Sheet());
    FillPages();
    return true;
}

void CFilePropDlg::FillPages()
{
    m_pGeneral->Load(m_data, m_facts);
    m_pSummary->Load(m_data);
    m_pStatics->Load(m_data, m_counts);
    m_pAuthor->Load(m_data);
    m_pSecurity->Load(m_data);
}

// The page is brought forward before the field is focused, and only then is the message shown.
void CFilePropDlg::Refuse(QWidget* page, QWidget* field, const QString& message)
{
    Sheet().SetActivePage(Sheet().indexOf(page));
    field->setFocus();
    kestro::pages::ShowSheetMessage(message);
}

bool CFilePropDlg::ValidateAndCollect()
{
    // The pages from the last to the first, as their texts are read.
    for (QWidget* page :
         std::initializer_list<QWidget*>{m_pSecurity, m_pAuthor, m_pStatics, m_pSummary, m_pGeneral}) {
        if (QWidget* over = kestro::pages::FirstOverLimit(page)) {
            Refuse(page, over, kestro::pages::OverLimitMessage(over));
            return false;
        }
    }
    // The pages are collected into copies, so a refused password leaves m_data and m_facts as they
    // were and a second OK starts from the loaded values.
    FilePropData data = m_data;
    SFileFacts facts = m_facts;
    m_pGeneral->Store(data, facts);
    m_pSummary->Store(data);
    m_pStatics->Store(data);
    m_pAuthor->Store(data);
    const QString problem = m_pSecurity->Store(data);
    if (!problem.isEmpty()) {
        // The Security page's Store has already focused the password edit it cleared, so that edit
        // is its focusWidget; without one, the page itself takes the focus.
        Refuse(m_pSecurity, m_pSecurity->focusWidget() ? m_pSecurity->focusWidget() : m_pSecurity, problem);
        return false;
    }
    m_data = data;
    m_facts = facts;
    return true;
}
