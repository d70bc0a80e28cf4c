#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace app::lib {

class App;

// The data folder: "cn.tolvane/assistant" under the user's data folder, or the folder the app was
// told to use instead. Fails with "unknown path" when the user's data folder cannot be found. The
// folder is not created here.
[[nodiscard]] Result<std::filesystem::path> app_data_dir(App& app);

// Creates `dir` and every missing folder above it, each private to the user (0700): the folder
// holds salary figures and the view password's hash. Existing folders keep their modes; an existing
// directory is no error. Fails with the operating system's text, "<message> (os error <code>)".
[[nodiscard]] Result<void> create_data_dir(const std::filesystem::path& dir);

// The file in the data folder whose exclusive lock a program holds for as long as it runs, beside the
// lock of the folder itself.
inline constexpr std::string_view kFolderLockFile = "tolv-assistant.lock";

// "数据文件夹“<dir>”正在被另一个程序使用，请先关闭它。"
[[nodiscard]] std::string data_dir_in_use_text(const std::filesystem::path& dir);

// The exclusive lock on a data folder. Two programs on one folder (the desktop program and
// tolv-host, or two hosts) would each keep their own copy of what the files hold and undo each
// other's changes, so only one may open the folder at a time. The lock ends with the object, or with
// the process however it ends.
//
// The lock is held on the folder itself: a lock file can be deleted while the program runs, and the
// next program would then lock a new file of the same name and get in, whereas the folder cannot go
// while the databases are in it. The lock file is locked as well, for programs that look only at it.
class DataDirLock {
public:
    DataDirLock(int folder_fd, int file_fd)
        : m_folder_fd(folder_fd)
        , m_file_fd(file_fd)
    {
    }
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;
    ~DataDirLock();

    // Gives the folder up now, for a later start in the same process (as tests make one) while this
    // program's objects still live. Nothing of this program may write to the folder afterwards.
    void release();

private:
    int m_folder_fd;
    int m_file_fd;
};

// Takes the lock of `dir` (which must exist) and of its lock file, creating that file private to the
// user. Fails with `data_dir_in_use_text` when another process holds either, and with the operating
// system's text when the folder cannot be opened or the file made or locked.
[[nodiscard]] Result<std::unique_ptr<DataDirLock>> lock_data_dir(const std::filesystem::path& dir);

// Takes away the access of other users from the data folder (0700) and from the program's files in
// it (0600: the databases with their journal, WAL and shared-memory files, the preference files
// and the lock file) where a file made by an earlier version, a copy or a restore left them looser.
// Contents are not touched; symbolic links are not followed; what cannot be changed stays as it is.
void make_data_dir_private(const std::filesystem::path& dir);

} // namespace app::lib
