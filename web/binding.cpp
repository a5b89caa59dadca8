// The page's way into the save-state core: a C interface for the page's
// JavaScript. The page reads the five field bytes of a file (and its size and
// time of last modification) itself, hands them over here, and lets the core
// do Load and Save exactly as on the desktop, through a FileOps over those
// bytes: Save comes back with the bytes to write, which the page writes in
// place or into a download. Every rule and every message is the core's.
//
// Strings go in as UTF-8 and come back as UTF-8 in a buffer that stays valid
// until the next call that returns a string.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fields.h"
#include "fileops.h"
#include "layout.h"
#include "messages.h"
#include "numbers.h"
#include "statefile.h"

namespace {

using namespace quorvane;

// The file as the page last looked at it: its size, time of last
// modification, and the bytes it read at the field offsets.
struct PageFile {
    std::int64_t size = 0;
    std::int64_t modified = 0;
    std::map<std::int64_t, std::uint8_t> bytes;
};

// What a Save asked to write: the bytes at their offsets, and the size a short
// file grows to first.
struct Writes {
    std::vector<std::pair<std::int64_t, std::uint8_t>> bytes;
    std::int64_t growTo = 0;
};

PageFile file;
Writes writes;
std::optional<Snapshot> loaded;  // the file as Load or the last Save into it left it
std::optional<Snapshot> found;   // the file as the last question found it
std::optional<Snapshot> prepared;  // the file as the Save under way found it, unchanged
Values before{};                 // the field bytes on disk before the Save under way
Values pending{};                // the values of the Save under way
std::string returned;            // the last string handed out

const char* hand(std::string text) {
    returned = std::move(text);
    return returned.c_str();
}

// The core's file operations over the page's bytes. Nothing is read but the
// field offsets the page fetched; what Save writes is collected in `writes`.
FileOps pageFileOps() {
    FileOps ops;
    ops.kindAt = [](const Path&) -> Result<PathKind> { return PathKind{}; };
    ops.open = [](const Path&, OpenMode) -> Result<FileHandle> {
        return FileHandle(1);
    };
    ops.info = [](FileHandle) -> Result<FileInfo> {
        return FileInfo{"", {0, 0, file.size, file.modified}};
    };
    ops.readByte = [](FileHandle, std::int64_t offset) -> Result<std::optional<std::uint8_t>> {
        if (offset >= file.size) return std::optional<std::uint8_t>();
        const auto byte = file.bytes.find(offset);
        if (byte == file.bytes.end()) return Error{kErrDeviceIo, "The byte was not read"};
        return std::optional<std::uint8_t>(byte->second);
    };
    ops.writeByte = [](FileHandle, std::int64_t offset, std::uint8_t byte) -> std::optional<Error> {
        writes.bytes.emplace_back(offset, byte);
        return std::nullopt;
    };
    ops.reserve = [](FileHandle, std::int64_t current, std::int64_t size) -> std::optional<Error> {
        if (current < size) writes.growTo = size;
        return std::nullopt;
    };
    ops.flush = [](FileHandle) -> std::optional<Error> { return std::nullopt; };
    ops.close = [](FileHandle) -> std::optional<Error> { return std::nullopt; };
    return ops;
}

// The browser reads a decimal number as the desktop's from_chars does: to
// the nearest double, beyond the largest to infinity.
EM_JS(double, hostDecimal, (const char* text, int length),
      { return Number(UTF8ToString(text, length)); });

// The window's entries as values; when one does not fit, its message is
// handed out.
Result<Values> converted(const char* name, int levelIndex, const char* lives, const char* shots,
                         const char* upDown, const char* leftRight) {
    auto values = valuesFromEntries({levelIndex, {lives, shots, upDown, leftRight}});
    if (!values.ok()) hand(failureMessage(Failure::convert, name, values.error()));
    return values;
}

std::string lookName(layout::Look look) {
    switch (look) {
        case layout::Look::bold:
            return "bold";
        case layout::Look::boldLarge:
            return "boldLarge";
        case layout::Look::normal:
            break;
    }
    return "normal";
}

const char* kindName(layout::Kind kind) {
    static const char* const names[] = {"frame", "label",   "textBox", "list",
                                        "line",  "picture", "button"};
    return names[int(kind)];
}

}  // namespace

