#include "sql/private_files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace app::sql {

namespace {

constexpr mode_t kPrivateDirectoryMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

std::string os_message(int error)
{
    return std::error_code(error, std::system_category()).message();
}

bool is_directory(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

Result<void> create_private_directories(const std::string& directory)
{
    // Walk down from the root so every folder we create gets the private mode, not only the last one.
    std::filesystem::path prefix;
    for (const auto& part : std::filesystem::path(directory)) {
        prefix /= part;
        const std::string current = prefix.string();
        if (part.empty() || is_directory(current))
            continue;
        if (::mkdir(current.c_str(), kPrivateDirectoryMode) != 0) {
            int error = errno;
            // Another process may have made it in the meantime; only a real directory will do.
            if (error == EEXIST && is_directory(current))
                continue;
            return fail(os_message(error));
        }
    }
    return {};
}

Result<void> create_private_file(const std::string& path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
    if (fd < 0) {
        int error = errno;
        if (error == EEXIST)
            return {};
        return fail(os_message(error));
    }
    ::close(fd);
    return {};
}

} // namespace app::sql
