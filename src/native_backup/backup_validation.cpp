/*
 * Checks a parsed Backup against the history this program could have written, and stops at the
 * first check that fails. validate_backup runs the header, wallet and count checks first, then the
 * rules, adoption and pending change. It then walks the ledger once into LedgerSums, whose totals
 * and purchases feed the wallet comparison, the inventory check and the purchase-request check.
 * One catalogue map serves both the ledger and the inventory checks. check_requests fills the
 * request-id set that check_purchase_requests reads, so those two keep that order; the other
 * modules' checks come in through BackupSubsystemChecks.
 */
#include "native_backup/backup_validation.hpp"

#include <array>
#include <charconv>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "achievement_store/backup_achievements.hpp"
#include "base/json/value_reader.hpp"
#include "base/time/local_date_time.hpp"
#include "base/time/local_text.hpp"
#include "base/time/rfc3339.hpp"
#include "base/time/time_zone.hpp"
#include "collection_store/backup_collection.hpp"
#include "collection_store/catalog.hpp"
#include "collection_store/historic_prices.hpp"
#include "domain/amount.hpp"
#include "domain/income.hpp"
#include "domain/schedule.hpp"
#include "domain/settings.hpp"
#include "manual_reminders/manual_backup_checks.hpp"
#include "store/request_id.hpp"
#include "store/request_log.hpp"
#include "store/request_log_json.hpp"
#include "store/rule_calendar.hpp"
#include "store/settlement.hpp"
#include "store/wallet_ledger.hpp"
#include "task_replanning/backup_task_checks.hpp"
#include "task_statistics/statistics_backup_checks.hpp"
#include "task_statistics/task_records.hpp"
#include "task_statistics/task_records_json.hpp"
#include "task_statistics/task_schedule.hpp"

