#pragma once

// A user's life with the program, lived day by day through the commands as the pages send them, for
// the tests and benchmarks that need a store with history made by the real operations.
//
// The user works 09:00-18:00 in Shanghai (UTC+8, no summer time) with a lunch break from 12:00 to
// 13:00 and keeps the default care schedule. The program is opened at 08:30 and looked at again at
// 18:30 every day. With `Care::Every`, on every working day each task shown is acted on a minute after
// it falls due: every seventh is skipped, every seventh snoozed and completed when it comes back, the
// rest completed. On Mondays and Wednesdays the user sets a reminder of their own and ticks it off; on
// Fridays they visit the shop: they claim what they earned, else buy the first thing their coins
// reach, else change their pet's skin. With `Care::None` the tasks are left alone (the reminders and
// the shop visits stay, the shop then only changes the skin), which tells what the actions add.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <date/date.h>
#include <nlohmann/json.hpp>

#include "base/time/rfc3339.hpp"
#include "sql/database.hpp"

namespace app::testing {

class StoreLife {
public:
    using Days = date::sys_days;
    using Seconds = date::sys_seconds;
    enum class Care { Every, None };

    // Runs one command and answers its reply's JSON text; a refusal throws, since a life that goes
    // wrong measures and proves nothing.
    using Call = std::function<std::string(const std::string& command, const std::string& args)>;
    // Moves the program's clock (wall and monotonic together, as time passes) forward to the instant.
    using AdvanceTo = std::function<void(Seconds)>;

    static constexpr char kPassword[] = "abcd1234";
    // Monday 2 March 2026: the pet is adopted at 08:00 in Shanghai, the program's clock is set there.
    static Days first_day() { return date::year { 2026 } / 3 / 2; }
    static Seconds adoption_time() { return at_local(first_day(), std::chrono::hours { 8 }); }

    StoreLife(Care care, Call call, AdvanceTo advance_to)
        : m_care(care)
        , m_call(std::move(call))
        , m_advance_to(std::move(advance_to))
    {
        using namespace std::string_literals;
        m_call("setup_privacy", R"({"password":")"s + kPassword + R"(","confirmation":")" + kPassword + "\"}");
        m_call("adopt_pet",
            R"({"settings":{"petName":"小禾","salaryMinor":"1000000","salaryBasis":"gross","workStart":"09:00",)"
            R"("breakStart":"12:00","breakEnd":"13:00","workEnd":"18:00","weekdays":[1,2,3,4,5],)"
            R"("timezone":"Asia/Shanghai","confirmedMonths":[],"overrides":[],"privacyMode":false,)"
            R"("alwaysOnTop":true,"reduceMotion":false},"requestId":"adopt"})");
        m_next_day = first_day();
    }

    // Lives every day up to and including `last`, then opens the program the next morning, when it
    // finds the last day over.
    void live_through(Days last)
    {
        using namespace std::chrono_literals;
        for (; m_next_day <= last; m_next_day += date::days { 1 })
            live_day(m_next_day);
        m_advance_to(at_local(m_next_day, 8h + 30min));
        m_call("list_daily_tasks", "{}");
    }

    // The care-task actions taken so far (completions, skips, snoozes).
    std::int64_t actions() const { return m_actions; }
    // The days lived so far.
    int days() const { return static_cast<int>((m_next_day - first_day()).count()); }

    static Seconds at_local(Days day, std::chrono::minutes local_time)
    {
        return Seconds { day } + local_time - std::chrono::hours { 8 };
    }

private:
    enum class Act { Complete, Skip, Snooze, CreateReminder, CompleteReminder, VisitShop };
    struct Step {
        Act act;
        std::string id;
    };

    static Seconds instant_seconds(const nlohmann::json& text)
    {
        auto parsed = parse_rfc3339(text.get<std::string>());
        if (!parsed)
            throw std::runtime_error("not an instant: " + text.dump());
        return parsed->to_sys_seconds();
    }

    // The reply's data, unwrapped from the privacy envelope where the command has one.
    nlohmann::json data(const std::string& command, const std::string& args)
    {
        nlohmann::json reply = nlohmann::json::parse(m_call(command, args));
        return reply.is_object() && reply.contains("data") && reply.contains("privacy") ? reply["data"] : reply;
    }
    std::string next_request_id() { return "r-" + std::to_string(++m_requests); }

    void live_day(Days day)
    {
        using namespace std::chrono_literals;
        m_advance_to(at_local(day, 8h + 30min));
        const nlohmann::json view = data("list_daily_tasks", "{}");
        const unsigned weekday = date::weekday { day }.c_encoding();
        std::multimap<Seconds, Step> steps;
        if (m_care == Care::Every && view["workingDay"].get<bool>()) {
            int order = 0;
            for (const nlohmann::json& task : view["tasks"]) {
                if (!task["enabled"].get<bool>() || task["status"] != "pending")
                    continue;
                const Act act = m_acted % 7 == 2 ? Act::Skip : (m_acted % 7 == 5 ? Act::Snooze : Act::Complete);
                ++m_acted;
                steps.emplace(instant_seconds(task["dueAt"]) + 1min + std::chrono::seconds { 2 * order++ },
                    Step { act, task["id"] });
            }
        }
        if (weekday == 1 || weekday == 3)
            steps.emplace(at_local(day, 10h + 5min), Step { Act::CreateReminder, "" });
        if (weekday == 5)
            steps.emplace(at_local(day, 17h + 45min), Step { Act::VisitShop, "" });
        while (!steps.empty()) {
            const auto first = steps.begin();
            const Seconds when = first->first;
            const Step step = first->second;
            steps.erase(first);
            m_advance_to(when);
            run(step, when, steps);
        }
        // The evening look: the day's last tasks run out.
        m_advance_to(at_local(day, 18h + 30min));
        m_call("list_daily_tasks", "{}");
    }

