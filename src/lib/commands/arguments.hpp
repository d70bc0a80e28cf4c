#pragma once

// The argument record of every command: one struct per command (commands with the same parameters
// share one), with its keys declared once in the command's parameter order. The dispatcher's bodies
// read them through `CommandArgs::read<T>()`, and `tolv-host --describe` prints the same declarations
// for the pages' typed command map, so the two cannot drift apart. Records whose reader belongs to a
// module still to come (the task schedule and its patch) are held as plain JSON and only checked for
// presence.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/secret_string.hpp"
#include "domain/settings.hpp"
#include "lib/command_args.hpp"
#include "manual_reminders/manual_records_json.hpp"
#include "work_reminders/work_reminder_records_json.hpp"

namespace app::lib {

// Commands that take no argument; whatever the page sends is ignored.
struct NoArgs { };
const ArgsDecl<NoArgs>& command_args_decl(ArgsTag<NoArgs>);

struct PreviewTaskScheduleArgs {
    nlohmann::json schedule;
};
const ArgsDecl<PreviewTaskScheduleArgs>& command_args_decl(ArgsTag<PreviewTaskScheduleArgs>);

struct SaveTaskScheduleArgs {
    nlohmann::json schedule;
    std::string request_id;
};
const ArgsDecl<SaveTaskScheduleArgs>& command_args_decl(ArgsTag<SaveTaskScheduleArgs>);

struct SaveTaskSchedulePatchArgs {
    nlohmann::json patch;
    nlohmann::json expected_schedule;
    std::string request_id;
};
const ArgsDecl<SaveTaskSchedulePatchArgs>& command_args_decl(ArgsTag<SaveTaskSchedulePatchArgs>);

// complete_task, snooze_task and skip_task.
struct TaskActionArgs {
    std::string id;
    std::string request_id;
};
const ArgsDecl<TaskActionArgs>& command_args_decl(ArgsTag<TaskActionArgs>);

struct AdoptPetArgs {
    domain::Settings settings;
    std::string request_id;
};
const ArgsDecl<AdoptPetArgs>& command_args_decl(ArgsTag<AdoptPetArgs>);

struct PreviewPublicSettingsArgs {
    domain::PublicSettingsPatch patch;
    std::string effective;
};
const ArgsDecl<PreviewPublicSettingsArgs>& command_args_decl(ArgsTag<PreviewPublicSettingsArgs>);

struct ApplyPublicSettingsArgs {
    domain::PublicSettingsPatch patch;
    std::string effective;
    std::string request_id;
    std::uint64_t expected_revision = 0;
};
const ArgsDecl<ApplyPublicSettingsArgs>& command_args_decl(ArgsTag<ApplyPublicSettingsArgs>);

struct PreviewSalaryChangeArgs {
    domain::SalaryPatch patch;
    std::string effective;
};
const ArgsDecl<PreviewSalaryChangeArgs>& command_args_decl(ArgsTag<PreviewSalaryChangeArgs>);

struct ApplySalaryChangeArgs {
    domain::SalaryPatch patch;
    std::string effective;
    std::string request_id;
    std::uint64_t expected_revision = 0;
};
const ArgsDecl<ApplySalaryChangeArgs>& command_args_decl(ArgsTag<ApplySalaryChangeArgs>);

struct ListWalletEntriesArgs {
    std::uint32_t limit = 0;
};
const ArgsDecl<ListWalletEntriesArgs>& command_args_decl(ArgsTag<ListWalletEntriesArgs>);

struct PurchaseItemArgs {
    std::string item_id;
    std::string request_id;
    bool equip_after = false;
    std::string expected_price_minor;
    std::string expected_character_id;
};
const ArgsDecl<PurchaseItemArgs>& command_args_decl(ArgsTag<PurchaseItemArgs>);

struct EquipItemArgs {
    std::string slot;
    std::optional<std::string> item_id;
    std::string request_id;
    std::string expected_character_id;
};
const ArgsDecl<EquipItemArgs>& command_args_decl(ArgsTag<EquipItemArgs>);

struct ClaimItemArgs {
    std::string item_id;
    std::string request_id;
    bool equip_after = false;
    std::string expected_character_id;
};
const ArgsDecl<ClaimItemArgs>& command_args_decl(ArgsTag<ClaimItemArgs>);

struct EquipSetArgs {
    std::string item_id;
    std::string request_id;
    std::string expected_character_id;
};
const ArgsDecl<EquipSetArgs>& command_args_decl(ArgsTag<EquipSetArgs>);

struct SwitchCharacterArgs {
    std::string character_id;
    std::string request_id;
};
const ArgsDecl<SwitchCharacterArgs>& command_args_decl(ArgsTag<SwitchCharacterArgs>);

struct CreateManualReminderArgs {
    manual_reminders::ManualReminderInput input;
    std::string request_id;
};
const ArgsDecl<CreateManualReminderArgs>& command_args_decl(ArgsTag<CreateManualReminderArgs>);

struct UpdateManualReminderArgs {
    std::string id;
    manual_reminders::ManualReminderInput input;
    std::string request_id;
    std::uint64_t expected_revision = 0;
};
const ArgsDecl<UpdateManualReminderArgs>& command_args_decl(ArgsTag<UpdateManualReminderArgs>);

// complete_manual_reminder, snooze_manual_reminder and cancel_manual_reminder.
struct ManualActionArgs {
    std::string id;
    std::string request_id;
    std::uint64_t expected_revision = 0;
};
const ArgsDecl<ManualActionArgs>& command_args_decl(ArgsTag<ManualActionArgs>);

struct ReminderDeliveryInteractingArgs {
    std::uint64_t generation = 0;
    bool active = false;
};
const ArgsDecl<ReminderDeliveryInteractingArgs>& command_args_decl(ArgsTag<ReminderDeliveryInteractingArgs>);

struct TaskReminderInteractingArgs {
    bool active = false;
};
const ArgsDecl<TaskReminderInteractingArgs>& command_args_decl(ArgsTag<TaskReminderInteractingArgs>);

struct SaveWorkReminderSettingsArgs {
    work_reminders::WorkReminderSettings settings;
};
const ArgsDecl<SaveWorkReminderSettingsArgs>& command_args_decl(ArgsTag<SaveWorkReminderSettingsArgs>);

struct OpenMainArgs {
    std::optional<std::string> section;
};
const ArgsDecl<OpenMainArgs>& command_args_decl(ArgsTag<OpenMainArgs>);

struct SetPetVisibleArgs {
    bool visible = false;
};
const ArgsDecl<SetPetVisibleArgs>& command_args_decl(ArgsTag<SetPetVisibleArgs>);

struct SetHoverActiveArgs {
    bool active = false;
    std::string source;
};
const ArgsDecl<SetHoverActiveArgs>& command_args_decl(ArgsTag<SetHoverActiveArgs>);

struct RegisterCompanionArgs {
    double movement_scale = 0.0;
};
const ArgsDecl<RegisterCompanionArgs>& command_args_decl(ArgsTag<RegisterCompanionArgs>);

// unregister_companion and companion_heartbeat.
struct CompanionGenerationArgs {
    std::uint64_t generation = 0;
};
const ArgsDecl<CompanionGenerationArgs>& command_args_decl(ArgsTag<CompanionGenerationArgs>);

struct CompanionReadyArgs {
    std::uint64_t generation = 0;
    std::uint64_t ticket = 0;
};
const ArgsDecl<CompanionReadyArgs>& command_args_decl(ArgsTag<CompanionReadyArgs>);

struct SetStartupEnabledArgs {
    bool enabled = false;
};
const ArgsDecl<SetStartupEnabledArgs>& command_args_decl(ArgsTag<SetStartupEnabledArgs>);

struct PinHoverArgs {
    bool pinned = false;
};
const ArgsDecl<PinHoverArgs>& command_args_decl(ArgsTag<PinHoverArgs>);

struct SetupPrivacyArgs {
    SecretString password;
    SecretString confirmation;
};
const ArgsDecl<SetupPrivacyArgs>& command_args_decl(ArgsTag<SetupPrivacyArgs>);

struct UnlockPrivacyArgs {
    SecretString password;
};
const ArgsDecl<UnlockPrivacyArgs>& command_args_decl(ArgsTag<UnlockPrivacyArgs>);

struct RecoverPrivacyArgs {
    SecretString recovery_code;
    SecretString new_password;
    SecretString confirmation;
};
const ArgsDecl<RecoverPrivacyArgs>& command_args_decl(ArgsTag<RecoverPrivacyArgs>);

struct ChangePrivacyPasswordArgs {
    SecretString current_password;
    SecretString new_password;
    SecretString confirmation;
};
const ArgsDecl<ChangePrivacyPasswordArgs>& command_args_decl(ArgsTag<ChangePrivacyPasswordArgs>);

struct DismissTaskReminderArgs {
    std::string task_id;
};
const ArgsDecl<DismissTaskReminderArgs>& command_args_decl(ArgsTag<DismissTaskReminderArgs>);

struct DismissWorkReminderArgs {
    std::string reminder_id;
};
const ArgsDecl<DismissWorkReminderArgs>& command_args_decl(ArgsTag<DismissWorkReminderArgs>);

struct DismissReminderDeliveryArgs {
    std::uint64_t generation = 0;
};
const ArgsDecl<DismissReminderDeliveryArgs>& command_args_decl(ArgsTag<DismissReminderDeliveryArgs>);

struct AckManualReminderDeliveryArgs {
    std::uint64_t generation = 0;
    std::string delivery_id;
};
const ArgsDecl<AckManualReminderDeliveryArgs>& command_args_decl(ArgsTag<AckManualReminderDeliveryArgs>);

struct SaveIdleActivitySettingsArgs {
    bool enabled = false;
};
const ArgsDecl<SaveIdleActivitySettingsArgs>& command_args_decl(ArgsTag<SaveIdleActivitySettingsArgs>);

} // namespace app::lib
