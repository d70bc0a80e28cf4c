#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "backup_test_support.hpp"
#include "native_backup/backup_file.hpp"

namespace app::native_backup {
namespace {

using testing::read_file;

void write_plain(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Only the target and whatever the test put there: no temporary file may stay behind.
std::size_t entries_in(const std::filesystem::path& folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

TEST(BackupFile, ReplacesAnExistingFileWholeWithAPrivateOne)
{
    app::testing::TempDir dir;
    const std::filesystem::path target = dir.path() / "backup.json";
    write_plain(target, std::string(4096, 'x'));
    ::chmod(target.c_str(), 0644);

    ASSERT_TRUE(write_backup_text(target, R"({"app":"tolv-assistant"})"));
    EXPECT_EQ(read_file(target.string()), R"({"app":"tolv-assistant"})");
    struct stat info { };
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    EXPECT_EQ(entries_in(dir.path()), 1U);
}

TEST(BackupFile, AFailedWriteLeavesTheOldBackupAndNoTemporaryFile)
{
    app::testing::TempDir dir;
    const std::filesystem::path target = dir.path() / "backup.json";
    const std::string old_backup = R"({"old":true})";
    write_plain(target, old_backup);

    FileWriteSteps failing_write = default_file_write_steps();
    failing_write.write_all = [](int, std::string_view) { return false; };
    FileWriteSteps failing_flush = default_file_write_steps();
    failing_flush.flush = [](int) { return false; };
    // Half of the text written, then the disk fills up.
    FileWriteSteps partial = default_file_write_steps();
    partial.write_all = [](int fd, std::string_view bytes) {
        (void)default_file_write_steps().write_all(fd, bytes.substr(0, bytes.size() / 2));
        return false;
    };

    for (const FileWriteSteps* steps : { &failing_write, &failing_flush, &partial }) {
        auto written = write_backup_text(target, R"({"new":true})", *steps);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), "备份文件保存失败。");
        EXPECT_EQ(read_file(target.string()), old_backup);
        EXPECT_EQ(entries_in(dir.path()), 1U);
    }
}

TEST(BackupFile, RefusesPathsItCannotCreateAndDocumentsTheImportWouldRefuse)
{
    app::testing::TempDir dir;
    // A parent that is a regular file stops even root, unlike a folder without write permission.
    write_plain(dir.path() / "plain", "x");
    auto created = write_backup_text(dir.path() / "plain" / "backup.json", "{}");
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), "无法写入备份文件。");

    // The limit's cases written with a smaller limit than a backup's 300,000,000 bytes.
    const std::filesystem::path target = dir.path() / "big.json";
    FileWriteSteps steps = default_file_write_steps();
    steps.max_bytes = 4096;
    const std::string at_limit(steps.max_bytes, ' ');
    ASSERT_TRUE(write_backup_text(target, at_limit, steps));
    EXPECT_EQ(std::filesystem::file_size(target), steps.max_bytes);
    std::filesystem::remove(target);
    auto too_large = write_backup_text(target, at_limit + " ", steps);
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error(), "备份文件超过 300 MB，无法导出。");
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(entries_in(dir.path()), 1U);
}

// The names in `folder`, to show what an export left beside its target.
std::set<std::string> names_in(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Starts an export of `text` to `target` in a child process and kills it once its file is written
// and flushed, before the file is put in place: as the user's kill or a power loss would stop it.
void kill_export_before_its_move(const std::filesystem::path& target, const std::string& text, FileWriteSteps steps)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        steps.flush = [signal = ready[1]](int fd) {
            (void)::fsync(fd);
            const char written = 'w';
            (void)::write(signal, &written, 1);
            for (;;)
                ::pause();
            return true;
        };
        (void)write_backup_text(target, text, steps);
        ::_exit(0);
    }
    ::close(ready[1]);
    char written = 0;
    const ssize_t got = ::read(ready[0], &written, 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(got, 1) << "the export stopped before its file was written";
    ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(BackupFile, AKilledExportLeavesNoCopyOnceTheNextExportToTheFileIsDone)
{
    for (const bool unnamed : { true, false }) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        app::testing::TempDir dir;
        const std::filesystem::path target = dir.path() / "backup.json";
        ASSERT_TRUE(write_backup_text(target, R"({"old":true})"));
        FileWriteSteps steps = default_file_write_steps();
        steps.unnamed_files = unnamed;

        kill_export_before_its_move(target, R"({"salaryMinor":"1200000"})", steps);
        EXPECT_EQ(read_file(target.string()), R"({"old":true})");
        if (unnamed) {
            // Where the file system has unnamed files (ext4, tmpfs, btrfs, xfs), nothing is left at all.
            EXPECT_EQ(names_in(dir.path()), std::set<std::string> { "backup.json" });
        } else {
            EXPECT_EQ(names_in(dir.path()).size(), 2U);
        }

        ASSERT_TRUE(write_backup_text(target, R"({"new":true})", steps));
        EXPECT_EQ(read_file(target.string()), R"({"new":true})");
        EXPECT_EQ(names_in(dir.path()), std::set<std::string> { "backup.json" });
    }
}

