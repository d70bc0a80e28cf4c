#include "base/freed_memory.hpp"

// Any C library header defines __GLIBC__ when the C library is glibc; the test below needs it.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace app {

void release_freed_memory()
{
#if defined(__GLIBC__)
    (void)malloc_trim(0);
#endif
}

} // namespace app
