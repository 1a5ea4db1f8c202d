/*
 * Builds the folder sheet's single Edit page and moves a TypePropData copy between it and the
 * caller. The page's Load and Store carry the name, parent path and id, keywords, the protect flag
 * and notes. The parent id rides as user data on the parent edit box, and ChooseParent replaces
 * path and id together. The dialog fills the page from m_data, first applying the saved defaults
 * for a new folder. On OK it collects the page over a copy of m_data, runs the over-limit and
 * folder checks, and only then commits to m_data; Save As Default stores the collected values
 * through CTypeDefaults.
 */
#include "store/TypePropDlg.h"

#include "foundation/util/MessageBox.h"
#include "foundation/util/Utility.h"
#include "store/FolderChooser.h"
#include "store/KeywordListEdit.h"
#include "store/PropPageControls.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

using namespace kestro::pages;

CPgTypePropEdit::CPgTypePropEdit(QWidget* parent) : CBMPropteryPage(QStringLiteral("Edit"), parent)
{
    m_pName = MakeEdit(this, IDC_NAME);
    m_pParent = MakeEdit(this, IDC_PARENT, true);
    m_pParentButton = MakeImageButton(this, IDC_PARENT_BUTTON, QStyle::SP_DirIcon);
    // The string is the message the keyword list shows on a duplicate entry; the input box takes
    // at most 64 characters.
    m_pKeywords = new CKeywordListEdit({IDC_KEYWORD, IDC_ADD, IDC_KEYWORDS, IDC_REMOVE},
                                       QStringLiteral("keyword can not be duplicate，Input again!"), this);
    m_pKeywords->SetInputMaxLength(64);
    m_pNote = new QPlainTextEdit(this);
    m_pNote->setProperty(kControlId, IDC_NOTE);
    // Notes accept at most 255 characters as they are typed.
    SetTypingLimit(m_pNote, 255);
    // Kept for the flag's sake: the page offers no way to protect a folder.
    m_pProtected = MakeCheck(this, IDC_PROTECTED, QStringLiteral("密码保护(&P)"));
    // Hidden, yet Load and Store still pass need_pwd through it, so a folder's flag goes back out
    // as it came in.
    m_pProtected->hide();
    QPushButton* setPassword = MakeButton(this, IDC_SET_PASSWORD, QStringLiteral("设置密码(&W)"));
    setPassword->setEnabled(false);
    // The password button is created disabled and hidden, so its control id exists though nothing
    // can press it.
    setPassword->hide();

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* grid = new QGridLayout(this);
    grid->addWidget(MakeLabel(QStringLiteral("&Name:"), m_pName, this), 0, 0);
    grid->addWidget(m_pName, 0, 1, 1, 2);
    grid->addWidget(MakeLabel(QStringLiteral("&Parent folder:"), m_pParent, this), 1, 0);
    grid->addWidget(m_pParent, 1, 1);
    grid->addWidget(m_pParentButton, 1, 2);
    grid->addWidget(line, 2, 0, 1, 3);
    grid->addWidget(MakeLabel(QStringLiteral("&Keywords:"), m_pKeywords->Input(), this), 3, 0, Qt::AlignTop);
    grid->addWidget(m_pKeywords, 3, 1, 1, 2);
    grid->addWidget(MakeLabel(QStringLiteral("&Note:"), m_pNote, this), 4, 0, Qt::AlignTop);
    grid->addWidget(m_pNote, 4, 1, 1, 2);
    grid->setRowStretch(3, 1);
    // The keyword and note rows share any extra height; the name and parent rows keep their
    // natural size.
    grid->setRowStretch(4, 1);
    // Every field the sheet checks is in view: the template's page was cut off after the parent.
    SetTemplateSize(this, 284, 215);

    connect(m_pParentButton, &QPushButton::clicked, this, &CPgTypePropEdit::ChooseParent);
}

void CPgTypePropEdit::Load(const TypePropData& data)
{
    m_pName->setText(data.name);
    m_pParent->setText(data.parentPath);
    SetParentId(data.parentId);
    // Kept so that ChooseParent can exclude the folder itself from the chooser; it is -1 for a new
    // folder.
    m_nOwnId = data.typeId;
    SetKeywords(data.keywords);
    SetFlag(m_pProtected, data.needPwd);
    SetLimitedText(m_pNote, data.notes);
}

