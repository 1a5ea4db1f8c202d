/*
 * Builds the import and export settings dialogs on one shared base. Controls are placed in dialog
 * units scaled by the dialog's font and kept by id, so Button() can find them. Radios come in
 * pairs in a button group indexed 0 and 1, and a check box can govern a group by enabling its
 * buttons while it is checked. On first show, LoadFields copies the public fields into the
 * controls; accept copies the controls back into the fields, so Cancel leaves the fields as they
 * were.
 */
#include "exchange/ExchangeSetDlg.h"

#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

CExchangeSetDlg::CExchangeSetDlg(QWidget* parent, int cx, int cy, const QString& caption)
    : CBMSkinDialog(parent)
{
    CBMSkin::ApplyFace(this);
    // cx and cy are dialog units, not pixels, so the size follows the font.
    resize(CBMDialogUnits(font()).Size(cx, cy));
    SetCaptionText(caption);
}

QCheckBox* CExchangeSetDlg::AddCheck(int id, const QString& text, const QRect& units)
{
    auto* box = new QCheckBox(text, this);
    box->setProperty("controlId", id);
    const CBMDialogUnits du(font());
    box->setGeometry(du.Rect(units.x(), units.y(), units.width(), units.height()));
    m_controls.insert(id, box);
    return box;
}

QButtonGroup* CExchangeSetDlg::AddRadios(int firstId, const QString& first, const QRect& firstUnits,
                                         int secondId, const QString& second, const QRect& secondUnits)
{
    auto* group = new QButtonGroup(this);
    const CBMDialogUnits du(font());
    int index = 0;
    // The ids register the buttons for Button(), while the indexes 0 and 1 are what SetIndex and
    // Index use.
    for (const auto& [id, text, rect] :
         {std::tuple{firstId, first, firstUnits}, std::tuple{secondId, second, secondUnits}}) {
        auto* radio = new QRadioButton(text, this);
        radio->setProperty("controlId", id);
        radio->setGeometry(du.Rect(rect.x(), rect.y(), rect.width(), rect.height()));
        group->addButton(radio, index++);
        m_controls.insert(id, radio);
    }
    return group;
}

void CExchangeSetDlg::AddButtons(const QPoint& ok, const QPoint& cancel)
{
    QPushButton* cancelButton = nullptr;
    // Only the Cancel button is taken back, to set its label after AddOkCancelButtons made it.
    AddOkCancelButtons(ok, cancel, nullptr, &cancelButton);
    cancelButton->setText(QStringLiteral("取消(&O)"));
}

void CExchangeSetDlg::Govern(QCheckBox* box, QButtonGroup* group)
{
    m_governed.append({box, group});
    // Any governing box's toggle reapplies every governed pair.
    connect(box, &QCheckBox::toggled, this, &CExchangeSetDlg::ApplyGovernors);
}

void CExchangeSetDlg::ApplyGovernors()
{
    for (const auto& [box, group] : m_governed) {
        for (QAbstractButton* button : group->buttons())
            button->setEnabled(box->isChecked());
    }
}

void CExchangeSetDlg::SetIndex(QButtonGroup* group, int index)
{
    // An index with no button, such as 2, leaves the group's check as it was.
    if (QAbstractButton* button = group->button(index))
        button->setChecked(true);
}

int CExchangeSetDlg::Index(const QButtonGroup* group)
{
    // checkedId is -1 when no button is checked, so that case reads as index 0, the same as the
    // first radio.
    return qMax(0, group->checkedId());
}

void CExchangeSetDlg::showEvent(QShowEvent* event)
{
    // LoadFields runs on the first show only, so fields set between construction and that show
    // reach the controls, and later shows don't reload them.
    if (!m_bInitialised) {
        LoadFields();
        m_bInitialised = true;
    }
    CBMSkinDialog::showEvent(event);
    // Needed even after LoadFields: setChecked(false) on a box that is already unchecked emits no
    // toggled, so without this the governed radios would stay enabled.
    ApplyGovernors();
}

