// Errors of the save-state core: a numbered run-time error with a clear text,
// returned as a value so that no exception ever reaches the window's event loop.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace quorvane {

struct Error {
    int number = 0;    // run-time error number, one of the kErr… below
    std::string text;  // what went wrong, readable by the user
};

inline constexpr int kErrOverflow = 6;
inline constexpr int kErrFileNotFound = 53;
inline constexpr int kErrDeviceIo = 57;
inline constexpr int kErrDiskFull = 61;
inline constexpr int kErrPermissionDenied = 70;
inline constexpr int kErrPathFileAccess = 75;
inline constexpr int kErrInvalidPropertyValue = 380;

// Either a value or the error that prevented it.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return value_.has_value(); }
    // Only after ok(): asking a failed result for its value is a bug, stopped
    // here in every build rather than left undefined.
    const T& value() const {
        if (!value_) {
            std::fputs("quorvane: value() of a failed Result\n", stderr);
            std::abort();
        }
        return *value_;
    }
    const Error& error() const { return error_; }

private:
    std::optional<T> value_;
    Error error_;
};

}  // namespace quorvane
