#pragma once

namespace app {

// Hands the memory the program has freed back to the operating system. The C library (glibc) keeps
// freed blocks resident for reuse, so a large structure that was let go still counts against the
// process until then. For the few moments after one large structure is let go and before another is
// made (the import lets its document go before it writes the restore point), so the two never count
// at once. Does nothing where the C library offers no such call.
void release_freed_memory();

} // namespace app
