/*
 * Each CBMFlatCtrl watches one widget through an event filter. It packs hover, small height, focus
 * and read-only into a state word and repaints the widget only when that word changes. Each
 * subclass's Draw paints one CBMFlatPart from a CBMFlatPaint (painter, style option, style,
 * widget) using the helpers of BMFlatPaint, and returns false for any part it does not draw.
 * Scroll bars inside a scroll area ask CBMFlatLookHook for their view's control and go hot with
 * it. The destructor removes the control from the hook.
 */
#include "foundation/ui/BMFlatCtrl.h"

#include "foundation/ui/BMFlatLookHook.h"
#include "foundation/ui/BMFlatPaint.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>

using namespace bmflat;

namespace {

// Controls less than 30 px high get the Small bit; for example, a height of 24 sets it.
constexpr int kSmallHeight = 30;

bool Enabled(const CBMFlatPaint& paint)
{
    // Reads the style option's state, not the widget's, so the painting follows what the style was
    // asked to draw.
    return paint.option->state.testFlag(QStyle::State_Enabled);
}

bmflat::CBMPlainLook PlainLook(const CBMFlatCtrl& ctrl, const CBMFlatPaint& paint)
{
    const unsigned short state = ctrl.GetState();
    return {ctrl.IsHot(), (state & CBMFlatCtrl::Small) != 0, Enabled(paint),
            (state & CBMFlatCtrl::ReadOnly) != 0};
}

// The drop-down button is a square as wide as a scroll bar, set inside a 2 px margin. Example: a
// 100 px wide rect with s = 16 gives right = 97 and left = 82, so the button is 16 px wide.
void DrawCombo(const CBMFlatCtrl& ctrl, const CBMFlatPaint& paint)
{
    const QRect rect = paint.option->rect;
    const QPalette& palette = paint.option->palette;
    PlainFrame(*paint.painter, rect, palette, PlainLook(ctrl, paint));
    const int s = paint.style->pixelMetric(QStyle::PM_ScrollBarExtent, paint.option, paint.widget);
    QRect button = rect.adjusted(2, 2, -2, -2);
    button.setLeft(button.right() + 1 - s);
    if (Enabled(paint))
        RaisedBox(*paint.painter, button, palette, ctrl.IsHot());
    else
        Frame2(*paint.painter, button, palette, QPalette::Button, QPalette::Button, QPalette::Button,
               QPalette::Button);
}

// The panel of push-like buttons: default, checked, or plain; deeper shades when hot.
void DrawPushPanel(const CBMFlatPaint& paint, bool hot, bool isDefault)
{
    const QStyleOption& option = *paint.option;
    // Hovering swaps each shade for a deeper one.
    const QPalette::ColorRole d1 = hot ? QPalette::Shadow : QPalette::Dark;
    const QPalette::ColorRole d2 = hot ? QPalette::Midlight : QPalette::Button;
    const QPalette::ColorRole d3 = hot ? QPalette::Dark : QPalette::Button;
    paint.painter->fillRect(option.rect, option.palette.button());
    // An enabled default button gets the three-ring frame even while pressed or checked; the
    // pressed look is tested only after it.
    if (isDefault && Enabled(paint)) {
        Frame3(*paint.painter, option.rect, option.palette,
               {QPalette::Shadow, QPalette::Shadow, QPalette::Light, d1, d2, d3});
    } else if (option.state & (QStyle::State_On | QStyle::State_Sunken)) {
        // A checked or pressed button uses a sunken two-ring frame, dark on the outside.
        Frame2(*paint.painter, option.rect, option.palette, d1, QPalette::Light, d3, d2);
    } else {
        Frame3(*paint.painter, option.rect, option.palette,
               {QPalette::Light, d1, d2, d3, QPalette::Button, QPalette::Button});
    }
}

} // namespace

