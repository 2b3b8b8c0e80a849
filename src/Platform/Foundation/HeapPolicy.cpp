#include "Platform/Foundation/HeapPolicy.h"

#include <malloc.h>

namespace {

constexpr int kMappedBlockBytes = 128 * 1024;

} // namespace

void HeapPolicy::returnLargeBlocksToTheSystem()
{
    // Setting the threshold at all also stops glibc from moving it.
    mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
}
