#include "session.h"

#include <utility>

#include "messages.h"

namespace quorvane {

Session::Session(FileOps ops) : ops_(std::move(ops)) {}

Loaded Session::load(const Path& file) {
    if (saving_) return {};
    const auto loaded = loadState(file, ops_);
    if (!loaded.ok())
        return {std::nullopt, failureMessage(Failure::load, pathText(file), loaded.error())};
    file_ = file;
    loaded_ = loaded.value();
    return {loaded.value().values, {}};
}

Saving Session::save(const Entries& entries, const Ask& goAhead) {
    if (saving_ || file_.empty()) return {Saving::Result::cancelled, {}};
    // The Save belongs to the file and the values it started with, from the
    // click to the last byte: no Load or other Save comes between, even
    // while its question is open.
    const Path file = file_;
    saving_ = true;
    struct Done {
        bool& saving;
        ~Done() { saving = false; }
    } done{saving_};
    // Every value is converted before the file is opened: all five or nothing.
    const auto values = valuesFromEntries(entries);
    if (!values.ok()) {
        return {Saving::Result::failed,
                failureMessage(Failure::convert, pathText(file), values.error())};
    }
    // Write Anyway writes into the file as the question found it; when that
    // changed too while the question was open, Save asks again.
    std::optional<Snapshot> expected = loaded_;
    std::optional<Snapshot> left;  // the file as a failed Save left it
    auto saved = saveValues(file, values.value(), expected, ops_, &left);
    while (saved.ok() && saved.value().drift != Drift::none) {
        const Saved& found = saved.value();
        if (!goAhead(driftQuestion(found.drift, pathText(file), found.snapshot.stamp.size))) {
            return {Saving::Result::cancelled, {}};
        }
        expected = found.snapshot;
        saved = saveValues(file, values.value(), expected, ops_, &left);
    }
    if (!saved.ok()) {
        // What the failed Save changed itself asks nothing next time.
        if (left) loaded_ = *left;
        return {Saving::Result::failed,
                failureMessage(Failure::save, pathText(file), saved.error())};
    }
    loaded_ = saved.value().snapshot;
    return {};
}

}  // namespace quorvane
