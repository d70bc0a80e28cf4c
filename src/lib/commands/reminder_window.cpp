// Commands of the reminder window: the cards it shows (the care-task card, a lunch or end-of-work
// reminder, the user's due reminders), what the page reports of the user's interaction with them, and
// their dismissal and confirmation. The care-task card and the whole delivery pass the privacy gate,
// like every task the pages show; the deferred bodies hand their work to the main thread.

#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "lib/bridge/command_bodies.hpp"
#include "lib/bridge/privacy_gate.hpp"
#include "lib/commands/reminder_window_args.hpp"
#include "lib/commands/reminder_window_reply.hpp"
#include "lib/runtime/co_return.hpp"
#include "lib/runtime/main_call.hpp"
#include "manual_reminders/manual_delivery_json.hpp"
#include "shell/reminder_cards.hpp"
#include "shell/reminder_resolution_json.hpp"
#include "task_statistics/task_records_json.hpp"
#include "work_reminders/work_reminder_records_json.hpp"

namespace app::lib {

// The page names the delivery by its generation and says whether the user is now interacting with
// it.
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

// "taskId" fills task_id, which handle_dismiss_task_reminder moves into the dismissal's id.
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

// Both values reach the main-thread body: generation is copied and deliveryId is moved.
const ArgsDecl<AckManualReminderDeliveryArgs>& command_args_decl(ArgsTag<AckManualReminderDeliveryArgs>)
{
    static const ArgsDecl<AckManualReminderDeliveryArgs> decl { {
        arg("generation", &AckManualReminderDeliveryArgs::generation),
        arg("deliveryId", &AckManualReminderDeliveryArgs::delivery_id),
    } };
    return decl;
}

// The static table is built once. Only "generation" is required; the four cards and the resolution
// are optional fields under the record name "ReminderDelivery".
const json::RecordDecl<ReminderDeliveryReply>& json_record(json::Tag<ReminderDeliveryReply>)
{
    namespace j = app::json;
    static const j::RecordDecl<ReminderDeliveryReply> decl { "ReminderDelivery",
        {
            j::required("generation", &ReminderDeliveryReply::generation),
            j::optional("task", &ReminderDeliveryReply::task),
            j::optional("work", &ReminderDeliveryReply::work),
            j::optional("manual", &ReminderDeliveryReply::manual),
            j::optional("resolution", &ReminderDeliveryReply::resolution),
        } };
    return decl;
}

namespace {

// A card's record read back from its text; the text was written by the record's own writer, so a
// failure to read it is a failure to build the reply.
template<typename Record, typename Card> Result<std::optional<Record>> record_of(const std::optional<Card>& card)
{
    if (!card)
        return std::optional<Record>();
    Result<Record> record = json::read_record<Record>(card->json);
    if (!record)
        return fail(std::string(privacy::kReplyDataFailedText));
    return std::optional<Record>(std::move(*record));
}

// The cards as the pages see them (values, for the privacy envelope).
Result<nlohmann::json> task_card_value(const std::optional<shell::TaskCard>& card)
{
    APP_ASSIGN_OR_RETURN(std::optional<task_statistics::DailyTask> task, record_of<task_statistics::DailyTask>(card));
    return task ? json::record_to_value(*task) : nlohmann::json(nullptr);
}

// Generation and resolution are copied as they stand. The three cards are read back in order,
// task, work, manual, and the first one that fails ends the build with its error, so a half-filled
// reply is never returned.
Result<nlohmann::json> reminder_delivery_value(const shell::ReminderDelivery& delivery)
{
    ReminderDeliveryReply reply;
    reply.generation = delivery.generation;
    APP_ASSIGN_OR_RETURN(reply.task, record_of<task_statistics::DailyTask>(delivery.task));
    APP_ASSIGN_OR_RETURN(reply.work, record_of<work_reminders::WorkReminderEvent>(delivery.work));
    APP_ASSIGN_OR_RETURN(reply.manual, record_of<manual_reminders::ManualDelivery>(delivery.manual));
    reply.resolution = delivery.resolution;
    return json::record_to_value(reply);
}

// The three dismissals share one body on the main thread. The dismissal is a named local of the
// calling task, alive until this returns; it is copied into the body (a braced temporary handed to a
// coroutine is destroyed twice by the compiler we build with).
asio::awaitable<Result<std::string>> dismiss_reminder_on_main_thread(
    App& app, const shell::ReminderDismissal& dismissal)
{
    // The service is looked up on the calling thread. A missing shell fails with
    // poison_text::kShell before anything is posted to the main thread.
    auto* shell_state = app.services().get<shell::ShellState>();
    if (shell_state == nullptr)
        co_return fail(std::string(poison_text::kShell));
    // The body holds the shell pointer and its own copy of the dismissal. On success it replies
    // with the text "null".
    auto body = [shell_state, dismissal]() -> Result<std::string> {
        APP_TRY(shell::dismiss_reminder_card(*shell_state, dismissal));
        return std::string("null");
    };
    // call_on_main is handed the kShell text, the same text as the missing-shell case.
    co_return co_await runtime::call_on_main(app.platform().main_thread, body, std::string(poison_text::kShell));
}

} // namespace

// wrap_privacy_value takes task_card_value's Result itself, so it receives a read-back failure as
// well as a value.
Result<std::string> handle_get_task_reminder(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_ASSIGN_OR_RETURN(std::optional<shell::TaskCard> card, shell::get_task_reminder(*shell_state));
    APP_ASSIGN_OR_RETURN(privacy::PrivacyEnvelope envelope, wrap_privacy_value(app, task_card_value(card)));
    return envelope_reply_text(envelope);
}

// The work card's stored text is returned exactly as written, with no privacy gate. The reply is
// the text "null" when there is no card.
Result<std::string> handle_get_work_reminder(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_ASSIGN_OR_RETURN(std::optional<shell::WorkCard> card, shell::get_work_reminder(*shell_state));
    return card ? card->json : std::string("null");
}

// This command takes no arguments, so the call goes unused. The body holds app by reference, so
// App must outlive the main-thread call.
asio::awaitable<Result<std::string>> handle_get_reminder_delivery(App& app, CommandCall)
{
    auto* shell_state = app.services().get<shell::ShellState>();
    if (shell_state == nullptr)
        co_return fail(std::string(poison_text::kShell));
    // The gate runs on the main thread too, right after the cards were read.
    auto body = [&app, shell_state]() -> Result<std::string> {
        APP_ASSIGN_OR_RETURN(
            shell::ReminderDelivery delivery, shell::load_reminder_delivery_on_main_thread(*shell_state));
        APP_ASSIGN_OR_RETURN(
            privacy::PrivacyEnvelope envelope, wrap_privacy_value(app, reminder_delivery_value(delivery)));
        return envelope_reply_text(envelope);
    };
    co_return co_await runtime::call_on_main(app.platform().main_thread, body, std::string(poison_text::kShell));
}

// Records whether the user is interacting with the delivery of the given generation, then replies
// "null". A failure from the shell is returned as it is.
Result<std::string> handle_reminder_delivery_interacting(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(ReminderDeliveryInteractingArgs args, call.args.read<ReminderDeliveryInteractingArgs>());
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_TRY(shell::reminder_delivery_interacting(*shell_state, args.generation, args.active));
    return std::string("null");
}

Result<std::string> handle_task_reminder_interacting(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(TaskReminderInteractingArgs args, call.args.read<TaskReminderInteractingArgs>());
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_TRY(shell::task_reminder_interacting(*shell_state, args.active));
    return std::string("null");
}

// The reminder is dismissed as a task card, using the task id moved out of the arguments.
asio::awaitable<Result<std::string>> handle_dismiss_task_reminder(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(DismissTaskReminderArgs args, call.args.read<DismissTaskReminderArgs>());
    shell::ReminderDismissal dismissal;
    dismissal.kind = shell::ReminderDismissal::Kind::Task;
    dismissal.id = std::move(args.task_id);
    co_return co_await dismiss_reminder_on_main_thread(app, dismissal);
}

asio::awaitable<Result<std::string>> handle_dismiss_work_reminder(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(DismissWorkReminderArgs args, call.args.read<DismissWorkReminderArgs>());
    shell::ReminderDismissal dismissal;
    dismissal.kind = shell::ReminderDismissal::Kind::Work;
    dismissal.id = std::move(args.reminder_id);
    co_return co_await dismiss_reminder_on_main_thread(app, dismissal);
}

// Only the generation is set. Kind and id keep whatever ReminderDismissal gives them by default.
asio::awaitable<Result<std::string>> handle_dismiss_reminder_delivery(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(DismissReminderDeliveryArgs args, call.args.read<DismissReminderDeliveryArgs>());
    shell::ReminderDismissal dismissal;
    dismissal.generation = args.generation;
    co_return co_await dismiss_reminder_on_main_thread(app, dismissal);
}

asio::awaitable<Result<std::string>> handle_ack_manual_reminder_delivery(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(AckManualReminderDeliveryArgs args, call.args.read<AckManualReminderDeliveryArgs>());
    auto* shell_state = app.services().get<shell::ShellState>();
    if (shell_state == nullptr)
        co_return fail(std::string(poison_text::kShell));
    // The body owns the delivery id, which is moved in, and a copy of the generation. It replies
    // with JSON true or false, depending on whether the shell marked the delivery.
    auto body = [shell_state, generation = args.generation, id = std::move(args.delivery_id)]() -> Result<std::string> {
        APP_ASSIGN_OR_RETURN(bool marked, shell::ack_delivery_on_main_thread(*shell_state, generation, id));
        return std::string(marked ? "true" : "false");
    };
    co_return co_await runtime::call_on_main(app.platform().main_thread, body, std::string(poison_text::kShell));
}

} // namespace app::lib
