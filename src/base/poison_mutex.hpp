#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/result.hpp"

namespace app {

// The fixed texts a service answers once one of its locks is poisoned. They live here so every
// service and its tests spell them the same way.
namespace poison_text {
inline constexpr char kMainStore[] = "本地存档暂时不可用，请重启应用。";
inline constexpr char kPrivacyState[] = "金额保护暂不可用。";
inline constexpr char kPrivacyVerify[] = "验证暂不可用。";
inline constexpr char kWorkReminders[] = "作息提醒暂不可用。";
inline constexpr char kAutostart[] = "开机自启设置暂不可用，请重启应用。";
inline constexpr char kShell[] = "桌面窗口状态暂不可用，请重启应用。";
} // namespace poison_text

// A mutex guarding a value of type T that remembers when a holder ended abnormally.
//
// A guarded section that is left by an exception may have left the value half-changed, so from
// then on every lock attempt fails with the text given at construction, until the program ends.
// Nothing resets the poison: a half-written ledger or placement must never be read as if it were
// whole. Other PoisonMutex objects are not affected.
//
// Usage:
//     PoisonMutex<Connection> store { poison_text::kMainStore, std::move(connection) };
//     APP_ASSIGN_OR_RETURN(auto guard, store.lock());
//     guard->execute(...);
template<typename T = std::monostate> class PoisonMutex {
public:
    class Guard {
    public:
        Guard(Guard&& other) noexcept
            : m_owner(std::exchange(other.m_owner, nullptr))
            , m_exceptions_at_lock(other.m_exceptions_at_lock)
        {
        }
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        ~Guard() { release(); }

        T& operator*() const { return m_owner->m_value; }
        T* operator->() const { return &m_owner->m_value; }

        // Ends the guarded section early. Leaving by an exception still poisons the lock.
        void release() noexcept
        {
            if (m_owner == nullptr)
                return;
            // More exceptions in flight than when the section began means the holder is being
            // unwound out of it: whatever it was changing may be half-done.
            if (std::uncaught_exceptions() > m_exceptions_at_lock)
                m_owner->m_poisoned.store(true, std::memory_order_release);
            m_owner->m_mutex.unlock();
            m_owner = nullptr;
        }

    private:
        friend class PoisonMutex;
        explicit Guard(PoisonMutex& owner) noexcept
            : m_owner(&owner)
            , m_exceptions_at_lock(std::uncaught_exceptions())
        {
        }

        PoisonMutex* m_owner;
        int m_exceptions_at_lock;
    };

    template<typename... Args>
    explicit PoisonMutex(std::string_view poisoned_text, Args&&... args)
        : m_poisoned_text(poisoned_text)
        , m_value(std::forward<Args>(args)...)
    {
    }

    PoisonMutex(const PoisonMutex&) = delete;
    PoisonMutex& operator=(const PoisonMutex&) = delete;

    // Waits for the lock. Fails with the construction text, holding nothing, once poisoned.
    [[nodiscard]] Result<Guard> lock()
    {
        m_mutex.lock();
        if (m_poisoned.load(std::memory_order_acquire)) {
            m_mutex.unlock();
            return fail(m_poisoned_text);
        }
        return Guard(*this);
    }

    [[nodiscard]] bool is_poisoned() const noexcept { return m_poisoned.load(std::memory_order_acquire); }
    [[nodiscard]] const std::string& poisoned_text() const noexcept { return m_poisoned_text; }

private:
    std::mutex m_mutex;
    std::atomic<bool> m_poisoned { false };
    std::string m_poisoned_text;
    T m_value;
};

} // namespace app
