#pragma once

// How the C library's heap hands memory back to the system, set once at the start of a process.
namespace HeapPolicy {

// Blocks of 128 KiB and more get mappings of their own, returned to the system when freed. By
// default glibc raises that size to the largest block freed so far (up to 32 MiB), and the large
// short-lived buffers of a decode (features, audio copies) then stay behind in the heaps of the
// threads that used them: resident memory grew by 100 MiB over 40 dictations with nothing in use.
void returnLargeBlocksToTheSystem();

} // namespace HeapPolicy
