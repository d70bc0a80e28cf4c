#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/time/rfc3339.hpp"
#include "lib/command_fixture.hpp"
#include "store/held_state.hpp"

namespace app::lib {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// A working Wednesday, 10:00 in Shanghai.
constexpr auto kWednesdayTen = std::chrono::sys_days { std::chrono::year { 2026 } / 6 / 10 } + 2h;

const std::string kAdoptWithNoonBreak
    = R"({"settings":{"petName":"小满","salaryMinor":"1000000","salaryBasis":"gross","workStart":"09:00",)"
      R"("breakStart":"12:00","breakEnd":"13:00","workEnd":"18:00","weekdays":[1,2,3,4,5],)"
      R"("timezone":"Asia/Shanghai","confirmedMonths":[],"overrides":[],"privacyMode":false,)"
      R"("alwaysOnTop":true,"reduceMotion":false},"requestId":"adopt-1"})";

constexpr char kTasksPaused[] = "系统时间早于已记录时间，委托奖励暂停至时钟恢复。";
constexpr char kActionRefused[] = "系统时间早于已记录时间，请恢复时钟后再处理委托。";
constexpr char kClockWarning[]
    = "系统时间早于上次有效时间，新增奖励暂时暂停；不会扣回或重复发放。设置从上次有效时间生效。";

// The pet's reads settle every few seconds but save that progress only every few minutes. A clock set
// back by less than that must still be noticed: every command starts from what the last read settled.
class ClockProgressTest : public testing::CommandTest {
protected:
    void SetUp() override
    {
        fake.clock.set_utc(kWednesdayTen);
        CommandTest::SetUp();
        ASSERT_TRUE(call("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})").starts_with("ok "));
        ASSERT_TRUE(call("unlock_privacy", R"({"password":"abcd1234"})").starts_with("ok "));
        ASSERT_TRUE(call("adopt_pet", kAdoptWithNoonBreak).starts_with("ok "));
    }
};

TEST_F(ClockProgressTest, AClockSetBackBySecondsIsNoticedThoughTheReadsBeforeSavedNothing)
{
    const nlohmann::json first = data_of(call("list_daily_tasks"));
    ASSERT_FALSE(first["tasks"].empty());
    const std::string task = first["tasks"][0]["id"];
    fake.clock.set_utc(kWednesdayTen + 30s);
    EXPECT_EQ(data_of(call("list_daily_tasks"))["notice"], nullptr);

    fake.clock.set_utc(kWednesdayTen + 20s);
    const nlohmann::json behind = data_of(call("list_daily_tasks"));
    EXPECT_EQ(behind["notice"], kTasksPaused);
    EXPECT_EQ(behind["remindersAllowed"], false);
    EXPECT_EQ(data_of(call("get_snapshot"))["clockWarning"], kClockWarning);
    EXPECT_EQ(call("complete_task", R"({"id":")" + task + R"(","requestId":"done-1"})"),
        std::string("err ") + kActionRefused);

    // Once the clock is back where the reads had brought it, nothing is paused.
    fake.clock.set_utc(kWednesdayTen + 31s);
    EXPECT_EQ(data_of(call("get_snapshot"))["clockWarning"], nullptr);
    EXPECT_EQ(data_of(call("list_daily_tasks"))["notice"], nullptr);
}

// One program as the desktop runs it, and one whose every read saves what it settled, driven with the
// same commands at the same instants. Their replies must be the same, byte for byte, but for the random
// ids each program makes (occurrences, rules, the device), which are compared by the order they first
// appear in.
class Program {
public:
    explicit Program(bool save_every_read)
    {
        fake.clock.set_utc(kWednesdayTen);
        fake.paths.set_app_data_root(dir.path());
        fake.bridge.set_invoke_handler(
            [this](platform::Invocation invocation) { return invoke_handler(app, std::move(invocation)); });
        Result<void> setup = setup_app(app);
        EXPECT_TRUE(setup) << setup.error();
        if (save_every_read) {
            auto guard = app.services().get<store::AppStore>()->lock();
            EXPECT_TRUE(guard) << guard.error();
            if (guard)
                (**guard).extension<store::HeldState>().set_progress_save_interval(0);
        }
    }

    // The reply with every id this program made replaced by its number in order of appearance.
    std::string call(const std::string& command, const std::string& args)
    {
        auto pending = fake.bridge.invoke("main", command, args);
        for (int i = 0; i < 2000 && !pending->reply(); ++i) {
            fake.main_thread.run_until_idle();
            (void)pending->wait(5ms);
        }
        return number_ids(testing::reply_text(pending->reply()));
    }

    // The id this program gave to the one numbered `number` in its replies.
    std::string id_numbered(const std::string& number) const { return m_ids.at(number); }

    testing::TempDir dir;
    platform::fake::FakePlatform fake;
    App app { fake.platform(), testing::fast_app_options() };

private:
    std::string number_ids(const std::string& reply)
    {
        static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
        std::string out;
        auto last = reply.cbegin();
        for (auto it = std::sregex_iterator(reply.begin(), reply.end(), uuid); it != std::sregex_iterator(); ++it) {
            out.append(last, (*it)[0].first);
            auto [found, added] = m_numbers.try_emplace(it->str(), "#" + std::to_string(m_numbers.size()));
            if (added)
                m_ids.emplace(found->second, it->str());
            out += found->second;
            last = (*it)[0].second;
        }
        out.append(last, reply.cend());
        return out;
    }

