// What the editor's window does with save states, whatever draws the window
// (Qt on Linux, the Windows API on Windows): which file the last Load read
// and in which state, what a Save converts and writes, when it asks before
// writing into a file that drifted since, what it tells when something fails
// and when File > Load ends without a file, whether Save is available, and
// where the Open dialog starts. A window hands over what the user did and
// draws what comes back; the question is asked through the callback it
// passes.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "fields.h"
#include "fileops.h"
#include "messages.h"
#include "numbers.h"
#include "statefile.h"

namespace quorvane {

// A Load's outcome: the values to show, the message to show, or neither
// because a Save is under way (a Save belongs to the file it started with).
struct Loaded {
    enum class Result { shown, failed, refused } result = Result::refused;
    Entries shown;                   // with `shown`: what the window shows
    std::optional<Message> message;  // with `failed`
};

// A Save's outcome: a message comes with `failed` only. Nothing is shown
// when the values were saved, the question got Cancel, or the Save was
// refused (another Save under way, or no file loaded).
struct Saving {
    enum class Result { saved, cancelled, failed, refused } result = Result::saved;
    std::optional<Message> message;
};

class Session {
public:
    // Whether to go ahead after the question.
    using Ask = std::function<bool(const Question& question)>;

    explicit Session(FileOps ops = FileOps::system());

    // Reads the five values of a file chosen, dropped or named on the command
    // line. Once it succeeds, Save writes into that file.
    Loaded load(const Path& file);

    // Writes what the window holds into the file the last Load read: all five
    // values or none, converted before the file is touched. When the file
    // drifted since Load (or since the last Save), asks first, and after Write
    // Anyway writes only into the file as the question found it, asking again
    // when that changed meanwhile. What is on disk afterwards is what the next
    // Save compares with.
    Saving save(const Entries& entries, const Ask& goAhead);

    // What to tell when the Open dialog ends without a file: once a file is
    // loaded, nothing (Cancel keeps it and the user's edits).
    std::optional<Message> openCancelled() const;

    // The file the last successful Load read; empty: none yet.
    const Path& file() const { return file_; }

    // Where the Open dialog starts: the last file a Load was given, read or not.
    const Path& openStart() const { return tried_; }

    // Save is offered once a file is loaded.
    bool canSave() const { return !file_.empty(); }

    // A Save, or its question, is under way: Load, drops and Save wait.
    bool saving() const { return saving_; }

private:
    FileOps ops_;
    Path file_;
    Path tried_;
    std::optional<Snapshot> loaded_;  // that file as Load or the last Save left it
    bool saving_ = false;
};

}  // namespace quorvane
