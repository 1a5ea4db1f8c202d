/*
 * Reduces clipboard text to a web address on its first line. CClipboardWatch emits Captured for
 * each address accepted while it listens. SetListening connects to the clipboard's dataChanged and
 * queues one zero-delay look at the clipboard as it is now. OnClipboardChanged reads through the
 * reader and skips the first call the object receives.
 */
#include "exchange/ClipboardMonitor.h"

#include "exchange/AddressScheme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace kestro {

QString CapturedAddress(const QString& text)
{
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    const QString line = text.left(end);
    return IsWebAddress(line) ? line : QString();
}

QString AcceptClipboardText(const QString& text, bool ownCopy)
{
    return ownCopy ? QString() : CapturedAddress(text);
}

bool SeesBackgroundCopies()
{
    // Both "wayland" and "wayland-egl" begin this way.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QString BackgroundCopiesText()
{
    return QStringLiteral("On this Wayland desktop Kestro sees only the addresses copied while one of its "
                          "windows has the focus.");
}

} // namespace kestro

CClipboardWatch::CClipboardWatch(QObject* parent, Reader reader)
    : QObject(parent), m_reader(std::move(reader))
{
    if (!m_reader) {
        m_reader = []() -> std::optional<SClipboardText> {
            QClipboard* clipboard = QGuiApplication::clipboard();
            const QMimeData* data = clipboard->mimeData();
            if (!data || !data->hasText())
                return std::nullopt;
            // ownsClipboard is true when this application set the data itself.
            return SClipboardText{data->text(), clipboard->ownsClipboard()};
        };
    }
}

void CClipboardWatch::SetListening(bool on)
{
    // Returning here also keeps a second dataChanged connection from being made.
    if (on == m_bListening)
        return;
    m_bListening = on;
    if (!on) {
        disconnect(m_connection);
        return;
    }
    m_connection = connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
                           &CClipboardWatch::OnClipboardChanged);
    // Joining looks at the clipboard once, after whatever made the monitor join is complete.
    if (m_bJoinPending)
        return;
    // Turning listening off and on again before the queued look runs still queues only one look.
    m_bJoinPending = true;
    QTimer::singleShot(0, this, [this] {
        m_bJoinPending = false;
        OnClipboardChanged();
    });
}

void CClipboardWatch::OnClipboardChanged()
{
    // A queued look that runs after listening was turned off does nothing.
    if (!m_bListening)
        return;
    if (m_bFirstNotification) {
        m_bFirstNotification = false;
        return;
    }
    const std::optional<SClipboardText> now = m_reader();
    if (!now)
        return;
    const QString address = kestro::AcceptClipboardText(now->text, now->ownCopy);
    if (!address.isEmpty())
        emit Captured(address);
}
