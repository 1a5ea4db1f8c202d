#pragma once

#include <QTimer>

// Hands the allocator's free pages back to the system a moment after it is asked, once however
// often it is asked meanwhile, on a thread of its own: the trim takes a while.
class CFreeMemoryTrim
{
public:
    CFreeMemoryTrim();
    void Request();

private:
    QTimer m_timer;
};
