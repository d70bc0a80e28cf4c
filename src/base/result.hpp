#pragma once

#include <string>
#include <utility>

#include <tl/expected.hpp>

namespace app {

// Every expected failure in the program is carried as one user-facing text, which the pages show
// unchanged. Rules check in a fixed order and return the first failure.
template<typename T = void> using Result = tl::expected<T, std::string>;

inline tl::unexpected<std::string> fail(std::string message)
{
    return tl::unexpected<std::string>(std::move(message));
}

} // namespace app

// Returns the error of `expr` from the enclosing function when `expr` failed.
#define APP_TRY(expr)                                                                                                  \
    do {                                                                                                               \
        if (auto app_try_result_ = (expr); !app_try_result_)                                                           \
            return tl::unexpected(std::move(app_try_result_.error()));                                                 \
    } while (false)

#define APP_CONCAT_INNER_(a, b) a##b
#define APP_CONCAT_(a, b) APP_CONCAT_INNER_(a, b)
#define APP_ASSIGN_OR_RETURN_IMPL_(tmp, decl, expr)                                                                    \
    auto tmp = (expr);                                                                                                 \
    if (!tmp)                                                                                                          \
        return tl::unexpected(std::move(tmp.error()));                                                                 \
    decl = std::move(*tmp)

// Declares `decl` from the value of `expr`, or returns the error of `expr` from the enclosing function.
#define APP_ASSIGN_OR_RETURN(decl, expr)                                                                               \
    APP_ASSIGN_OR_RETURN_IMPL_(APP_CONCAT_(app_assign_result_, __LINE__), decl, expr)
