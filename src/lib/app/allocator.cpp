#include "lib/app/allocator.hpp"

// Any C library header defines __GLIBC__ when the C library is glibc; the test below needs it.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace app::lib {

namespace {

// Blocks up to this size come from the heap and are reused; only larger ones (imported backups,
// exports of many years) are mapped on their own.
constexpr int kMapThresholdBytes = 8 << 20;
// Free memory at the top of the heap beyond this is returned to the kernel.
constexpr int kTrimThresholdBytes = 32 << 20;

} // namespace

void keep_freed_memory_for_reuse()
{
#if defined(__GLIBC__)
    // Called once at the start of main, before any other thread exists.
    mallopt(M_MMAP_THRESHOLD, kMapThresholdBytes); // NOLINT(concurrency-mt-unsafe)
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes); // NOLINT(concurrency-mt-unsafe)
#endif
}

} // namespace app::lib