    std::map<std::string, std::string> m_numbers; // id to its number
    std::map<std::string, std::string> m_ids; // number to the id
};

// The instants a long day of use visits: seconds and minutes apart, across the lunch break and the end
// of work, over nights and month ends, now and then with the clock set back by 1 s to 10 min.
Clock::time_point next_instant(Clock::time_point now, std::mt19937& random)
{
    const auto pick = [&](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    switch (pick(0, 9)) {
    case 0:
        return now - std::chrono::seconds(pick(1, 600));
    case 1:
        return now + std::chrono::seconds(pick(600, 4 * 3600));
    case 2: {
        // Around midnight at the end of a month in Shanghai.
        const auto day = std::chrono::floor<std::chrono::days>(now + 8h);
        const std::chrono::year_month_day date { day };
        const auto next_month = std::chrono::sys_days { (date.year() / date.month() / 1) + std::chrono::months { 1 } };
        return next_month - 8h + std::chrono::seconds(pick(-90, 90));
    }
    case 3:
        return now + std::chrono::hours(pick(12, 40));
    default:
        return now + std::chrono::seconds(pick(1, 400));
    }
}

// The instant a pending task of the last list opens, when it lies ahead of `now`.
std::optional<Clock::time_point> next_task_opening(const nlohmann::json& tasks, Clock::time_point now, std::string& id)
{
    for (const nlohmann::json& task : tasks) {
        if (task["status"] != "pending" || !task["enabled"].get<bool>())
            continue;
        const std::string opens = task["availableAt"].get<std::string>().empty() ? task["dueAt"] : task["availableAt"];
        const auto instant = parse_rfc3339(opens);
        if (!instant)
            continue;
        const Clock::time_point at { instant->to_sys_seconds() };
        if (at > now) {
            id = task["id"];
            return at;
        }
    }
    return std::nullopt;
}

// The command of one step, the same for both programs: a read, or now and then a task action on a
// task of the last list or a settings change.
struct Step {
    std::string command;
    std::string args; // with "{task}" standing for the id of the task numbered in `task`
    std::string task;
};

Step next_step(std::mt19937& random, const nlohmann::json& tasks, std::uint64_t revision, int number)
{
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const std::string request = R"("requestId":"step-)" + std::to_string(number) + R"(")";
    const int kind = pick(0, 9);
    if (kind <= 2 && tasks.is_array() && !tasks.empty()) {
        static const char* const kActions[] = { "complete_task", "complete_task", "snooze_task", "skip_task" };
        const std::string task = tasks[static_cast<std::size_t>(pick(0, static_cast<int>(tasks.size()) - 1))]["id"];
        return { kActions[pick(0, 3)], R"({"id":"{task}",)" + request + "}", task };
    }
    if (kind == 3)
        return { "apply_public_settings",
            R"({"patch":{"reduceMotion":)" + std::string(pick(0, 1) ? "true" : "false") + R"(},"effective":"now",)"
                + R"("expectedRevision":)" + std::to_string(revision) + "," + request + "}",
            "" };
    static const char* const kReads[] = { "get_snapshot", "list_daily_tasks", "list_daily_tasks", "get_snapshot",
        "get_collection_status", "list_wallet_entries" };
    const char* read = kReads[pick(0, 5)];
    return { read, std::string(read) == "list_wallet_entries" ? R"({"limit":20})" : "{}", "" };
}

// Where two replies first differ, with some text around it: whole replies run to kilobytes.
std::string first_difference(const std::string& a, const std::string& b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const std::size_t from = at < 60 ? 0 : at - 60;
    return "at byte " + std::to_string(at) + ":\n  " + a.substr(from, 160) + "\n  " + b.substr(from, 160);
}

std::string with_task(const Step& step, const Program& program)
{
    std::string args = step.args;
    if (const auto at = args.find("{task}"); at != std::string::npos)
        args.replace(at, 6, program.id_numbered(step.task));
    return args;
}

TEST(HeldSettlementProgress, CommandsAfterReadsThatSavedNothingAnswerAsAfterReadsThatSaved)
{
    for (const std::uint32_t seed : { 11U, 23U, 47U }) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        Program held(false);
        Program saved(true);
        const auto both = [&](const Step& step) {
            const std::string reply = held.call(step.command, with_task(step, held));
            const std::string expected = saved.call(step.command, with_task(step, saved));
            EXPECT_TRUE(reply == expected)
                << step.command << " " << step.args << " " << first_difference(reply, expected);
            return reply;
        };
        both({ "setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})", "" });
        both({ "unlock_privacy", R"({"password":"abcd1234"})", "" });
        both({ "adopt_pet", kAdoptWithNoonBreak, "" });

        Clock::time_point now = kWednesdayTen;
        nlohmann::json tasks = nlohmann::json::array();
        std::uint64_t revision = 1;
        for (int number = 0; number < 120 && !::testing::Test::HasFailure(); ++number) {
            // Now and then the user does the next task as it opens, which is when care is rewarded.
            std::string task;
            const auto opening = next_task_opening(tasks, now, task);
            const bool on_time = opening && random() % 4 == 0;
            now = on_time ? *opening + std::chrono::seconds(random() % 240) : next_instant(now, random);
            held.fake.clock.set_utc(now);
            saved.fake.clock.set_utc(now);
            const std::string request = R"("requestId":"step-)" + std::to_string(number) + R"(")";
            const Step step = on_time ? Step { "complete_task", R"({"id":"{task}",)" + request + "}", task }
                                      : next_step(random, tasks, revision, number);
            const std::string reply = both(step);
            if (!reply.starts_with("ok "))
                continue;
            const nlohmann::json answer = nlohmann::json::parse(reply.substr(3));
            const nlohmann::json& data = answer.contains("data") ? answer["data"] : answer;
            if (step.command == "list_daily_tasks")
                tasks = data["tasks"];
            if (data.is_object() && data.contains("revision"))
                revision = data["revision"];
        }
    }
}

} // namespace
} // namespace app::lib