CImportSetDlg::CImportSetDlg(QWidget* parent)
    : CExchangeSetDlg(parent, 200, 127, QStringLiteral("Import setting"))
{
    m_pOnlyNew = AddCheck(IDC_ONLY_NEW, QStringLiteral("是否只导入新网址(&N)"), QRect(14, 38, 170, 10));
    m_pIgnore = AddCheck(IDC_IGNORE_DUPLICATES, QStringLiteral("忽略重复的网址(&I)"), QRect(14, 54, 170, 10));
    m_pScope = AddRadios(IDC_IGNORE_ALL, QStringLiteral("全局忽略(&A)"), QRect(28, 70, 150, 10),
                         IDC_IGNORE_LOCAL, QStringLiteral("局部忽略(&S)"), QRect(28, 84, 150, 10));
    // The scope radios are usable only while duplicates are ignored.
    Govern(m_pIgnore, m_pScope);
    AddButtons({40, 104}, {100, 104});
}

void CImportSetDlg::LoadFields()
{
    SetIndex(m_pScope, m_nIgnoreScope);
    m_pIgnore->setChecked(m_bIgnoreDuplicates);
    m_pOnlyNew->setChecked(m_bOnlyNew);
}

void CImportSetDlg::accept()
{
    m_nIgnoreScope = Index(m_pScope);
    m_bIgnoreDuplicates = m_pIgnore->isChecked();
    m_bOnlyNew = m_pOnlyNew->isChecked();
    CExchangeSetDlg::accept();
}

CExportSetDlg::CExportSetDlg(QWidget* parent)
    : CExchangeSetDlg(parent, 230, 160, QStringLiteral("Export setting"))
{
    m_pOverwrite =
        AddCheck(IDC_OVERWRITE_SAME, QStringLiteral("是否覆盖相同的网址(&E)"), QRect(14, 36, 200, 10));
    m_pOverwriteBy = AddRadios(IDC_BY_NAME, QStringLiteral("名称相同覆盖(&A)"), QRect(28, 50, 90, 10),
                               IDC_BY_ADDRESS, QStringLiteral("网址相同覆盖(&S)"), QRect(120, 50, 90, 10));
    m_pOnlyNew = AddCheck(IDC_ONLY_NEW, QStringLiteral("是否只导出新网址(&N)"), QRect(14, 66, 200, 10));
    auto* box = new QGroupBox(QStringLiteral("导出方式(&M)"), this);
    const CBMDialogUnits du(font());
    box->setGeometry(du.Rect(14, 82, 202, 46));
    // Puts the frame beneath its sibling controls so it doesn't cover the layout radios placed
    // inside it.
    box->lower();
    m_pLayout =
        AddRadios(IDC_SINGLE_DIRECTORY, QStringLiteral("导出到单个目录中(&P)"), QRect(24, 96, 180, 10),
                  IDC_TREE, QStringLiteral("导出到树形目录中(&T)"), QRect(24, 110, 180, 10));
    // Only the overwrite box governs a group; the layout radios are always enabled.
    Govern(m_pOverwrite, m_pOverwriteBy);
    AddButtons({55, 136}, {120, 136});
}

void CExportSetDlg::LoadFields()
{
    m_pOverwrite->setChecked(m_bOverwriteSame);
    m_pOnlyNew->setChecked(m_bOnlyNew);
    SetIndex(m_pLayout, m_nLayout);
    SetIndex(m_pOverwriteBy, m_nOverwriteBy);
}

void CExportSetDlg::accept()
{
    m_bOverwriteSame = m_pOverwrite->isChecked();
    m_bOnlyNew = m_pOnlyNew->isChecked();
    m_nLayout = Index(m_pLayout);
    m_nOverwriteBy = Index(m_pOverwriteBy);
    CExchangeSetDlg::accept();
}
