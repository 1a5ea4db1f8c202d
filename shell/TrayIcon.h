#pragma once
// The main window's icon in the notification area, its menu and its animation. Where the
// desktop has no tray there is no icon, and the window is never hidden into one; the icon comes
// once a tray does (a panel started after the program). A tray can also go away (its panel
// quits), so whether there is one is asked each time the window would hide into it.

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class CCommandTable;
class QMenu;
class QSystemTrayIcon;

class CTrayIcon final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kAnimationIntervalMs = 500;
    static constexpr int kTrayPollMs = 2000;

    explicit CTrayIcon(CCommandTable& commands, QObject* parent = nullptr);
    ~CTrayIcon() override;

    // Creates the icon when the desktop has a tray; false when it has none, and then it looks
    // again every kTrayPollMs until one comes.
    bool Create();
    // Where the tray's presence is read; the toolkit's by default.
    void SetTrayProbe(std::function<bool()> probe) { m_trayProbe = std::move(probe); }
    // True when the desktop has a tray now and the icon is in it.
    bool IsAvailable();

    // The icon moves while the main window is shown.
    void StartAnimation();
    void StopAnimation();
    bool IsAnimating() const { return m_timer.isActive(); }
    int AnimationFrame() const { return m_nFrame; }
    QString ToolTip() const;

    // The menu holds "Main window..." only while the window is hidden; rebuilt before it can show.
    void SetWindowVisible(bool visible);
    QMenu* Menu() const { return m_pMenu.get(); }

signals:
    // A click or double-click on the icon.
    void Activated();

private:
    void Tick();

    CCommandTable& m_commands;
    std::unique_ptr<QMenu> m_pMenu;
    QSystemTrayIcon* m_pIcon = nullptr; // child of this object
    QTimer m_timer;
    QTimer m_trayPoll;
    std::function<bool()> m_trayProbe;
    int m_nFrame = 0;
};
