#pragma once
// The clipboard monitor's setting of one document file: whether it is on, and the folder that
// receives the captured addresses. The caller fills the members, runs the dialog and reads them
// back after OK; a folder is required whether the monitor is being switched on or off.

#include "foundation/ui/BMSkinDialog.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CMonitorSetDlg final : public CBMSkinDialog
{
    Q_OBJECT
public:
    enum Control
    {
        IDC_ENABLE = 1145,
        IDC_FOLDER = 1146,
        IDC_BROWSE = 1147
    };
    // The folder chooser over the file's folders, preset to *folderId; true after its OK, with
    // the chosen folder's type_id and path.
    using Browse = std::function<bool(int* folderId, QString* path)>;

    explicit CMonitorSetDlg(QWidget* parent = nullptr);

    void SetBrowse(Browse browse) { m_browse = std::move(browse); }
    // Browse (1147): the chooser, whose choice the dialog then shows.
    void OnBrowse();
    // OK: refuses a missing folder with a message and stays open.
    void accept() override;

    QCheckBox* EnableBox() const { return m_pEnable; }
    QLineEdit* FolderEdit() const { return m_pFolder; }
    QPushButton* BrowseButton() const { return m_pBrowse; }
    QLabel* NoteLabel() const { return m_pNote; }

    bool m_bEnableMonitor = false;
    QString m_strFolderPath;
    int m_nFolderId = -1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Browse m_browse;
    bool m_bInitialized = false;
    QCheckBox* m_pEnable = nullptr;   // child of the dialog
    QLineEdit* m_pFolder = nullptr;   // child of the dialog
    QPushButton* m_pBrowse = nullptr; // child of the dialog
    QLabel* m_pNote = nullptr;        // child of the dialog; shown where copies elsewhere go unseen
};
