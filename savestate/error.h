// Errors of the save-state core: a numbered run-time error with a clear text,
// returned as a value so that no exception ever reaches the window's event loop.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace quorvane {

struct Error {
    int number = 0;    // run-time error number: 6 overflow, 380 invalid value, 5x-7x file errors
    std::string text;  // what went wrong, readable by the user
};

inline constexpr int kErrOverflow = 6;
inline constexpr int kErrInvalidPropertyValue = 380;

// Either a value or the error that prevented it.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return value_.has_value(); }
    const T& value() const { return *value_; }
    const Error& error() const { return error_; }

private:
    std::optional<T> value_;
    Error error_;
};

}  // namespace quorvane
