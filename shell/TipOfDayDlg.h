#pragma once
// "Tip of the day": one tip of the tips file at a time, "&Next" for the next one, and "&Show tips
// at startup", which "&Exit" keeps. Built only when it is shown.

#include "foundation/ui/BMSkinDialog.h"

#include <memory>

class CSettingsStore;
class CTipReader;
class QCheckBox;
class QPushButton;

class CTipOfDayDlg final : public CBMSkinDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 8191;
    enum Control
    {
        IDC_FRAME = 5522,
        IDC_STARTUP = 5523,
        IDC_NEXT = 5524,
    };

    // tipsFile: an existing file to read; by default the one beside the program. settings must
    // outlive the dialog.
    explicit CTipOfDayDlg(CSettingsStore& settings, QWidget* parent = nullptr, const QString& tipsFile = {});
    ~CTipOfDayDlg() override;

    // Whether the start-up shows the tips: "Tip"/"StartUp" is 0.
    static bool ShowsAtStartup(const CSettingsStore& settings);

    QString TitleText() const { return m_strTitle; }
    QString TipText() const { return m_strTip; }
    QCheckBox* StartupCheck() const { return m_pStartup; }
    QPushButton* NextButton() const { return m_pNext; }

    void ShowNextTip();
    // "&Exit": keeps the check box in "StartUp", then closes.
    void accept() override;

private:
    CSettingsStore& m_settings;
    std::unique_ptr<CTipReader> m_reader;
    QString m_strTitle;
    QString m_strTip;
    QWidget* m_pPanel = nullptr; // children of the dialog
    QCheckBox* m_pStartup = nullptr;
    QPushButton* m_pNext = nullptr;
};
