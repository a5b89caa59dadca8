// What the editor says when a file cannot be loaded or saved, and what it
// asks before writing into a file that changed: the same words in the
// desktop window and in the page. File names are shown so that they cannot
// deceive: isolated from the text around them, with every invisible or
// reordering character made visible.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "error.h"
#include "fields.h"
#include "statefile.h"

namespace quorvane {

// The editor's name: the title of its window and of every message it shows.
inline constexpr std::string_view kEditorTitle = "Quorvane Save State Editor";

// A message with one OK button.
struct Message {
    enum class Tone { information, warning } tone = Tone::warning;
    std::string title;
    std::string text;

    bool operator==(const Message&) const = default;
};

// A warning that asks before going ahead: Cancel is the default, and Escape
// cancels; only `goAhead` goes ahead.
struct Question {
    std::string title;
    std::string text;
    std::string goAhead;  // "&" marks its access key
};

// The message when the Open dialog ends without a file while none is loaded.
inline constexpr std::string_view kNoFileTitle = "Quorvane";
inline constexpr std::string_view kNoFileText =
    "Please load a Pibbet File or\r\nim gonna go steal your princess.";
inline constexpr std::string_view kWriteAnyway = "&Write Anyway";

// The version as the About window shows it: "v" with the major, minor and
// revision numbers ("v1.00").
std::string versionText();

// A file name (UTF-8, or bytes that need not be) as a message shows it:
// between First Strong Isolate and Pop Directional Isolate, controls,
// bidirectional, zero-width and space-like characters written as <U+202E>
// (itself isolated left to right, so that it reads so within any name), and
// bytes that are not UTF-8 as U+FFFD.
std::string shownName(std::string_view name);

// The same text with a zero-width space wherever a run of characters with no
// place to break would grow longer than `longest` characters, so that a
// message box wraps a long file name instead of running past its edge. A
// <U+…> mark (as wide as its characters) and a character with its combining
// marks are one piece, never split. Every window shows every message so.
// For the eye only: a screen reader is given the text as it was.
std::string wrappable(std::string_view text, std::size_t longest = 24);

enum class Failure { load, save, convert };

// "Could not load "name".\n\n<reason> (error 53)." and its kin.
std::string failureMessage(Failure failure, std::string_view name, const Error& error);

// How a Save delivers the values: into the file, or (where a browser cannot
// write into it) as a download of the edited file.
enum class Delivery { inPlace, download };

// The question before writing into a file that drifted since Load; `size`
// is the file's size as Save found it.
std::string driftQuestion(Drift drift, std::string_view name, std::int64_t size,
                          Delivery delivery = Delivery::inPlace);

// What a Save changed, field by field: "Lives 5 → 9, Up/Down 128 → 255", or
// "no value changed".
std::string changesText(const Values& before, const Values& after);

}  // namespace quorvane
