#pragma once
// Works modal dialogs from inside their event loops: a test queues what to do with the next
// dialog of a class, then runs the command that opens it. A step may open a further dialog (a
// chooser from a sheet): the next queued step works that one.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

namespace testsupport {

class CModalDriver final
{
public:
    CModalDriver()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    }
    CModalDriver(const CModalDriver&) = delete;
    CModalDriver& operator=(const CModalDriver&) = delete;

    template <class T> void Then(std::function<void(T&)> work)
    {
        m_steps.push_back([work](QWidget* widget) {
            auto* dialog = dynamic_cast<T*>(widget);
            if (!dialog)
                return false;
            work(*dialog);
            return true;
        });
        m_timer.start();
    }
    // Steps whose dialog never opened.
    int Pending() const { return static_cast<int>(m_steps.size()); }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (m_bRunning || m_steps.empty() || !modal)
            return;
        std::function<bool(QWidget*)> step = m_steps.front();
        // The step runs outside this timer's own event, so the timer goes on firing inside a
        // dialog the step opens.
        m_bRunning = true;
        QTimer::singleShot(0, [this, step, target = QPointer<QWidget>(modal)] {
            m_bRunning = false;
            if (!target || QApplication::activeModalWidget() != target)
                return;
            if (!m_steps.empty())
                m_steps.pop_front();
            if (!step(target))
                m_steps.push_front(step); // another dialog than the step expects: wait for its own
        });
    }

    QTimer m_timer;
    std::deque<std::function<bool(QWidget*)>> m_steps;
    bool m_bRunning = false;
};

} // namespace testsupport
