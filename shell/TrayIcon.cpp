/*
 * Owns the tray's context menu and creates the tray icon once the tray probe reports a tray. Until
 * then, Create starts a poll timer whose timeout calls Create again. A second timer steps the icon
 * through the animation frames. SetWindowVisible refills the menu for the window's state, and
 * CTrayMenu paints a gradient strip with the program icon and name down the menu's left side.
 */
#include "shell/TrayIcon.h"

#include "shell/CommandTable.h"
#include "shell/MainMenu.h"

#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>
#include <QSystemTrayIcon>

namespace {

// The program's name stands where the toolkit's placeholder texts were.
const QString kToolTip = QStringLiteral("Kestro");
// With a 24-pixel icon in a 25-pixel strip, the integer offset (25 - 24) / 2 comes to 0.
constexpr int kStripWidth = 25;
constexpr int kStripIconSize = 24;

// The tray menu with its painted strip down the left side. Trays that draw menus themselves
// (StatusNotifierItem) show the items only.
class CTrayMenu final : public QMenu
{
public:
    // The left contents margin keeps the menu items clear of the strip.
    CTrayMenu() { setContentsMargins(kStripWidth, 0, 0, 0); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The items are painted first and the strip over the margin after them.
        QMenu::paintEvent(event);
        QPainter painter(this);
        const QRect strip(0, 0, kStripWidth, height());
        QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
        gradient.setColorAt(0, Qt::black);
        gradient.setColorAt(1, QColor(0, 0, 196));
        painter.fillRect(strip, gradient);
        const int offset = (kStripWidth - kStripIconSize) / 2;
        painter.drawPixmap(offset, offset,
                           kestro::menus::ProgramIcon().pixmap(kStripIconSize, kStripIconSize));
        // The name runs from the bottom upwards.
        QFont font = painter.font();
        font.setPixelSize(18);
        font.setWeight(QFont::Black);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // After translating to the bottom and rotating by -90 degrees, the x axis points up, so
        // the text box's width runs along the menu's height. For a 300-pixel-high menu it is 276
        // long and ends just below the icon.
        painter.translate(0, height() - offset);
        painter.rotate(-90);
        painter.drawText(QRect(0, 0, height() - kStripIconSize - 2 * offset, kStripWidth),
                         Qt::AlignLeft | Qt::AlignVCenter, kToolTip);
    }
};

} // namespace

CTrayIcon::CTrayIcon(CCommandTable& commands, QObject* parent)
    : QObject(parent), m_commands(commands), m_pMenu(std::make_unique<CTrayMenu>())
{
    m_timer.setInterval(kAnimationIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &CTrayIcon::Tick);
    // SetTrayProbe can replace this; an empty probe counts as no tray.
    m_trayProbe = &QSystemTrayIcon::isSystemTrayAvailable;
    m_trayPoll.setInterval(kTrayPollMs);
    // Each poll tick simply retries Create; its result is ignored here.
    connect(&m_trayPoll, &QTimer::timeout, this, &CTrayIcon::Create);
    m_commands.Watch(m_pMenu.get());
    // Fills the menu in the window-shown state from the start.
    SetWindowVisible(true);
}

CTrayIcon::~CTrayIcon() = default;

bool CTrayIcon::Create()
{
    // Once the icon exists it returns true without asking the probe; IsAvailable is the call that
    // checks the tray again.
    if (m_pIcon)
        return true;
    if (!m_trayProbe || !m_trayProbe()) {
        m_trayPoll.start();
        return false;
    }
    m_trayPoll.stop();
    // The icon is a child of this object and goes with it. setContextMenu does not take ownership,
    // so the menu stays with m_pMenu.
    m_pIcon = new QSystemTrayIcon(kestro::menus::ProgramIcon(), this);
    m_pIcon->setToolTip(kToolTip);
    m_pIcon->setContextMenu(m_pMenu.get());
    // Trays that speak StatusNotifierItem send a single click and may never send a double one.
    connect(m_pIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            emit Activated();
    });
    m_pIcon->show();
    return true;
}

bool CTrayIcon::IsAvailable()
{
    // Asks the probe first on every call, so a tray that went away gives false even though the
    // icon already exists.
    if (!m_trayProbe || !m_trayProbe())
        return false;
    return Create();
}

void CTrayIcon::StartAnimation()
{
    // A second start while running keeps the current frame instead of restarting the cycle.
    if (m_timer.isActive())
        return;
    m_nFrame = 0;
    m_timer.start();
}

void CTrayIcon::StopAnimation()
{
    // Stopping puts back the still icon and the tooltip, and resets the frame to 0.
    m_timer.stop();
    m_nFrame = 0;
    if (m_pIcon) {
        m_pIcon->setIcon(kestro::menus::ProgramIcon());
        m_pIcon->setToolTip(kToolTip);
    }
}

QString CTrayIcon::ToolTip() const
{
    return kToolTip;
}

void CTrayIcon::Tick()
{
    if (m_pIcon)
        m_pIcon->setIcon(kestro::menus::TrayAnimationIcon(m_nFrame));
    // Advances modulo the frame count, so with N frames frame N-1 wraps to 0; the count keeps
    // stepping even while there is no icon.
    m_nFrame = (m_nFrame + 1) % kestro::menus::kTrayAnimationFrames;
}

void CTrayIcon::SetWindowVisible(bool visible)
{
    kestro::menus::FillTrayMenu(m_pMenu.get(), m_commands, visible);
}
