#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::platform::fake {

// Failures a test plans for operations of the fake platform. An operation is named as in the
// journal ("show", "emit", "monitors", ...) and optionally narrowed to one target (a window label);
// an empty target matches every target. A one-shot failure is used up by the first matching call;
// a sticky one lasts until cleared. Thread-safe.
class Failures {
public:
    void fail_next(std::string op, std::string target, std::string text);
    void fail_always(std::string op, std::string target, std::string text);
    void clear();

    // The text to fail `op` on `target` with, if a failure is planned; consumes a one-shot failure.
    [[nodiscard]] std::optional<std::string> take(std::string_view op, std::string_view target);

private:
    struct Plan {
        std::string op;
        std::string target;
        std::string text;
        bool sticky = false;
    };
    std::mutex m_mutex;
    std::vector<Plan> m_plans;
};

} // namespace app::platform::fake
