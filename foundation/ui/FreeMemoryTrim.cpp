#include "foundation/ui/FreeMemoryTrim.h"

#include <malloc.h>

namespace {

constexpr int kTrimDelayMs = 500;

} // namespace

CFreeMemoryTrim::CFreeMemoryTrim()
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kTrimDelayMs);
    QObject::connect(&m_timer, &QTimer::timeout, [] { malloc_trim(0); });
}

void CFreeMemoryTrim::Request()
{
    if (!m_timer.isActive())
        m_timer.start();
}