namespace quorvane::detail {

std::optional<double> decimalByHost(std::string_view number) {
    const double value = hostDecimal(number.data(), int(number.size()));
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace quorvane::detail

extern "C" {

// --- The fields and the rules for typed values -------------------------------

EMSCRIPTEN_KEEPALIVE int qv_field_count() { return int(kFields.size()); }
EMSCRIPTEN_KEEPALIVE const char* qv_field_name(int i) { return hand(std::string(kFields[i].name)); }
EMSCRIPTEN_KEEPALIVE double qv_field_offset(int i) { return double(kFields[i].offset()); }
EMSCRIPTEN_KEEPALIVE int qv_field_max_value(int i) { return kFields[i].maxValue; }
EMSCRIPTEN_KEEPALIVE int qv_field_max_typed(int i) { return kFields[i].maxTyped; }

EMSCRIPTEN_KEEPALIVE double qv_read_number(const char* text) { return readNumber(text); }

// The byte, or -1 for error 6.
EMSCRIPTEN_KEEPALIVE int qv_byte_from_double(double value) {
    const auto byte = byteFromDouble(value);
    return byte.ok() ? byte.value() : -1;
}

// The text a position box must show instead, or null when it may stay.
EMSCRIPTEN_KEEPALIVE const char* qv_position_clamp(const char* text, int maxVal) {
    const auto replacement = positionClamp(text, std::int16_t(maxVal));
    return replacement ? hand(*replacement) : nullptr;
}

// --- The file as the page read it --------------------------------------------

// Starts a new look at a file; its bytes at the field offsets follow. What an
// earlier look asked to write is forgotten.
EMSCRIPTEN_KEEPALIVE void qv_file_begin(double size, double modified) {
    file = {std::int64_t(size), std::int64_t(modified), {}};
    writes = {};
}

EMSCRIPTEN_KEEPALIVE void qv_file_byte(double offset, int byte) {
    file.bytes[std::int64_t(offset)] = std::uint8_t(byte);
}

// --- Load --------------------------------------------------------------------

// Loads the five values from the file looked at: 0, or the error number, with
// the message from qv_message(). Every Load starts afresh: nothing of an
// earlier file or Save stays.
EMSCRIPTEN_KEEPALIVE int qv_load(const char* name) {
    const auto result = loadState("", pageFileOps());
    if (!result.ok()) {
        hand(failureMessage(Failure::load, name, result.error()));
        return result.error().number;
    }
    loaded = result.value();
    found.reset();
    return 0;
}

// The loaded value of field i: the level list's index, or a byte.
EMSCRIPTEN_KEEPALIVE int qv_value(int i) { return loaded ? loaded->values[i] : -1; }

// Forgets the file, as Exit does on the page.
EMSCRIPTEN_KEEPALIVE void qv_forget() {
    loaded.reset();
    found.reset();
    prepared.reset();
    file = {};
    writes = {};
}

EMSCRIPTEN_KEEPALIVE const char* qv_message() { return returned.c_str(); }

// A failure the browser reported while loading (`when` 0), while saving as a
// download from the file as Load chose it (1), or while saving into the file,
// which is read anew (2), as the run-time error family numbers it: its
// number, with the message in qv_message(). `kind` is the DOMException's
// name. Where the browser's own words name its call rather than the file,
// or blame the wrong cause, the editor says what happened.
EMSCRIPTEN_KEEPALIVE int qv_browser_failure(int when, const char* name, const char* kind,
                                            const char* message) {
    const std::string k = kind;
    const bool save = when != 0;
    std::string text = message;
    int number = kErrDeviceIo;
    if (k == "NotReadableError" && when == 2) {
        // Read anew a moment ago: it changed while it was read, or may be
        // read no more; Chromium does not tell which.
        text = "The file could not be read again: another program may be writing it, or it may "
               "no longer be read, its permissions changed. Save again once that is over";
        number = kErrPermissionDenied;
    } else if (k == "NotReadableError") {
        // Chromium's words for a file changed since it was chosen blame permissions.
        text = "The file was changed, moved or removed since it was loaded, or it may no longer "
               "be read: Load it again";
    } else if (k == "NotFoundError") {
        text = "The file could not be found: it was moved or removed, or it is a link that leads "
               "nowhere";
        number = kErrFileNotFound;
    } else if (k == "NotFoundOrUnreadableError") {
        // Firefox aborts a read alike for a file gone and one it may no longer read.
        text = "The file could not be found or read: it was moved or removed, it is a link that "
               "leads nowhere, or its permissions no longer let it be read";
        number = kErrFileNotFound;
    } else if (k == "NoModificationAllowedError") {
        text = "The file may not be written: it is read-only, or its folder takes no new file "
               "(this browser writes a copy of the file beside it)";
        number = kErrPermissionDenied;
    } else if (k == "NotAllowedError") {
        text = save ? "The browser was not allowed to write the file (it may be read-only)"
                    : "The browser was not allowed to read the file";
        number = kErrPermissionDenied;
    } else if (k == "SecurityError") {
        number = kErrPermissionDenied;
    } else if (k == "QuotaExceededError") {
        number = kErrDiskFull;
    } else if (k == "TypeMismatchError" || k == "InvalidStateError") {
        number = kErrPathFileAccess;
    }
    // The message ends with the error number: no closing full stop or blank.
    while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
    hand(failureMessage(save ? Failure::save : Failure::load, name, {number, text}));
    return number;
}

// --- Save --------------------------------------------------------------------

// Converts the window's entries: 0 when all five fit, else the error number
// with its message. Nothing is looked at: the page checks the values before
// it asks the browser for leave to write.
EMSCRIPTEN_KEEPALIVE int qv_check(const char* name, int levelIndex, const char* lives,
                                  const char* shots, const char* upDown, const char* leftRight) {
    const auto values = converted(name, levelIndex, lives, shots, upDown, leftRight);
    return values.ok() ? 0 : values.error().number;
}

// Converts the window's entries and compares the file looked at with what
// Load saw, or with `anyway` with what the last question found. 0: the
// bytes to write are ready (qv_write_*); 1: the file drifted, the question
// is in qv_message(); else an error number with its message. Nothing is
// written here: the page writes what is ready, in place (`download` 0) or
// into a download.
EMSCRIPTEN_KEEPALIVE int qv_save(const char* name, int levelIndex, const char* lives,
                                 const char* shots, const char* upDown, const char* leftRight,
                                 int anyway, int download) {
    writes = {};
    const auto values = converted(name, levelIndex, lives, shots, upDown, leftRight);
    if (!values.ok()) return values.error().number;
    const std::optional<Snapshot>& expected = anyway ? found : loaded;
    const auto saved = saveValues("", values.value(), expected, pageFileOps());
    if (!saved.ok()) {
        writes = {};
        hand(failureMessage(Failure::save, name, saved.error()));
        return saved.error().number;
    }
    if (saved.value().drift != Drift::none) {
        found = saved.value().snapshot;
        hand(driftQuestion(saved.value().drift, name, saved.value().snapshot.stamp.size,
                           download ? Delivery::download : Delivery::inPlace));
        return 1;
    }
    before = expected ? expected->values : Values{};
    pending = values.value();
    prepared = expected;
    return 0;
}

// Compares the file looked at with what the Save under way found, once its
// bytes are written but before they replace the file: 0 unchanged; 1 it
// changed meanwhile, the question is in qv_message() and Write Anyway
// compares with the file as the question found it.
EMSCRIPTEN_KEEPALIVE int qv_recheck(const char* name) {
    const auto looked = saveFields("", FieldEdits{}, prepared, pageFileOps());
    if (!looked.ok()) {
        hand(failureMessage(Failure::save, name, looked.error()));
        return looked.error().number;
    }
    if (looked.value().drift == Drift::none) return 0;
    found = looked.value().snapshot;
    hand(driftQuestion(looked.value().drift, name, found->stamp.size, Delivery::inPlace));
    return 1;
}

EMSCRIPTEN_KEEPALIVE int qv_write_count() { return int(writes.bytes.size()); }
EMSCRIPTEN_KEEPALIVE double qv_write_offset(int i) { return double(writes.bytes[i].first); }
EMSCRIPTEN_KEEPALIVE int qv_write_byte(int i) { return writes.bytes[i].second; }
// The size a short file grows to, with zeros, before the bytes are written; 0: none.
EMSCRIPTEN_KEEPALIVE double qv_grow_to() { return double(writes.growTo); }

// The page wrote the bytes into the file, which it then found with that size
// and time: what the next Save compares with. Returns what changed.
EMSCRIPTEN_KEEPALIVE const char* qv_saved(double size, double modified) {
    loaded = Snapshot{pending, {0, 0, std::int64_t(size), std::int64_t(modified)}};
    found.reset();
    return hand(changesText(before, pending));
}

// The page offered the edited file as a download: the file on disk is still
// the one loaded, and the next Save compares with it. Returns what changed.
EMSCRIPTEN_KEEPALIVE const char* qv_downloaded() {
    found.reset();
    return hand(changesText(before, pending));
}

// A file name as messages show it: isolated, invisible characters shown.
EMSCRIPTEN_KEEPALIVE const char* qv_shown_name(const char* name) { return hand(shownName(name)); }

// A message with a zero-width space wherever a long name may wrap, as every
// window shows messages.
EMSCRIPTEN_KEEPALIVE const char* qv_wrappable(const char* text) { return hand(wrappable(text)); }

// --- The windows as designed ---------------------------------------------------

// One line per control of window 0 (main) or 1 (About): name, kind,
// container, caption, left, top, width, height (twips), tab, buddy, look,
// hidden; separated by tabs.
EMSCRIPTEN_KEEPALIVE const char* qv_layout(int which) {
    const layout::Window& window = which == 0 ? layout::kMainForm : layout::kAboutBox;
    std::string text = std::string(window.name) + '\t' + std::string(window.title) + '\t' +
                       std::to_string(window.width) + '\t' + std::to_string(window.height) + '\n';
    for (const layout::Control& c : window.controls) {
        for (const std::string& cell :
             {std::string(c.name), std::string(kindName(c.kind)), std::string(c.container),
              std::string(c.caption), std::to_string(c.left), std::to_string(c.top),
              std::to_string(c.width), std::to_string(c.height), std::to_string(c.tab),
              std::string(c.buddy), lookName(c.look), std::string(c.hidden ? "1" : "0")}) {
            text += cell + '\t';
        }
        text.back() = '\n';
    }
    return hand(text);
}

// One line per menu item: name, caption with its "&", menu.
EMSCRIPTEN_KEEPALIVE const char* qv_menu() {
    std::string text;
    for (const layout::MenuItem& item : layout::kMenu) {
        text += std::string(item.name) + '\t' + std::string(item.caption) + '\t' +
                std::string(item.menu) + '\n';
    }
    return hand(text);
}

// The fixed texts: 0 dialog title, 1 filter name, 2 filter pattern, 3 title
// and 4 text of the no-file message, 5 program name, 6 program type,
// 7 version label, 8 credits (lines joined by line feeds), 9 the caption of
// the question's button that writes.
EMSCRIPTEN_KEEPALIVE const char* qv_text(int which) {
    static constexpr std::string_view fixed[] = {
        layout::kDialogTitle, layout::kFilterName,  layout::kFilterPattern, kNoFileTitle,
        kNoFileText,          layout::kProgramName, layout::kProgramType};
    if (which >= 0 && which < int(std::size(fixed))) return hand(std::string(fixed[which]));
    if (which == 7) return hand(versionText());
    if (which == 9) return hand(std::string(kWriteAnyway));
    std::string credits;
    for (const std::string_view line : layout::kCredits) credits += std::string(line) + '\n';
    credits.pop_back();
    return hand(credits);
}

}  // extern "C"
