#include "foundation/util/AllocatorSettings.h"

#include <malloc.h>

namespace kestro {

void ApplyAllocatorSettings()
{
    // Each thread that allocates would get an arena of its own, and the allocator never hands
    // back the free top of one (up to its trim threshold): a Check All's ten threads kept 1.5 MB
    // that way after the run. Two arenas are enough for threads that mostly wait on the network.
    mallopt(M_ARENA_MAX, 2);
    // Fixed thresholds: left to itself the allocator raises them to the largest block freed so
    // far (the megabyte a long list takes), and a thread arena's free top below that never goes
    // back, though nothing uses it once a check has ended. Blocks above 128 KB are mapped of their
    // own and go back whole when freed; a top past 128 KB is trimmed to 16 KB.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024);
}

} // namespace kestro
