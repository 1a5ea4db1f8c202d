#pragma once
// The URL sync sheet: when to keep the document's folders in step with browsers' bookmark
// collections, and the list of sync entries. It only shows settings: nothing is loaded into it,
// nothing it shows is kept, and no sync runs. Every sheet opens with the defaults.

#include "foundation/ui/BMPropSheetDlg.h"
#include "foundation/ui/BMPropteryPage.h"
#include "foundation/ui/BMSkinDialog.h"

class CBMListCtrl;
class QCheckBox;
class QComboBox;
class QPushButton;

class CPgSynPropSetting final : public CBMPropteryPage
{
    Q_OBJECT
public:
    enum Control
    {
        IDC_SETTINGS_GROUP = 1099,
        IDC_ON_OPEN = 1042,
        IDC_ON_CLOSE = 1043,
        IDC_AUTO_GROUP = 1100,
        IDC_AUTO = 1095,
        IDC_INTERVAL = 1044,
    };
    explicit CPgSynPropSetting(QWidget* parent = nullptr);

    // The controls from the fields.
    void Load();

    int m_nSyncOnOpen = 0;
    int m_nSyncOnClose = 0;
    int m_nAutoSync = 0;
    int m_nInterval = -1; // the index of the minutes chosen; -1 none

private:
    QCheckBox* m_pOnOpen = nullptr;
    QCheckBox* m_pOnClose = nullptr;
    QCheckBox* m_pAuto = nullptr;
    QComboBox* m_pInterval = nullptr;
};

class CPgSynPropList final : public CBMPropteryPage
{
    Q_OBJECT
public:
    enum Control
    {
        IDC_LIST = 1096,
        IDC_FILTER_GROUP = 1098,
        IDC_FILTER_IE = 1069,
        IDC_FILTER_NC = 1070,
        IDC_FILTER_OA = 1071,
        IDC_SYNC_ALL = 1097,
        IDC_SYNC_SELECTED = 1099,
        IDC_ADD = 1100,
        IDC_MODIFY = 1101,
        IDC_DELETE = 1102,
    };
    explicit CPgSynPropList(QWidget* parent = nullptr);

    void Load();
    CBMListCtrl* List() const { return m_pList; }
    QPushButton* Button(int id) const;

    int m_nFilterIE = 0;
    int m_nFilterNC = 0;
    int m_nFilterOA = 0;

private:
    void AddEntry();
    void SyncSelected();

    CBMListCtrl* m_pList = nullptr;
    QCheckBox* m_pFilters[3] = {};
};

// One sync entry: browser, outside directory, folder, import and export. Nothing of it is kept.
class CSynItemDlg final : public CBMSkinDialog
{
    Q_OBJECT
public:
    enum Control
    {
        IDC_BROWSER = 1043,
        IDC_DIRECTORY = 1112,
        IDC_FOLDER = 1028,
        IDC_BROWSE_DIRECTORY = 1061,
        IDC_BROWSE_FOLDER = 1062,
        IDC_IMPORT = 1042,
        IDC_EXPORT = 1044,
        IDC_IMPORT_SETTINGS = 1063,
        IDC_EXPORT_SETTINGS = 1114,
    };
    explicit CSynItemDlg(QWidget* parent = nullptr);

    QWidget* Control(int id) const;
};

class CSynPropDlg final : public CBMPropSheetDlg
{
    Q_OBJECT
public:
    explicit CSynPropDlg(QWidget* parent = nullptr);

    CPgSynPropSetting* SettingPage() const { return m_pSetting; }
    CPgSynPropList* ListPage() const { return m_pList; }

protected:
    bool OnInitDialog() override;
    void SaveAsDefault() override {}
    bool ValidateAndCollect() override { return true; }
    bool CanCancel() override { return true; }
    void ShowHelp() override {}

private:
    CPgSynPropSetting* m_pSetting = nullptr; // owned by the sheet control
    CPgSynPropList* m_pList = nullptr;
};
