// A store lived for days or years through the real commands (the life of tests/support/store_life.hpp:
// every care task of every working day acted on, reminders twice a week, a shop visit every Friday),
// and what that life costs on the disk and in a backup. The program is driven as the other benchmarks
// drive it: the dispatcher over the fake platform, with a settable clock. A twin store lives the same
// days without touching a single care task, so what the actions themselves add can be told apart.
//
// At each milestone both lives go on to the next morning (so the last working day is over), then:
//   db_mb, backup_mb       the main database file and the exported backup;
//   action_bytes           what one care-task action adds to the database once its day is over: the
//                          pages in use beyond the twin's, over the number of actions;
//   export_ratio           building and writing the backup against a plain copy of the same bytes with
//                          fsync, side by side in one process;
//   import_ratio           reading and importing that backup into a copy of the store, against the
//                          same plain copy;
//   export_peak, import_peak   the peak memory each adds, over the backup file's size (measured in a
//                          fresh process of this program, from its VmHWM);
//   round_trip             1 when every user table of the imported copy equals the store's;
//   brotli_size, brotli_export, brotli_import   the other way to a small backup file, measured beside:
//                          the backup compressed with Brotli (quality 5) over its plain size, and the
//                          time compressing and decompressing it would add, over the same plain copy.
// Each time is against the median of five plain copies made right after it in the same process.
// A refused export or import (a backup above the import's limit) is reported as a ratio of -1.
//
// The milestones: 1 and 3 days by default, so that a run of every benchmark program stays quick;
// TOLV_STORE_LIFE=years lives 1 and 3 years, TOLV_STORE_LIFE=decade 1, 3 and 10 years (many minutes).

#include <algorithm>
#include <brotli/decode.h>
#include <brotli/encode.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <date/date.h>
#include <nlohmann/json.hpp>

#include "base/time/rfc3339.hpp"
#include "bench_program.hpp"
#include "lib/app/composed_store_steps.hpp"
#include "native_backup/backup_document.hpp"
#include "native_backup/backup_file.hpp"
#include "native_backup/backup_import.hpp"
#include "sql/database.hpp"
#include "store/open_store.hpp"
#include "support/store_life.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Days = date::sys_days;
using Seconds = date::sys_seconds;

void must(const app::Result<void>& result)
{
    if (!result)
        throw std::runtime_error(result.error());
}

fs::path fresh_temp_folder(const std::string& name)
{
    std::random_device random;
    fs::path folder = fs::temp_directory_path() / ("tolv-" + name + "-" + std::to_string(random()));
    fs::create_directories(folder);
    return folder;
}

// The program, set up in a temporary folder of its own, living the user's days.
class LivedStore {
public:
    explicit LivedStore(app::testing::StoreLife::Care care)
        : m_program(care == app::testing::StoreLife::Care::Every ? "store-life" : "store-life-twin",
            [](app::platform::fake::FakePlatform& fake) {
                fake.clock.set_utc(std::chrono::system_clock::time_point { app::testing::StoreLife::adoption_time() });
            })
        , m_life(
              care,
              [this](const std::string& command, const std::string& args) { return m_program.call(command, args); },
              [this](Seconds when) {
                  const auto now = m_program.fake().clock.now_utc();
                  if (when > now)
                      m_program.fake().clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(when - now));
              })
    {
    }

    app::testing::StoreLife& life() { return m_life; }
    Seconds now() { return std::chrono::time_point_cast<std::chrono::seconds>(m_program.fake().clock.now_utc()); }

    // The main database file, found in the program's data folder.
    fs::path database() const
    {
        for (const auto& file : fs::recursive_directory_iterator(m_program.dir()))
            if (file.path().filename() == "tolv-assistant.sqlite3")
                return file.path();
        throw std::runtime_error("no main database");
    }

private:
    app::bench::BenchProgram m_program;
    app::testing::StoreLife m_life;
};

