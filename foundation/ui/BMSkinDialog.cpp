/*
 * Frames a frameless dialog with skin pieces and keeps them laid out, switched and painted. The
 * constructor registers the pieces in paint order. The first show runs CreateSkin, which fills the
 * captions' text, repaints on the main window's title changes, lays the pieces out and shows the
 * active set. Resizes lay the pieces out again, and activation changes swap the active and
 * inactive caption pieces. Left presses become caption actions, and done sets the window effects
 * to closing around the base close; the effects also hear the dialog's non-spontaneous shows and
 * hides.
 */
#include "foundation/ui/BMSkinDialog.h"

#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

CBMSkinDialog::CBMSkinDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    CBMSkin::ApplyFace(this);
    // Creation order is paint order: corners and system pieces lie over the caption and borders.
    m_pieces.Add(1002, 141);
    m_pieces.Add(1013, 142);
    m_pieces.Add(1003, 134);
    m_pieces.Add(1006, 139);
    // Control id 134 holds the bottom border, which LayoutSkin pins to the bottom edge.
    m_pieces.Add(134, 132);
    m_pieces.Add(1000, 143);
    m_pieces.Add(1223, 144);
    m_pieces.Add(1001, 145);
    m_pieces.Add(1014, 146);
    m_pieces.Add(1005, 135);
    m_pieces.Add(1007, 140);
    m_pieces.Add(1011, 133);
    m_pieces.Add(1010, 136);
    // Control id 1010 carries both the maximise and the restore bitmap, so Move and Show act on
    // the pair. Restore is added later and paints over maximise wherever both are shown.
    m_pieces.Add(1010, 138);
    m_pieces.Add(1009, 137);
}

const QString& CBMSkinDialog::SetCaptionText(const QString& text)
{
    m_strCaptionText = text;
    return m_strCaptionText;
}

// The offsets follow the drawn sizes: right border 13 wide, bottom pieces 12 high, right caption
// end 94 wide, buttons 18 apart. For a 400x300 dialog the right border sits at x 387, the bottom
// corners at y 288, and close, maximise and minimise at x 377, 359 and 341.
int CBMSkinDialog::LayoutSkin(int cx, int cy)
{
    m_pieces.Move(1002, {0, 0});
    m_pieces.Move(1013, {0, 0});
    m_pieces.Move(1003, {0, 0});
    m_pieces.Move(1006, {cx - 13, 0});
    m_pieces.Move(134, {0, cy - 12});
    m_pieces.Move(1000, {0, 0});
    m_pieces.Move(1223, {0, 0});
    m_pieces.Move(1001, {cx - 94, 0});
    m_pieces.Move(1014, {cx - 94, 0});
    m_pieces.Move(1005, {0, cy - 12});
    m_pieces.Move(1007, {cx - 13, cy - 12});
    m_pieces.Move(1011, {cx - 23, 5});
    m_pieces.Move(1010, {cx - 41, 5});
    m_pieces.Move(1009, {cx - 59, 5});

    m_captionActive.m_strText = m_strCaptionText;
    // For cx 400 this gives QRect(50, 5, 280, 38).
    m_captionActive.m_rcDrag = RectFromEdges(50, 5, cx - 70, 43);

    // The system pieces are decoration: a skinned dialog closes through its own buttons and keys.
    m_pieces.Show(1010, windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    m_pieces.Show(1009, windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    m_pieces.Show(1011, false);
    update();
    // Always returns 0.
    return 0;
}

void CBMSkinDialog::ShowActiveParts(bool active)
{
    // The inactive caption pieces (1223, 1013, 1014) and the active ones (1000, 1002, 1001) are
    // always shown opposite to each other.
    m_pieces.Show(1223, !active);
    m_pieces.Show(1013, !active);
    m_pieces.Show(1014, !active);
    m_pieces.Show(1000, active);
    m_pieces.Show(1002, active);
    m_pieces.Show(1001, active);
    update();
}

void CBMSkinDialog::CreateSkin()
{
    m_captionActive.m_nMode = CBMCaptionStatic::kDialogMode;
    m_captionActive.m_strText = m_strCaptionText;
    m_captionInactive.m_strText = m_strCaptionText;
    // m_mainWindow is a QPointer, so once the main window is destroyed it reads null and
    // paintEvent passes an empty title.
    m_mainWindow = MainWindow();
    if (m_mainWindow)
        connect(m_mainWindow, &QWidget::windowTitleChanged, this, qOverload<>(&QWidget::update));
    LayoutSkin(width(), height());
    // Starts with the active set; changeEvent corrects it at the next activation change.
    ShowActiveParts(true);
    // The flag limits CreateSkin to the first show, so showing the dialog again adds no second
    // title connection.
    m_bCreated = true;
}

QWidget* CBMSkinDialog::MainWindow() const
{
    return parentWidget() ? parentWidget()->window() : nullptr;
}

void CBMSkinDialog::showEvent(QShowEvent* event)
{
    if (!m_bCreated)
        CreateSkin();
    QDialog::showEvent(event);
    // Only shows that Qt makes on request reach the effects; spontaneous ones from the window
    // system do not.
    if (!event->spontaneous())
        m_effects.Shown(*this);
}

void CBMSkinDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        m_effects.Hidden(*this);
}

void CBMSkinDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CBMCaptionStatic::PaintSkin(painter, m_pieces, m_captionActive, m_captionInactive,
                                m_mainWindow ? m_mainWindow->windowTitle() : QString());
}

void CBMSkinDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayoutSkin(width(), height());
}

void CBMSkinDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        ShowActiveParts(isActiveWindow());
}

void CBMSkinDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Presses are measured from the top-left of caption piece 1002, which LayoutSkin places at
        // 0,0.
        const QPoint p = event->position().toPoint() - m_pieces.Rect(1002).topLeft();
        for (CBMCaptionAction action : m_captionActive.PressActions(p, isMaximized()))
            CBMCaptionStatic::Apply(action, this);
    }
    // The base handler still gets the press after any caption action.
    QDialog::mousePressEvent(event);
}

void CBMSkinDialog::done(int result)
{
    // The effects see closing as true for the whole of the base close, including the hide event it
    // causes.
    m_effects.SetClosing(true);
    QDialog::done(result);
    m_effects.SetClosing(false);
}

void CBMSkinDialog::AddOkCancelButtons(const QPoint& ok, const QPoint& cancel, QPushButton** okButton,
                                       QPushButton** cancelButton)
{
    // Template values are in dialog units of the dialog's font; each button is 50 by 14 units.
    const CBMDialogUnits units(font());
    auto* okPush = new QPushButton(QIcon(CBMSkinBitmaps::Get(150)), QStringLiteral("&Ok"), this);
    okPush->setGeometry(units.Rect(ok.x(), ok.y(), 50, 14));
    // As the default button, OK is the one Enter presses.
    okPush->setDefault(true);
    auto* cancelPush = new QPushButton(QIcon(CBMSkinBitmaps::Get(151)), QStringLiteral("&Cancel"), this);
    cancelPush->setGeometry(units.Rect(cancel.x(), cancel.y(), 50, 14));
    connect(okPush, &QPushButton::clicked, this, &CBMSkinDialog::accept);
    connect(cancelPush, &QPushButton::clicked, this, &CBMSkinDialog::reject);
    // Either out-pointer may be null when the caller does not need that button.
    if (okButton)
        *okButton = okPush;
    if (cancelButton)
        *cancelButton = cancelPush;
}
