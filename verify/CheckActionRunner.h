#pragma once
// The check actions as the user meets them: the box and the sound on the UI thread, the mail
// from the calling thread without a compose window. Made on the UI thread; called from the
// check thread. A box holds only the check thread, and a stop releases it.

#include "verify/CheckActions.h"

#include <QObject>
#include <QPointer>

#include <functional>

class CBMWaveSound;

struct SCheckActionHandlers
{
    std::function<void(const QString& text)> showMessage; // UI thread; returns when closed
    std::function<void(const QString& path)> playWave;    // UI thread
    std::function<bool(const QString& to, const QString& subject, const QString& body, QString* error)>
        sendMail; // the calling thread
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
    void PlayWave(const QString& path) override;
    bool SendMail(const QString& to, const QString& subject, const QString& body, QString* error) override;

private:
    SCheckActionHandlers m_handlers;
    CBMWaveSound* m_pWave = nullptr; // child
    QPointer<QObject> m_notifyWindow;
};
