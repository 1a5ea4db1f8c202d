#pragma once
// The flat look for the controls of dialogs. Installed once at start-up: it sets the skin style
// and watches the application's events. When a dialog (or a pane marked with the property
// "skinFlat") is first shown, each of its controls gets the flat-look object of its kind;
// controls added later join when they are first polished.

#include "foundation/ui/BMFlatCtrl.h"

#include <QHash>
#include <QObject>

class QWidget;

enum class CBMFlatKind
{
    None,
    Plain,
    Button,
    CheckBox,
    Radio,
    Combo,
    Edit,
    DateTime,
    Spin,
    ScrollCtrl,
    TrackBar,
    Header,
    ToolBar,
    Tab,
};

// The object of a dialog that has the flat look.
class CBMFlatDialog final : public QObject
{
    Q_OBJECT
public:
    explicit CBMFlatDialog(QWidget* dialog);
    ~CBMFlatDialog() override;
    QWidget* Window() const;
};

class CBMFlatLookHook final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDialogMode = 1;
    static constexpr const char* kMarker = "skinFlat";

    static CBMFlatLookHook& GetInstance();

    // Sets the skin style on the application (once) and starts watching; the mode is kept for
    // the callers that ask.
    void Install(int mode = kDialogMode);
    void Uninstall();
    bool IsInstalled() const { return m_bInstalled; }
    int Mode() const { return m_nMode; }

    void ProcessDialog(QWidget* dialog);
    // True when an object was attached.
    bool SubclassControl(QWidget* control);
    bool RemoveControl(QWidget* control);
    const CBMFlatCtrl* Find(const QWidget* control) const;
    CBMFlatDialog* FindDialog(const QWidget* widget) const;
    // The kind a control gets, from its Qt class and settings.
    static CBMFlatKind KindOf(const QWidget* control);

    // Called by the objects as they go.
    void ForgetControl(const CBMFlatCtrl* ctrl);
    void ForgetDialog(const CBMFlatDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CBMFlatLookHook() = default;
    static bool WantsFlatLook(const QWidget* widget);
    void OnFocusChanged(QWidget* old, QWidget* now);

    int m_nMode = kDialogMode;
    bool m_bInstalled = false;
    QHash<const QWidget*, CBMFlatDialog*> m_dialogs;
    QHash<const QWidget*, CBMFlatCtrl*> m_controls;
};
