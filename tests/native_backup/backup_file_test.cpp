#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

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
