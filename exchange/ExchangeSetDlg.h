#pragma once
// The import and export settings dialogs that the sync settings show. Their values are read back
// on OK; no exchange task uses them. In each, one check box enables the radio group it governs.

#include "foundation/ui/BMSkinDialog.h"

#include <QHash>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;

// What the two dialogs share: the controls by id, the OK and Cancel buttons, and the governing box.
class CExchangeSetDlg : public CBMSkinDialog
{
    Q_OBJECT
public:
    QAbstractButton* Button(int id) const { return m_controls.value(id, nullptr); }

protected:
    CExchangeSetDlg(QWidget* parent, int cx, int cy, const QString& caption);
    QCheckBox* AddCheck(int id, const QString& text, const QRect& units);
    // A radio group of two buttons, the first at index 0.
    QButtonGroup* AddRadios(int firstId, const QString& first, const QRect& firstUnits, int secondId,
                            const QString& second, const QRect& secondUnits);
    void AddButtons(const QPoint& ok, const QPoint& cancel);
    // The box enables the group while it is checked.
    void Govern(QCheckBox* box, QButtonGroup* group);
    static void SetIndex(QButtonGroup* group, int index);
    static int Index(const QButtonGroup* group);

    void showEvent(QShowEvent* event) override;
    // Fills the controls from the fields, when the dialog opens.
    virtual void LoadFields() = 0;

private:
    void ApplyGovernors();

    QHash<int, QAbstractButton*> m_controls; // children of the dialog
    QList<QPair<QCheckBox*, QButtonGroup*>> m_governed;
    bool m_bInitialised = false;
};

class CImportSetDlg final : public CExchangeSetDlg
{
    Q_OBJECT
public:
    enum Control
    {
        IDC_ONLY_NEW = 1042,
        IDC_IGNORE_DUPLICATES = 1043,
        IDC_IGNORE_ALL = 1117,
        IDC_IGNORE_LOCAL = 1118,
    };
    explicit CImportSetDlg(QWidget* parent = nullptr);

    int m_nIgnoreScope = 0;
    bool m_bIgnoreDuplicates = false;
    bool m_bOnlyNew = false;

public slots:
    void accept() override;

protected:
    void LoadFields() override;

private:
    QButtonGroup* m_pScope = nullptr;
    QCheckBox* m_pIgnore = nullptr;
    QCheckBox* m_pOnlyNew = nullptr;
};

class CExportSetDlg final : public CExchangeSetDlg
{
    Q_OBJECT
public:
    enum Control
    {
        IDC_ONLY_NEW = 1119,
        IDC_OVERWRITE_SAME = 1120,
        IDC_SINGLE_DIRECTORY = 1121,
        IDC_TREE = 1122,
        IDC_BY_NAME = 1125,
        IDC_BY_ADDRESS = 1126,
    };
    explicit CExportSetDlg(QWidget* parent = nullptr);

    bool m_bOverwriteSame = false;
    bool m_bOnlyNew = false;
    int m_nLayout = 0;
    int m_nOverwriteBy = 0;

public slots:
    void accept() override;

protected:
    void LoadFields() override;

private:
    QCheckBox* m_pOverwrite = nullptr;
    QCheckBox* m_pOnlyNew = nullptr;
    QButtonGroup* m_pLayout = nullptr;
    QButtonGroup* m_pOverwriteBy = nullptr;
};
