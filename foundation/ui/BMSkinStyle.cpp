/*
 * Proxies Qt's Fusion style, giving the application the skin's palette and fixed metrics, and lets
 * flat-look controls draw over or instead of Fusion. Drawing calls look the widget up in the
 * CBMFlatLookHook instance, and DrawFlat hands the part to the control it finds. For replaced
 * parts the result decides whether Fusion draws at all; for the others Fusion draws first and the
 * control paints over it. Read-only multi-line edits are watched through an event filter so their
 * viewport background follows the flag. Flat scroll bars get their sub-control rectangles from
 * bmflat::FlatScrollGeometry, and standard icons are trimmed to small sizes.
 */
#include "foundation/ui/BMSkinStyle.h"

#include "foundation/ui/BMFlatLookHook.h"
#include "foundation/ui/BMFlatPaint.h"
#include "foundation/ui/BMHotTrack.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/ui/BMTabCtrl.h"

#include <QApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>
#include <QtMath>

namespace {

// Metrics in pixels that pixelMetric returns for every widget.
constexpr int kFrameWidth = 2;
constexpr int kScrollExtent = 16;
constexpr int kScrollSliderMin = 8;
constexpr int kCheckBoxSize = 13;
constexpr int kRadioSize = 12;
// The hot row: the selection colour, light enough to keep the text readable.
constexpr int kHotAlpha = 64;
// The largest icon the program shows, a box's; at a higher pixel ratio, that many times larger.
constexpr int kLargestIcon = 32;

// The flat part that takes the place of a primitive; -1 for none.
int ReplacedPart(QStyle::PrimitiveElement element)
{
    // Only these primitives are replaced outright; Fusion draws them only when no flat control
    // draws them.
    switch (element) {
    case QStyle::PE_IndicatorCheckBox:
        return int(CBMFlatPart::CheckBox);
    case QStyle::PE_IndicatorRadioButton:
        return int(CBMFlatPart::Radio);
    case QStyle::PE_PanelButtonCommand:
        return int(CBMFlatPart::Button);
    case QStyle::PE_PanelButtonTool:
        return int(CBMFlatPart::ToolButton);
    case QStyle::PE_FrameTabWidget:
        return int(CBMFlatPart::TabBody);
    default:
        return -1;
    }
}

} // namespace

// Fusion is created by name, and QProxyStyle takes ownership of it.
CBMSkinStyle::CBMSkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QPalette CBMSkinStyle::standardPalette() const
{
    // Puts the skin's roles over Fusion's standard palette.
    return CBMSkin::Palette(QProxyStyle::standardPalette());
}

void CBMSkinStyle::polish(QPalette& palette)
{
    // The application palette comes from the platform theme; the skin's roles go over it.
    QProxyStyle::polish(palette);
    // Fusion polishes first, so the skin's roles win over it.
    palette = CBMSkin::Palette(palette);
}

namespace {

// A multi-line edit paints its viewport with the viewport's background role: the face colour of
// its window while read-only, the white of editable fields otherwise.
bool FollowReadOnly(QObject* object)
{
    // Returns true only for QTextEdit and QPlainTextEdit. A read-only edit gets the Window role,
    // the grey 207 face under the skin palette.
    bool readOnly = false;
    QAbstractScrollArea* area = nullptr;
    if (auto* text = qobject_cast<QTextEdit*>(object)) {
        readOnly = text->isReadOnly();
        area = text;
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(object)) {
        readOnly = plain->isReadOnly();
        area = plain;
    }
    if (!area)
        return false;
    area->viewport()->setBackgroundRole(readOnly ? QPalette::Window : QPalette::Base);
    return true;
}

} // namespace

void CBMSkinStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // Only text edits get the filter, so eventFilter sees only their events.
    if (FollowReadOnly(widget))
        widget->installEventFilter(this);
}

void CBMSkinStyle::unpolish(QWidget* widget)
{
    // Undoes polish: the filter goes and the viewport returns to the Base role.
    if (qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) {
        widget->removeEventFilter(this);
        static_cast<QAbstractScrollArea*>(widget)->viewport()->setBackgroundRole(QPalette::Base);
    }
    QProxyStyle::unpolish(widget);
}

