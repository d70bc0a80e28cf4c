#pragma once

#include <type_traits>

namespace app::runtime {

// g++ 12 destroys a closure with non-trivial captures twice when the closure is a temporary in a
// full-expression that contains co_await, as in `co_await rt.run_blocking([secret] { ... })`: the
// captured strings and pointers are then released while still in use. The runtime's entry points
// therefore refuse such a temporary at compile time. Name the closure first and pass the name; the
// entry point takes it over (moves from it):
//
//     auto job = [secret = std::move(secret)] { return unlock(secret); };
//     auto done = co_await rt.run_blocking(job);
//
// Closures without captures, or capturing only references and plain values, are unaffected.
template<typename Fn>
concept HandedOverSafely = std::is_lvalue_reference_v<Fn> || std::is_trivially_destructible_v<std::remove_cvref_t<Fn>>;

} // namespace app::runtime
