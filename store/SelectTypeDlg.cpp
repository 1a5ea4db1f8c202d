/*
 * Folder picker dialog. The constructor lays out a path label and a database tree in dialog units.
 * The tree is filled on the first show, selection changes copy the selected path into the label
 * and into m_strPathText, and accept checks the choice before closing. Callers set the chosen
 * folder, exclusion, root caption and root rule before showing, because FillTree reads the caption
 * and preselects the chosen folder.
 */
#include "store/SelectTypeDlg.h"

#include "foundation/ui/BMDBTreeCtrl.h"
#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/util/MessageBox.h"

#include <QLabel>
#include <QPushButton>

CSelectTypeDlg::CSelectTypeDlg(CNXDBConnect* connection, QWidget* parent) : CBMSkinDialog(parent)
{
    SetCaptionText(QStringLiteral("Select folder"));
    CBMSkin::ApplyFace(this);
    const CBMDialogUnits units(font());
    // Rectangles are given in font-based dialog units and converted to pixels, so the layout
    // scales with the dialog font.
    auto Units = [&units](int x, int y, int cx, int cy) { return units.Rect(x, y, cx, cy); };
    resize(units.Size(242, 233));
    m_pPath = new QLabel(QStringLiteral("文件名称\\类型名称"), this);
    m_pPath->setProperty("controlId", IDC_PATH);
    m_pPath->setGeometry(Units(12, 42, 216, 8));
    m_pTree = new CBMDBTreeCtrl(connection, this);
    m_pTree->setProperty("controlId", IDC_TREE);
    m_pTree->setGeometry(Units(12, 56, 217, 145));
    AddOkCancelButtons({126, 208}, {181, 208}, &m_pOk, &m_pCancel);
    connect(m_pTree, &QTreeWidget::itemSelectionChanged, this, &CSelectTypeDlg::OnSelectionChanged);
}

void CSelectTypeDlg::showEvent(QShowEvent* event)
{
    // The flag keeps a second show from adding another root item and loading the table again.
    if (!m_bFilled) {
        m_bFilled = true;
        FillTree();
    }
    CBMSkinDialog::showEvent(event);
}

void CSelectTypeDlg::FillTree()
{
    // The root item carries data 0 and stands for the file root. LoadTree hangs the rows whose
    // parent_id is 0 beneath it.
    m_pRootItem = new QTreeWidgetItem(m_pTree);
    m_pRootItem->setText(0, m_strRootCaption);
    m_pTree->SetItemImage(m_pRootItem, CBMDBTreeCtrl::IMAGE_ROOT, CBMDBTreeCtrl::IMAGE_ROOT_SELECTED);
    CBMDBTreeCtrl::SetItemData(m_pRootItem, 0);
    m_pRootItem->setExpanded(true);
    // A failed load only warns; the dialog stays open with just the root.
    if (!m_pTree->LoadTree(QStringLiteral("kt_type"), QStringLiteral("type_id"), QStringLiteral("parent_id"),
                           QStringLiteral("type_name"), 0, m_pRootItem))
        ShowMessageBox(QStringLiteral("Failed to read data from file"), QString(), QMessageBox::Warning);
    // With nothing loaded this is the root, which the user may still choose.
    m_pTree->SelectItemByData(m_nChosenFolder);
    m_pTree->setFocus();
}

void CSelectTypeDlg::OnSelectionChanged()
{
    m_strPathText = m_pTree->GetSelectedPath();
    m_pPath->setText(m_strPathText);
}

void CSelectTypeDlg::Refuse(const QString& text)
{
    ShowMessageBox(text, QStringLiteral("warning"), QMessageBox::Information);
}

void CSelectTypeDlg::accept()
{
    QTreeWidgetItem* selected = m_pTree->GetSelectedItem();
    // With nothing selected the root is made current, so a second OK has something to check.
    if (!selected) {
        Refuse(QStringLiteral("Please select a folder!"));
        if (m_pRootItem)
            m_pTree->setCurrentItem(m_pRootItem);
        return;
    }
    int chosen = CBMDBTreeCtrl::GetItemData(selected);
    // Excluded is checked before the root rule. For example, if excluded is 5 and folder 5 is
    // picked, the dialog refuses and stays open. The default of -1 matches no folder.
    if (chosen == m_nExcludedFolder) {
        Refuse(QStringLiteral("The destination folder can not be self, please select other folder!"));
        return;
    }
    if (selected == m_pRootItem) {
        if (m_bRootForbidden) {
            Refuse(
                QStringLiteral("The destination folder can no be root folder, please select other folder!"));
            return;
        }
        // Choosing the root always yields 0, whatever data the item holds.
        chosen = 0;
    }
    // This is only written on an accepted choice, so after Cancel the getter still returns the
    // preset.
    m_nChosenFolder = chosen;
    CBMSkinDialog::accept();
}
