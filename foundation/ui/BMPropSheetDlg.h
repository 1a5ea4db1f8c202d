#pragma once
// Host of every property sheet: a skinned dialog around the sheet control with "&Save as
// Default", "&Ok", "&Cancel" and "&Help". A concrete sheet adds its pages in OnInitDialog and
// overrides the four hooks. OK lets every page apply, then ValidateAndCollect decides whether
// the sheet closes; the collected data has to be copied out there.

#include "foundation/ui/BMPropShtCtrl.h"
#include "foundation/ui/BMSkinDialog.h"

#include <QPushButton>

class CBMPropteryPage;

class CBMPropSheetDlg : public CBMSkinDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 8180;

    explicit CBMPropSheetDlg(QWidget* parent = nullptr);

    // Runs the sheet; Rejected without showing it when it cannot be built.
    int DoModal();

    void ShowSaveAsDefault(bool show);
    void ShowHelpButton(bool show);
    // The sheet takes the page.
    void AddPage(CBMPropteryPage* page);

    CBMPropShtCtrl& Sheet() { return m_sheet; }
    QPushButton& SaveAsDefaultButton() { return m_btnSaveAsDefault; }
    QPushButton& OkButton() { return m_btnOk; }
    QPushButton& CancelButton() { return m_btnCancel; }
    QPushButton& HelpButton() { return m_btnHelp; }

    void accept() override;
    void reject() override;

protected:
    virtual void SaveAsDefault() {}
    // False keeps the sheet open with its pages as they are.
    virtual bool ValidateAndCollect() { return true; }
    virtual bool CanCancel() { return true; }
    virtual void ShowHelp() {}

    // Sizes the host around the sheet and places the buttons; concrete sheets add their pages
    // first and call it. False when the sheet cannot be built.
    virtual bool OnInitDialog();
    void showEvent(QShowEvent* event) override;

private:
    bool EnsureInit();
    // The first control of the first page that takes the keyboard focus, or none.
    QWidget* FirstField() const;
    static void MoveBy(QPushButton& button, int dx);

    QPushButton m_btnSaveAsDefault;
    QPushButton m_btnCancel;
    QPushButton m_btnOk;
    QPushButton m_btnHelp;
    CBMPropShtCtrl m_sheet;
    bool m_bSaveAsDefaultShown = true;
    bool m_bHelpShown = false;
    bool m_bButtonsShifted = false;
    bool m_bInitDone = false;
    bool m_bInitOk = false;
    bool m_bFocusGiven = false;
};
