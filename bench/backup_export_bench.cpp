// Exporting the backup of a store with a year of history, against copying that store's database file,
// side by side in one run. The store was adopted a year ago: a year of salary settled (growth only: the
// current economy pays no salary coins), a year of care tasks refreshed every morning with three rewards
// a day in the ledger, and a few thousand stored requests. Each timed export builds the document in one
// read transaction and writes it through the same temporary-file-and-move path as the command; each copy
// copies the checkpointed database file. The "ratio" counter is the export's time over the copy's.

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/time/rfc3339.hpp"
#include "lib/app/composed_store_steps.hpp"
#include "native_backup/backup_document.hpp"
#include "native_backup/backup_file.hpp"
#include "store/rule_calendar.hpp"
#include "store/snapshot_builder.hpp"
#include "store/state.hpp"
#include "store/state_store.hpp"
#include "store/wallet_ledger.hpp"
#include "task_replanning/task_refresh.hpp"

namespace {

using app::Instant;
namespace store = app::store;
namespace sql = app::sql;

Instant at(const char* text)
{
    return *app::parse_rfc3339(text);
}

void must(const app::Result<void>& result)
{
    if (!result)
        throw std::runtime_error(result.error());
}

constexpr std::int64_t kDay = 86400;
constexpr int kRequests = 3000;

class YearStore {
public:
    YearStore()
    {
        std::random_device random;
        m_dir = std::filesystem::temp_directory_path() / ("tolv-bench-" + std::to_string(random()));
        std::filesystem::create_directories(m_dir);
        auto opened = app::lib::open_composed_store(db_path().string(), app::lib::system_now);
        if (!opened)
            throw std::runtime_error(opened.error());
        m_db.emplace(std::move(*opened));

        const Instant adopted = at("2025-03-01T09:00:00+08:00");
        store::State state = store::default_state();
        state.adopted_at = state.settled_through = state.last_clock = adopted;
        auto rule = store::new_rule(state.settings, adopted);
        if (!rule)
            throw std::runtime_error(rule.error());
        state.rules.push_back(*rule);

        auto transaction = sql::Transaction::begin_immediate(*m_db);
        if (!transaction)
            throw std::runtime_error(transaction.error());
        for (Instant t = at("2025-03-02T09:00:00+08:00"); t <= kNow; t = t.plus_seconds(kDay))
            must(app::task_replanning::refresh_daily_tasks(*transaction, state, t));
        const std::string result(800, 'r');
        for (int i = 0; i < kRequests; ++i) {
            auto insert = m_db->prepare("INSERT INTO requests(id,payload,result) VALUES(?1,?2,?3)");
            if (!insert)
                throw std::runtime_error(insert.error());
            insert->bind(1, "request-" + std::to_string(i)).bind(2, R"(["complete_task","x"])").bind(3, result);
            must(insert->run());
        }
        // Three care-task rewards a day in the ledger.
        std::vector<store::Entry> rewards;
        int n = 0;
        for (Instant t = at("2025-03-02T11:00:00+08:00"); t <= kNow; t = t.plus_seconds(kDay)) {
            for (int k = 0; k < 3; ++k, ++n) {
                store::Entry entry;
                entry.source_key = "task:bench-" + std::to_string(n);
                entry.kind = "task_reward";
                entry.amount = 100;
                entry.description = "完成委托";
                entry.created_at = t.plus_seconds(3600 * k);
                rewards.push_back(std::move(entry));
            }
        }
        must(store::append_wallet_entries(*transaction, rewards));
        const auto total = static_cast<std::int64_t>(100 * rewards.size());
        state.balance += total;
        state.earned += total;
        state.task_earned += total;
        must(store::save_state(*m_db, state));
        must(transaction->commit());
        // A year of salary settled into the ledger.
        auto snapshot = store::refresh_snapshot(*m_db, kNow);
        if (!snapshot)
            throw std::runtime_error(snapshot.error());
        must(m_db->execute_batch("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    YearStore(const YearStore&) = delete;
    YearStore& operator=(const YearStore&) = delete;
    ~YearStore()
    {
        m_db.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::filesystem::path db_path() const { return m_dir / "main.sqlite3"; }
    std::filesystem::path dir() const { return m_dir; }
    sql::Connection& db() { return *m_db; }

    static inline const Instant kNow = at("2026-03-02T14:00:00+08:00");

private:
    std::filesystem::path m_dir;
    std::optional<sql::Connection> m_db;
};

void export_vs_file_copy(benchmark::State& state)
{
    // Built once for every run the library makes of this function, and removed as the program ends:
    // the year's store is some 12 MB.
    static YearStore year_store;
    YearStore* year = &year_store;
    const std::filesystem::path backup = year->dir() / "backup.json";
    const std::filesystem::path copy = year->dir() / "copy.sqlite3";
    double export_seconds = 0;
    double copy_seconds = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto text = app::native_backup::build_backup_document_consistently(year->db(), YearStore::kNow);
        if (!text)
            throw std::runtime_error(text.error());
        must(app::native_backup::write_backup_text(backup, *text));
        auto t1 = std::chrono::steady_clock::now();
        std::filesystem::copy_file(year->db_path(), copy, std::filesystem::copy_options::overwrite_existing);
        auto t2 = std::chrono::steady_clock::now();
        bytes = text->size();
        export_seconds += std::chrono::duration<double>(t1 - t0).count();
        copy_seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["ratio"] = export_seconds / copy_seconds;
    state.counters["export_ms"] = 1000 * export_seconds / iterations;
    state.counters["copy_ms"] = 1000 * copy_seconds / iterations;
    state.counters["document_kb"] = static_cast<double>(bytes) / 1024;
    state.counters["database_kb"] = static_cast<double>(std::filesystem::file_size(year->db_path())) / 1024;
    state.counters["ledger_rows"] = static_cast<double>(*year->db().query_int("SELECT COUNT(*) FROM wallet_entries"));
    state.counters["occurrences"] = static_cast<double>(*year->db().query_int("SELECT COUNT(*) FROM task_occurrences"));
}
BENCHMARK(export_vs_file_copy)->Name("BackupExport/year_vs_file_copy")->Unit(benchmark::kMillisecond);

} // namespace