// A second connection to a lived store's database, which folds the write-ahead log into the file so
// the file holds everything.
struct DatabaseFigures {
    std::int64_t file_bytes = 0;
    std::int64_t used_bytes = 0;
};
DatabaseFigures checkpointed(const fs::path& database)
{
    auto db = app::sql::Connection::open(database.string());
    if (!db)
        throw std::runtime_error(db.error());
    must(db->execute_batch("PRAGMA wal_checkpoint(TRUNCATE)"));
    auto pages = db->query_int("SELECT page_count FROM pragma_page_count");
    auto free = db->query_int("SELECT freelist_count FROM pragma_freelist_count");
    auto size = db->query_int("SELECT page_size FROM pragma_page_size");
    if (!pages || !free || !size)
        throw std::runtime_error("cannot read the page counts");
    return DatabaseFigures { static_cast<std::int64_t>(fs::file_size(database)), (*pages - *free) * *size };
}

// --- The measurement in a fresh process -------------------------------------------------------------

std::int64_t status_kib(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field))
            return std::stoll(line.substr(std::string(field).size()));
    return 0;
}

// Resets the high-water mark of the resident set to what is resident now.
void reset_peak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// Copies `from` to `to` and flushes it to the disk: what writing those bytes costs at the least.
void plain_copy(const fs::path& from, const fs::path& to)
{
    std::ifstream in(from, std::ios::binary);
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + to.string());
    std::vector<char> buffer(1 << 20);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        for (std::size_t done = 0; done < got;) {
            const ssize_t written = ::write(fd, buffer.data() + done, got - done);
            if (written < 0)
                throw std::runtime_error("cannot write " + to.string());
            done += static_cast<std::size_t>(written);
        }
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0)
        throw std::runtime_error("cannot flush " + to.string());
}

struct ProbeResult {
    double seconds = 0;
    double copy_seconds = 0;
    std::int64_t peak_bytes = 0;
    std::string error;
    // The compressed file the backup could be instead: its size, and the time compressing it adds to
    // an export and decompressing it to an import.
    std::int64_t compressed_bytes = 0;
    double compress_seconds = 0;
    double decompress_seconds = 0;
};

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The plain copy of the backup with fsync, timed a few times: a single copy of a few milliseconds
// varies too much on a busy machine to divide by.
double plain_copy_seconds(const fs::path& backup)
{
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        plain_copy(backup, backup.string() + ".copy");
        runs.push_back(seconds_since(start));
        fs::remove(backup.string() + ".copy");
    }
    return median(runs);
}

std::string read_whole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Brotli at a quality meant for speed, the window the format allows by default.
void measure_compression(const fs::path& backup, ProbeResult& result)
{
    const std::string text = read_whole(backup);
    std::string packed(BrotliEncoderMaxCompressedSize(text.size()), '\0');
    std::size_t packed_size = packed.size();
    auto start = std::chrono::steady_clock::now();
    if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
            reinterpret_cast<const std::uint8_t*>(text.data()), &packed_size,
            reinterpret_cast<std::uint8_t*>(packed.data())))
        throw std::runtime_error("cannot compress the backup");
    result.compress_seconds = seconds_since(start);
    result.compressed_bytes = static_cast<std::int64_t>(packed_size);
    std::string unpacked(text.size(), '\0');
    std::size_t unpacked_size = unpacked.size();
    start = std::chrono::steady_clock::now();
    if (BrotliDecoderDecompress(packed_size, reinterpret_cast<const std::uint8_t*>(packed.data()), &unpacked_size,
            reinterpret_cast<std::uint8_t*>(unpacked.data()))
        != BROTLI_DECODER_RESULT_SUCCESS)
        throw std::runtime_error("cannot decompress the backup");
    result.decompress_seconds = seconds_since(start);
}

