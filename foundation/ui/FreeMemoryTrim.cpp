#include "foundation/ui/FreeMemoryTrim.h"

#include <QThreadPool>

#include <malloc.h>

namespace {

constexpr int kTrimDelayMs = 500;

} // namespace

CFreeMemoryTrim::CFreeMemoryTrim()
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kTrimDelayMs);
    // On a pool thread: the trim walks every arena, and the UI need not wait for it.
    QObject::connect(&m_timer, &QTimer::timeout,
                     [] { QThreadPool::globalInstance()->start([] { malloc_trim(0); }); });
}

void CFreeMemoryTrim::Request()
{
    if (!m_timer.isActive())
        m_timer.start();
}