CBMFlatCtrl::CBMFlatCtrl(QWidget* control) : QObject(control), m_pWindow(control)
{
    control->installEventFilter(this);
    // The mouse may already be over the widget before the filter is installed, and then no Enter
    // event arrives.
    m_bUnderMouse = control->underMouse();
}

CBMFlatCtrl::~CBMFlatCtrl()
{
    // Removes this control from the hook so the hook keeps no pointer to a destroyed control.
    CBMFlatLookHook::GetInstance().ForgetControl(this);
}

void CBMFlatCtrl::UpdateState()
{
    if (!m_pWindow)
        return;
    unsigned short state = 0;
    // The window system never makes a disabled control hot.
    if (m_bUnderMouse && m_pWindow->isEnabled())
        state |= Hot;
    // Height is checked on every update, and Resize events trigger one.
    if (m_pWindow->height() < kSmallHeight)
        state |= Small;
    if (HasFocus())
        state |= Focused;
    if (IsReadOnly())
        state |= ReadOnly;
    // Only a change of state repaints, so repeated events cost nothing.
    if (state == m_nState)
        return;
    m_nState = state;
    Repaint();
}

bool CBMFlatCtrl::HasFocus() const
{
    // Returns false once the watched widget is gone.
    return m_pWindow && m_pWindow->hasFocus();
}

void CBMFlatCtrl::Repaint()
{
    // An update of the widget alone does not repaint the scroll bars of a scroll area, which are
    // separate widgets.
    m_pWindow->update();
    // A view's own scroll bars go hot with it.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_pWindow.data())) {
        area->verticalScrollBar()->update();
        area->horizontalScrollBar()->update();
    }
}

bool CBMFlatCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pWindow) {
        switch (event->type()) {
        case QEvent::Enter:
            m_bUnderMouse = true;
            UpdateState();
            break;
        case QEvent::Leave:
            m_bUnderMouse = false;
            UpdateState();
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Resize:
        // ReadOnlyChange refreshes the ReadOnly bit that the subclasses' IsReadOnly reports.
        case QEvent::ReadOnlyChange:
        case QEvent::EnabledChange:
            UpdateState();
            break;
        default:
            break;
        }
    }
    // Events are never consumed; the widget still gets every one.
    return QObject::eventFilter(watched, event);
}

bool CBMFlatCtrl::Draw(const CBMFlatPaint& paint) const
{
    // The base control draws only a plain frame.
    if (paint.part != CBMFlatPart::Frame)
        return false;
    PlainFrame(*paint.painter, paint.option->rect, paint.option->palette, PlainLook(*this, paint));
    return true;
}

bool CBMFlatButton::Draw(const CBMFlatPaint& paint) const
{
    if (paint.part != CBMFlatPart::Button)
        return false;
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(paint.option);
    // An option that is not a button option is treated as not being a default button.
    DrawPushPanel(paint, IsHot(), button && button->features.testFlag(QStyleOptionButton::DefaultButton));
    return true;
}

bool CBMFlatCheckBox::Draw(const CBMFlatPaint& paint) const
{
    if (paint.part != CBMFlatPart::CheckBox)
        return false;
    const QStyleOption& option = *paint.option;
    // The box is always 13 × 13 at the option's top-left corner, whatever the option's size.
    const QRect box(option.rect.topLeft(), QSize(13, 13));
    const bool enabled = Enabled(paint);
    const bool indeterminate = option.state.testFlag(QStyle::State_NoChange);
    QPainter& painter = *paint.painter;
    // The fill stays 2 px inside the box so the two-ring frame is not painted over.
    painter.fillRect(box.adjusted(2, 2, -2, -2),
                     option.palette.color(enabled ? QPalette::Base : QPalette::Button));
    if (IsHot()) {
        Frame2(painter, box, option.palette, QPalette::Shadow, QPalette::Light, QPalette::Dark,
               QPalette::Button);
    } else if (!enabled) {
        Frame2(painter, box, option.palette, QPalette::Dark, QPalette::Light, QPalette::Button,
               QPalette::Button);
    } else {
        const QPalette::ColorRole inner = indeterminate ? QPalette::Light : QPalette::Base;
        Frame2(painter, box, option.palette, QPalette::Dark, QPalette::Light, inner, inner);
    }
    if (option.state & (QStyle::State_On | QStyle::State_NoChange)) {
        // A tick of one-pixel steps, grey for the third state.
        const QColor mark = option.palette.color(indeterminate || !enabled ? QPalette::Dark : QPalette::Text);
        for (int i = 0; i < 7; ++i) {
            // Seven columns, each 3 px tall. For i = 0..2 the tops are at 5, 6, 7 (going down);
            // for i = 3..6 they are at 6, 5, 4, 3 (going up). This gives a tick from x = 3 to x =
            // 9 inside the box.
            const int y = i < 3 ? 5 + i : 9 - i;
            painter.fillRect(QRect(box.left() + 3 + i, box.top() + y, 1, 3), mark);
        }
    }
    return true;
}

