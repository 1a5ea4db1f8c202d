#include "verify/CheckActionRunner.h"

#include "foundation/util/MessageBox.h"
#include "platform/mail/BMMapiMail.h"
#include "platform/sound/BMWaveSound.h"

#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// A box asked for by the check thread: shown once, unless the check stopped before.
struct SPendingBox
{
    std::mutex mutex;
    std::condition_variable closed;
    bool done = false;
    bool dropped = false;
};

} // namespace

CCheckActionRunner::CCheckActionRunner(QObject* notifyWindow, QObject* parent)
    : QObject(parent), m_notifyWindow(notifyWindow)
{
    m_pWave = new CBMWaveSound(this);
    m_handlers.showMessage = [](const QString& text) { ShowMessageBox(text); };
    m_handlers.playWave = [this](const QString& path) {
        m_pWave->CloseFile();
        m_pWave->CloseDevice();
        if (m_pWave->OpenDevice() == 0)
            m_pWave->PlayFile(m_notifyWindow, path);
    };
    m_handlers.sendMail = [](const QString& to, const QString& subject, const QString& body, QString* error) {
        CBMMapiMail mail;
        mail.AddRecipient(to);
        mail.SetSubject(subject);
        mail.SetBody(body);
        const bool sent = mail.Send(0x4); // no compose window; Send adds the logon flag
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
    if (!m_handlers.showMessage)
        return;
    if (QThread::currentThread() == thread()) {
        m_handlers.showMessage(text);
        return;
    }
    auto box = std::make_shared<SPendingBox>();
    QMetaObject::invokeMethod(
        this,
        [this, box, text] {
            {
                std::lock_guard lock(box->mutex);
                if (box->dropped)
                    return;
            }
            m_handlers.showMessage(text);
            std::lock_guard lock(box->mutex);
            box->done = true;
            box->closed.notify_all();
        },
        Qt::QueuedConnection);
    // Waits in short steps so that a stop, or the program closing, never waits on the user.
    std::unique_lock lock(box->mutex);
    while (!box->closed.wait_for(lock, std::chrono::milliseconds(50), [&] { return box->done; })) {
        if (abort && abort->load()) {
            box->dropped = true;
            return;
        }
    }
}

void CCheckActionRunner::PlayWave(const QString& path)
{
    if (!m_handlers.playWave)
        return;
    QMetaObject::invokeMethod(
        this, [this, path] { m_handlers.playWave(path); }, Qt::QueuedConnection);
}

bool CCheckActionRunner::SendMail(const QString& to, const QString& subject, const QString& body,
                                  QString* error)
{
    return m_handlers.sendMail ? m_handlers.sendMail(to, subject, body, error) : false;
}
