#include "session.h"

#include <utility>

namespace quorvane {
namespace {

Message warning(std::string text) {
    return {Message::Tone::warning, std::string(kEditorTitle), std::move(text)};
}

}  // namespace

Session::Session(FileOps ops) : ops_(std::move(ops)) {}

Loaded Session::load(const Path& file) {
    if (saving_) return {};
    tried_ = file;
    const auto loaded = loadState(file, ops_);
    if (!loaded.ok()) {
        return {Loaded::Result::failed,
                {},
                warning(failureMessage(Failure::load, pathText(file), loaded.error()))};
    }
    file_ = file;
    loaded_ = loaded.value();
    return {Loaded::Result::shown, entriesOf(loaded.value().values), std::nullopt};
}

std::optional<Message> Session::openCancelled() const {
    if (canSave()) return std::nullopt;
    return Message{Message::Tone::information, std::string(kNoFileTitle), std::string(kNoFileText)};
}

Saving Session::save(const Entries& entries, const Ask& goAhead) {
    if (saving_ || !canSave()) return {Saving::Result::refused, std::nullopt};
    // The Save belongs to the file and the values it started with, from the
    // click to the last byte: no Load or other Save comes between, even
    // while its question is open.
    const Path file = file_;
    saving_ = true;
    struct Done {
        bool& saving;
        ~Done() { saving = false; }
    } done{saving_};
    const auto failed = [&](Failure failure, const Error& error) {
        return Saving{Saving::Result::failed,
                      warning(failureMessage(failure, pathText(file), error))};
    };
    // Every value is converted before the file is opened: all five or nothing.
    const auto values = valuesFromEntries(entries);
    if (!values.ok()) return failed(Failure::convert, values.error());
    // Write Anyway writes into the file as the question found it; when that
    // changed too while the question was open, Save asks again.
    std::optional<Snapshot> expected = loaded_;
    std::optional<Snapshot> left;  // the file as a failed Save left it
    auto saved = saveValues(file, values.value(), expected, ops_, &left);
    while (saved.ok() && saved.value().drift != Drift::none) {
        const Saved& found = saved.value();
        const Question question{
            std::string(kEditorTitle),
            driftQuestion(found.drift, pathText(file), found.snapshot.stamp.size),
            std::string(kWriteAnyway)};
        if (!goAhead(question)) return {Saving::Result::cancelled, std::nullopt};
        expected = found.snapshot;
        saved = saveValues(file, values.value(), expected, ops_, &left);
    }
    if (!saved.ok()) {
        // What the failed Save changed itself asks nothing next time.
        if (left) loaded_ = *left;
        return failed(Failure::save, saved.error());
    }
    loaded_ = saved.value().snapshot;
    return {};
}

}  // namespace quorvane