namespace app::native_backup {

namespace {

// Refusals that more than one check gives.
constexpr char kNextMonthEffectiveInvalid[] = "下月生效时间无效。";
constexpr char kPurchaseInvalid[] = "重复购买或商品价格无效。";
constexpr char kRequestArgsInvalid[] = "请求参数无效。";

using store::Entry;
using store::Rule;
using store::State;

// Upper limit for every wallet total and every running balance; in_money_range also demands zero
// or more.
constexpr std::int64_t kMoneyBound = 9'000'000'000'000'000;
// Allowance for clock skew: an instant counts as future only when it lies more than 300 s after
// now.
constexpr std::int64_t kClockAllowanceSeconds = 300;
// Count caps, tested in validate_backup before any per-record walk, so the walks never see larger
// vectors.
constexpr std::size_t kMaxRules = 10000;
constexpr std::size_t kMaxEntries = 150000;
constexpr std::size_t kMaxRequests = 150000;
// Cap on the byte length of each request's payload text and of its result text, checked
// separately.
constexpr std::size_t kMaxRequestBytes = 200000;

// A request is refused unless its payload's first element equals one of these tags; the array size
// must match the count of listed tags.
constexpr std::array<std::string_view, 16> kKnownTags { "adopt", "equip", "claim", "settings", "purchase", "task_skip",
    "equip_set", "task_snooze", "task_schedule", "task_complete", "public_settings", "salary_settings",
    "switch_character", "task_schedule_patch", "collection_purchase", "equip_character_item" };

// Refusal text carrying kValidationPrefix; bare gives its text with no prefix.
tl::unexpected<std::string> refuse(std::string_view reason)
{
    return fail(std::string(kValidationPrefix) + std::string(reason));
}

tl::unexpected<std::string> bare(std::string_view text)
{
    return fail(std::string(text));
}

// With now at 12:00:00, an instant at 12:05:00 passes and one at 12:05:01 is in the future.
bool in_future(Instant at, Instant now)
{
    return at > now.plus_seconds(kClockAllowanceSeconds);
}

bool in_money_range(std::int64_t amount)
{
    return amount >= 0 && amount <= kMoneyBound;
}

// Every rule needs valid settings and an allowed calendar policy: legacy only with an empty
// snapshot, national only from schema 2. Snapshot days carry no times, and ids are unique UUID
// text. Start times never fall and none lies in the future. Each calendar patch names a parseable
// month that the patch itself lists as confirmed.
Result<void> check_rules(const Backup& backup, Instant now)
{
    std::set<std::string> ids;
    const Rule* previous = nullptr;
    for (const Rule& rule : backup.state.rules) {
        APP_TRY(domain::validate_settings(rule.settings));
        const bool legacy = rule.calendar_policy == store::kLegacyCalendarPolicy && rule.calendar_snapshot.empty();
        const bool national = rule.calendar_policy == store::kNationalCalendarPolicy && backup.schema_version >= 2;
        if (!legacy && !national)
            return refuse("排班计算版本无效。");
        // Validates again with the snapshot as overrides, so snapshot days meet the same rules as
        // the user's own overrides.
        domain::Settings with_snapshot = rule.settings;
        with_snapshot.overrides = rule.calendar_snapshot;
        APP_TRY(domain::validate_settings(with_snapshot));
        for (const domain::DayOverride& day : rule.calendar_snapshot) {
            if (day.work_start || day.break_start || day.break_end || day.work_end)
                return refuse("全国日历快照含无效时段。");
        }
        // The comparison is strict, so two rules may share a start time, but never go backwards.
        if (!is_uuid_text(rule.id) || !ids.insert(rule.id).second
            || (previous != nullptr && rule.starts_at < previous->starts_at) || in_future(rule.starts_at, now))
            return refuse("配置时间线无效。");
        for (const auto& [month, patch] : rule.calendar_patches) {
            APP_TRY(domain::parse_schedule_month(month));
            APP_TRY(domain::validate_settings(patch));
            bool confirmed = false;
            for (const std::string& listed : patch.confirmed_months)
                confirmed = confirmed || listed == month;
            if (!confirmed)
                return refuse("日历确认记录不一致。");
        }
        // A pointer into the rules vector, which stays unchanged during the loop.
        previous = &rule;
    }
    return {};
}

// An adopted backup and an unadopted one have different shapes; each shape is checked in its own
// branch.
Result<void> check_adoption(const Backup& backup, Instant now)
{
    const State& state = backup.state;
    if (state.adopted_at) {
        const Instant adopted = *state.adopted_at;
        // Needs the chain adopted ≤ settled_through ≤ last_clock, with both ends no later than now
        // plus the allowance. The first rule must start exactly at adoption, and the default skin
        // must be owned.
        const bool valid = !in_future(adopted, now) && !state.rules.empty() && state.rules.front().starts_at == adopted
            && state.settled_through && *state.settled_through >= adopted && state.last_clock
            && *state.last_clock >= *state.settled_through && !in_future(*state.last_clock, now)
            && state.owned.contains(store::kDefaultSkinId);
        if (!valid)
            return refuse("领养或结算时间无效。");
        // The newest rule must match the current settings and must have started by the last clock.
        if (!(state.rules.back().settings == state.settings) || state.rules.back().starts_at > *state.last_clock)
            return refuse("当前配置与生效时间线不一致。");
        return {};
    }
    // An unadopted backup must hold no money, rules, ledger, items, growth, task occurrences,
    // pending change or clocks.
    const bool empty = state.balance == 0 && state.earned == 0 && state.spent == 0 && state.task_earned == 0
        && state.rules.empty() && backup.entries.empty() && state.owned.empty() && state.growth_seconds.empty()
        && state.task_growth.empty() && backup.task_occurrences.empty() && !state.pending && !state.settled_through
        && !state.last_clock;
    if (!empty)
        return refuse("未领养存档包含奖励数据。");
    return {};
}

// The pending change needs valid settings. Its effective time must fall after last_clock and no
// more than 40 days after now. It must also equal exactly the next month start after last_clock.
Result<void> check_pending(const Backup& backup, Instant now)
{
    const State& state = backup.state;
    if (!state.pending)
        return {};
    const store::Pending& pending = *state.pending;
    APP_TRY(domain::validate_settings(pending.settings));
    // The month boundary is reckoned in the pending timezone when one is set, otherwise in the
    // current one; only the timezone is swapped.
    domain::Settings zone_settings = state.settings;
    if (pending.effective_timezone)
        zone_settings.timezone = *pending.effective_timezone;
    APP_TRY(domain::parse_schedule_timezone(zone_settings));
    if (!state.last_clock || pending.effective_at <= *state.last_clock
        || pending.effective_at > now.plus_seconds(40LL * 86400))
        return refuse(kNextMonthEffectiveInvalid);
    APP_ASSIGN_OR_RETURN(Instant expected, domain::next_month_start(*state.last_clock, zone_settings));
    if (expected != pending.effective_at)
        return refuse(kNextMonthEffectiveInvalid);
    return {};
}

// What the ledger walk gathers for the later checks.
struct Purchase {
    std::string request_id;
    Instant created_at;
    std::int64_t price = 0;
};

// Totals re-derived from the ledger: the balance after the latest entry, plus positive earned and
// spent sums.
struct LedgerSums {
    std::int64_t running = 0;
    std::int64_t earned = 0;
    std::int64_t spent = 0;
    std::map<std::string, Purchase> purchases;
};

// Entry ids must strictly rise and source keys must be unique, non-empty and at most 300 bytes.
// Descriptions may hold up to 1000 bytes. Each entry lies between adoption and now plus the
// allowance, and then passes the rules of its kind.
Result<LedgerSums> check_ledger(
    const Backup& backup, Instant now, const std::map<std::string, collection_store::CatalogItem>& catalog)
{
    const State& state = backup.state;
    LedgerSums sums;
    std::int64_t previous_id = 0;
    std::set<std::int64_t> ids;
    std::set<std::string> keys;
    for (const Entry& entry : backup.entries) {
        if (entry.id <= previous_id || !ids.insert(entry.id).second || entry.source_key.empty()
            || entry.source_key.size() > 300 || !keys.insert(entry.source_key).second || entry.description.size() > 1000
            || in_future(entry.created_at, now) || (state.adopted_at && entry.created_at < *state.adopted_at))
            return refuse("流水标识或时间无效。");
        previous_id = entry.id;

        // A task reward is 1 to 12000, names no item, names a request, and counts as earned.
        if (entry.kind == "task_reward") {
            if (entry.amount < 1 || entry.amount > 12000 || entry.item_id || !entry.request_id)
                return refuse("委托奖励流水无效。");
            APP_ASSIGN_OR_RETURN(sums.earned, store::add_amount(sums.earned, entry.amount));
        } else if (entry.kind == "purchase") {
            if (!entry.item_id)
                return bare("购买流水缺少商品。");
            if (!catalog.contains(*entry.item_id))
                return bare("备份包含未知商品。");
            if (!entry.request_id)
                return bare("购买流水缺少请求。");
            // A collection grant for the request fixes the price; without one, the item's historic
            // price is used.
            const auto grant = state.collection_grants.find(*entry.request_id);
            std::int64_t price = 0;
            if (grant != state.collection_grants.end()) {
                price = grant->second.price_minor;
            } else {
                APP_ASSIGN_OR_RETURN(price, collection_store::historic_item_price(*entry.item_id, 0));
            }
            // For request r1 at price 500, the amount must be -500 and the source key exactly
            // "purchase:r1", with no day key.
            if (price < 1 || entry.amount != -price || entry.day_key
                || entry.source_key != "purchase:" + *entry.request_id)
                return refuse(kPurchaseInvalid);
            // Only purchases without a grant go into purchases, and each item may appear there
            // only once; granted purchases may repeat an item.
            if (grant == state.collection_grants.end()) {
                if (sums.purchases.contains(*entry.item_id))
                    return refuse(kPurchaseInvalid);
                sums.purchases.emplace(*entry.item_id, Purchase { *entry.request_id, entry.created_at, price });
            }
            // spent grows by the positive price, while the entry's amount is its negative.
            APP_ASSIGN_OR_RETURN(sums.spent, store::add_amount(sums.spent, price));
        } else if (entry.kind == "earn") {
            // Earn entries carry 1 to kMoneyBound, name no item or request, and use an "earn:" key
            // that check_settlement parses later.
            if (entry.amount < 1 || entry.amount > kMoneyBound || entry.item_id || entry.request_id
                || !entry.source_key.starts_with("earn:"))
                return refuse("奖励流水无效。");
            APP_ASSIGN_OR_RETURN(sums.earned, store::add_amount(sums.earned, entry.amount));
        } else {
            return refuse("流水类型无效。");
        }

        // Signed overflow gets a bare text; a result below zero or above the bound gets a refusal.
        // With a running balance of 300, a -500 purchase gives -200 and is refused.
        std::int64_t next = 0;
        if (__builtin_add_overflow(sums.running, entry.amount, &next))
            return bare("备份金额溢出。");
        if (!in_money_range(next))
            return refuse("流水导致负余额或溢出。");
        sums.running = next;
    }
    return sums;
}

// Keeps empty fields, so the part count is always the separator count plus one: "a::b" gives a,
// empty, b.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

// A signed count of milliseconds since 1970 as decimal text; nothing else, not even a plus sign.
std::optional<Instant> instant_from_millis(std::string_view text)
{
    std::int64_t millis = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), millis);
    if (text.empty() || error != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    std::int64_t seconds = millis / 1000;
    std::int64_t rest = millis % 1000;
    if (rest < 0) {
        rest += 1000;
        seconds -= 1;
    }
    // Instants beyond the years RFC 3339 can write are no instants of this system.
    constexpr std::int64_t kMinSeconds = -62167219200; // 0000-01-01T00:00:00Z
    constexpr std::int64_t kMaxSeconds = 253402300799; // 9999-12-31T23:59:59Z
    if (seconds < kMinSeconds || seconds > kMaxSeconds)
        return std::nullopt;
    // The millisecond remainder, now 0 to 999, is scaled by a million for the second argument.
    return Instant::from_unix(seconds, rest * 1'000'000);
}

// Requires adopted_at to be set. Salary is replayed from adoption on a zeroed copy up to
// settled_through, then its earnings (the total minus task rewards) and growth are compared. Each
// earn entry's "earn:<rule id>:<start ms>:<end ms>" key is then checked against that rule's
// schedule.
Result<void> check_settlement(const Backup& backup)
{
    const State& state = backup.state;
    const Instant adopted = *state.adopted_at;
    // The copy keeps rules, settings and items, but drops totals, growth and the pending change,
    // and sets both clocks to adoption.
    State copy = state;
    copy.balance = 0;
    copy.earned = 0;
    copy.spent = 0;
    copy.growth_seconds.clear();
    copy.pending.reset();
    copy.settled_through = adopted;
    copy.last_clock = adopted;
    APP_TRY(store::settle_salary(copy, *state.settled_through));
    if (copy.settled_through != state.settled_through || copy.earned != state.earned - state.task_earned
        || copy.growth_seconds != state.growth_seconds)
        return refuse("收入或成长与已结算排班不一致。");

    // Earn intervals must come in ledger order without overlap, starting no earlier than adoption.
    Instant previous_end = adopted;
    for (const Entry& entry : backup.entries) {
        if (entry.kind != "earn")
            continue;
        const std::vector<std::string_view> parts = split(entry.source_key, ':');
        if (parts.size() != 4 || parts[0] != "earn")
            return refuse("奖励流水区间无效。");
        // A linear search; an index equal to the rule count means the id was not found.
        std::size_t index = state.rules.size();
        for (std::size_t i = 0; i < state.rules.size(); ++i) {
            if (state.rules[i].id == parts[1]) {
                index = i;
                break;
            }
        }
        if (index == state.rules.size())
            return bare("奖励流水引用了未知规则。");
        const Rule& rule = state.rules[index];
        const std::optional<Instant> start = instant_from_millis(parts[2]);
        if (!start)
            return bare("奖励流水起点无效。");
        const std::optional<Instant> end = instant_from_millis(parts[3]);
        if (!end)
            return bare("奖励流水终点无效。");
        // The month comes from the interval start in the rule's zone; day_calendar gives that
        // month's calendar for the rule.
        APP_ASSIGN_OR_RETURN(std::string month, domain::month_key_at(*start, rule.settings));
        const domain::Settings month_settings = store::day_calendar(rule, month);
        APP_ASSIGN_OR_RETURN(std::vector<domain::DaySchedule> days, domain::month_work_days(month_settings, month));
        // A day-summary entry must lie within one local date. Taking the end minus one second lets
        // an interval from 09:00 to the next midnight still count as one day.
        if (entry.day_key) {
            APP_ASSIGN_OR_RETURN(TimeZone zone, domain::parse_schedule_timezone(month_settings));
            const std::string start_date = format_local_date(zone.local_date(*start));
            const std::string last_date = format_local_date(zone.local_date(end->minus_seconds(1)));
            if (start_date != *entry.day_key || last_date != start_date)
                return refuse("奖励日汇总标识无效。");
        }
        // The interval must lie within the rule, after the previous one, be non-empty, end by
        // settled_through, and be stamped with its end time.
        bool consistent = *start >= rule.starts_at && *start >= previous_end && *end > *start
            && *end <= *state.settled_through && entry.created_at == *end;
        // From economy version 2, without a cutoff the end must be ≤ adoption, yet the start is ≥
        // adoption and the end > start, so no earn entry can pass.
        if (consistent && state.economy_version >= 2)
            consistent = *end <= state.work_coin_cutoff.value_or(adopted);
        // The interval may not run past the start of the next rule.
        if (consistent && index + 1 < state.rules.size())
            consistent = *end <= state.rules[index + 1].starts_at;
        if (consistent) {
            APP_ASSIGN_OR_RETURN(Instant month_end, domain::next_month_start(*start, month_settings));
            consistent = *end <= month_end;
        }
        // Legacy rules may earn only in months their calendar lists as confirmed.
        if (consistent && rule.calendar_policy == store::kLegacyCalendarPolicy) {
            bool confirmed = false;
            for (const std::string& listed : month_settings.confirmed_months)
                confirmed = confirmed || listed == month;
            consistent = confirmed;
        }
        if (consistent) {
            // The amount must equal the month's accrued income at the end minus that at the start:
            // with 1200 and 800 accrued, the amount is 400.
            APP_ASSIGN_OR_RETURN(std::int64_t at_end, domain::accrued_month_income(month_settings, days, *end));
            APP_ASSIGN_OR_RETURN(std::int64_t at_start, domain::accrued_month_income(month_settings, days, *start));
            consistent = entry.amount == at_end - at_start;
        }
        if (!consistent)
            return refuse("奖励流水与原排班计算不一致。");
        previous_end = *end;
    }
    return {};
}

// Items owned from adoption: the default skin, plus "character.tolv" from schema 6.
bool is_initial_item(std::string_view id, std::uint32_t schema_version)
{
    return id == store::kDefaultSkinId || (schema_version >= 6 && id == "character.tolv");
}

// Owned items must be in the catalogue, carry a price of zero or more and be acquired between
// adoption and now plus the allowance. Initial items must be free and acquired at adoption, with
// no request; collection items are skipped here. Every other owned item must match its purchase
// exactly, and every purchase must be owned.
Result<void> check_inventory(const Backup& backup, Instant now, const LedgerSums& sums,
    const std::map<std::string, collection_store::CatalogItem>& catalog)
{
    const State& state = backup.state;
    for (const auto& [id, item] : state.owned) {
        if (!catalog.contains(id) || item.price < 0 || in_future(item.acquired_at, now)
            || (state.adopted_at && item.acquired_at < *state.adopted_at))
            return refuse("库存无效。");
        if (is_initial_item(id, backup.schema_version)) {
            if (item.price != 0 || item.request_id || !state.adopted_at || item.acquired_at != *state.adopted_at)
                return refuse("初始皮肤来源无效。");
            continue;
        }
        if (item.source_kind == "collection")
            continue;
        const auto purchase = sums.purchases.find(id);
        if (purchase == sums.purchases.end())
            return refuse("库存缺少购买流水。");
        if (purchase->second.price != item.price || item.request_id != purchase->second.request_id
            || purchase->second.created_at != item.acquired_at)
            return refuse("库存与购买流水不一致。");
    }
    for (const auto& [id, purchase] : sums.purchases) {
        if (!state.owned.contains(id))
            return refuse("已购买商品未进入衣橱。");
    }
    if (state.adopted_at) {
        const domain::Equipment& equipment = state.equipment;
        // Each equipped slot must hold an owned catalogue item whose catalogue slot has the same
        // name.
        const std::array<std::pair<std::string_view, std::optional<std::string>>, 5> slots { {
            { "skin", equipment.skin },
            { "head", equipment.head },
            { "neck", equipment.neck },
            { "face", equipment.face },
            { "clothes", equipment.clothes },
        } };
        for (const auto& [slot, item] : slots) {
            if (!item)
                continue;
            const auto found = catalog.find(*item);
            if (!state.owned.contains(*item) || found == catalog.end() || found->second.slot != slot)
                return refuse("穿戴了未拥有或槽位不符的装扮。");
        }
    }
    return {};
}

// Growth dates must parse, keep ten characters, stay within the per-day limit, and be no later
// than the day after now's UTC date.
Result<void> check_growth(const Backup& backup, Instant now)
{
    const date::local_days utc_today { date::floor<date::days>(now.to_sys_seconds()).time_since_epoch() };
    const std::string latest = format_local_date(add_days(from_local_days(utc_today), 1));
    for (const auto& [date, seconds] : backup.state.growth_seconds) {
        if (!parse_local_date(date))
            return fail(achievement_store::kDateInvalidPrefix + date);
        // Dates are compared as text against latest, so the ten-character test keeps keys in one
        // fixed width.
        if (date.size() != 10 || seconds > store::kMaxGrowthSecondsPerDay || date > latest)
            return refuse("成长记录无效。");
    }
    return {};
}

// A compact task result (one whose day was over) keeps no settings and no owned items, so those two
// checks have nothing to look at; its totals, revision, adoption and time are checked like any other.
enum class SnapshotForm { Whole, Compact };

// A snapshot stored with an earlier request must describe a state that the current one could
// follow. Its balance equals earned minus spent, and no total or revision exceeds the current
// state's. It must be adopted, own only items owned now, and not lie in the future.
Result<void> check_snapshot(
    const Backup& backup, const domain::Snapshot& snapshot, Instant now, SnapshotForm form = SnapshotForm::Whole)
{
    const State& state = backup.state;
    if (form == SnapshotForm::Whole)
        APP_TRY(domain::validate_settings(snapshot.settings));
    APP_ASSIGN_OR_RETURN(std::uint64_t balance, domain::parse_minor_amount(snapshot.wallet.balance_minor));
    APP_ASSIGN_OR_RETURN(std::uint64_t earned, domain::parse_minor_amount(snapshot.wallet.earned_minor));
    APP_ASSIGN_OR_RETURN(std::uint64_t spent, domain::parse_minor_amount(snapshot.wallet.spent_minor));
    APP_ASSIGN_OR_RETURN(std::uint64_t task_earned, domain::parse_minor_amount(snapshot.wallet.task_earned_minor));
    // earned >= spent is tested first, so the unsigned subtraction never wraps: earned 1000, spent
    // 300 needs balance 700.
    bool consistent = earned >= spent && balance == earned - spent
        && task_earned <= static_cast<std::uint64_t>(state.task_earned)
        && earned <= static_cast<std::uint64_t>(state.earned) && spent <= static_cast<std::uint64_t>(state.spent)
        && task_earned <= earned && snapshot.revision <= state.revision && snapshot.adopted;
    for (const std::string& id : snapshot.owned_item_ids)
        consistent = consistent && state.owned.contains(id);
    if (!consistent)
        return refuse("历史请求快照不一致。");
    APP_ASSIGN_OR_RETURN(Instant at, parse_rfc3339(snapshot.now));
    if (in_future(at, now))
        return refuse("历史请求时间无效。");
    return {};
}

// Fills the caller's ids set with every request id, which must be unique. Payloads must be JSON
// arrays starting with a known tag. Results are parsed by tag: schedules, task actions, or
// receipts.
Result<void> check_requests(const Backup& backup, Instant now, std::set<std::string>& ids)
{
    for (const store::Request& request : backup.requests) {
        APP_TRY(store::validate_request_id(request.id));
        if (!ids.insert(request.id).second || request.payload.size() > kMaxRequestBytes
            || request.result.size() > kMaxRequestBytes)
            return refuse("请求记录无效。");
        APP_ASSIGN_OR_RETURN(nlohmann::json payload, json::parse_value(request.payload));
        if (!payload.is_array() || payload.empty() || !payload[0].is_string())
            return refuse(kRequestArgsInvalid);
        const std::string tag = payload[0].get<std::string>();
        bool known = false;
        for (std::string_view listed : kKnownTags)
            known = known || listed == tag;
        if (!known)
            return refuse(kRequestArgsInvalid);

        if (tag == "task_schedule" || tag == "task_schedule_patch") {
            APP_ASSIGN_OR_RETURN(task_statistics::DailyTasks tasks, task_statistics::read_daily_tasks(request.result));
            APP_TRY(task_statistics::validate_task_schedule(tasks.schedule));
            // Patch requests need schema 5 and payload [tag, patch, schedule before]. Applying the
            // patch to the earlier schedule must reproduce the saved schedule.
            if (tag == "task_schedule_patch") {
                if (backup.schema_version < 5 || payload.size() != 3)
                    return refuse("单项规则请求版本或参数无效。");
                APP_ASSIGN_OR_RETURN(task_statistics::TaskSchedulePatch patch,
                    task_statistics::task_schedule_patch_from_stored_value(payload[1]));
                APP_ASSIGN_OR_RETURN(task_statistics::TaskSchedule expected,
                    task_statistics::task_schedule_from_stored_value(payload[2]));
                APP_TRY(task_statistics::validate_task_schedule(expected));
                APP_ASSIGN_OR_RETURN(task_statistics::TaskSchedule applied,
                    task_statistics::apply_task_schedule_patch(std::move(patch), std::move(expected)));
                if (applied.enabled != tasks.schedule.enabled
                    || !task_statistics::task_templates_equal(applied.templates, tasks.schedule.templates))
                    return refuse("单项规则请求与保存结果不一致。");
            }
            continue;
        }
        if (tag == "task_skip" || tag == "task_snooze" || tag == "task_complete") {
            APP_ASSIGN_OR_RETURN(
                task_statistics::TaskActionResult result, task_statistics::read_task_action_result(request.result));
            // Compact task results skip the settings and owned-item checks, as the comment on
            // SnapshotForm gives.
            APP_TRY(check_snapshot(
                backup, result.snapshot, now, result.compact ? SnapshotForm::Compact : SnapshotForm::Whole));
            continue;
        }
        APP_ASSIGN_OR_RETURN(store::Receipt receipt, store::parse_receipt_text(request.result));
        // A receipt holds either a snapshot without an error, or a non-empty error of at most 1999
        // bytes.
        const bool well_formed = receipt.snapshot
            ? !receipt.error
            : (receipt.error && !receipt.error->empty() && receipt.error->size() <= 1999);
        if (!well_formed)
            return refuse("请求结果无效。");
        if (receipt.snapshot)
            APP_TRY(check_snapshot(backup, *receipt.snapshot, now));
    }
    return {};
}

Result<void> check_purchase_requests(const Backup& backup, const LedgerSums& sums, const std::set<std::string>& ids)
{
    if (sums.purchases.empty())
        return {};
    // The first request of each id, found once rather than by a search of the whole log per purchase.
    std::map<std::string_view, const store::Request*> first_request;
    for (const store::Request& request : backup.requests)
        first_request.emplace(request.id, &request);
    for (const auto& [item_id, purchase] : sums.purchases) {
        if (!ids.contains(purchase.request_id))
            return refuse("购买请求记录缺失。");
        const auto found = first_request.find(purchase.request_id);
        if (found == first_request.end())
            continue;
        APP_ASSIGN_OR_RETURN(nlohmann::json payload, json::parse_value(found->second->payload));
        // The matched request's payload must be ["purchase", the item id, ...].
        if (!payload.is_array() || payload.size() < 2 || payload[0] != "purchase" || payload[1] != item_id)
            return refuse("购买请求与商品不一致。");
    }
    return {};
}

// Copies task occurrences into the form the achievement module takes; both the achievement and
// collection checks call it.
std::vector<achievement_store::CareOccurrence> care_occurrences(const Backup& backup)
{
    std::vector<achievement_store::CareOccurrence> out;
    out.reserve(backup.task_occurrences.size());
    for (const task_statistics::TaskOccurrence& o : backup.task_occurrences)
        out.push_back(achievement_store::CareOccurrence { o.id, o.template_id, o.local_date, o.timezone, o.due_at,
            o.deadline, o.status, o.completed_at, o.reward_eligible, o.rule_version, o.available_at });
    return out;
}

// An empty check passes, so tests can leave subsystems out.
Result<void> run_check(
    const std::function<Result<void>(const Backup&, Instant)>& check, const Backup& backup, Instant now)
{
    if (!check)
        return {};
    return check(backup, now);
}

} // namespace

