#pragma once
// The exchange commands' chooser of the file or directory to read or write: a path edit with a
// browse button, and for the shortcut-tree import an "Include subdirectory" box. OK takes only a
// path that can be used: one that names something (a source that exists, a destination whose
// directory exists), so that no export writes into the file system's root.

#include "foundation/ui/BMSkinDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CSelDirDlg final : public CBMSkinDialog
{
    Q_OBJECT
public:
    enum Control
    {
        IDC_OK = 1,
        IDC_CANCEL = 2,
        IDC_INCLUDE_SUBDIR = 1042,
        IDC_LABEL = 1121,
        IDC_BROWSE = 1122,
        IDC_PATH = 1123,
        IDC_SETTINGS = 1124,
    };

    explicit CSelDirDlg(QWidget* parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();
    // The filter of the file dialog: "name (pattern)", or the pattern alone.
    QString FilterText() const;

    QLineEdit* PathEdit() const { return m_pPath; }
    QCheckBox* IncludeSubdirBox() const { return m_pIncludeSubdir; }
    QLabel* Label() const { return m_pLabel; }
    QPushButton* BrowseButton() const { return m_pBrowse; }
    QPushButton* OkButton() const { return m_pOk; }

    // Set before the dialog is shown; read after OK.
    bool m_bIncludeSubdir = false;
    QString m_strPath;
    bool m_bExportMode = true;
    bool m_bBrowseForFolder = true;
    bool m_bShowIncludeSubdir = false;
    QString m_strFilter = QStringLiteral("*.*");
    QString m_strFilterName; // shown before the pattern when set

    // What the settings button would collect; nothing reads them.
    int m_nImportOnlyNew = 0;
    int m_nImportIgnoreDuplicates = 0;
    int m_nImportIgnoreScope = 0;
    int m_nExportOverwriteSame = 0;
    int m_nExportOnlyNew = 0;
    int m_nExportLayout = 0;
    int m_nExportOverwriteBy = 0;

    // Why a path can not be taken; empty when it can.
    static QString CheckPath(const QString& path, bool exportMode, bool folder);

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnBrowse();
    void OnSettings();

    bool m_bInitialised = false;
    QLabel* m_pLabel = nullptr; // children of the dialog
    QLineEdit* m_pPath = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QPushButton* m_pSettings = nullptr;
    QCheckBox* m_pIncludeSubdir = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
