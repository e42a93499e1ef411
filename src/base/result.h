#pragma once
#include <optional>
#include <string>
#include <utility>

// The value of an operation that only succeeds or fails.
struct Done {};

// A value, or a message ready to show the user in the current UI language.
template <class T = Done>
struct [[nodiscard]] Result {
    std::optional<T> value;
    std::string error;

    bool ok() const { return value.has_value(); }

    static Result success(T v = T{}) { return Result{std::move(v), {}}; }
    static Result failure(std::string message) { return Result{std::nullopt, std::move(message)}; }
};
