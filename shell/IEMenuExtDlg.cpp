/*
 * Shows the subkeys of the browser's MenuExt registry key by name in a sorted list, with buttons
 * to refresh, delete and close. The constructor fills the list once. RefreshList reads the names
 * again from the registry each time, and DeleteSelected asks first, deletes through the same
 * registry object and removes the row only when the delete succeeds.
 */
#include "shell/IEMenuExtDlg.h"

#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/util/BMRegistry.h"
#include "foundation/util/MessageBox.h"
#include "store/PropPageControls.h"

#include <QListWidget>
#include <QPushButton>
#include <QStyle>

const QString CIEMenuExtDlg::kMenuExtKey =
    QStringLiteral("Software\\Microsoft\\Internet Explorer\\MenuExt\\");

CIEMenuExtDlg::CIEMenuExtDlg(CBMRegistry& registry, QWidget* parent)
    : CBMSkinDialog(parent), m_registry(registry)
{
    SetCaptionText(QStringLiteral("IE popup menu"));
    CBMSkin::ApplyFace(this);
    const CBMDialogUnits units(font());
    resize(units.Size(230, 150));
    m_pList = new QListWidget(this);
    m_pList->setProperty(kestro::pages::kControlId, int(IDC_LIST));
    m_pList->setSortingEnabled(true);
    m_pList->setGeometry(units.Rect(10, 30, 150, 110));
    QPushButton* refresh = kestro::pages::MakeButton(this, IDC_REFRESH, QStringLiteral("&Refresh"));
    refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    refresh->setGeometry(units.Rect(170, 30, 50, 16));
    m_pDelete = kestro::pages::MakeButton(this, IDC_DELETE, QStringLiteral("&Delete"));
    m_pDelete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_pDelete->setGeometry(units.Rect(170, 52, 50, 16));
    QPushButton* exit = kestro::pages::MakeButton(this, 2, QStringLiteral("&Exit"));
    exit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    exit->setGeometry(units.Rect(170, 124, 50, 16));
    // Enter closes the dialog rather than deleting an entry.
    exit->setDefault(true);
    connect(refresh, &QPushButton::clicked, this, &CIEMenuExtDlg::RefreshList);
    connect(m_pDelete, &QPushButton::clicked, this, &CIEMenuExtDlg::DeleteSelected);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Runs last, because it needs m_pList to exist.
    RefreshList();
}

int CIEMenuExtDlg::RefreshList()
{
    QStringList names;
    m_registry.EnumSubKeys(kMenuExtKey, names);
    // Clearing first keeps repeated refreshes from listing names twice; the sorting shows them
    // alphabetically whatever order the registry gives.
    m_pList->clear();
    m_pList->addItems(names);
    return static_cast<int>(names.size());
}

bool CIEMenuExtDlg::DeleteSelected()
{
    QListWidgetItem* item = m_pList->currentItem();
    // A list can have a current item that is not selected, for example after a control-click
    // deselects it, so both are checked.
    if (!item || !item->isSelected())
        return false;
    // The row's own text names the key, whatever order the list shows.
    const QString name = item->text();
    if (ShowMessageBox(QStringLiteral("Delete \"%1\" from the browser's context menu?").arg(name),
                       QStringLiteral("warning"), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    if (!m_registry.DeleteKey(kMenuExtKey, name)) {
        ShowMessageBox(QStringLiteral("\"%1\" could not be deleted.").arg(name), QString(),
                       QMessageBox::Warning);
        return false;
    }
    // takeItem only unlinks the row from the list, so the delete is what frees it.
    delete m_pList->takeItem(m_pList->row(item));
    return true;
}
