// Positional access to a save-state file: each of Load and Save opens the
// file, touches exactly the five field bytes one at a time at their offsets,
// and closes it again. No other byte is read, buffered or rewritten. Load
// keeps a snapshot of what it read, so that Save can tell when the file on
// disk is no longer the one that was loaded.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "error.h"
#include "fields.h"
#include "fileops.h"

namespace quorvane {

// What a Load saw: the five bytes, and which file held them in which state.
struct Snapshot {
    Values values{};
    FileStamp stamp;
};

// Reads the five field bytes of an existing regular file opened for reading
// only. A byte beyond the end of a short file reads as 0. Anything but a
// regular file, any system error, or a stored level above the highest level
// is an error.
Result<Snapshot> loadState(const Path& path,
                           const FileOps& ops = FileOps::system());

// New bytes for some of the fields, in visiting order; an empty entry is left alone.
using FieldEdits = std::array<std::optional<std::uint8_t>, kFields.size()>;

// How the file under a path differs from the snapshot a Save expected.
enum class Drift {
    none,
    replaced,    // another file
    modified,    // the same file, changed
    renumbered,  // under another number, else as it was, where that may be the same file
};

struct Saved {
    Drift drift = Drift::none;  // anything but none: nothing was written
    // With no drift, the file as the Save left it: its stamp once closed, and
    // the bytes written (a field not written as expected, or 0). Otherwise the file as the Save
    // found it: a Save that goes ahead anyway expects exactly that file, in that state.
    Snapshot snapshot;
};

// Writes the given field bytes in place into an existing regular file (never
// created nor truncated), one at a time in visiting order, then flushes them
// to the disk. A file shorter than a written field is first grown to end at
// it, in one step, before any field is written. With `expected`, the file is
// first looked at without being opened for writing, and nothing is written
// (nor opened for writing) when the path now leads to another file or the
// file changed since that snapshot: its size, its time of last write, or one
// of the five bytes. A path whose links now lead to another name leads to
// another file. On a file system that makes its file numbers up, a file
// under another number is the same file unless something shows it is
// another: the path became or stopped being a symbolic link, or its count of
// hard links changed. Where the file system does not tell how it numbers
// files, such a file is `renumbered` when nothing else about it changed.
// The stamp returned is taken after the file was closed. A Save that fails
// once the file was open for writing may still have changed it (its time of
// last write, its length, some of the bytes): where it can tell, it leaves
// the file as it then is in `left`, for the next Save to compare with.
Result<Saved> saveFields(const Path& path, const FieldEdits& edits,
                         const std::optional<Snapshot>& expected = std::nullopt,
                         const FileOps& ops = FileOps::system(),
                         std::optional<Snapshot>* left = nullptr);

// Writes all five field bytes, as saveFields does.
Result<Saved> saveValues(const Path& path, const Values& values,
                         const std::optional<Snapshot>& expected = std::nullopt,
                         const FileOps& ops = FileOps::system(),
                         std::optional<Snapshot>* left = nullptr);

}  // namespace quorvane