bool is_uuid_text(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // For example 123e4567-e89b-12d3-a456-426614174000; only layout and digits are tested, not
        // version bits.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

Result<void> validate_backup(const Backup& backup, Instant now, const BackupSubsystemChecks& checks)
{
    const State& state = backup.state;
    // Only this app's backups with a schema between 1 and the current version are accepted.
    if (backup.app != kBackupApp || backup.schema_version < 1 || backup.schema_version > kBackupSchemaVersion)
        return refuse("不支持的应用或存档版本。");
    if (!is_uuid_text(backup.device_id) || backup.device_id != state.device_id)
        return refuse("设备来源标识不一致。");
    // Subsystem checks run before the core ones, except collection, which runs last.
    APP_TRY(run_check(checks.achievements, backup, now));
    APP_TRY(run_check(checks.tasks, backup, now));
    APP_TRY(run_check(checks.task_statistics, backup, now));
    APP_TRY(run_check(checks.manual_reminders, backup, now));
    APP_TRY(domain::validate_settings(state.settings));
    if (in_future(backup.exported_at, now))
        return refuse("备份时间晚于当前时间，请检查系统时钟。");
    // With every total in range, earned minus spent cannot overflow.
    if (!in_money_range(state.balance) || !in_money_range(state.earned) || !in_money_range(state.spent)
        || !in_money_range(state.task_earned) || state.balance != state.earned - state.spent
        || state.task_earned > state.earned)
        return refuse("钱包金额不一致。");
    if (state.rules.size() > kMaxRules || backup.entries.size() > kMaxEntries || backup.requests.size() > kMaxRequests)
        return refuse("记录数量超过支持范围。");
    APP_TRY(check_rules(backup, now));
    APP_TRY(check_adoption(backup, now));
    APP_TRY(check_pending(backup, now));

    std::map<std::string, collection_store::CatalogItem> catalog;
    for (collection_store::CatalogItem& item : collection_store::build_catalog()) {
        // The id is copied before the item is moved, so the key never comes from a moved-from
        // object.
        std::string id = item.id;
        catalog.emplace(std::move(id), std::move(item));
    }
    APP_ASSIGN_OR_RETURN(LedgerSums sums, check_ledger(backup, now, catalog));
    // The ledger must reproduce the wallet totals exactly, not merely stay in range.
    if (sums.running != state.balance || sums.earned != state.earned || sums.spent != state.spent)
        return refuse("流水与钱包汇总不一致。");
    // check_settlement dereferences adopted_at, so it runs only for adopted backups.
    if (state.adopted_at)
        APP_TRY(check_settlement(backup));
    APP_TRY(check_inventory(backup, now, sums, catalog));
    APP_TRY(check_growth(backup, now));
    // check_requests fills this set, and check_purchase_requests reads it.
    std::set<std::string> request_ids;
    APP_TRY(check_requests(backup, now, request_ids));
    APP_TRY(check_purchase_requests(backup, sums, request_ids));
    APP_TRY(run_check(checks.collection, backup, now));
    return {};
}

const BackupSubsystemChecks& standard_backup_checks()
{
    // Built once on the first call; later calls return the same object.
    static const BackupSubsystemChecks checks = [] {
        BackupSubsystemChecks built;
        // Each day plan is reduced to its date, zone, rule, creation time and whether it has any
        // intervals.
        built.achievements = [](const Backup& backup, Instant now) {
            std::vector<achievement_store::BackupDayPlan> plans;
            plans.reserve(backup.task_day_plans.size());
            for (const task_statistics::TaskDayPlan& plan : backup.task_day_plans)
                plans.push_back(achievement_store::BackupDayPlan {
                    plan.local_date, plan.timezone, plan.rule_id, plan.created_at, !plan.intervals.empty() });
            const std::vector<achievement_store::CareOccurrence> occurrences = care_occurrences(backup);
            return achievement_store::validate_backup_achievements(
                achievement_store::AchievementBackupView { backup.schema_version, backup.state, plans, occurrences },
                now);
        };
        // Sees requests, ledger entries and care occurrences, which lets it judge collection
        // purchases and grants.
        built.collection = [](const Backup& backup, Instant now) {
            const std::vector<achievement_store::CareOccurrence> occurrences = care_occurrences(backup);
            return collection_store::validate_backup_collection(
                collection_store::CollectionBackupView {
                    backup.schema_version, backup.state, backup.requests, backup.entries, occurrences },
                now);
        };
        // Receives only the manual reminders and their requests, plus the schema version.
        built.manual_reminders = [](const Backup& backup, Instant now) {
            return manual_reminders::validate_backup_manual_reminders(
                backup.manual_reminders, backup.manual_requests, backup.schema_version, now);
        };
        built.tasks = [](const Backup& backup, Instant now) {
            return task_replanning::validate_backup_tasks(
                task_replanning::TaskBackupView { backup.schema_version, backup.state, backup.task_schedule,
                    backup.task_occurrences, backup.task_day_plans, backup.entries, backup.requests },
                now);
        };
        built.task_statistics = [](const Backup& backup, Instant now) {
            return task_statistics::validate_backup_task_statistics(
                task_statistics::StatisticsBackupView { backup.schema_version, backup.state, backup.task_occurrences,
                    backup.task_day_plans, backup.requests },
                now);
        };
        return built;
    }();
    return checks;
}

} // namespace app::native_backup
