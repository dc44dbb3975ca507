#include "platform/core/ProcessMemory.h"

#include <malloc.h>

void ProcessMemory::mapLargeBlocks()
{
    // A fixed limit also stops the allocator from raising it.
    constexpr int largeBlockBytes = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
}
