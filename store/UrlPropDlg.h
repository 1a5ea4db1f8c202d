#pragma once
// The bookmark property sheet: "Edit", "Add-on", "Advance" and "Actions" over a copy of the
// bookmark record. The caller fills m_data (and m_bEditExisting) before DoModal and reads m_data
// after Accepted; the sheet itself never writes to the document. "&Save as Default" stores the
// defaults of new bookmarks.

#include "foundation/ui/BMPropSheetDlg.h"
#include "store/UrlPropData.h"

class CPgUrlPropAction;
class CPgUrlPropAddon;
class CPgUrlPropAdvance;
class CPgUrlPropEdit;
class CSettingsStore;
class IFolderChooser;

class CUrlPropDlg final : public CBMPropSheetDlg
{
    Q_OBJECT
public:
    // The settings hold the defaults and the folders last browsed; not owned.
    explicit CUrlPropDlg(CSettingsStore& settings, QWidget* parent = nullptr);
    ~CUrlPropDlg() override;

    // Not owned; must outlive the sheet. Without one the folder button does nothing.
    void SetFolderChooser(IFolderChooser* chooser) { m_pChooser = chooser; }

    // The saved defaults into m_data; the folder and the rest stay.
    void LoadDefaults();

    // The pages, once the sheet is built (shown or run).
    CPgUrlPropEdit* EditPage() const { return m_pEdit; }
    CPgUrlPropAddon* AddonPage() const { return m_pAddon; }
    CPgUrlPropAdvance* AdvancePage() const { return m_pAdvance; }
    CPgUrlPropAction* ActionPage() const { return m_pAction; }

    bool m_bEditExisting = false; // false: a new bookmark, which starts from the defaults
    UrlPropData m_data;

protected:
    bool OnInitDialog() override;
    void SaveAsDefault() override;
    bool ValidateAndCollect() override;

private:
    void FillPages();
    // The pages' values over a copy of m_data.
    UrlPropData CollectPages() const;

    CSettingsStore& m_settings;
    IFolderChooser* m_pChooser = nullptr; // not owned
    CPgUrlPropEdit* m_pEdit = nullptr;    // owned by the sheet control
    CPgUrlPropAddon* m_pAddon = nullptr;
    CPgUrlPropAdvance* m_pAdvance = nullptr;
    CPgUrlPropAction* m_pAction = nullptr;
};
