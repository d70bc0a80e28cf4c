#pragma once

#include <string_view>

// The user-facing texts of the work reminders, byte for byte. The poisoned-lock text lives with the
// other lock texts (poison_text::kWorkReminders).

namespace app::work_reminders {

inline constexpr std::string_view kOpenFailedText = "无法打开作息提醒设置。";
inline constexpr std::string_view kInitFailedText = "无法初始化作息提醒。";
inline constexpr std::string_view kSettingsInvalidText = "作息提醒设置无效。";
inline constexpr std::string_view kSaveFailedText = "无法保存作息提醒。";
inline constexpr std::string_view kPresentedUnavailableText = "作息提醒记录不可用。";
inline constexpr std::string_view kPresentedNotSavedText = "作息提醒记录未保存。";

inline constexpr std::string_view kLunchTitle = "午休时间到啦";
inline constexpr std::string_view kLunchMessage = "先放下手里的事，好好吃饭、歇一会儿。休息也是今天的一部分。";
inline constexpr std::string_view kOffTitle = "今天辛苦啦，可以下班了";
inline constexpr std::string_view kOffMessage = "今天的工作时间结束了，把接下来的时间留给自己吧。";

} // namespace app::work_reminders