bool CBMFlatRadio::Draw(const CBMFlatPaint& paint) const
{
    if (paint.part != CBMFlatPart::Radio)
        return false;
    const QStyleOption& option = *paint.option;
    const QPoint origin = option.rect.topLeft();
    const bool enabled = Enabled(paint);
    QPainter& painter = *paint.painter;
    const QColor inside = option.palette.color(enabled ? QPalette::Base : QPalette::Button);
    // Two overlapping rectangles fill an 8 × 8 area with its corners cut, to fit the round rim.
    painter.fillRect(QRect(origin + QPoint(3, 2), QSize(6, 8)), inside);
    painter.fillRect(QRect(origin + QPoint(2, 3), QSize(8, 6)), inside);
    RadioRim(painter, origin, option.palette, IsHot(), enabled);
    if (option.state & QStyle::State_On) {
        const QColor dot = option.palette.color(enabled ? QPalette::Text : QPalette::Dark);
        // The dot is drawn the same way: a 4 × 4 cross without corners.
        painter.fillRect(QRect(origin + QPoint(5, 4), QSize(2, 4)), dot);
        painter.fillRect(QRect(origin + QPoint(4, 5), QSize(4, 2)), dot);
    }
    return true;
}

bool CBMFlatEdit::Draw(const CBMFlatPaint& paint) const
{
    if (paint.part != CBMFlatPart::LineEdit)
        return false;
    PlainFrame(*paint.painter, paint.option->rect, paint.option->palette, PlainLook(*this, paint));
    return true;
}

bool CBMFlatEdit::IsReadOnly() const
{
    // Any widget other than a QLineEdit counts as not read-only.
    const auto* edit = qobject_cast<const QLineEdit*>(Window());
    return edit && edit->isReadOnly();
}

bool CBMFlatCombo::Draw(const CBMFlatPaint& paint) const
{
    if (paint.part != CBMFlatPart::ComboBox)
        return false;
    DrawCombo(*this, paint);
    return true;
}

bool CBMFlatCombo::HasFocus() const
{
    const auto* combo = qobject_cast<const QComboBox*>(Window());
    // An editable combo's focus sits in its line edit, not in the combo itself.
    return CBMFlatCtrl::HasFocus() || (combo && combo->lineEdit() && combo->lineEdit()->hasFocus());
}

bool CBMFlatSpin::Draw(const CBMFlatPaint& paint) const
{
    // A ComboBox part is painted just as CBMFlatCombo paints it.
    if (paint.part == CBMFlatPart::ComboBox) {
        DrawCombo(*this, paint);
        return true;
    }
    if (paint.part != CBMFlatPart::SpinBox)
        return false;
    PlainFrame(*paint.painter, paint.option->rect, paint.option->palette, PlainLook(*this, paint));
    const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(paint.option);
    // Without buttons, only the frame is drawn.
    if (!spin || spin->buttonSymbols == QAbstractSpinBox::NoButtons)
        return true;
    const bool hot = IsHot() && Enabled(paint);
    for (QStyle::SubControl half : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
        const QRect rect = paint.style->subControlRect(QStyle::CC_SpinBox, spin, half, paint.widget);
        RaisedBox(*paint.painter, rect, paint.option->palette, hot);
    }
    return true;
}

