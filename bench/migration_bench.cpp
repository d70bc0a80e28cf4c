// The upgrade of a schema-5 main database holding a year of history (salary coins every working day,
// three care tasks a day with their reward rows and request log, no day plans before the last three
// weeks) to the current schema: its restore point of the whole content, the numbering and legacy day
// plans, the economy migration and the statistics start. Measured side by side with a plain copy of
// the same file, in one run: the "ratio" counter of MigrationVsFileCopy is the migration's time over
// the copy's; "migrate_ms" is the migration's own time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "base/time/rfc3339.hpp"
#include "lib/app/composed_store_steps.hpp"
#include "sql/database.hpp"
#include "store/open_store.hpp"

namespace {

namespace fs = std::filesystem;

// A year of history before the three weeks of the schema-5 fixture: one salary row every working day,
// three task occurrences with a reward row and a completion request for each completed one.
constexpr char kYearOfHistory[] = R"SQL(
CREATE TEMP TABLE days AS
WITH RECURSIVE d(day) AS (SELECT date('2025-03-03') UNION ALL SELECT date(day,'+1 day') FROM d
                          WHERE day < date('2026-01-02'))
SELECT day FROM d WHERE strftime('%w',day) NOT IN ('0','6');
CREATE TEMP TABLE templates(id TEXT,time TEXT,n INTEGER);
INSERT INTO templates VALUES('water','02:30',0),('lunch','03:30',1),('stretch','07:30',2);
INSERT INTO wallet_entries(source_key,kind,amount,description,created_at,day_key)
SELECT 'earn:old:'||day,'earn',500,substr(day,1,7)||' 排班收入 · '||substr(day,6)||' 09:00 至 '||substr(day,6)||' 18:00',
       day||'T10:00:00+00:00',day FROM days;
CREATE TEMP TABLE occ AS
SELECT t.id||'-'||d.day AS id,t.id AS template_id,d.day AS day,t.time AS time,
       CASE (CAST(strftime('%d',d.day) AS INTEGER)+t.n)%7 WHEN 3 THEN 'expired' WHEN 5 THEN 'skipped' ELSE 'completed' END
       AS status
FROM days d CROSS JOIN templates t;
INSERT INTO task_occurrences(id,template_id,local_date,slot_key,json)
SELECT id,template_id,day,'legacy',json_object('id',id,'templateId',template_id,'slotKey','legacy','localDate',day,
  'timezone','Asia/Shanghai','ruleId','0b8f6e3c-2a51-4d9e-8c37-5e1a9d4b7f20','dueAt',day||'T'||time||':00Z',
  'deadline',strftime('%Y-%m-%dT%H:%M:%SZ',day||' '||time,'+30 minutes'),'createdAt',day||'T01:00:00Z',
  'status',status,'snoozedUntil',NULL,'remindedAt',NULL,'rewardGrowth',5,'rewardMinor',100,
  'awardedGrowth',CASE status WHEN 'completed' THEN 5 ELSE 0 END,
  'awardedMinor',CASE status WHEN 'completed' THEN 100 ELSE 0 END,
  'completedAt',CASE status WHEN 'completed' THEN strftime('%Y-%m-%dT%H:%M:%SZ',day||' '||time,'+4 minutes') END,
  'requestId',CASE status WHEN 'completed' THEN 'done-'||id END,'rewardEligible',json('true'),'completedSeq',0)
FROM occ;
INSERT INTO wallet_entries(source_key,kind,amount,description,created_at,day_key)
SELECT 'task:'||id,'task_reward',100,'完成委托',strftime('%Y-%m-%dT%H:%M:%S+00:00',day||' '||time,'+4 minutes'),day
FROM occ WHERE status='completed';
INSERT INTO requests(id,payload,result)
SELECT 'done-'||id,json_array('task_complete',id),json_object('snapshot',NULL,'error','旧回执') FROM occ
WHERE status='completed';
UPDATE app_state SET json=json_set(json,'$.adoptedAt','2025-03-03T01:00:00Z',
  '$.rules[0].startsAt','2025-03-03T01:00:00Z',
  '$.earned',(SELECT SUM(amount) FROM wallet_entries WHERE amount>0),
  '$.balance',(SELECT SUM(amount) FROM wallet_entries),
  '$.taskEarned',(SELECT SUM(amount) FROM wallet_entries WHERE kind='task_reward'));
)SQL";

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder of the run's files, removed when the program ends.
struct BenchFolder {
    fs::path path = fs::temp_directory_path() / ("tolv-migration-bench-" + std::to_string(std::random_device {}()));
    BenchFolder() { fs::create_directories(path); }
    ~BenchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The schema-5 file, built once per run.
const fs::path& template_file()
{
    static const BenchFolder folder;
    static const fs::path path = [] {
        const fs::path& dir = folder.path;
        const fs::path file = dir / "v5-year.sqlite3";
        auto db = app::sql::Connection::open(file.string());
        const std::string script = read_text(fs::path(APP_SOURCE_DIR) / "tests/fixtures/schema/v5.sql");
        if (!db || !db->execute_batch(script.c_str()) || !db->execute_batch(kYearOfHistory))
            return fs::path();
        return file;
    }();
    return path;
}

fs::path work_file()
{
    return template_file().parent_path() / "tolv-assistant.sqlite3";
}

void remove_work_files()
{
    std::error_code ignored;
    for (const char* suffix : { "", "-wal", "-shm" })
        fs::remove(work_file().string() + suffix, ignored);
}

void side_by_side(benchmark::State& bench)
{
    if (template_file().empty()) {
        bench.SkipWithError("the schema-5 database could not be built");
        return;
    }
    const app::Instant now = *app::parse_rfc3339("2026-03-20T03:05:00Z");
    const app::store::MigrationHooks hooks = app::lib::composed_migration_hooks([now] { return now; });
    using Clock = std::chrono::steady_clock;
    Clock::duration migrate_total {};
    Clock::duration copy_total {};
    std::int64_t runs = 0;
    for (auto _ : bench) {
        remove_work_files();
        const auto t0 = Clock::now();
        fs::copy_file(template_file(), work_file(), fs::copy_options::overwrite_existing);
        const auto t1 = Clock::now();
        {
            auto migrated = app::store::open_store(work_file().string(), app::lib::composed_store_steps(), hooks);
            if (!migrated) {
                bench.SkipWithError(migrated.error().c_str());
                return;
            }
        }
        const auto t2 = Clock::now();
        copy_total += t1 - t0;
        migrate_total += t2 - t1;
        ++runs;
    }
    bench.counters["ratio"] = static_cast<double>(migrate_total.count()) / static_cast<double>(copy_total.count());
    bench.counters["migrate_ms"]
        = std::chrono::duration<double, std::milli>(migrate_total).count() / static_cast<double>(runs);
    bench.counters["copy_ms"]
        = std::chrono::duration<double, std::milli>(copy_total).count() / static_cast<double>(runs);
    bench.counters["file_kib"] = static_cast<double>(fs::file_size(template_file())) / 1024.0;
}
BENCHMARK(side_by_side)->Name("MigrationVsFileCopy")->Unit(benchmark::kMillisecond);

} // namespace
