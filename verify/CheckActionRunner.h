#pragma once
// The check actions as the user meets them: the box and the sound on the UI thread, the mail
// from the calling thread without a compose window. Made on the UI thread; called from the
// check thread. One box at a time: the check thread waits for each box it asks for (a sound or a
// mail that failed tells the user in one too), and a stop releases it.

#include "verify/CheckActions.h"

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

class CBMWaveSound;

struct SCheckActionHandlers
{
    std::function<void(const QString& text)> showMessage; // UI thread; returns when closed
    // UI thread; what to tell the user when the sound can not play, else empty.
    std::function<QString(const QString& path)> playWave;
    // The calling thread; false with the reason when the mail did not leave, and in report what
    // to tell the user (empty: nothing).
    std::function<bool(const QString& to, const QString& subject, const QString& body, QString* error,
                       QString* report)>
        sendMail;
};

class CCheckActionRunner final : public QObject, public ICheckActions
{
    Q_OBJECT
public:
    // The program's box, wave player and mail; the sound's end is told to notifyWindow.
    explicit CCheckActionRunner(QObject* notifyWindow = nullptr, QObject* parent = nullptr);
    explicit CCheckActionRunner(SCheckActionHandlers handlers, QObject* parent = nullptr);
    ~CCheckActionRunner() override;

    void ShowMessage(const QString& text, const std::atomic<bool>* abort) override;
    void PlayWave(const QString& path, const std::atomic<bool>* abort) override;
    bool SendMail(const QString& to, const QString& subject, const QString& body, QString* error,
                  const std::atomic<bool>* abort) override;

private:
    // Runs the work on the UI thread in its turn and waits for it; a stop ends the wait, and work
    // not begun by then is dropped.
    void WaitInTurn(std::function<void()> work, const std::atomic<bool>* abort);
    // UI thread: work asked for while a box is open runs after it closes, never inside its loop.
    void RunInTurn(std::function<void()> work);

    SCheckActionHandlers m_handlers;
    CBMWaveSound* m_pWave = nullptr; // child
    QPointer<QObject> m_notifyWindow;
    bool m_bInTurn = false; // UI thread
    std::deque<std::function<void()>> m_waiting;
};