bool CBMFlatSpin::HasFocus() const
{
    // Focus anywhere inside the spin box, such as in its line edit, counts as focus.
    return CBMFlatCtrl::HasFocus() || (Window() && Window()->isAncestorOf(QApplication::focusWidget()));
}

bool CBMFlatSpin::IsReadOnly() const
{
    const auto* spin = qobject_cast<const QAbstractSpinBox*>(Window());
    return spin && spin->isReadOnly();
}

bool CBMFlatScrollCtrl::IsWindowBar() const
{
    // A scroll area keeps its bars in containers of its own.
    const QWidget* container = Window() ? Window()->parentWidget() : nullptr;
    // The bar belongs to a scroll area when its parent, the container, has that scroll area as its
    // own parent.
    return container && qobject_cast<const QAbstractScrollArea*>(container->parentWidget());
}

bool CBMFlatScrollCtrl::Draw(const CBMFlatPaint& paint) const
{
    if (paint.part != CBMFlatPart::ScrollBar)
        return false;
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(paint.option);
    if (!bar)
        return false;
    bool hot = IsHot();
    if (IsWindowBar()) {
        const CBMFlatCtrl* view =
            CBMFlatLookHook::GetInstance().Find(Window()->parentWidget()->parentWidget());
        // This matches Repaint, which updates a view's bars when the view's hot state changes.
        hot = hot || (view && view->IsHot());
    }
    for (QStyle::SubControl part :
         {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSlider}) {
        const QRect rect = paint.style->subControlRect(QStyle::CC_ScrollBar, bar, part, paint.widget);
        // Parts the style gives no valid rectangle for are skipped.
        if (rect.isValid())
            RaisedBox(*paint.painter, rect, paint.option->palette, hot);
    }
    return true;
}

bool CBMFlatTrackBar::Draw(const CBMFlatPaint& paint) const
{
    if (paint.part != CBMFlatPart::Slider)
        return false;
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(paint.option);
    if (!slider)
        return false;
    const QPalette& palette = paint.option->palette;
    const bool hot = IsHot();
    const QRect channel =
        paint.style->subControlRect(QStyle::CC_Slider, slider, QStyle::SC_SliderGroove, paint.widget);
    // Hovering deepens the inner ring of the groove.
    Frame2(*paint.painter, channel, palette, QPalette::Dark, QPalette::Light,
           hot ? QPalette::Shadow : QPalette::Button, hot ? QPalette::Midlight : QPalette::Button);
    const QRect thumb =
        paint.style->subControlRect(QStyle::CC_Slider, slider, QStyle::SC_SliderHandle, paint.widget);
    // The thumb is filled first so that ItemBox only draws its edges over the fill.
    paint.painter->fillRect(thumb, palette.button());
    ItemBox(*paint.painter, thumb, palette, hot);
    return true;
}

CBMFlatHeader::CBMFlatHeader(QWidget* control) : CBMFlatCtrl(control)
{
    // The header follows the section under the mouse itself.
    control->setAttribute(Qt::WA_Hover);
    // Qt's header view is a scroll area and may receive the mouse through its viewport, so hover
    // tracking is turned on there as well.
    if (auto* view = qobject_cast<QAbstractScrollArea*>(control))
        view->viewport()->setAttribute(Qt::WA_Hover);
}

bool CBMFlatHeader::Draw(const CBMFlatPaint& paint) const
{
    if (paint.part != CBMFlatPart::Header)
        return false;
    const QStyleOption& option = *paint.option;
    paint.painter->fillRect(option.rect, option.palette.button());
    ItemBox(*paint.painter, option.rect, option.palette,
            option.state.testFlag(QStyle::State_MouseOver) && Enabled(paint));
    return true;
}

