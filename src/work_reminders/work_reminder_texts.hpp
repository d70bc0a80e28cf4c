#pragma once

// The user-facing texts of the work reminders, byte for byte. The poisoned-lock text lives with the
// other lock texts (poison_text::kWorkReminders).

namespace app::work_reminders {

inline constexpr char kOpenFailedText[] = "无法打开作息提醒设置。";
inline constexpr char kInitFailedText[] = "无法初始化作息提醒。";
inline constexpr char kSettingsInvalidText[] = "作息提醒设置无效。";
inline constexpr char kSaveFailedText[] = "无法保存作息提醒。";
inline constexpr char kPresentedUnavailableText[] = "作息提醒记录不可用。";
inline constexpr char kPresentedNotSavedText[] = "作息提醒记录未保存。";

inline constexpr char kLunchTitle[] = "午休时间到啦";
inline constexpr char kLunchMessage[] = "先放下手里的事，好好吃饭、歇一会儿。休息也是今天的一部分。";
inline constexpr char kOffTitle[] = "今天辛苦啦，可以下班了";
inline constexpr char kOffMessage[] = "今天的工作时间结束了，把接下来的时间留给自己吧。";

} // namespace app::work_reminders
