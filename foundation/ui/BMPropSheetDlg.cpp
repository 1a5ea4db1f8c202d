/*
 * Hosts a property sheet in a skinned dialog. The constructor sizes the buttons in dialog units,
 * wires OK and Cancel to accept and reject and the other two to virtual hooks. EnsureInit runs
 * OnInitDialog once, from DoModal before exec or from the first showEvent; a failure returns
 * Rejected or closes the dialog. OnInitDialog sizes the dialog around the sheet, centres it on the
 * owner's window and places the buttons along the bottom. ShowHelpButton then slides OK and Cancel
 * right by their own widths while Help is hidden.
 */
#include "foundation/ui/BMPropSheetDlg.h"

#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMPropteryPage.h"
#include "foundation/ui/BMSkin.h"

#include <QShowEvent>

namespace {

void SetUpButton(QPushButton& button, int bitmapId, const QSize& size)
{
    button.setIcon(CBMSkinBitmaps::Get(bitmapId));
    button.setIconSize(QSize(16, 16));
    button.resize(size);
}

} // namespace

CBMPropSheetDlg::CBMPropSheetDlg(QWidget* parent)
    : CBMSkinDialog(parent), m_btnSaveAsDefault(tr("&Save as Default"), this),
      m_btnCancel(tr("&Cancel"), this), m_btnOk(tr("&Ok"), this), m_btnHelp(tr("&Help"), this), m_sheet(this)
{
    // Sizes follow the dialog's font, so a 50 by 14 unit button grows with a larger font.
    const CBMDialogUnits units(font());
    const QSize button = units.Size(50, 14);
    SetUpButton(m_btnSaveAsDefault, 149, units.Size(81, 14));
    SetUpButton(m_btnOk, 150, button);
    SetUpButton(m_btnCancel, 151, button);
    SetUpButton(m_btnHelp, 152, button);
    m_btnOk.setDefault(true);
    connect(&m_btnOk, &QPushButton::clicked, this, &CBMPropSheetDlg::accept);
    connect(&m_btnCancel, &QPushButton::clicked, this, &CBMPropSheetDlg::reject);
    connect(&m_btnSaveAsDefault, &QPushButton::clicked, this, [this] { SaveAsDefault(); });
    connect(&m_btnHelp, &QPushButton::clicked, this, [this] { ShowHelp(); });
}

int CBMPropSheetDlg::DoModal()
{
    if (!EnsureInit())
        return Rejected;
    return exec();
}

bool CBMPropSheetDlg::EnsureInit()
{
    // The result is stored, so a failed init is not retried on a later show or DoModal.
    if (!m_bInitDone) {
        m_bInitDone = true;
        m_bInitOk = OnInitDialog();
    }
    return m_bInitOk;
}

void CBMPropSheetDlg::AddPage(CBMPropteryPage* page)
{
    m_sheet.AddPage(page);
}

bool CBMPropSheetDlg::OnInitDialog()
{
    // A 400 by 300 sheet gives a 420 by 385 dialog with the buttons at y 347.
    const QSize sheet = m_sheet.sizeHint().expandedTo(m_sheet.minimumSizeHint());
    const int cx = sheet.width() + 20;
    const int cy = sheet.height() + 85;
    resize(cx, cy);
    LayoutSkin(cx, cy);
    m_sheet.setGeometry(QRect(QPoint(7, 45), sheet));
    if (QWidget* owner = parentWidget())
        move(owner->window()->frameGeometry().center() - QPoint(cx / 2, cy / 2));

    const int y = cy - 38;
    const int b = m_btnOk.width();
    m_btnSaveAsDefault.move(17, y);
    ShowSaveAsDefault(false);
    // With 75-pixel buttons and cx 420, OK starts at 168, Cancel at 248 and Help at 328, each 5
    // pixels apart.
    m_btnOk.move(cx - 3 * (b + 9), y);
    m_btnCancel.move(cx - 2 * b - 22, y);
    m_btnHelp.move(cx - b - 17, y);
    return true;
}

void CBMPropSheetDlg::ShowSaveAsDefault(bool show)
{
    m_bSaveAsDefaultShown = show;
    m_btnSaveAsDefault.setVisible(show);
}

void CBMPropSheetDlg::MoveBy(QPushButton& button, int dx)
{
    button.move(button.x() + dx, button.y());
}

void CBMPropSheetDlg::ShowHelpButton(bool show)
{
    m_bHelpShown = show;
    m_btnHelp.setVisible(show);
    // The flag keeps the buttons from creeping on every show.
    if (show == !m_bButtonsShifted)
        return;
    const int direction = show ? -1 : 1;
    MoveBy(m_btnCancel, direction * m_btnCancel.width());
    MoveBy(m_btnOk, direction * m_btnOk.width());
    m_bButtonsShifted = !show;
}

void CBMPropSheetDlg::showEvent(QShowEvent* event)
{
    if (!EnsureInit()) {
        // Queued, so the dialog is closed after this show event has returned rather than inside
        // it.
        QMetaObject::invokeMethod(
            this, [this] { QDialog::done(Rejected); }, Qt::QueuedConnection);
        return;
    }
    CBMSkinDialog::showEvent(event);
    ShowHelpButton(m_bHelpShown);
    // Once: a sheet shown again keeps the field the user left.
    if (!m_bFocusGiven) {
        m_bFocusGiven = true;
        if (QWidget* field = FirstField())
            field->setFocus(Qt::TabFocusReason);
    }
}

QWidget* CBMPropSheetDlg::FirstField() const
{
    QWidget* page = m_sheet.widget(0);
    if (!page)
        return nullptr;
    // The page's own tab order; it ends where the chain leaves the page.
    for (QWidget* w = page->nextInFocusChain(); w && w != page && page->isAncestorOf(w);
         w = w->nextInFocusChain()) {
        // A control counts only if it takes Tab focus, is enabled and would be visible with its
        // page.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page))
            return w;
    }
    return nullptr;
}

void CBMPropSheetDlg::accept()
{
    // Pages apply before validation, so what they applied stays even when ValidateAndCollect keeps
    // the sheet open.
    m_sheet.PressApply();
    if (ValidateAndCollect())
        CBMSkinDialog::accept();
}

void CBMPropSheetDlg::reject()
{
    if (CanCancel())
        CBMSkinDialog::reject();
}