bool CBMFlatToolBar::Draw(const CBMFlatPaint& paint) const
{
    if (paint.part != CBMFlatPart::ToolButton)
        return false;
    const QStyleOption& option = *paint.option;
    const bool checked = option.state & (QStyle::State_On | QStyle::State_Sunken);
    const bool hot = IsHot() && Enabled(paint);
    QPainter& painter = *paint.painter;
    painter.fillRect(option.rect, option.palette.button());
    // A checked button under the mouse sinks deeper than a checked one alone; an unchecked one
    // gets the item box, raised when hot.
    if (checked && hot)
        Frame2(painter, option.rect, option.palette, QPalette::Shadow, QPalette::Light, QPalette::Dark,
               QPalette::Dark);
    else if (checked)
        Frame2(painter, option.rect, option.palette, QPalette::Dark, QPalette::Light, QPalette::Button,
               QPalette::Button);
    else
        ItemBox(painter, option.rect, option.palette, hot);
    return true;
}

CBMFlatTab::CBMFlatTab(QWidget* control) : CBMFlatCtrl(control)
{
    // Hover tracking makes tab shapes arrive with State_MouseOver for the tab under the mouse.
    control->setAttribute(Qt::WA_Hover);
}

bool CBMFlatTab::Draw(const CBMFlatPaint& paint) const
{
    const QStyleOption& option = *paint.option;
    QPainter& painter = *paint.painter;
    if (paint.part == CBMFlatPart::TabBody) {
        // The body is framed by two rings: an outer light/dark ring and an inner ring in the
        // button colour.
        painter.fillRect(option.rect, option.palette.window());
        Outline(painter, option.rect, option.palette.color(QPalette::Light),
                option.palette.color(QPalette::Dark));
        Outline(painter, option.rect.adjusted(1, 1, -1, -1), option.palette.color(QPalette::Button),
                option.palette.color(QPalette::Button));
        return true;
    }
    if (paint.part != CBMFlatPart::TabShape)
        return false;
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(paint.option);
    if (!tab)
        return false;
    const bool north = tab->shape == QTabBar::RoundedNorth || tab->shape == QTabBar::TriangularNorth;
    const bool south = tab->shape == QTabBar::RoundedSouth || tab->shape == QTabBar::TriangularSouth;
    // Only tabs along the top or bottom are drawn; vertical tabs return false.
    if (!north && !south)
        return false;
    QRect rect = option.rect;
    // The selected tab stands 2 pixels out from the others.
    if (!option.state.testFlag(QStyle::State_Selected))
        rect.adjust(0, north ? 2 : 0, 0, south ? -2 : 0);
    const bool hot = option.state.testFlag(QStyle::State_MouseOver) && Enabled(paint);
    const QColor outerLight = option.palette.color(QPalette::Light);
    const QColor innerLight = option.palette.color(hot ? QPalette::Midlight : QPalette::Button);
    const QColor outerDark = option.palette.color(hot ? QPalette::Shadow : QPalette::Dark);
    const QColor innerDark = option.palette.color(hot ? QPalette::Dark : QPalette::Button);
    painter.fillRect(rect, option.palette.button());
    for (int i = 0; i < 2; ++i) {
        const QColor& light = i == 0 ? outerLight : innerLight;
        const QColor& dark = i == 0 ? outerDark : innerDark;
        // The inner ring is inset 1 px on three sides. The side facing the body is not inset, so
        // both rings run out to it.
        const QRect r = rect.adjusted(i, north ? i : 0, -i, south ? -i : 0);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), light);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), dark);
        // North tabs get a light top edge one pixel short, leaving the top-right pixel to the dark
        // right column. South tabs get a dark bottom edge instead. The side toward the body stays
        // open.
        if (north)
            painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), light);
        else
            painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dark);
    }
    return true;
}