// The export or import of TOLV_STORE_LIFE_PROBE, as the commands run them, with its time, the time of a
// plain copy of the backup, and the memory it added at its peak. Written to TOLV_STORE_LIFE_OUT.
void run_probe(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string kind = std::getenv("TOLV_STORE_LIFE_PROBE");
        const fs::path database = std::getenv("TOLV_STORE_LIFE_DB");
        const fs::path backup = std::getenv("TOLV_STORE_LIFE_BACKUP");
        const app::Instant now = *app::parse_rfc3339(std::getenv("TOLV_STORE_LIFE_NOW"));
        // The allocator as the program sets it up, since it decides what freed memory costs.
        app::lib::keep_freed_memory_for_reuse();
        ProbeResult result;
        // The program has its store open long before an export or import: the opening is not measured.
        auto db = app::lib::open_composed_store(database.string(), [now] { return now; });
        if (!db)
            throw std::runtime_error(db.error());
        reset_peak();
        const std::int64_t resident = status_kib("VmRSS:");
        if (kind == "export") {
            // Exporting changes nothing, so it is timed three times.
            std::vector<double> runs;
            for (int i = 0; i < 3; ++i) {
                const auto start = std::chrono::steady_clock::now();
                auto text = app::native_backup::build_backup_document_consistently(*db, now);
                if (!text)
                    throw std::runtime_error(text.error());
                if (auto written = app::native_backup::write_backup_text(backup, *text); !written) {
                    // Past the import's limit: the file is still written, to measure what reading it costs.
                    result.error = written.error();
                    std::ofstream(backup, std::ios::binary) << *text;
                }
                runs.push_back(seconds_since(start));
            }
            result.seconds = median(runs);
        } else {
            const auto start = std::chrono::steady_clock::now();
            auto text = app::native_backup::read_backup_file(backup);
            if (!text) {
                result.error = text.error();
            } else if (auto imported = app::native_backup::import_backup(*db, std::move(*text), now); !imported) {
                result.error = imported.error();
            }
            result.seconds = seconds_since(start);
        }
        result.peak_bytes = (status_kib("VmHWM:") - resident) * 1024;
        result.copy_seconds = plain_copy_seconds(backup);
        if (kind == "export")
            measure_compression(backup, result);
        std::ofstream(std::getenv("TOLV_STORE_LIFE_OUT")) << nlohmann::json { { "seconds", result.seconds },
            { "copySeconds", result.copy_seconds }, { "peakBytes", result.peak_bytes }, { "error", result.error },
            { "compressedBytes", result.compressed_bytes }, { "compressSeconds", result.compress_seconds },
            { "decompressSeconds", result.decompress_seconds } }.dump();
    }
}

ProbeResult probe(const std::string& kind, const fs::path& database, const fs::path& backup, Seconds now)
{
    const fs::path out = backup.string() + "." + kind + ".result";
    std::vector<std::string> variables { "TOLV_STORE_LIFE_PROBE=" + kind, "TOLV_STORE_LIFE_DB=" + database.string(),
        "TOLV_STORE_LIFE_BACKUP=" + backup.string(), "TOLV_STORE_LIFE_NOW=" + date::format("%FT%TZ", now),
        "TOLV_STORE_LIFE_OUT=" + out.string() };
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("TOLV_STORE_LIFE"))
            env.push_back(*e);
    for (std::string& v : variables)
        env.push_back(v.data());
    env.push_back(nullptr);
    std::string program = fs::read_symlink("/proc/self/exe");
    std::string filter = "--benchmark_filter=^StoreLifeProbe";
    std::vector<char*> argv { program.data(), filter.data(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start the probe");
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) { }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the " + kind + " probe failed");
    std::ifstream in(out);
    const nlohmann::json reply = nlohmann::json::parse(in);
    fs::remove(out);
    return ProbeResult { reply["seconds"], reply["copySeconds"], reply["peakBytes"], reply["error"],
        reply["compressedBytes"], reply["compressSeconds"], reply["decompressSeconds"] };
}

// --- The milestones ----------------------------------------------------------------------------------

struct Lives {
    LivedStore care { app::testing::StoreLife::Care::Every };
    LivedStore twin { app::testing::StoreLife::Care::None };
};
std::unique_ptr<Lives>& lives()
{
    static std::unique_ptr<Lives> shared;
    return shared;
}

