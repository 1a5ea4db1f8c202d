#pragma once
// The listening side of the clipboard monitor: which copied texts are web addresses to capture,
// and the one listener on the system clipboard. Where the captured addresses go is for whoever
// takes Captured. The join's own look at the clipboard is dropped once per run, so starting the
// program with an address on the clipboard adds nothing, while switching the monitor off and on
// again takes that address at once.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kestro {

// The first line of text when it is a web address (http or https, in any case); empty otherwise.
QString CapturedAddress(const QString& text);
// The same, and empty for a copy this program made itself.
QString AcceptClipboardText(const QString& text, bool ownCopy);
// Whether the desktop tells this program of copies made elsewhere while it is in the background:
// on Wayland only the focused program hears of them.
bool SeesBackgroundCopies();
// What the monitor says where it cannot see other programs' copies.
QString BackgroundCopiesText();

} // namespace kestro

// The clipboard's text, and whether this program put it there.
struct SClipboardText
{
    QString text;
    bool ownCopy = false;
};

class CClipboardWatch final : public QObject
{
    Q_OBJECT
public:
    // What is on the clipboard now; none when it holds no text.
    using Reader = std::function<std::optional<SClipboardText>()>;

    // Without a reader the system clipboard is read.
    explicit CClipboardWatch(QObject* parent = nullptr, Reader reader = {});

    // Joining while joined, or leaving while not, does nothing.
    void SetListening(bool on);
    bool IsListening() const { return m_bListening; }
    // A change of the clipboard, as the listener gets it.
    void OnClipboardChanged();

signals:
    void Captured(const QString& address);

private:
    Reader m_reader;
    bool m_bListening = false;
    bool m_bFirstNotification = true; // the join's own look, the first time only
    bool m_bJoinPending = false;
    QMetaObject::Connection m_connection;
};
