#pragma once

#include <cstdint>

#include "base/result.hpp"
#include "sql/database.hpp"

namespace app::store {

// The schema version this build writes with "PRAGMA user_version". A file with a higher number was
// written by a newer build and is refused before anything touches it; a number below 1 is a new file.
inline constexpr std::int64_t kSchemaVersion = 8;

// The schema as batches of statements. Each batch runs inside whatever transaction is open when it
// runs, so the migration can make several of them one atomic change. The texts are exact: the table
// definitions end up in sqlite_master and older files are compared against them by column, never by
// version alone.

// Runs at every open, right after the pragmas of the opening (foreign keys, WAL, synchronous FULL) and
// before the migration transaction. The ledger table made here still allows only the kinds of the
// first schema; the ledger rebuild widens it, so a file that never completes its migration keeps the
// table its own version expects.
inline constexpr char kBaseBatch[]
    = "CREATE TABLE IF NOT EXISTS app_state(id INTEGER PRIMARY KEY CHECK(id=1),"
      "json TEXT NOT NULL CHECK(json_valid(json)));"
      "CREATE TABLE IF NOT EXISTS wallet_entries(id INTEGER PRIMARY KEY AUTOINCREMENT,"
      "source_key TEXT NOT NULL UNIQUE,kind TEXT NOT NULL CHECK(kind IN ('earn','purchase')),"
      "amount INTEGER NOT NULL CHECK(typeof(amount)='integer'),description TEXT NOT NULL,"
      "created_at TEXT NOT NULL,item_id TEXT,request_id TEXT,day_key TEXT);"
      "CREATE TABLE IF NOT EXISTS requests(id TEXT PRIMARY KEY,payload TEXT NOT NULL,"
      "result TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS restore_backups(id INTEGER PRIMARY KEY AUTOINCREMENT,"
      "created_at TEXT NOT NULL,json TEXT NOT NULL)";

// Runs at every open when the ledger table lacks the column (files of the first schema).
inline constexpr char kDayKeyColumnSql[] = "ALTER TABLE wallet_entries ADD COLUMN day_key TEXT";

// Migration of files below version 3: recreates the ledger with 'task_reward' among its kinds, every
// row keeping its id.
inline constexpr char kLedgerRebuildBatch[]
    = "ALTER TABLE wallet_entries RENAME TO wallet_entries_v2;"
      "CREATE TABLE wallet_entries(id INTEGER PRIMARY KEY AUTOINCREMENT,source_key TEXT NOT NULL UNIQUE,"
      "kind TEXT NOT NULL CHECK(kind IN ('earn','purchase','task_reward')),"
      "amount INTEGER NOT NULL CHECK(typeof(amount)='integer'),description TEXT NOT NULL,created_at TEXT NOT NULL,"
      "item_id TEXT,request_id TEXT,day_key TEXT);"
      "INSERT INTO wallet_entries SELECT id,source_key,kind,amount,description,created_at,item_id,request_id,day_key "
      "FROM wallet_entries_v2;"
      "DROP TABLE wallet_entries_v2";

// Migration, every time: the care-task tables.
inline constexpr char kTaskSchemaBatch[]
    = "CREATE TABLE IF NOT EXISTS task_config(id INTEGER PRIMARY KEY CHECK(id=1),enabled INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS task_templates(id TEXT PRIMARY KEY,enabled INTEGER NOT NULL,time TEXT NOT NULL,"
      "revision INTEGER NOT NULL,interval_minutes INTEGER);"
      "CREATE TABLE IF NOT EXISTS task_occurrences(id TEXT PRIMARY KEY,template_id TEXT NOT NULL,"
      "local_date TEXT NOT NULL,slot_key TEXT NOT NULL,json TEXT NOT NULL CHECK(json_valid(json)),"
      "UNIQUE(template_id,local_date,slot_key));"
      "CREATE TABLE IF NOT EXISTS task_day_plans(local_date TEXT PRIMARY KEY,json TEXT NOT NULL "
      "CHECK(json_valid(json)))";

// Migration, only when task_templates lacks interval_minutes.
inline constexpr char kTemplateIntervalBatch[]
    = "ALTER TABLE task_templates ADD COLUMN interval_minutes INTEGER;"
      "UPDATE task_templates SET interval_minutes=CASE id WHEN 'water' THEN 60 WHEN 'stretch' THEN 90 ELSE NULL END";

// Migration, only when task_occurrences lacks slot_key: every existing row becomes slot 'legacy'.
inline constexpr char kOccurrenceSlotBatch[]
    = "ALTER TABLE task_occurrences RENAME TO task_occurrences_single;"
      "CREATE TABLE task_occurrences(id TEXT PRIMARY KEY,template_id TEXT NOT NULL,local_date TEXT NOT NULL,"
      "slot_key TEXT NOT NULL,json TEXT NOT NULL CHECK(json_valid(json)),UNIQUE(template_id,local_date,slot_key));"
      "INSERT INTO task_occurrences(id,template_id,local_date,slot_key,json) "
      "SELECT id,template_id,local_date,'legacy',json FROM task_occurrences_single;"
      "DROP TABLE task_occurrences_single";

// Migration, every time. The second index serves the statistics queries, which filter on the outcome
// kept inside each occurrence's JSON; the third serves the overdue scan of every task refresh, which
// filters on the status: without it each refresh reads the JSON of the whole task history.
inline constexpr char kIndexBatch[]
    = "CREATE INDEX IF NOT EXISTS task_occurrences_date ON task_occurrences(local_date);"
      "CREATE INDEX IF NOT EXISTS task_statistics_outcome ON "
      "task_occurrences(json_extract(json,'$.statisticsEvidence.outcome'));"
      "CREATE INDEX IF NOT EXISTS task_occurrences_status ON task_occurrences(json_extract(json,'$.status'))";

// Migration, every time: the tables of the user's own reminders and their request journal.
inline constexpr char kManualReminderBatch[]
    = "CREATE TABLE IF NOT EXISTS manual_reminders(id TEXT PRIMARY KEY,due_at TEXT NOT NULL,status TEXT NOT NULL,"
      "revision INTEGER NOT NULL,json TEXT NOT NULL CHECK(json_valid(json)));"
      "CREATE INDEX IF NOT EXISTS manual_reminders_due ON manual_reminders(status,due_at);"
      "CREATE TABLE IF NOT EXISTS manual_reminder_requests(id TEXT PRIMARY KEY,json TEXT NOT NULL "
      "CHECK(json_valid(json)))";

// The last statement of the migration before its commit, so version 8 is never stamped on a file
// whose migration did not finish.
inline constexpr char kVersionStampSql[] = "PRAGMA user_version=8";

inline constexpr char kManualRemindersUnavailable[] = "手动提醒存档暂不可用。";

// Number of rows of app_state: 0 for a new file, else 1 (the table admits only id 1).
[[nodiscard]] Result<std::int64_t> count_app_state_rows(sql::Connection& connection);

// Creates the reminder tables when missing. Any failure reads "手动提醒存档暂不可用。": the reminders
// report their storage problems with their own text, whatever SQLite said.
[[nodiscard]] Result<void> create_manual_reminder_tables(sql::Connection& connection);

} // namespace app::store
