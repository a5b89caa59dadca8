// What the editor's window does with save states, whatever draws the window
// (Qt on Linux, the Windows API on Windows): which file the last Load read
// and in which state, what a Save converts and writes, when it asks before
// writing into a file that drifted since, and what it tells when something
// fails. A window hands over what it shows and shows what comes back; the
// question is asked through the callback it passes.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "fields.h"
#include "fileops.h"
#include "numbers.h"
#include "statefile.h"

namespace quorvane {

// A Load's outcome: the five values to show, or else the message to show.
struct Loaded {
    std::optional<Values> values;
    std::string message;
};

// A Save's outcome. `failed` comes with the message to show; nothing is
// shown when the values were saved or the question got Cancel.
struct Saving {
    enum class Result { saved, cancelled, failed } result = Result::saved;
    std::string message;
};

class Session {
public:
    // Whether to go ahead after the question (the text), which the window
    // asks with Write Anyway and Cancel, Cancel the default.
    using Ask = std::function<bool(const std::string& question)>;

    explicit Session(FileOps ops = FileOps::system());

    // Reads the five values of a file chosen, dropped or named on the command
    // line. Once it succeeds, Save writes into that file. Refused while a
    // Save is under way (its question open): a Save belongs to the file it
    // started with.
    Loaded load(const Path& file);

    // Writes what the window holds into the file the last Load read: all five
    // values or none, converted before the file is touched. When the file
    // drifted since Load (or since the last Save), asks first, and after Write
    // Anyway writes only into the file as the question found it, asking again
    // when that changed meanwhile. What is on disk afterwards is what the next
    // Save compares with.
    Saving save(const Entries& entries, const Ask& goAhead);

    // The file the last successful Load read; empty: none yet.
    const Path& file() const { return file_; }

    // A Save, or its question, is under way.
    bool saving() const { return saving_; }

private:
    FileOps ops_;
    Path file_;
    std::optional<Snapshot> loaded_;  // that file as Load or the last Save left it
    bool saving_ = false;
};

}  // namespace quorvane
