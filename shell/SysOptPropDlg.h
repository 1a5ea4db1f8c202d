#pragma once
// The "Options" sheet: General, Browser and Proxy server. It loads every option, and on OK
// checks them, then saves them; nothing is read from it afterwards.

#include "foundation/ui/BMPropSheetDlg.h"
#include "shell/SystemOptions.h"

class CPgSysOptPropBrowse;
class CPgSysOptPropGeneral;
class CPgSysOptPropProxy;

class CSysOptPropDlg final : public CBMPropSheetDlg
{
    Q_OBJECT
public:
    // options must outlive the sheet.
    explicit CSysOptPropDlg(CSystemOptions& options, QWidget* parent = nullptr);

    CPgSysOptPropGeneral* GeneralPage() const { return m_pGeneral; }
    CPgSysOptPropBrowse* BrowsePage() const { return m_pBrowse; }
    CPgSysOptPropProxy* ProxyPage() const { return m_pProxy; }

protected:
    bool OnInitDialog() override;
    bool ValidateAndCollect() override;

private:
    void LoadOptions();
    // The values of the pages over the loaded ones.
    SSystemOptions Collect() const;
    bool ValidateOptions(const SSystemOptions& options);
    void SaveOptions(const SSystemOptions& options);

    CSystemOptions& m_options;
    SSystemOptions m_loaded;
    CPgSysOptPropGeneral* m_pGeneral = nullptr; // owned by the sheet control
    CPgSysOptPropBrowse* m_pBrowse = nullptr;
    CPgSysOptPropProxy* m_pProxy = nullptr;
};
