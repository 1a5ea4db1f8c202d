#pragma once
// The flat look of one control: its state bits, followed from the control's own enter, leave,
// focus and size events, and the painting of its kind. The style asks the control's object to
// paint the parts of the look; each kind paints the parts it owns.

#include <QObject>
#include <QPointer>
#include <QStyle>

class QStyleOption;

// A part of a control that the style is about to paint or has painted.
enum class CBMFlatPart
{
    Frame,      // a framed view's frame, after the style's own
    LineEdit,   // a line edit's panel, after the style's own
    ComboBox,   // after the style's own
    SpinBox,    // after the style's own
    ScrollBar,  // after the style's own
    Slider,     // after the style's own
    CheckBox,   // instead of the style's indicator
    Radio,      // instead of the style's indicator
    Button,     // instead of the style's command-button panel
    ToolButton, // instead of the style's tool-button panel
    Header,     // instead of the style's header section
    TabShape,   // instead of the style's tab shape
    TabBody,    // instead of the style's tab-widget frame
};

struct CBMFlatPaint
{
    CBMFlatPart part;
    const QStyleOption* option = nullptr;
    QPainter* painter = nullptr;
    const QStyle* style = nullptr;
    const QWidget* widget = nullptr;
};

class CBMFlatCtrl : public QObject
{
    Q_OBJECT
public:
    enum State : unsigned short
    {
        Hot = 1,
        Small = 2, // under 30 pixels high
        Focused = 4,
        ReadOnly = 8,
    };

    explicit CBMFlatCtrl(QWidget* control);
    ~CBMFlatCtrl() override;

    QWidget* Window() const { return m_pWindow; }
    unsigned short GetState() const { return m_nState; }
    // Hot or focused: the sunken look.
    bool IsHot() const { return (m_nState & (Hot | Focused)) != 0; }
    // Reads the state bits again and repaints when they changed. The creator takes the first
    // reading once the object is whole: a kind's own focus and read-only answers are not there
    // while the base is being built.
    void UpdateState();

    // Paints a part of the control; false when this kind leaves that part to the style.
    virtual bool Draw(const CBMFlatPaint& paint) const;
    virtual bool HasFocus() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual bool IsReadOnly() const { return false; }
    virtual void Repaint();

private:
    QPointer<QWidget> m_pWindow;
    unsigned short m_nState = 0;
    bool m_bUnderMouse = false;
};

class CBMFlatButton final : public CBMFlatCtrl
{
    Q_OBJECT
public:
    using CBMFlatCtrl::CBMFlatCtrl;
    bool Draw(const CBMFlatPaint& paint) const override;
};

class CBMFlatCheckBox final : public CBMFlatCtrl
{
    Q_OBJECT
public:
    using CBMFlatCtrl::CBMFlatCtrl;
    bool Draw(const CBMFlatPaint& paint) const override;
    bool HasFocus() const override { return false; }
};

class CBMFlatRadio final : public CBMFlatCtrl
{
    Q_OBJECT
public:
    using CBMFlatCtrl::CBMFlatCtrl;
    bool Draw(const CBMFlatPaint& paint) const override;
    bool HasFocus() const override { return false; }
};

class CBMFlatEdit final : public CBMFlatCtrl
{
    Q_OBJECT
public:
    using CBMFlatCtrl::CBMFlatCtrl;
    bool Draw(const CBMFlatPaint& paint) const override;

protected:
    bool IsReadOnly() const override;
};

class CBMFlatCombo final : public CBMFlatCtrl
{
    Q_OBJECT
public:
    using CBMFlatCtrl::CBMFlatCtrl;
    bool Draw(const CBMFlatPaint& paint) const override;
    bool HasFocus() const override;
};

// Edit and buttons in one control; a date-time control with a calendar drop-down paints as a combo.
class CBMFlatSpin : public CBMFlatCtrl
{
    Q_OBJECT
public:
    using CBMFlatCtrl::CBMFlatCtrl;
    bool Draw(const CBMFlatPaint& paint) const override;
    bool HasFocus() const override;

protected:
    bool IsReadOnly() const override;
};

class CBMFlatDateTime final : public CBMFlatSpin
{
    Q_OBJECT
public:
    using CBMFlatSpin::CBMFlatSpin;
};

class CBMFlatScrollCtrl final : public CBMFlatCtrl
{
    Q_OBJECT
public:
    using CBMFlatCtrl::CBMFlatCtrl;
    bool Draw(const CBMFlatPaint& paint) const override;
    // A scroll area's own bar rather than a control of its own.
    bool IsWindowBar() const;
};

class CBMFlatTrackBar final : public CBMFlatCtrl
{
    Q_OBJECT
public:
    using CBMFlatCtrl::CBMFlatCtrl;
    bool Draw(const CBMFlatPaint& paint) const override;
};

class CBMFlatHeader final : public CBMFlatCtrl
{
    Q_OBJECT
public:
    explicit CBMFlatHeader(QWidget* control);
    bool Draw(const CBMFlatPaint& paint) const override;
};

class CBMFlatToolBar final : public CBMFlatCtrl
{
    Q_OBJECT
public:
    using CBMFlatCtrl::CBMFlatCtrl;
    bool Draw(const CBMFlatPaint& paint) const override;
};

class CBMFlatTab final : public CBMFlatCtrl
{
    Q_OBJECT
public:
    explicit CBMFlatTab(QWidget* control);
    bool Draw(const CBMFlatPaint& paint) const override;
    bool HasFocus() const override { return false; }
};
