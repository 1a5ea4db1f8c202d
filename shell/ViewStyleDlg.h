#pragma once
// "View style": the colours and behaviour of the folder tree and the URL list. OK saves them and
// has them applied at once; Cancel leaves everything as it was.

#include "foundation/ui/BMSkinDialog.h"
#include "shell/ViewStyle.h"

#include <QToolButton>

#include <functional>

class QCheckBox;

// A colour picker: the button shows its colour; its menu offers the default colour and the
// colour dialog.
class CColorPickerButton final : public QToolButton
{
    Q_OBJECT
public:
    explicit CColorPickerButton(QWidget* parent = nullptr);

    QColor Color() const { return m_colour; }
    void SetColor(const QColor& colour);
    QColor DefaultColor() const { return m_default; }
    void SetDefaultColor(const QColor& colour) { m_default = colour; }
    // The "Default" entry of the menu.
    void ChooseDefault() { SetColor(m_default); }

private:
    void ChooseOther();

    QColor m_colour;
    QColor m_default;
};

class CViewStyleDlg final : public CBMSkinDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 8204;
    enum Control
    {
        IDC_TW_MOUSE_TRACK = 1042,
        IDC_TW_AUTO_EXP_COL = 1043,
        IDC_UW_BOLD_TEXT = 1047,
        IDC_TW_BACK = 1153,
        IDC_TW_TEXT = 1154,
        IDC_UW_BACK = 1155,
        IDC_UW_TEXT = 1156,
    };
    using Apply = std::function<void()>;

    // apply: shows the saved style in the views. settings must outlive the dialog.
    CViewStyleDlg(CSettingsStore& settings, Apply apply, QWidget* parent = nullptr);

    QCheckBox* Check(int id) const;
    CColorPickerButton* Picker(int id) const;
    void accept() override;

private:
    void LoadStyle();
    void SaveStyle();

    CSettingsStore& m_settings;
    Apply m_apply;
    SViewStyle m_style;
};
