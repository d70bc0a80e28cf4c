#include "lib/app/data_dir.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/errno_message.hpp"
#include "lib/app/app.hpp"
#include "lib/app/setup.hpp"
#include "shell/shell_state.hpp"

namespace app::lib {

namespace {

std::string os_error_text(int code)
{
    return errno_message(code) + " (os error " + std::to_string(code) + ")";
}

bool is_existing_directory(const std::filesystem::path& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Removes the group's and others' access from the open file `fd` when it has any, leaving `private_mode`.
void tighten(int fd, mode_t private_mode, bool want_directory)
{
    struct stat info { };
    if (::fstat(fd, &info) != 0 || (want_directory ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)))
        return;
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        (void)::fchmod(fd, private_mode);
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

namespace app::lib {

std::string data_dir_in_use_text(const std::filesystem::path& dir)
{
    return "数据文件夹“" + dir.string() + "”正在被另一个程序使用，请先关闭它。";
}

DataDirLock::~DataDirLock()
{
    release();
}

void DataDirLock::release()
{
    for (int* fd : { &m_file_fd, &m_folder_fd }) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

namespace {

// A lock of the open file itself, released by the kernel when the process ends, however it ends: a
// crashed program never leaves the folder locked. Returns 0 once it is held, else flock's error
// (EWOULDBLOCK while another process holds it).
int try_lock_exclusively(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

} // namespace

Result<std::unique_ptr<DataDirLock>> lock_data_dir(const std::filesystem::path& dir)
{
    const int folder_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0)
        return fail(os_error_text(errno));
    // Never through a link: the lock file must be this folder's own file.
    const int file_fd
        = ::open((dir / kFolderLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (file_fd < 0) {
        const int code = errno;
        ::close(folder_fd);
        return fail(os_error_text(code));
    }
    auto lock = std::make_unique<DataDirLock>(folder_fd, file_fd);
    // A network file system may refuse to lock a folder at all (NFS locks only files open for
    // writing); the lock file alone guards the folder there.
    if (try_lock_exclusively(folder_fd) == EWOULDBLOCK)
        return fail(data_dir_in_use_text(dir));
    if (const int code = try_lock_exclusively(file_fd); code != 0)
        return fail(code == EWOULDBLOCK ? data_dir_in_use_text(dir) : os_error_text(code));
    return lock;
}

void make_data_dir_private(const std::filesystem::path& dir)
{
    if (const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        tighten(fd, S_IRWXU, true);
        ::close(fd);
    }
    const std::array<std::string_view, 3> databases { kMainStoreFile, kPrivacyFile, kWorkRemindersFile };
    std::vector<std::string> files;
    for (std::string_view database : databases) {
        for (std::string_view suffix : { "", "-wal", "-shm", "-journal" })
            files.push_back(std::string(database) + std::string(suffix));
    }
    files.emplace_back(shell::kPlacementFile);
    files.emplace_back(shell::kIdleActivityFile);
    files.emplace_back(kFolderLockFile);
    for (const std::string& name : files) {
        // O_NONBLOCK: opening must never wait, whatever kind of file stands under the name.
        const int fd = ::open((dir / name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        tighten(fd, S_IRUSR | S_IWUSR, false);
        ::close(fd);
    }
}

} // namespace app::lib
