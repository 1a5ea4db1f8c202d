/*
 * Carries out the check actions for the check thread. The message box and the sound are sent to
 * the runner's own thread with a queued invokeMethod, and the caller polls every 50 ms until the
 * work is done or the abort flag is set. Mail is sent on the calling thread; only its report goes
 * through ShowMessage. Work on the runner's thread passes through RunInTurn's queue, so a request
 * arriving while a box is open runs after it closes. SPendingWork is shared by the queued work and
 * the waiter; whichever lets go last frees it.
 */
#include "verify/CheckActionRunner.h"

#include "foundation/util/MessageBox.h"
#include "platform/mail/BMMapiMail.h"
#include "platform/sound/BMWaveSound.h"

#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Work asked for by the check thread: run once, unless the check stopped before.
struct SPendingWork
{
    std::mutex mutex;
    std::condition_variable finished;
    // Set under the mutex once the work has run; the waiter's predicate reads it.
    bool done = false;
    // Set by the waiter when it gives up; queued work that finds it set never starts.
    bool dropped = false;
};

} // namespace

CCheckActionRunner::CCheckActionRunner(QObject* notifyWindow, QObject* parent)
    : QObject(parent), m_notifyWindow(notifyWindow)
{
    // A child of the runner, so Qt deletes it with the runner; the handlers constructor leaves it
    // null.
    m_pWave = new CBMWaveSound(this);
    m_handlers.showMessage = [](const QString& text) {
        ShowMessageBox(text, QString(), QMessageBox::Warning);
    };
    m_handlers.playWave = [this](const QString& path) {
        // The first reporter writes into this local by reference, so it is replaced before the
        // lambda returns.
        QString report;
        m_pWave->SetReporter([&report](const QString& text) { report = text; });
        m_pWave->CloseFile();
        m_pWave->CloseDevice();
        // The file is played only when OpenDevice returns 0; otherwise the reporter has presumably
        // filled report.
        if (m_pWave->OpenDevice() == 0)
            m_pWave->PlayFile(m_notifyWindow, path);
        // A sound that breaks off later tells the user when no other box is open.
        m_pWave->SetReporter(
            [this](const QString& text) { RunInTurn([this, text] { m_handlers.showMessage(text); }); });
        return report;
    };
    m_handlers.sendMail = [](const QString& to, const QString& subject, const QString& body, QString* error,
                             QString* report) {
        CBMMapiMail mail;
        mail.SetReporter([report](const QString& text) { *report = text; });
        mail.AddRecipient(to);
        mail.SetSubject(subject);
        mail.SetBody(body);
        const bool sent = mail.Send(0x4); // no compose window; Send adds the logon flag
        // error may be null; report is always non-null, because SendMail passes its own local.
        if (!sent && error)
            *error = mail.GetLastError();
        return sent;
    };
}

CCheckActionRunner::CCheckActionRunner(SCheckActionHandlers handlers, QObject* parent)
    : QObject(parent), m_handlers(std::move(handlers))
{
}

CCheckActionRunner::~CCheckActionRunner() = default;

void CCheckActionRunner::ShowMessage(const QString& text, const std::atomic<bool>* abort)
{
    if (m_handlers.showMessage)
        WaitInTurn([this, text] { m_handlers.showMessage(text); }, abort);
}

void CCheckActionRunner::PlayWave(const QString& path, const std::atomic<bool>* abort)
{
    if (!m_handlers.playWave)
        return;
    WaitInTurn(
        [this, path] {
            const QString report = m_handlers.playWave(path);
            // The failure is shown within the same turn, so the check thread stays blocked until
            // the user closes it.
            if (!report.isEmpty() && m_handlers.showMessage)
                m_handlers.showMessage(report);
        },
        abort);
}

bool CCheckActionRunner::SendMail(const QString& to, const QString& subject, const QString& body,
                                  QString* error, const std::atomic<bool>* abort)
{
    if (!m_handlers.sendMail)
        return false;
    QString report;
    // Runs on the calling thread, outside the queue; only the report goes through the waiting box.
    const bool sent = m_handlers.sendMail(to, subject, body, error, &report);
    if (!report.isEmpty())
        ShowMessage(report, abort);
    return sent;
}

void CCheckActionRunner::RunInTurn(std::function<void()> work)
{
    m_waiting.push_back(std::move(work));
    // Re-entered from a box's event loop: the work stays queued, and the outer loop runs it after
    // the current work returns. For example, with box A open, a failed sound is pushed here and
    // shown after A closes.
    if (m_bInTurn)
        return;
    m_bInTurn = true;
    while (!m_waiting.empty()) {
        // Taken off the queue before it runs, so work that queues more never sees itself still at
        // the front.
        const std::function<void()> next = std::move(m_waiting.front());
        m_waiting.pop_front();
        next();
    }
    m_bInTurn = false;
}

void CCheckActionRunner::WaitInTurn(std::function<void()> work, const std::atomic<bool>* abort)
{
    // On the runner's own thread the work runs directly; waiting for a queued call on one's own
    // thread would never end.
    if (QThread::currentThread() == thread()) {
        RunInTurn(std::move(work));
        return;
    }
    auto pending = std::make_shared<SPendingWork>();
    QMetaObject::invokeMethod(
        this,
        [this, pending, work = std::move(work)] {
            RunInTurn([pending, work] {
                {
                    std::lock_guard lock(pending->mutex);
                    if (pending->dropped)
                        return;
                }
                // Runs without the lock, so the waiter can keep polling the abort flag.
                work();
                std::lock_guard lock(pending->mutex);
                pending->done = true;
                pending->finished.notify_all();
            });
        },
        Qt::QueuedConnection);
    // Waits in short steps so that a stop, or the program closing, never waits on the user.
    std::unique_lock lock(pending->mutex);
    // wait_for returns false when 50 ms pass with done still false. On abort, dropped is set under
    // the held lock. Work that already began still finishes, but no one waits for it.
    while (!pending->finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return pending->done; })) {
        if (abort && abort->load()) {
            pending->dropped = true;
            return;
        }
    }
}
