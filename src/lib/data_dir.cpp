#include "lib/data_dir.hpp"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "lib/app.hpp"

namespace app::lib {

namespace {

std::string os_error_text(int code)
{
    return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

bool is_existing_directory(const std::filesystem::path& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

Result<std::filesystem::path> app_data_dir(App& app)
{
    if (app.options().data_dir)
        return *app.options().data_dir;
    APP_ASSIGN_OR_RETURN(std::filesystem::path root, app.platform().paths.app_data_root());
    return root / "cn.tolvane" / "assistant";
}

Result<void> create_data_dir(const std::filesystem::path& dir)
{
    // Walk up to the deepest folder that exists, then create downwards, so that only folders made
    // here get the private mode and the user's own folders above stay as they are.
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path path = dir.lexically_normal(); !path.empty() && !is_existing_directory(path);
         path = path.parent_path()) {
        missing.push_back(path);
        if (path == path.parent_path())
            break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (it->filename().empty())
            continue; // A trailing separator names the same folder as its parent.
        if (::mkdir(it->c_str(), S_IRWXU) == 0)
            continue;
        const int code = errno;
        if (!(code == EEXIST && is_existing_directory(*it)))
            return fail(os_error_text(code));
    }
    return {};
}

} // namespace app::lib
