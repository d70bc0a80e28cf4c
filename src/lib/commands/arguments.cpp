/*
 * Defines the argument declaration of each command record. Every function returns a reference to a
 * function-local static ArgsDecl that lists the record's keys in parameter order, each entry
 * pairing a key with the member it fills. The static is built once, on the first call, and lives
 * for the rest of the program, so the argument reader and the contract description both use this
 * one declaration. Keys are written in the pages' camelCase; the member names beside them are the
 * C++ ones.
 */
#include "lib/commands/arguments.hpp"

#include "domain/settings_json.hpp"
#include "task_statistics/task_records_json.hpp"

namespace app::lib {

// An empty declaration: the contract lists no argument for the commands that use it, and any keys
// sent with them are ignored.
const ArgsDecl<NoArgs>& command_args_decl(ArgsTag<NoArgs>)
{
    static const ArgsDecl<NoArgs> decl {};
    return decl;
}

// The preview carries only the schedule; unlike the save below, it takes no requestId.
const ArgsDecl<PreviewTaskScheduleArgs>& command_args_decl(ArgsTag<PreviewTaskScheduleArgs>)
{
    static const ArgsDecl<PreviewTaskScheduleArgs> decl { {
        arg("schedule", &PreviewTaskScheduleArgs::schedule).holding<task_statistics::TaskSchedule>(),
    } };
    return decl;
}

// The schedule comes before requestId, and the contract prints the two in that order.
const ArgsDecl<SaveTaskScheduleArgs>& command_args_decl(ArgsTag<SaveTaskScheduleArgs>)
{
    static const ArgsDecl<SaveTaskScheduleArgs> decl { {
        arg("schedule", &SaveTaskScheduleArgs::schedule).holding<task_statistics::TaskSchedule>(),
        arg("requestId", &SaveTaskScheduleArgs::request_id),
    } };
    return decl;
}

// A patch, then the full schedule the page last saw as expectedSchedule, then the requestId.
const ArgsDecl<SaveTaskSchedulePatchArgs>& command_args_decl(ArgsTag<SaveTaskSchedulePatchArgs>)
{
    static const ArgsDecl<SaveTaskSchedulePatchArgs> decl { {
        arg("patch", &SaveTaskSchedulePatchArgs::patch).holding<task_statistics::TaskSchedulePatch>(),
        arg("expectedSchedule", &SaveTaskSchedulePatchArgs::expected_schedule).holding<task_statistics::TaskSchedule>(),
        arg("requestId", &SaveTaskSchedulePatchArgs::request_id),
    } };
    return decl;
}

// One task's id and the call's requestId, in that order.
const ArgsDecl<TaskActionArgs>& command_args_decl(ArgsTag<TaskActionArgs>)
{
    static const ArgsDecl<TaskActionArgs> decl { {
        arg("id", &TaskActionArgs::id),
        arg("requestId", &TaskActionArgs::request_id),
    } };
    return decl;
}

// The settings are read by domain::read_settings rather than through the member's own codec, and
// the contract lists them as "object"; requestId follows.
const ArgsDecl<AdoptPetArgs>& command_args_decl(ArgsTag<AdoptPetArgs>)
{
    static const ArgsDecl<AdoptPetArgs> decl { {
        arg_read_by("settings", &AdoptPetArgs::settings, ArgType::Object, domain::read_settings),
        arg("requestId", &AdoptPetArgs::request_id),
    } };
    return decl;
}

// The preview reads patch and effective only; the apply declaration repeats them in the same order
// and adds two keys.
const ArgsDecl<PreviewPublicSettingsArgs>& command_args_decl(ArgsTag<PreviewPublicSettingsArgs>)
{
    static const ArgsDecl<PreviewPublicSettingsArgs> decl { {
        arg("patch", &PreviewPublicSettingsArgs::patch),
        arg("effective", &PreviewPublicSettingsArgs::effective),
    } };
    return decl;
}

// The patch and effective keys come first, then requestId and expectedRevision, in the order the
// contract prints them.
const ArgsDecl<ApplyPublicSettingsArgs>& command_args_decl(ArgsTag<ApplyPublicSettingsArgs>)
{
    static const ArgsDecl<ApplyPublicSettingsArgs> decl { {
        arg("patch", &ApplyPublicSettingsArgs::patch),
        arg("effective", &ApplyPublicSettingsArgs::effective),
        arg("requestId", &ApplyPublicSettingsArgs::request_id),
        arg("expectedRevision", &ApplyPublicSettingsArgs::expected_revision),
    } };
    return decl;
}

// The same two keys as the public-settings preview, declared for the salary record.
const ArgsDecl<PreviewSalaryChangeArgs>& command_args_decl(ArgsTag<PreviewSalaryChangeArgs>)
{
    static const ArgsDecl<PreviewSalaryChangeArgs> decl { {
        arg("patch", &PreviewSalaryChangeArgs::patch),
        arg("effective", &PreviewSalaryChangeArgs::effective),
    } };
    return decl;
}

// The same four keys, in the same order, as the public-settings apply.
const ArgsDecl<ApplySalaryChangeArgs>& command_args_decl(ArgsTag<ApplySalaryChangeArgs>)
{
    static const ArgsDecl<ApplySalaryChangeArgs> decl { {
        arg("patch", &ApplySalaryChangeArgs::patch),
        arg("effective", &ApplySalaryChangeArgs::effective),
        arg("requestId", &ApplySalaryChangeArgs::request_id),
        arg("expectedRevision", &ApplySalaryChangeArgs::expected_revision),
    } };
    return decl;
}

// The wallet list takes limit alone.
const ArgsDecl<ListWalletEntriesArgs>& command_args_decl(ArgsTag<ListWalletEntriesArgs>)
{
    static const ArgsDecl<ListWalletEntriesArgs> decl { {
        arg("limit", &ListWalletEntriesArgs::limit),
    } };
    return decl;
}

// Five keys: itemId, requestId, equipAfter, then the two expectations expectedPriceMinor and
// expectedCharacterId, in that order.
const ArgsDecl<PurchaseItemArgs>& command_args_decl(ArgsTag<PurchaseItemArgs>)
{
    static const ArgsDecl<PurchaseItemArgs> decl { {
        arg("itemId", &PurchaseItemArgs::item_id),
        arg("requestId", &PurchaseItemArgs::request_id),
        arg("equipAfter", &PurchaseItemArgs::equip_after),
        arg("expectedPriceMinor", &PurchaseItemArgs::expected_price_minor),
        arg("expectedCharacterId", &PurchaseItemArgs::expected_character_id),
    } };
    return decl;
}

// The slot precedes itemId; like the claim and set declarations, this one ends with
// expectedCharacterId.
const ArgsDecl<EquipItemArgs>& command_args_decl(ArgsTag<EquipItemArgs>)
{
    static const ArgsDecl<EquipItemArgs> decl { {
        arg("slot", &EquipItemArgs::slot),
        arg("itemId", &EquipItemArgs::item_id),
        arg("requestId", &EquipItemArgs::request_id),
        arg("expectedCharacterId", &EquipItemArgs::expected_character_id),
    } };
    return decl;
}

// The purchase's keys without expectedPriceMinor, kept in the same relative order.
const ArgsDecl<ClaimItemArgs>& command_args_decl(ArgsTag<ClaimItemArgs>)
{
    static const ArgsDecl<ClaimItemArgs> decl { {
        arg("itemId", &ClaimItemArgs::item_id),
        arg("requestId", &ClaimItemArgs::request_id),
        arg("equipAfter", &ClaimItemArgs::equip_after),
        arg("expectedCharacterId", &ClaimItemArgs::expected_character_id),
    } };
    return decl;
}

// The equip keys without slot.
const ArgsDecl<EquipSetArgs>& command_args_decl(ArgsTag<EquipSetArgs>)
{
    static const ArgsDecl<EquipSetArgs> decl { {
        arg("itemId", &EquipSetArgs::item_id),
        arg("requestId", &EquipSetArgs::request_id),
        arg("expectedCharacterId", &EquipSetArgs::expected_character_id),
    } };
    return decl;
}

// characterId first, then requestId.
const ArgsDecl<SwitchCharacterArgs>& command_args_decl(ArgsTag<SwitchCharacterArgs>)
{
    static const ArgsDecl<SwitchCharacterArgs> decl { {
        arg("characterId", &SwitchCharacterArgs::character_id),
        arg("requestId", &SwitchCharacterArgs::request_id),
    } };
    return decl;
}

// The create takes input and requestId; the update below adds id before them and expectedRevision
// after.
const ArgsDecl<CreateManualReminderArgs>& command_args_decl(ArgsTag<CreateManualReminderArgs>)
{
    static const ArgsDecl<CreateManualReminderArgs> decl { {
        arg("input", &CreateManualReminderArgs::input),
        arg("requestId", &CreateManualReminderArgs::request_id),
    } };
    return decl;
}

const ArgsDecl<UpdateManualReminderArgs>& command_args_decl(ArgsTag<UpdateManualReminderArgs>)
{
    static const ArgsDecl<UpdateManualReminderArgs> decl { {
        arg("id", &UpdateManualReminderArgs::id),
        arg("input", &UpdateManualReminderArgs::input),
        arg("requestId", &UpdateManualReminderArgs::request_id),
        arg("expectedRevision", &UpdateManualReminderArgs::expected_revision),
    } };
    return decl;
}

// The reminder's id, requestId and expectedRevision: the update's keys without input.
const ArgsDecl<ManualActionArgs>& command_args_decl(ArgsTag<ManualActionArgs>)
{
    static const ArgsDecl<ManualActionArgs> decl { {
        arg("id", &ManualActionArgs::id),
        arg("requestId", &ManualActionArgs::request_id),
        arg("expectedRevision", &ManualActionArgs::expected_revision),
    } };
    return decl;
}

// generation first, then active; the task-reminder declaration that follows takes active alone.
const ArgsDecl<ReminderDeliveryInteractingArgs>& command_args_decl(ArgsTag<ReminderDeliveryInteractingArgs>)
{
    static const ArgsDecl<ReminderDeliveryInteractingArgs> decl { {
        arg("generation", &ReminderDeliveryInteractingArgs::generation),
        arg("active", &ReminderDeliveryInteractingArgs::active),
    } };
    return decl;
}

const ArgsDecl<TaskReminderInteractingArgs>& command_args_decl(ArgsTag<TaskReminderInteractingArgs>)
{
    static const ArgsDecl<TaskReminderInteractingArgs> decl { {
        arg("active", &TaskReminderInteractingArgs::active),
    } };
    return decl;
}

// The settings are declared with plain arg, unlike the adopt declaration, which names its own
// reader and kind.
const ArgsDecl<SaveWorkReminderSettingsArgs>& command_args_decl(ArgsTag<SaveWorkReminderSettingsArgs>)
{
    static const ArgsDecl<SaveWorkReminderSettingsArgs> decl { {
        arg("settings", &SaveWorkReminderSettingsArgs::settings),
    } };
    return decl;
}

// The member it fills is a std::optional<std::string>.
const ArgsDecl<OpenMainArgs>& command_args_decl(ArgsTag<OpenMainArgs>)
{
    static const ArgsDecl<OpenMainArgs> decl { {
        arg("section", &OpenMainArgs::section),
    } };
    return decl;
}

// A single key, visible.
const ArgsDecl<SetPetVisibleArgs>& command_args_decl(ArgsTag<SetPetVisibleArgs>)
{
    static const ArgsDecl<SetPetVisibleArgs> decl { {
        arg("visible", &SetPetVisibleArgs::visible),
    } };
    return decl;
}

// active comes before source.
const ArgsDecl<SetHoverActiveArgs>& command_args_decl(ArgsTag<SetHoverActiveArgs>)
{
    static const ArgsDecl<SetHoverActiveArgs> decl { {
        arg("active", &SetHoverActiveArgs::active),
        arg("source", &SetHoverActiveArgs::source),
    } };
    return decl;
}

// movementScale alone.
const ArgsDecl<RegisterCompanionArgs>& command_args_decl(ArgsTag<RegisterCompanionArgs>)
{
    static const ArgsDecl<RegisterCompanionArgs> decl { {
        arg("movementScale", &RegisterCompanionArgs::movement_scale),
    } };
    return decl;
}

// generation alone, the key CompanionReadyArgs also starts with.
const ArgsDecl<CompanionGenerationArgs>& command_args_decl(ArgsTag<CompanionGenerationArgs>)
{
    static const ArgsDecl<CompanionGenerationArgs> decl { {
        arg("generation", &CompanionGenerationArgs::generation),
    } };
    return decl;
}

// This repeats generation and adds ticket after it.
const ArgsDecl<CompanionReadyArgs>& command_args_decl(ArgsTag<CompanionReadyArgs>)
{
    static const ArgsDecl<CompanionReadyArgs> decl { {
        arg("generation", &CompanionReadyArgs::generation),
        arg("ticket", &CompanionReadyArgs::ticket),
    } };
    return decl;
}

// A single key, enabled, as in the idle-activity declaration at the end.
const ArgsDecl<SetStartupEnabledArgs>& command_args_decl(ArgsTag<SetStartupEnabledArgs>)
{
    static const ArgsDecl<SetStartupEnabledArgs> decl { {
        arg("enabled", &SetStartupEnabledArgs::enabled),
    } };
    return decl;
}

const ArgsDecl<PinHoverArgs>& command_args_decl(ArgsTag<PinHoverArgs>)
{
    static const ArgsDecl<PinHoverArgs> decl { {
        arg("pinned", &PinHoverArgs::pinned),
    } };
    return decl;
}

// Across the privacy declarations, the confirmation, where present, is the last key; recover and
// change put recoveryCode or currentPassword before newPassword.
const ArgsDecl<SetupPrivacyArgs>& command_args_decl(ArgsTag<SetupPrivacyArgs>)
{
    static const ArgsDecl<SetupPrivacyArgs> decl { {
        arg("password", &SetupPrivacyArgs::password),
        arg("confirmation", &SetupPrivacyArgs::confirmation),
    } };
    return decl;
}

// Unlock takes the password alone.
const ArgsDecl<UnlockPrivacyArgs>& command_args_decl(ArgsTag<UnlockPrivacyArgs>)
{
    static const ArgsDecl<UnlockPrivacyArgs> decl { {
        arg("password", &UnlockPrivacyArgs::password),
    } };
    return decl;
}

const ArgsDecl<RecoverPrivacyArgs>& command_args_decl(ArgsTag<RecoverPrivacyArgs>)
{
    static const ArgsDecl<RecoverPrivacyArgs> decl { {
        arg("recoveryCode", &RecoverPrivacyArgs::recovery_code),
        arg("newPassword", &RecoverPrivacyArgs::new_password),
        arg("confirmation", &RecoverPrivacyArgs::confirmation),
    } };
    return decl;
}

const ArgsDecl<ChangePrivacyPasswordArgs>& command_args_decl(ArgsTag<ChangePrivacyPasswordArgs>)
{
    static const ArgsDecl<ChangePrivacyPasswordArgs> decl { {
        arg("currentPassword", &ChangePrivacyPasswordArgs::current_password),
        arg("newPassword", &ChangePrivacyPasswordArgs::new_password),
        arg("confirmation", &ChangePrivacyPasswordArgs::confirmation),
    } };
    return decl;
}

// Each dismiss declaration takes one identifying key: taskId, reminderId or generation.
const ArgsDecl<DismissTaskReminderArgs>& command_args_decl(ArgsTag<DismissTaskReminderArgs>)
{
    static const ArgsDecl<DismissTaskReminderArgs> decl { {
        arg("taskId", &DismissTaskReminderArgs::task_id),
    } };
    return decl;
}

const ArgsDecl<DismissWorkReminderArgs>& command_args_decl(ArgsTag<DismissWorkReminderArgs>)
{
    static const ArgsDecl<DismissWorkReminderArgs> decl { {
        arg("reminderId", &DismissWorkReminderArgs::reminder_id),
    } };
    return decl;
}

const ArgsDecl<DismissReminderDeliveryArgs>& command_args_decl(ArgsTag<DismissReminderDeliveryArgs>)
{
    static const ArgsDecl<DismissReminderDeliveryArgs> decl { {
        arg("generation", &DismissReminderDeliveryArgs::generation),
    } };
    return decl;
}

// generation first, then deliveryId.
const ArgsDecl<AckManualReminderDeliveryArgs>& command_args_decl(ArgsTag<AckManualReminderDeliveryArgs>)
{
    static const ArgsDecl<AckManualReminderDeliveryArgs> decl { {
        arg("generation", &AckManualReminderDeliveryArgs::generation),
        arg("deliveryId", &AckManualReminderDeliveryArgs::delivery_id),
    } };
    return decl;
}

// A single key, enabled, as in the startup declaration.
const ArgsDecl<SaveIdleActivitySettingsArgs>& command_args_decl(ArgsTag<SaveIdleActivitySettingsArgs>)
{
    static const ArgsDecl<SaveIdleActivitySettingsArgs> decl { {
        arg("enabled", &SaveIdleActivitySettingsArgs::enabled),
    } };
    return decl;
}

} // namespace app::lib
