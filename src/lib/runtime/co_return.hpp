#pragma once

#include <utility>

#include "base/result.hpp"

// Early returns for coroutine bodies that end with a Result, such as the deferred commands' tasks:
// the coroutine forms of APP_TRY and APP_ASSIGN_OR_RETURN, which cannot be used there because a
// coroutine must leave through co_return.
//
// The error is moved into a named local that co_return then hands over, rather than moved inside the
// co_return operand: clang-tidy's analyzer (version 14) evaluates that operand twice and would report
// the second move of the same error.

// Ends the coroutine with the error of `expr` when `expr` failed.
#define APP_CO_TRY(expr)                                                                                               \
    do {                                                                                                               \
        if (auto app_co_try_result_ = (expr); !app_co_try_result_) {                                                   \
            auto app_co_try_error_ = tl::unexpected(std::move(app_co_try_result_.error()));                            \
            co_return app_co_try_error_;                                                                               \
        }                                                                                                              \
    } while (false)

#define APP_CO_ASSIGN_OR_RETURN_IMPL_(tmp, decl, expr)                                                                 \
    auto tmp = (expr);                                                                                                 \
    if (!tmp) {                                                                                                        \
        auto app_co_error_ = tl::unexpected(std::move(tmp.error()));                                                   \
        co_return app_co_error_;                                                                                       \
    }                                                                                                                  \
    decl = std::move(*tmp)

// Declares `decl` from the value of `expr`, or ends the coroutine with the error of `expr`.
#define APP_CO_ASSIGN_OR_RETURN(decl, expr)                                                                            \
    APP_CO_ASSIGN_OR_RETURN_IMPL_(APP_CONCAT_(app_co_assign_result_, __LINE__), decl, expr)
