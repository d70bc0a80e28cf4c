#include "base/errno_message.hpp"

#include <array>
#include <cstring>

namespace app {

namespace {

// The C library declares one of two strerror_r: glibc's own (with _GNU_SOURCE, which g++ always
// defines) returns the message, which may or may not be in the buffer; the POSIX one fills the buffer
// and returns 0 or an error number. These overloads take the result of whichever is declared.
[[maybe_unused]] std::string message_of(const char* message, const char* /*buffer*/, int /*code*/)
{
    return message;
}

[[maybe_unused]] std::string message_of(int status, const char* buffer, int code)
{
    if (status != 0)
        return "Unknown error " + std::to_string(code);
    return buffer;
}

} // namespace

std::string errno_message(int code)
{
    std::array<char, 256> buffer {};
    return message_of(::strerror_r(code, buffer.data(), buffer.size()), buffer.data(), code);
}

} // namespace app