    void run(const Step& step, Seconds when, std::multimap<Seconds, Step>& steps)
    {
        using namespace std::chrono_literals;
        switch (step.act) {
        case Act::Complete:
        case Act::Skip:
        case Act::Snooze: {
            static const char* const kCommands[] = { "complete_task", "skip_task", "snooze_task" };
            m_call(kCommands[static_cast<int>(step.act)],
                nlohmann::json { { "id", step.id }, { "requestId", next_request_id() } }.dump());
            ++m_actions;
            // A snoozed task comes back ten minutes later and is done then.
            if (step.act == Act::Snooze)
                steps.emplace(when + 10min + 30s, Step { Act::Complete, step.id });
            break;
        }
        case Act::CreateReminder: {
            const nlohmann::json reminder = data("create_manual_reminder",
                nlohmann::json { { "input",
                                     { { "title", "喝水" }, { "mode", "relative" }, { "minutes", 30 },
                                         { "timeZone", "Asia/Shanghai" } } },
                    { "requestId", next_request_id() } }
                    .dump());
            m_reminder_revision = reminder["revision"].get<std::uint64_t>();
            steps.emplace(when + 45min, Step { Act::CompleteReminder, reminder["id"].get<std::string>() });
            break;
        }
        case Act::CompleteReminder:
            m_call("complete_manual_reminder",
                nlohmann::json {
                    { "id", step.id }, { "requestId", next_request_id() }, { "expectedRevision", m_reminder_revision } }
                    .dump());
            break;
        case Act::VisitShop:
            visit_shop();
            break;
        }
    }

    void visit_shop()
    {
        using namespace std::string_literals;
        m_call("unlock_privacy", R"({"password":")"s + kPassword + "\"}");
        const nlohmann::json status = data("get_collection_status", "{}");
        const std::string character = status["snapshot"]["activeCharacterId"];
        for (const nlohmann::json& item : status["items"]) {
            if (item["claimable"].get<bool>()) {
                m_call("claim_item",
                    nlohmann::json { { "itemId", item["itemId"] }, { "requestId", next_request_id() },
                        { "equipAfter", false }, { "expectedCharacterId", character } }
                        .dump());
                return;
            }
        }
        for (const nlohmann::json& item : status["items"]) {
            if (item["canPurchase"].get<bool>()) {
                m_call("purchase_item",
                    nlohmann::json { { "itemId", item["itemId"] }, { "requestId", next_request_id() },
                        { "equipAfter", true }, { "expectedPriceMinor", item["priceMinor"] },
                        { "expectedCharacterId", character } }
                        .dump());
                return;
            }
        }
        std::vector<std::string> skins;
        for (const nlohmann::json& id : status["snapshot"]["ownedItemIds"])
            if (id.get<std::string>().starts_with("skin."))
                skins.push_back(id);
        m_call("equip_item",
            nlohmann::json { { "slot", "skin" },
                { "itemId", skins[static_cast<std::size_t>(m_requests) % skins.size()] },
                { "requestId", next_request_id() }, { "expectedCharacterId", character } }
                .dump());
    }

    Care m_care;
    Call m_call;
    AdvanceTo m_advance_to;
    Days m_next_day {};
    std::int64_t m_requests = 0;
    std::int64_t m_acted = 0;
    std::int64_t m_actions = 0;
    std::uint64_t m_reminder_revision = 1;
};

// The tables of the user's data that a backup carries, each with the order its rows are compared in.
inline const std::vector<std::pair<std::string, std::string>>& user_tables()
{
    static const std::vector<std::pair<std::string, std::string>> tables {
        { "app_state", "id" },
        { "wallet_entries", "id" },
        { "requests", "id" },
        { "task_occurrences", "id" },
        { "task_templates", "id" },
        { "task_config", "rowid" },
        { "task_day_plans", "local_date" },
        { "manual_reminders", "id" },
        { "manual_reminder_requests", "id" },
    };
    return tables;
}

// Every row of every user table of the database at `path`, each column as stored, table by table: two
// stores hold the same user data exactly when these are equal.
inline std::map<std::string, std::vector<std::string>> user_table_rows(const std::string& path)
{
    auto db = sql::Connection::open(path);
    if (!db)
        throw std::runtime_error(db.error());
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [table, order] : user_tables()) {
        auto select = db->prepare("SELECT * FROM " + table + " ORDER BY " + order);
        if (!select)
            throw std::runtime_error(select.error());
        std::vector<std::string>& rows = out[table];
        for (;;) {
            auto row = select->step();
            if (!row)
                throw std::runtime_error(row.error());
            if (!*row)
                break;
            std::string text;
            for (int i = 0; i < select->column_count(); ++i) {
                text += select->column_is_null(i) ? "NULL" : select->column_text(i);
                text += '\x1f';
            }
            rows.push_back(std::move(text));
        }
    }
    return out;
}

} // namespace app::testing
