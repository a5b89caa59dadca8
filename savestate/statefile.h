// Positional access to a save-state file: each of Load and Save opens the
// file, touches exactly the five field bytes one at a time at their offsets,
// and closes it again. No other byte is read, buffered or rewritten.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "error.h"
#include "fields.h"
#include "fileops.h"

namespace quorvane {

// Reads the five field bytes of an existing file opened for reading only.
// A byte beyond the end of a short file reads as 0. A directory, any system
// error, or a stored level above the highest level is an error.
Result<Values> loadValues(const std::string& path, const FileOps& ops = FileOps::system());

// New bytes for some of the fields, in visiting order; an empty entry is left alone.
using FieldEdits = std::array<std::optional<std::uint8_t>, kFields.size()>;

// Writes the given field bytes in place into an existing file (never created
// nor truncated), one at a time in visiting order, then flushes them to the
// disk. A file shorter than a written field grows to end at it. Returns the
// error, or nothing on success.
[[nodiscard]] std::optional<Error> saveFields(const std::string& path, const FieldEdits& edits,
                                              const FileOps& ops = FileOps::system());

// Writes all five field bytes, as saveFields does.
[[nodiscard]] std::optional<Error> saveValues(const std::string& path, const Values& values,
                                              const FileOps& ops = FileOps::system());

}  // namespace quorvane