void CPgTypePropEdit::Store(TypePropData& data) const
{
    data.name = m_pName->text();
    data.parentPath = m_pParent->text();
    // The id comes from the edit box's user data, set by Load or ChooseParent, not from the
    // displayed path text.
    data.parentId = GetParentId();
    data.keywords = GetKeywords();
    data.needPwd = GetFlag(m_pProtected);
    data.notes = m_pNote->toPlainText();
}

void CPgTypePropEdit::SetParentId(int typeId)
{
    SetDlgItemUserData(this, IDC_PARENT, typeId);
}

int CPgTypePropEdit::GetParentId() const
{
    return GetDlgItemUserData(this, IDC_PARENT);
}

void CPgTypePropEdit::SetKeywords(const QString& commaText)
{
    m_pKeywords->SetKeywords(commaText);
}

QString CPgTypePropEdit::GetKeywords() const
{
    return m_pKeywords->GetKeywords();
}

void CPgTypePropEdit::ChooseParent()
{
    // With no chooser set, the parent button does nothing.
    if (!m_pChooser)
        return;
    SFolderChoice choice;
    choice.current = GetParentId();
    choice.excluded = m_nOwnId;
    // Cancelling leaves both the path text and the id as they were; a choice changes both
    // together, so they stay matched.
    if (!m_pChooser->Choose(choice))
        return;
    m_pParent->setText(choice.path);
    SetParentId(choice.chosen);
}

CTypePropDlg::CTypePropDlg(CSettingsStore& settings, QWidget* parent)
    : CBMPropSheetDlg(parent), m_settings(settings)
{
    SetCaptionText(QStringLiteral("Folder property"));
}

void CTypePropDlg::LoadDefaults()
{
    // Applying onto m_data keeps its typeId, parentId and parentPath, which the caller set for the
    // new folder's place.
    CTypeDefaults::Load(m_settings).ApplyTo(m_data);
}

bool CTypePropDlg::OnInitDialog()
{
    m_pEdit = new CPgTypePropEdit;
    m_pEdit->SetFolderChooser(m_pChooser);
    AddPage(m_pEdit);
    // If the base initialization fails, nothing is activated or filled; otherwise the pages are
    // activated from last to first before FillPages writes into the page.
    if (!CBMPropSheetDlg::OnInitDialog())
        return false;
    kestro::pages::ActivatePagesLastToFirst(Sheet());
    FillPages();
    return true;
}

void CTypePropDlg::FillPages()
{
    // Only a new folder takes the saved defaults; an existing folder shows m_data exactly as the
    // caller set it.
    if (!m_bEditExisting)
        LoadDefaults();
    m_pEdit->Load(m_data);
}

TypePropData CTypePropDlg::CollectPages() const
{
    // The check schedule, the actions and the password digest have no control here.
    TypePropData data = m_data;
    // Starting from m_data rather than a fresh record is what keeps those fields; Store overwrites
    // only the six fields the page has controls for.
    m_pEdit->Store(data);
    return data;
}

bool CTypePropDlg::ValidateAndCollect()
{
    // The length check runs first: it focuses the control that is over its limit and shows that
    // control's message before any folder rule is tried.
    if (QWidget* over = FirstOverLimit(m_pEdit)) {
        over->setFocus();
        kestro::pages::ShowSheetMessage(OverLimitMessage(over));
        return false;
    }
    const TypePropData data = CollectPages();
    // When no subtree was set, IsRefusedParent refuses no parent, so only the name can fail here.
    const QString problem = kestro::CheckTypePropData(data, m_subtree);
    if (!problem.isEmpty()) {
        kestro::pages::ShowSheetMessage(problem);
        return false;
    }
    // m_data changes only after every check has passed, so a refused OK leaves the caller's data
    // as it was.
    m_data = data;
    return true;
}

void CTypePropDlg::SaveAsDefault()
{
    // The page goes into m_data without any checks, so the sheet keeps these values even when
    // saving them fails.
    m_data = CollectPages();
    if (!CTypeDefaults::Save(m_data, m_settings))
        ShowErrorBox(QStringLiteral("Failed to save the default folder property!"));
}
