/*
 * Gives the controls of dialogs the flat look through one application-wide hook. Once installed as
 * the application's event filter, it reacts to the first Show of a dialog or marked pane. It
 * attaches the CBMFlatCtrl subclass that KindOf picks to each of that dialog's own controls, plus
 * a CBMFlatDialog owned by the dialog, and a child polished later inside a known dialog is
 * attached the same way. Two hashes map each widget to its object, and CBMFlatDialog's destructor
 * calls ForgetDialog so a deleted dialog drops out of the lookup. Focus changes make the attached
 * controls around the old and new focus widgets read their state again.
 */
#include "foundation/ui/BMFlatLookHook.h"

#include "foundation/ui/BMSkinStyle.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

namespace {

// Plain gets the base class, which has no kind of its own; None gives nullptr, which
// SubclassControl takes as leaving the control to the style.
std::unique_ptr<CBMFlatCtrl> MakeCtrl(CBMFlatKind kind, QWidget* control)
{
    switch (kind) {
    case CBMFlatKind::Plain:
        return std::make_unique<CBMFlatCtrl>(control);
    case CBMFlatKind::Button:
        return std::make_unique<CBMFlatButton>(control);
    case CBMFlatKind::CheckBox:
        return std::make_unique<CBMFlatCheckBox>(control);
    case CBMFlatKind::Radio:
        return std::make_unique<CBMFlatRadio>(control);
    case CBMFlatKind::Combo:
        return std::make_unique<CBMFlatCombo>(control);
    case CBMFlatKind::Edit:
        return std::make_unique<CBMFlatEdit>(control);
    case CBMFlatKind::DateTime:
        return std::make_unique<CBMFlatDateTime>(control);
    case CBMFlatKind::Spin:
        return std::make_unique<CBMFlatSpin>(control);
    case CBMFlatKind::ScrollCtrl:
        return std::make_unique<CBMFlatScrollCtrl>(control);
    case CBMFlatKind::TrackBar:
        return std::make_unique<CBMFlatTrackBar>(control);
    case CBMFlatKind::Header:
        return std::make_unique<CBMFlatHeader>(control);
    case CBMFlatKind::ToolBar:
        return std::make_unique<CBMFlatToolBar>(control);
    case CBMFlatKind::Tab:
        return std::make_unique<CBMFlatTab>(control);
    case CBMFlatKind::None:
        break;
    }
    return nullptr;
}

bool InsideEditor(const QWidget* edit)
{
    // The combo or spin box around a line edit draws the frame.
    const QWidget* parent = edit->parentWidget();
    return qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent);
}

} // namespace

// The dialog is the QObject parent, so Qt deletes this object with the dialog, and Window reads
// the dialog back from that parent.
CBMFlatDialog::CBMFlatDialog(QWidget* dialog) : QObject(dialog) {}

CBMFlatDialog::~CBMFlatDialog()
{
    // Keeps FindDialog and ProcessDialog from seeing a dialog whose object is gone.
    CBMFlatLookHook::GetInstance().ForgetDialog(this);
}

QWidget* CBMFlatDialog::Window() const
{
    return qobject_cast<QWidget*>(parent());
}

CBMFlatLookHook& CBMFlatLookHook::GetInstance()
{
    static CBMFlatLookHook hook;
    return hook;
}

void CBMFlatLookHook::Install(int mode)
{
    // The mode is stored on every call, so a second Install only changes the mode.
    m_nMode = mode;
    if (m_bInstalled)
        return;
    // A skin style already set is kept; Uninstall leaves the style in place.
    if (!qobject_cast<CBMSkinStyle*>(QApplication::style()))
        QApplication::setStyle(new CBMSkinStyle);
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &CBMFlatLookHook::OnFocusChanged);
    m_bInstalled = true;
}

void CBMFlatLookHook::Uninstall()
{
    if (!m_bInstalled)
        return;
    qApp->removeEventFilter(this);
    disconnect(qApp, &QApplication::focusChanged, this, &CBMFlatLookHook::OnFocusChanged);
    m_bInstalled = false;
}

// A top-level window qualifies only as a dialog; a child widget qualifies when its kMarker
// property is true, and an unset property reads as false.
bool CBMFlatLookHook::WantsFlatLook(const QWidget* widget)
{
    if (widget->isWindow())
        return qobject_cast<const QDialog*>(widget) != nullptr;
    return widget->property(kMarker).toBool();
}

