#include "native_backup/backup_file.hpp"

#include <array>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/random.hpp"
#include "base/unicode.hpp"
#include "native_backup/backup_document.hpp"
#include "privacy/lock_state.hpp"
#include "privacy/privacy_texts.hpp"
#include "store/snapshot_builder.hpp"

namespace app::native_backup {

namespace {

bool write_all_posix(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool flush_posix(int fd)
{
    return ::fsync(fd) == 0;
}

// Where the backup waits until it is whole. Wherever the folder's file system allows, an unnamed
// file (O_TMPFILE): a kill or a power loss before it is put in place leaves nothing on the disk, and
// it gets a name only for the moment between its last byte and the move. Elsewhere it is a hidden
// `.<name>.XXXXXX` beside the target from the start. Either is created exclusively with mode 0600, so
// nobody else can open it before the move.
struct TempFile {
    int fd = -1;
    std::string path; // empty while the file has no name
};

std::filesystem::path folder_of(const std::filesystem::path& target)
{
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

std::string temp_prefix(const std::filesystem::path& target)
{
    return "." + target.filename().string() + ".";
}

// The letters mkstemp puts in place of XXXXXX, which the unnamed file's name uses too.
constexpr std::string_view kTempLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTempLetterCount = 6;

std::optional<TempFile> create_temp_beside(const std::filesystem::path& target, bool unnamed)
{
    const int mode = S_IRUSR | S_IWUSR;
    if (unnamed) {
        const int fd = ::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0) {
            // The mode given to open passes through the umask, which can only take bits away.
            (void)::fchmod(fd, mode);
            return TempFile { fd, {} };
        }
        // A file system without unnamed files (or an older kernel): a named one below.
    }
    std::string pattern = (folder_of(target) / (temp_prefix(target) + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // mkostemp creates 0600 already; stated again so the mode never depends on the C library.
    (void)::fchmod(fd, mode);
    return TempFile { fd, std::string(buffer.data()) };
}

// Gives a whole unnamed file its hidden name beside the target, from which it is moved over the
// target as a named one is. Newer kernels link the descriptor itself; elsewhere /proc's link to it
// serves. False when neither can.
bool name_unnamed_file(TempFile& file, const std::filesystem::path& target)
{
    const std::string by_proc = "/proc/self/fd/" + std::to_string(file.fd);
    const std::string prefix = (folder_of(target) / temp_prefix(target)).string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::array<std::uint8_t, kTempLetterCount> bytes {};
        if (!secure_random_bytes(bytes))
            return false;
        std::string name = prefix;
        for (const std::uint8_t byte : bytes)
            name += kTempLetters[byte % kTempLetters.size()];
        if (::linkat(file.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0
            || ::linkat(AT_FDCWD, by_proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            file.path = std::move(name);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool is_temp_name_of(std::string_view name, std::string_view prefix)
{
    if (name.size() != prefix.size() + kTempLetterCount || !name.starts_with(prefix))
        return false;
    name.remove_prefix(prefix.size());
    return name.find_first_not_of(kTempLetters) == std::string_view::npos;
}

bool earlier(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Removes what an export to the same file that was killed or lost its power before its move left
// beside the target: only a file that is surely such a temporary and that no export writes any more
// — the exact hidden name, a regular file of this user with no other link, mode 0600, last written
// before this export began. Anything else by that name, and anything that cannot be looked at, stays.
void remove_stale_temps_of(const std::filesystem::path& target, const struct timespec& started)
{
    DIR* folder = ::opendir(folder_of(target).c_str());
    if (folder == nullptr)
        return;
    const std::string prefix = temp_prefix(target);
    const int folder_fd = ::dirfd(folder);
    while (const struct dirent* entry = ::readdir(folder)) {
        if (!is_temp_name_of(entry->d_name, prefix))
            continue;
        struct stat info { };
        if (::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0600 && info.st_nlink == 1
            && earlier(info.st_mtim, started))
            (void)::unlinkat(folder_fd, entry->d_name, 0);
    }
    ::closedir(folder);
}

// The backup replaces a regular file or takes a free name, never anything else under the name: the
// move would put a file in place of a pipe, socket, device or link to one, and cannot replace a
// directory at all. stat opens nothing, so even a pipe without a reader answers at once.
bool is_replaceable_target(const std::filesystem::path& target)
{
    struct stat info { };
    if (::stat(target.c_str(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

// Makes the move itself durable; a folder that cannot be opened or synced costs nothing but that.
void sync_folder_of(const std::filesystem::path& target)
{
    const int fd = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

// The document of the store brought up to now, built while the protection is unlocked.
Result<std::string> build_current_backup(ExportContext& context)
{
    // Privacy lock first, store lock second, as every gated operation takes them.
    auto privacy_guard = context.privacy.state().lock();
    if (!privacy_guard)
        return fail(std::move(privacy_guard.error()));
    if (!privacy::privacy_status_at(**privacy_guard, context.privacy.now()).unlocked)
        return fail(std::string(privacy::kLockedText));

    auto store_guard = context.store.lock();
    if (!store_guard)
        return fail(std::string(kStoreUnavailableText));
    sql::Connection& connection = **store_guard;
    const Instant now = context.now();

    // Salary, today's tasks and the health days brought up to now and saved, so the file is current.
    APP_TRY(store::refresh_snapshot(connection, now, store::ProgressSave::now));
    return build_backup_document_consistently(connection, now);
}

} // namespace

FileWriteSteps default_file_write_steps()
{
    return FileWriteSteps { write_all_posix, flush_posix };
}

Result<void> write_backup_text(const std::filesystem::path& path, std::string_view text, const FileWriteSteps& steps)
{
    if (text.size() > steps.max_bytes)
        return fail(std::string(kTooLargeText));
    if (!is_replaceable_target(path))
        return fail(std::string(kCannotCreateText));
    struct timespec started { };
    (void)::clock_gettime(CLOCK_REALTIME, &started);
    remove_stale_temps_of(path, started);
    std::optional<TempFile> temp = create_temp_beside(path, steps.unnamed_files);
    if (!temp)
        return fail(std::string(kCannotCreateText));
    const bool written = steps.write_all(temp->fd, text) && steps.flush(temp->fd)
        && (!temp->path.empty() || name_unnamed_file(*temp, path));
    const bool closed = ::close(temp->fd) == 0;
    if (!written || !closed || ::rename(temp->path.c_str(), path.c_str()) != 0) {
        if (!temp->path.empty())
            (void)::unlink(temp->path.c_str());
        return fail(std::string(kSaveFailedText));
    }
    sync_folder_of(path);
    return {};
}

std::string path_to_utf8_text(const std::filesystem::path& path)
{
    const std::string& bytes = path.native();
    std::string out;
    out.reserve(bytes.size());
    std::string_view rest = bytes;
    while (!rest.empty()) {
        if (std::optional<Utf8Char> c = decode_utf8_char(rest)) {
            out.append(rest.substr(0, c->length));
            rest.remove_prefix(c->length);
        } else {
            out.append("\xEF\xBF\xBD"); // U+FFFD for the one byte that starts no valid sequence.
            rest.remove_prefix(1);
        }
    }
    return out;
}

Result<std::string> write_backup_file(ExportContext& context, const std::filesystem::path& path)
{
    APP_ASSIGN_OR_RETURN(std::string text, build_current_backup(context));
    // Written with both locks released: the document is already the committed store's, and a slow
    // disk or a stuck network folder must not keep every command that needs the protection waiting.
    APP_TRY(write_backup_text(path, text, context.steps));
    return path_to_utf8_text(path);
}

platform::DialogOptions export_dialog_options(std::optional<std::string> parent_window)
{
    platform::DialogOptions options;
    options.title = kSaveDialogTitle;
    options.default_name = kProposedFileName;
    options.filters.push_back(platform::FileFilter { kFilterName, { "json" } });
    options.parent_window = std::move(parent_window);
    return options;
}

Result<std::optional<std::string>> export_backup_with_dialog(
    platform::FileDialogs& dialogs, std::optional<std::string> parent_window, ExportContext& context)
{
    // No lock is held while the user decides.
    const platform::DialogAnswer answer = dialogs.save_file(export_dialog_options(std::move(parent_window)));
    switch (answer.kind) {
    case platform::DialogAnswer::Kind::Cancelled:
        return std::optional<std::string> {};
    case platform::DialogAnswer::Kind::NotAFile:
        return fail(std::string(kPathInvalidText));
    case platform::DialogAnswer::Kind::Path:
        break;
    }
    APP_ASSIGN_OR_RETURN(std::string written, write_backup_file(context, answer.path));
    return std::optional<std::string>(std::move(written));
}

} // namespace app::native_backup
