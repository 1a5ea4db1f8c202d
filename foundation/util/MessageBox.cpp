/*
 * Routes message boxes either to a replaceable handler or to a modal plain-text QMessageBox,
 * always on the application's thread. The handler is a function-local static guarded by a mutex. A
 * call from another thread runs the work on the application object through a blocking queued
 * connection and waits for the answer.
 */
#include "foundation/util/MessageBox.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

namespace {

QMutex& HandlerMutex()
{
    static QMutex mutex;
    return mutex;
}

MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler;
    return handler;
}

QMessageBox::StandardButton ShowOnThisThread(const QString& text, const QString& caption,
                                             QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    // The handler is copied under the lock and called outside it, so a handler that calls
    // SetMessageBoxHandler does not block on the mutex it would otherwise still hold.
    MessageBoxHandler handler;
    {
        QMutexLocker lock(&HandlerMutex());
        handler = Handler();
    }
    const QString title = caption.isEmpty() ? QStringLiteral("Kestro") : caption;
    if (handler)
        return handler(text, title, icon, buttons);
    QMessageBox box(icon, title, text, buttons);
    // Texts carry addresses, page titles and file names from outside: never markup, never a link.
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

QMessageBox::StandardButton ShowMessageBox(const QString& text, const QString& caption,
                                           QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no UI thread to post to, so the box is shown on the
    // calling thread.
    if (!app || QThread::currentThread() == app->thread())
        return ShowOnThisThread(text, caption, icon, buttons);
    // A worker never touches a widget: the box opens on the UI thread.
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    QMetaObject::invokeMethod(
        app, [&] { answer = ShowOnThisThread(text, caption, icon, buttons); }, Qt::BlockingQueuedConnection);
    return answer;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    QMutexLocker lock(&HandlerMutex());
    // The swap leaves the previous handler in the argument, which is then returned.
    std::swap(Handler(), handler);
    return handler;
}

void ShowErrorBox(const QString& text)
{
    ShowMessageBox(text, QStringLiteral("error"), QMessageBox::Critical, QMessageBox::Ok);
}