bool CBMSkinStyle::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends ReadOnlyChange when setReadOnly changes the flag. The event always goes on to the
    // base filter.
    if (event->type() == QEvent::ReadOnlyChange)
        FollowReadOnly(watched);
    return QProxyStyle::eventFilter(watched, event);
}

// Fixed sizes, for example 16 px scroll bars and 13 px check boxes; other metrics come from
// Fusion.
int CBMSkinStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_DefaultFrameWidth:
        return kFrameWidth;
    case PM_ScrollBarExtent:
        return kScrollExtent;
    case PM_ScrollBarSliderMin:
        return kScrollSliderMin;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return kCheckBoxSize;
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return kRadioSize;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

bool CBMSkinStyle::DrawFlat(int part, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    // Returns false for widgets with no registered flat control, so callers fall back to Fusion.
    const CBMFlatCtrl* ctrl = CBMFlatLookHook::GetInstance().Find(widget);
    if (!ctrl)
        return false;
    painter->save();
    // The control draws with antialiasing off, and save and restore give the caller back its
    // painter state.
    painter->setRenderHint(QPainter::Antialiasing, false);
    const bool drawn = ctrl->Draw({CBMFlatPart(part), option, painter, this, widget});
    painter->restore();
    return drawn;
}

void CBMSkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    switch (element) {
    case PE_PanelLineEdit:
        // The option is copied with Base set to the Window brush. Under the skin palette a
        // read-only field therefore looks grey unless its window's palette makes Window white.
        if (option->state & State_ReadOnly) {
            // Windows that want white read-only fields say so through their Window colour.
            QStyleOptionFrame frame;
            if (const auto* given = qstyleoption_cast<const QStyleOptionFrame*>(option))
                frame = *given;
            else
                frame.QStyleOption::operator=(*option);
            frame.palette.setBrush(QPalette::Base, option->palette.window());
            QProxyStyle::drawPrimitive(element, &frame, painter, widget);
        } else {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
        // The flat overlay runs whether or not a control is registered; DrawFlat ignores widgets
        // without one.
        DrawFlat(int(CBMFlatPart::LineEdit), option, painter, widget);
        return;
    case PE_PanelItemViewItem:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // The row under the mouse of a hot-tracking view, unless the selection shows there.
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            item && !(option->state & State_Selected) && kestro::hottrack::IsHot(widget, item->index)) {
            // Highlight at alpha 64 of 255 is about a quarter opacity over the row Fusion drew.
            QColor hot = option->palette.color(QPalette::Highlight);
            hot.setAlpha(kHotAlpha);
            painter->fillRect(option->rect, hot);
        }
        return;
    default:
        // When DrawFlat declines, the break leads to Fusion.
        if (const int part = ReplacedPart(element); part >= 0 && DrawFlat(part, option, painter, widget))
            return;
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void CBMSkinStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    switch (element) {
    case CE_ShapedFrame:
        QProxyStyle::drawControl(element, option, painter, widget);
        // The frame is drawn by Fusion first, then the flat control paints over it.
        DrawFlat(int(CBMFlatPart::Frame), option, painter, widget);
        return;
    case CE_HeaderSection:
        if (DrawFlat(int(CBMFlatPart::Header), option, painter, widget))
            return;
        break;
    case CE_TabBarTabShape:
        if (DrawFlat(int(CBMFlatPart::TabShape), option, painter, widget))
            return;
        break;
    case CE_TabBarTabLabel:
        // CBMTabCtrl labels are always drawn by the tab control, registered with the hook or not.
        if (const auto* tabs = qobject_cast<const CBMTabCtrl*>(widget)) {
            if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
                tabs->DrawItem(*painter, *tab);
                return;
            }
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void CBMSkinStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const
{
    // Complex controls are always drawn by Fusion first, and these four then get the flat overlay.
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    switch (control) {
    case CC_ComboBox:
        DrawFlat(int(CBMFlatPart::ComboBox), option, painter, widget);
        break;
    case CC_SpinBox:
        DrawFlat(int(CBMFlatPart::SpinBox), option, painter, widget);
        break;
    case CC_ScrollBar:
        DrawFlat(int(CBMFlatPart::ScrollBar), option, painter, widget);
        break;
    case CC_Slider:
        DrawFlat(int(CBMFlatPart::Slider), option, painter, widget);
        break;
    default:
        break;
    }
}

QRect CBMSkinStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                   const QWidget* widget) const
{
    const CBMFlatCtrl* ctrl = CBMFlatLookHook::GetInstance().Find(widget);
    // qobject_cast of a null control gives null, so unregistered widgets skip this branch.
    if (const auto* bar = qobject_cast<const CBMFlatScrollCtrl*>(ctrl); bar && control == CC_ScrollBar)
        return ScrollBarRect(option, sub, *bar);
    if (ctrl && control == CC_ComboBox && sub == SC_ComboBoxArrow) {
        // The arrow sits in the flat drop button.
        QRect button = option->rect.adjusted(2, 2, -2, -2);
        button.setLeft(button.right() + 1 - pixelMetric(PM_ScrollBarExtent, option, widget));
        return button;
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

QIcon CBMSkinStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // Fusion decodes each of its pictures when it makes the icon, up to 128 px (64 KB a picture),
    // and the program keeps some twenty of them for its whole run; it shows them at menu, toolbar
    // and box sizes only.
    const QIcon full = QProxyStyle::standardIcon(icon, option, widget);
    // At a pixel ratio of 1.5 the limit is 32 × 2 = 64 px.
    const int largest = kLargestIcon * qCeil(qApp->devicePixelRatio());
    QIcon kept;
    // Keeps only Normal-mode pixmaps that fit, for both states. When none fit, the full icon is
    // returned.
    for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
        for (const QSize& size : full.availableSizes(QIcon::Normal, state)) {
            if (size.width() <= largest && size.height() <= largest)
                kept.addPixmap(full.pixmap(size, QIcon::Normal, state), QIcon::Normal, state);
        }
    }
    return kept.isNull() ? full : kept;
}

QRect CBMSkinStyle::ScrollBarRect(const QStyleOptionComplex* option, SubControl sub,
                                  const CBMFlatScrollCtrl& ctrl) const
{
    // Metrics are asked for the control's window.
    const QWidget* widget = ctrl.Window();
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!bar)
        return QProxyStyle::subControlRect(CC_ScrollBar, option, sub, widget);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    bmflat::CBMScrollInfo info;
    info.length = horizontal ? bar->rect.width() : bar->rect.height();
    info.extent = pixelMetric(PM_ScrollBarExtent, option, widget);
    info.min = bar->minimum;
    // The last position the page reaches: minimum 0, maximum 90 and pageStep 10 give a range 0 to
    // 99 with a page of 10.
    info.max = bar->maximum + bar->pageStep - 1;
    info.page = bar->pageStep;
    info.pos = bar->sliderPosition;
    info.control = !ctrl.IsWindowBar();
    info.enabled = bar->state.testFlag(State_Enabled);
    const bmflat::CBMScrollGeometry geometry = bmflat::FlatScrollGeometry(info);

    // Positions run along the bar: the sub-line button is [0, a), the groove [a, length − a) and
    // the add-line button [length − a, length). The thumb position counts from the groove's start.
    const int a = geometry.arrow;
    const int thumbStart = a + geometry.thumbPos;
    const int thumbEnd = geometry.thumb ? thumbStart + geometry.thumbLen : thumbStart;
    int start = 0;
    int end = 0;
    switch (sub) {
    case SC_ScrollBarSubLine:
        end = a;
        break;
    case SC_ScrollBarAddLine:
        start = info.length - a;
        end = info.length;
        break;
    case SC_ScrollBarGroove:
        start = a;
        end = info.length - a;
        break;
    case SC_ScrollBarSlider:
        // Without a thumb the slider is empty. The sub-page then shrinks to nothing at a, and the
        // add-page covers the whole groove.
        if (!geometry.thumb)
            return {};
        start = thumbStart;
        end = thumbEnd;
        break;
    case SC_ScrollBarSubPage:
        start = a;
        end = geometry.thumb ? thumbStart : a;
        break;
    case SC_ScrollBarAddPage:
        start = geometry.thumb ? thumbEnd : a;
        end = info.length - a;
        break;
    default:
        return QProxyStyle::subControlRect(CC_ScrollBar, option, sub, widget);
    }
    const QRect along = horizontal ? QRect(start, 0, end - start, bar->rect.height())
                                   : QRect(0, start, bar->rect.width(), end - start);
    // The rectangle is moved to the bar's origin, then mirrored for right-to-left layouts.
    return visualRect(bar->direction, bar->rect, along.translated(bar->rect.topLeft()));
}
