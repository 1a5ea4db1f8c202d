/*
 * Builds the view-style sheet: two group boxes of check boxes and colour pickers, each control
 * found later by the id stored on it. LoadStyle fills the controls from the "KTViewStyle" values
 * and the application palette, keeping the loaded style. SaveStyle copies the controls over that
 * kept style and writes it, and accept() then calls the apply callback. A CColorPickerButton shows
 * its colour as an icon and offers a Default choice and a colour dialog from a drop-down menu.
 */
#include "shell/ViewStyleDlg.h"

#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"
#include "store/PropPageControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>

CColorPickerButton::CColorPickerButton(QWidget* parent) : QToolButton(parent)
{
    // A click opens the menu at once; the button has no action of its own.
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Default"), this, &CColorPickerButton::ChooseDefault);
    menu->addAction(QStringLiteral("More Colors..."), this, &CColorPickerButton::ChooseOther);
    setMenu(menu);
    // Black only until the dialog's LoadStyle sets the real colour.
    SetColor(Qt::black);
}

void CColorPickerButton::SetColor(const QColor& colour)
{
    m_colour = colour;
    QPixmap swatch(36, 12);
    swatch.fill(colour);
    QPainter painter(&swatch);
    painter.setPen(Qt::gray);
    // Inset by one pixel on the right and bottom so the grey border falls on the swatch's last
    // column and row; painting ends before the pixmap is used as the icon.
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    painter.end();
    setIcon(swatch);
    setIconSize(swatch.size());
}

void CColorPickerButton::ChooseOther()
{
    // getColor returns an invalid colour on Cancel, which leaves the current colour unchanged.
    const QColor colour = QColorDialog::getColor(m_colour, this);
    if (colour.isValid())
        SetColor(colour);
}

CViewStyleDlg::CViewStyleDlg(CSettingsStore& settings, Apply apply, QWidget* parent)
    : CBMSkinDialog(parent), m_settings(settings), m_apply(std::move(apply))
{
    SetCaptionText(QStringLiteral("View style"));
    CBMSkin::ApplyFace(this);
    const CBMDialogUnits units(font());
    resize(units.Size(250, 150));
    // Stacks rows 14 dialog units apart from y 14, and an id of 0 skips a check box. The folder
    // group gets hot-tracking at 14, expanding at 28 and pickers at 42 and 56. The URL-list group
    // gets one check box at 14 and pickers at 28 and 42.
    const auto group = [&](const QString& title, const QRect& rect, int trackId, int expandId, int textId,
                           int backId) {
        auto* box = new QGroupBox(title, this);
        box->setGeometry(rect);
        int y = 14;
        for (const auto& [id, text] : {std::pair{trackId, QStringLiteral("&Mouse hottrack")},
                                       std::pair{expandId, QStringLiteral("&Auto-expand/Auto-collapse")}}) {
            if (id == 0)
                continue;
            QCheckBox* check = kestro::pages::MakeCheck(box, id, text);
            check->setGeometry(units.Rect(8, y, 104, 12));
            y += 14;
        }
        for (const auto& [id, text] : {std::pair{textId, QStringLiteral("Font color")},
                                       std::pair{backId, QStringLiteral("Back color")}}) {
            auto* picker = new CColorPickerButton(box);
            // Set by hand because the picker is not made through kestro::pages; Picker(id) finds
            // it through this property.
            picker->setProperty(kestro::pages::kControlId, id);
            picker->setGeometry(units.Rect(62, y, 44, 12));
            auto* label = new QLabel(text, box);
            // Two units lower and two shorter than the 12-unit picker, level with it.
            label->setGeometry(units.Rect(8, y + 2, 50, 10));
            y += 14;
        }
    };
    group(QStringLiteral("\"&Folder\" window"), units.Rect(7, 28, 115, 90), IDC_TW_MOUSE_TRACK,
          IDC_TW_AUTO_EXP_COL, IDC_TW_TEXT, IDC_TW_BACK);
    // The bold-text id goes in the hot-tracking slot, so it is made with that slot's label and
    // renamed just below.
    group(QStringLiteral("\"&URL List\" window"), units.Rect(128, 28, 115, 90), IDC_UW_BOLD_TEXT, 0,
          IDC_UW_TEXT, IDC_UW_BACK);
    // Must come after group() has created the check box.
    Check(IDC_UW_BOLD_TEXT)->setText(QStringLiteral("&Bold font on columns"));
    AddOkCancelButtons({137, 126}, {192, 126});
    // Needs every control built above, since it reaches them by id.
    LoadStyle();
}

QCheckBox* CViewStyleDlg::Check(int id) const
{
    return kestro::pages::FindControl<QCheckBox>(this, id);
}

CColorPickerButton* CViewStyleDlg::Picker(int id) const
{
    return kestro::pages::FindControl<CColorPickerButton>(this, id);
}

void CViewStyleDlg::LoadStyle()
{
    // One palette serves both the loaded defaults and the pickers' Default choice, so the two
    // agree.
    const QPalette palette = QApplication::palette();
    // Kept whole so that SaveStyle can write back the values this sheet has no control for.
    m_style = SViewStyle::Load(m_settings, palette);
    Check(IDC_TW_MOUSE_TRACK)->setChecked(m_style.twMouseTrack != 0);
    Check(IDC_TW_AUTO_EXP_COL)->setChecked(m_style.twAutoExpCol != 0);
    Check(IDC_UW_BOLD_TEXT)->setChecked(m_style.uwBoldText != 0);
    const struct
    {
        int id;
        QColor colour;
        bool back;
    } pickers[] = {{IDC_TW_TEXT, m_style.twText, false},
                   {IDC_TW_BACK, m_style.twBack, true},
                   {IDC_UW_TEXT, m_style.uwText, false},
                   {IDC_UW_BACK, m_style.uwBack, true}};
    for (const auto& p : pickers) {
        Picker(p.id)->SetColor(p.colour);
        // A back colour's default is the palette's background, never the text colour.
        Picker(p.id)->SetDefaultColor(palette.color(p.back ? QPalette::Base : QPalette::Text));
    }
}

void CViewStyleDlg::SaveStyle()
{
    SViewStyle style = m_style; // the values without a control stay as they were
    style.twMouseTrack = Check(IDC_TW_MOUSE_TRACK)->isChecked() ? 1 : 0;
    style.twAutoExpCol = Check(IDC_TW_AUTO_EXP_COL)->isChecked() ? 1 : 0;
    style.uwBoldText = Check(IDC_UW_BOLD_TEXT)->isChecked() ? 1 : 0;
    style.twText = Picker(IDC_TW_TEXT)->Color();
    style.twBack = Picker(IDC_TW_BACK)->Color();
    style.uwText = Picker(IDC_UW_TEXT)->Color();
    style.uwBack = Picker(IDC_UW_BACK)->Color();
    style.Save(m_settings);
}

void CViewStyleDlg::accept()
{
    // The picture's box and path are not shown, so a stored "use a picture" without a path is no
    // reason to refuse: the user could not mend it here.
    SaveStyle();
    // The callback runs only after the values are written, and is skipped when empty.
    if (m_apply)
        m_apply();
    CBMSkinDialog::accept();
}
