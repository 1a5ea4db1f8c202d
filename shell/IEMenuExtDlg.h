#pragma once
// "IE popup menu": the entries of the browser's context menu, one subkey each in the registry of
// other programs, listed by name; a chosen one is deleted after a question.

#include "foundation/ui/BMSkinDialog.h"

class CBMRegistry;
class QListWidget;
class QPushButton;

class CIEMenuExtDlg final : public CBMSkinDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 8190;
    enum Control
    {
        IDC_DELETE = 1086,
        IDC_REFRESH = 1087,
        IDC_LIST = 1089,
    };
    static const QString kMenuExtKey;

    // registry must outlive the dialog.
    explicit CIEMenuExtDlg(CBMRegistry& registry, QWidget* parent = nullptr);

    // Lists the entries again; their number.
    int RefreshList();
    // Deletes the selected entry when the user agrees; a failed delete is said and keeps its row.
    bool DeleteSelected();

    QListWidget* List() const { return m_pList; }
    QPushButton* DeleteButton() const { return m_pDelete; }

private:
    CBMRegistry& m_registry;
    QListWidget* m_pList = nullptr; // children of the dialog
    QPushButton* m_pDelete = nullptr;
};