TEST(BackupFile, RemovesOnlyItsOwnStaleTemporariesBesideTheTarget)
{
    app::testing::TempDir dir;
    const std::filesystem::path folder = dir.path();
    const auto make = [&](const std::string& name, mode_t mode, std::time_t written_at) {
        write_plain(folder / name, R"({"salaryMinor":"1200000"})");
        ::chmod((folder / name).c_str(), mode);
        const struct timespec times[2] = { { written_at, 0 }, { written_at, 0 } };
        ::utimensat(AT_FDCWD, (folder / name).c_str(), times, 0);
    };
    const std::time_t hour_ago = std::time(nullptr) - 3600;
    const std::time_t next_hour = std::time(nullptr) + 3600;

    make(".backup.json.Ab3xYz", 0600, hour_ago); // what a killed export left: removed
    std::set<std::string> kept = { "backup.json" };
    const auto keep = [&](const std::string& name, mode_t mode, std::time_t written_at) {
        make(name, mode, written_at);
        kept.insert(name);
    };
    keep(".backup.json.Ab3xY0", 0644, hour_ago); // readable by others: not one of ours
    keep(".backup.json.Ab3xY", 0600, hour_ago); // five letters
    keep(".backup.json.Ab3xY01", 0600, hour_ago); // seven letters
    keep(".backup.json.Ab-xY0", 0600, hour_ago); // a letter mkstemp never uses
    keep(".other.json.Ab3xY0", 0600, hour_ago); // the temporary of another file
    keep("backup.json.Ab3xY0", 0600, hour_ago); // not hidden
    keep(".backup.json.Ab3xY1", 0600, next_hour); // written after this export began
    keep(".backup.json.Ab3xY2", 0600, hour_ago); // with a second name:
    std::filesystem::create_hard_link(folder / ".backup.json.Ab3xY2", folder / "kept-link.json");
    kept.insert("kept-link.json");
    keep("private.json", 0600, hour_ago); // a file a link below points at
    std::filesystem::create_symlink(folder / "private.json", folder / ".backup.json.Ab3xY3");
    kept.insert(".backup.json.Ab3xY3");
    std::filesystem::create_directory(folder / ".backup.json.Ab3xY4");
    ::chmod((folder / ".backup.json.Ab3xY4").c_str(), 0600);
    kept.insert(".backup.json.Ab3xY4");
    if (::geteuid() == 0) {
        keep(".backup.json.Ab3xY5", 0600, hour_ago); // another user's
        ASSERT_EQ(::chown((folder / ".backup.json.Ab3xY5").c_str(), 65534, 65534), 0);
    }

    ASSERT_TRUE(write_backup_text(folder / "backup.json", "{}"));
    EXPECT_EQ(names_in(folder), kept);
    EXPECT_EQ(read_file((folder / "private.json").string()), R"({"salaryMinor":"1200000"})");
}

TEST(BackupFile, PathTextReplacesInvalidSequences)
{
    EXPECT_EQ(path_to_utf8_text("/tmp/备份.json"), "/tmp/备份.json");
    EXPECT_EQ(path_to_utf8_text("/tmp/a\xFF"
                                "b.json"),
        "/tmp/a\xEF\xBF\xBD"
        "b.json");
}

} // namespace
} // namespace app::native_backup
