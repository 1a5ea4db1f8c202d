#pragma once
// The animations of a skinned top-level window: the show effect when it is shown or hidden, and
// the zoom before it when it closes.

class QWidget;

class CBMWindowEffects final
{
public:
    void Shown(const QWidget& window) const;
    void Hidden(const QWidget& window) const;
    // Set while the window closes, so that its hiding zooms out first.
    void SetClosing(bool closing) { m_bClosing = closing; }
    // Set while the window is hidden and shown again for a change of its flags.
    void SetSuppressed(bool suppressed) { m_bSuppressed = suppressed; }

private:
    bool m_bClosing = false;
    bool m_bSuppressed = false;
};
