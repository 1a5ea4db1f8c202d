#include "foundation/util/AllocatorSettings.h"

#include <malloc.h>

namespace kestro {

void ApplyAllocatorSettings()
{
    // Each thread that allocates would get an arena of its own, and the allocator never hands
    // back the free top of one (up to its trim threshold): a Check All's ten threads kept 1.5 MB
    // that way after the run. Two arenas are enough for threads that mostly wait on the network.
    mallopt(M_ARENA_MAX, 2);
}

} // namespace kestro
