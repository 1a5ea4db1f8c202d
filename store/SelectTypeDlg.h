#pragma once
// Lets the user pick a folder of the current document file from a tree. A forbidden choice (the
// excluded folder, or the file root when it is refused) is answered with a message and the dialog
// stays open.

#include "foundation/ui/BMSkinDialog.h"

class CBMDBTreeCtrl;
class CNXDBConnect;
class QLabel;
class QPushButton;
class QTreeWidgetItem;

class CSelectTypeDlg final : public CBMSkinDialog
{
    Q_OBJECT
public:
    // Control ids of the dialog's template.
    enum Control
    {
        IDC_PATH = 1056,
        IDC_TREE = 1057
    };

    // The connection (none when the document is closed) is not owned and must outlive the dialog.
    explicit CSelectTypeDlg(CNXDBConnect* connection, QWidget* parent = nullptr);

    // In: the folder selected first; out, after OK: the chosen type_id, 0 for the file root.
    void SetChosenFolder(int typeId) { m_nChosenFolder = typeId; }
    int GetChosenFolder() const { return m_nChosenFolder; }
    // A type_id that may not be chosen; -1 leaves nothing out.
    void SetExcludedFolder(int typeId) { m_nExcludedFolder = typeId; }
    void SetRootForbidden(bool forbidden) { m_bRootForbidden = forbidden; }
    // Text of the file root item: the title of the file whose folders are shown.
    void SetRootCaption(const QString& caption) { m_strRootCaption = caption; }
    const QString& GetPathText() const { return m_strPathText; }

    CBMDBTreeCtrl* Tree() const { return m_pTree; }
    QLabel* PathLabel() const { return m_pPath; }
    QTreeWidgetItem* GetRootItem() const { return m_pRootItem; }

    // OK: refuses a forbidden choice and keeps the dialog open.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillTree();
    void OnSelectionChanged();
    void Refuse(const QString& text);

    QString m_strPathText;
    bool m_bRootForbidden = false;
    QString m_strRootCaption;
    int m_nExcludedFolder = -1;
    int m_nChosenFolder = 0;
    bool m_bFilled = false;
    CBMDBTreeCtrl* m_pTree = nullptr;       // child of the dialog
    QTreeWidgetItem* m_pRootItem = nullptr; // owned by the tree
    QLabel* m_pPath = nullptr;              // child of the dialog
    QPushButton* m_pOk = nullptr;           // child of the dialog
    QPushButton* m_pCancel = nullptr;       // child of the dialog
};