void live_to(benchmark::State& state, Days last, bool final)
{
    for (auto _ : state) {
        if (!lives())
            lives() = std::make_unique<Lives>();
        Lives& both = *lives();
        both.care.life().live_through(last);
        both.twin.life().live_through(last);
        const DatabaseFigures care = checkpointed(both.care.database());
        const DatabaseFigures twin = checkpointed(both.twin.database());

        const fs::path folder = fresh_temp_folder("store-life-probe");
        const fs::path source = folder / "source.sqlite3";
        const fs::path target = folder / "target.sqlite3";
        const fs::path backup = folder / "backup.json";
        fs::copy_file(both.care.database(), source);
        fs::copy_file(both.care.database(), target);
        const ProbeResult exported = probe("export", source, backup, both.care.now());
        const ProbeResult imported = probe("import", target, backup, both.care.now());
        const auto backup_bytes = static_cast<double>(fs::file_size(backup));
        const bool equal
            = imported.error.empty() && app::testing::user_table_rows(source) == app::testing::user_table_rows(target);
        fs::remove_all(folder);

        const app::testing::StoreLife& life = both.care.life();
        state.counters["days"] = life.days();
        state.counters["actions"] = static_cast<double>(life.actions());
        state.counters["db_mb"] = static_cast<double>(care.file_bytes) / 1e6;
        state.counters["backup_mb"] = backup_bytes / 1e6;
        state.counters["action_bytes"]
            = static_cast<double>(care.used_bytes - twin.used_bytes) / static_cast<double>(life.actions());
        state.counters["export_ratio"] = exported.error.empty() ? exported.seconds / exported.copy_seconds : -1;
        state.counters["import_ratio"] = imported.error.empty() ? imported.seconds / imported.copy_seconds : -1;
        state.counters["export_peak"] = static_cast<double>(exported.peak_bytes) / backup_bytes;
        state.counters["import_peak"] = static_cast<double>(imported.peak_bytes) / backup_bytes;
        state.counters["round_trip"] = equal ? 1 : 0;
        state.counters["brotli_size"] = static_cast<double>(exported.compressed_bytes) / backup_bytes;
        state.counters["brotli_export"] = exported.compress_seconds / exported.copy_seconds;
        state.counters["brotli_import"] = exported.decompress_seconds / exported.copy_seconds;
        if (!exported.error.empty() || !imported.error.empty())
            state.SetLabel("refused: " + (exported.error.empty() ? imported.error : exported.error));
        if (final)
            lives().reset();
    }
}

const bool kRegistered = [] {
    if (std::getenv("TOLV_STORE_LIFE_PROBE")) {
        benchmark::RegisterBenchmark("StoreLifeProbe", run_probe)->Iterations(1);
        return true;
    }
    const char* mode = std::getenv("TOLV_STORE_LIFE");
    std::vector<std::pair<std::string, Days>> milestones;
    const Days first = app::testing::StoreLife::first_day();
    const auto years = [&](int n) { return Days { date::year_month_day { first } + date::years { n } }; };
    if (mode && std::string_view(mode) == "years") {
        milestones = { { "years:1", years(1) }, { "years:3", years(3) } };
    } else if (mode && std::string_view(mode) == "decade") {
        milestones = { { "years:1", years(1) }, { "years:3", years(3) }, { "years:10", years(10) } };
    } else {
        milestones = { { "days:1", first + date::days { 1 } }, { "days:3", first + date::days { 3 } } };
    }
    for (std::size_t i = 0; i < milestones.size(); ++i) {
        const Days last = milestones[i].second - date::days { 1 };
        const bool final = i + 1 == milestones.size();
        benchmark::RegisterBenchmark(("StoreLife/" + milestones[i].first).c_str(),
            [last, final](benchmark::State& state) { live_to(state, last, final); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
    return true;
}();

} // namespace
