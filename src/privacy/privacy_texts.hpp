#pragma once

#include <array>
#include <string_view>

namespace app::privacy {

// The prefixes that mark a failure for the pages: "privacy_locked: " asks for the view password,
// "privacy_cooldown: " says that checks pause for a while. The pages strip them before showing the
// rest, and take the list from the command contract.
inline constexpr std::string_view kLockedPrefix = "privacy_locked";
inline constexpr std::string_view kCooldownPrefix = "privacy_cooldown";
inline constexpr std::array<std::string_view, 2> kTextPrefixes { kLockedPrefix, kCooldownPrefix };

// User-facing texts of the privacy protection.
inline constexpr char kOpenFailedText[] = "无法打开金额保护设置。";
inline constexpr char kInitFailedText[] = "无法初始化金额保护。";
inline constexpr char kDamagedRowText[] = "金额保护设置已损坏，不能自动移除保护。";
inline constexpr char kDamagedHashText[] = "金额保护校验值损坏，无法自动重置。";
inline constexpr char kMismatchText[] = "两次输入的密码不一致。";
inline constexpr char kPasswordRuleText[] = "密码需为 4–10 位，仅支持英文字母和数字，可单独使用或混合。";
inline constexpr char kAlreadyConfiguredText[] = "已经设置查看密码，请使用修改密码。";
inline constexpr char kNotConfiguredText[] = "请先设置查看密码。";
inline constexpr char kWrongCredentialText[] = "验证未通过，请检查密码或恢复码。";
inline constexpr char kStateChangedVerifyText[] = "保护状态已变化，请重新验证。";
inline constexpr char kStateChangedSetupText[] = "保护状态已变化，请重新设置。";
inline constexpr char kHashFailedText[] = "无法建立密码保护。";
inline constexpr char kSaveFailedText[] = "金额保护设置无法保存。";
inline constexpr char kLockedText[] = "privacy_locked: 请先解锁金额保护。";
static_assert(std::string_view(kLockedText).starts_with(kLockedPrefix));
inline constexpr char kReplyDataFailedText[] = "无法生成界面数据。";

} // namespace app::privacy
