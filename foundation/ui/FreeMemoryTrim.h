#pragma once

#include <QTimer>

// Hands the allocator's free pages back to the system a moment after it is asked, once however
// often it is asked meanwhile: the trim takes a while, and by then the UI has drawn what changed.
class CFreeMemoryTrim
{
public:
    CFreeMemoryTrim();
    void Request();

private:
    QTimer m_timer;
};