// Order matters: QDateTimeEdit is tested before QAbstractSpinBox, which it derives from, and
// header views before the QAbstractScrollArea fallback, which they also derive from. Group boxes,
// flat push buttons, auto-raise tool buttons, frameless or embedded line edits and document-mode
// tabs give None and keep the style's look.
CBMFlatKind CBMFlatLookHook::KindOf(const QWidget* control)
{
    if (!control || qobject_cast<const QGroupBox*>(control))
        return CBMFlatKind::None;
    if (const auto* button = qobject_cast<const QPushButton*>(control))
        return button->isFlat() ? CBMFlatKind::None : CBMFlatKind::Button;
    if (qobject_cast<const QCheckBox*>(control))
        return CBMFlatKind::CheckBox;
    if (qobject_cast<const QRadioButton*>(control))
        return CBMFlatKind::Radio;
    if (const auto* tool = qobject_cast<const QToolButton*>(control))
        return tool->autoRaise() ? CBMFlatKind::None : CBMFlatKind::ToolBar;
    if (qobject_cast<const QComboBox*>(control))
        return CBMFlatKind::Combo;
    if (qobject_cast<const QDateTimeEdit*>(control))
        return CBMFlatKind::DateTime;
    if (qobject_cast<const QAbstractSpinBox*>(control))
        return CBMFlatKind::Spin;
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->hasFrame() && !InsideEditor(edit) ? CBMFlatKind::Edit : CBMFlatKind::None;
    if (qobject_cast<const QScrollBar*>(control))
        return CBMFlatKind::ScrollCtrl;
    if (qobject_cast<const QSlider*>(control))
        return CBMFlatKind::TrackBar;
    if (qobject_cast<const QHeaderView*>(control))
        return CBMFlatKind::Header;
    if (const auto* tabs = qobject_cast<const QTabBar*>(control))
        return tabs->documentMode() ? CBMFlatKind::None : CBMFlatKind::Tab;
    if (const auto* tabs = qobject_cast<const QTabWidget*>(control))
        return tabs->documentMode() ? CBMFlatKind::None : CBMFlatKind::Tab;
    // Any other scroll area with a frame, such as an item view, gets the plain object.
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(control))
        return area->frameShape() != QFrame::NoFrame ? CBMFlatKind::Plain : CBMFlatKind::None;
    return CBMFlatKind::None;
}

void CBMFlatLookHook::ProcessDialog(QWidget* dialog)
{
    if (!dialog || m_dialogs.contains(dialog))
        return;
    // Only the dialog's own controls: not those of windows it holds, such as a combo's popup.
    const QList<QWidget*> children = dialog->findChildren<QWidget*>();
    for (QWidget* child : children) {
        // For a marked pane, dialog->window() is the window around it, so the pane's controls are
        // matched against that window.
        if (child->window() == dialog->window())
            SubclassControl(child);
    }
    // Registered after the walk; from then on FindDialog finds it for controls polished later.
    m_dialogs.insert(dialog, new CBMFlatDialog(dialog)); // owned by the dialog
}

bool CBMFlatLookHook::SubclassControl(QWidget* control)
{
    // A null or already attached control gives false, and no second object is made.
    if (!control || m_controls.contains(control))
        return false;
    std::unique_ptr<CBMFlatCtrl> ctrl = MakeCtrl(KindOf(control), control);
    if (!ctrl)
        return false;
    ctrl->UpdateState();
    m_controls.insert(control, ctrl.release()); // a child of the control from here on
    // Repaints so the style draws the control through its new object.
    control->update();
    return true;
}

bool CBMFlatLookHook::RemoveControl(QWidget* control)
{
    // take removes the entry before the delete, so the hash no longer holds the object while it is
    // destroyed.
    CBMFlatCtrl* ctrl = m_controls.take(control);
    if (!ctrl)
        return false;
    control->removeEventFilter(ctrl);
    delete ctrl;
    control->update();
    return true;
}

const CBMFlatCtrl* CBMFlatLookHook::Find(const QWidget* control) const
{
    return m_controls.value(control);
}

CBMFlatDialog* CBMFlatLookHook::FindDialog(const QWidget* widget) const
{
    // Starts at the widget itself and stops at its window, so a control in a nested top-level
    // window does not find the dialog beyond it.
    for (; widget; widget = widget->parentWidget()) {
        if (CBMFlatDialog* dialog = m_dialogs.value(widget))
            return dialog;
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

void CBMFlatLookHook::ForgetControl(const CBMFlatCtrl* ctrl)
{
    // A linear search by value; each object is made for one key only, so the first match is the
    // only one.
    for (auto it = m_controls.begin(); it != m_controls.end(); ++it) {
        if (it.value() == ctrl) {
            m_controls.erase(it);
            return;
        }
    }
}

void CBMFlatLookHook::ForgetDialog(const CBMFlatDialog* dialog)
{
    for (auto it = m_dialogs.begin(); it != m_dialogs.end(); ++it) {
        if (it.value() == dialog) {
            m_dialogs.erase(it);
            return;
        }
    }
}

bool CBMFlatLookHook::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Polish lets a control created after its dialog was processed join; the search starts at its
    // parent, and windows themselves are skipped.
    if ((type == QEvent::Show || type == QEvent::Polish) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (type == QEvent::Show && WantsFlatLook(widget))
            ProcessDialog(widget);
        else if (type == QEvent::Polish && !widget->isWindow() && FindDialog(widget->parentWidget()))
            SubclassControl(widget);
    }
    // Returns the base result, so every event still reaches its target.
    return QObject::eventFilter(watched, event);
}

void CBMFlatLookHook::OnFocusChanged(QWidget* old, QWidget* now)
{
    // Focus often lands on an inner part (a combo's edit), so the controls around it look again.
    for (QWidget* widget : {old, now}) {
        // old or now is null when focus comes from or leaves the application, and the walk then
        // does nothing for it; it stops at the window.
        for (; widget; widget = widget->parentWidget()) {
            if (CBMFlatCtrl* ctrl = m_controls.value(widget))
                ctrl->UpdateState();
            if (widget->isWindow())
                break;
        }
    }
}
