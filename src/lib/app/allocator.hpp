#pragma once

namespace app::lib {

// Tells the C library's allocator to keep freed memory for reuse instead of handing it back to the
// kernel at once. Every store operation reads, rewrites and frees the whole State document, whose
// text grows by a few hundred bytes with each day of use; with the allocator's defaults each of those
// buffers above 128 KiB is mapped for the operation and unmapped after it, and the heap's top is
// trimmed, so the same pages fault in again on every call and a few years of history make each
// operation several times slower. Call it once, first thing in main. Does nothing where the C library
// has no such settings.
void keep_freed_memory_for_reuse();

} // namespace app::lib
