#include "messages.h"

#include "fields.h"
#include "text.h"
#include "version.h"

namespace quorvane {

namespace {

// A code point in at least four upper-case hexadecimal digits.
std::string hex4(char32_t code) {
    std::string digits;
    for (int shift = code > 0xfffff ? 20 : code > 0xffff ? 16 : 12; shift >= 0; shift -= 4) {
        digits += "0123456789ABCDEF"[(code >> shift) & 0xf];
    }
    return digits;
}

// Marks that combine with the character before them (the common blocks).
bool isCombining(char32_t code) {
    return (code >= 0x300 && code <= 0x36f) || (code >= 0x1ab0 && code <= 0x1aff) ||
           (code >= 0x1dc0 && code <= 0x1dff) || (code >= 0x20d0 && code <= 0x20ff) ||
           (code >= 0xfe20 && code <= 0xfe2f);
}

// The length in bytes of the piece at the start of `text` that no break may
// split: a <U+…> mark as shownName writes it, else one character with the
// combining marks after it (a byte that is no UTF-8 alone).
std::size_t pieceLength(std::string_view text) {
    constexpr std::string_view open = "\u2066<U+", close = ">\u2069";
    if (text.starts_with(open)) {
        const std::size_t end = text.find(close);
        if (end != std::string_view::npos) return end + close.size();
    }
    const auto first = decodeUtf8(text);
    std::size_t length = first ? first->length : 1;
    while (length < text.size()) {
        const auto next = decodeUtf8(text.substr(length));
        if (!next || !isCombining(next->code)) break;
        length += next->length;
    }
    return length;
}

}  // namespace

std::string wrappable(std::string_view text, std::size_t longest) {
    std::string result;
    std::size_t run = 0;  // characters since the last place a line may break
    while (!text.empty()) {
        const std::size_t length = pieceLength(text);
        const std::string_view piece = text.substr(0, length);
        const bool breaks = piece == " " || piece == "\n" || piece == "\t";
        // A mark is as wide as the characters between its isolates.
        const std::size_t width = piece.starts_with("\u2066<") ? length - 6 : 1;
        if (run > 0 && run + width > longest && !breaks) {
            result += "\u200B";
            run = 0;
        }
        result += piece;
        text.remove_prefix(length);
        run = breaks ? 0 : run + width;
    }
    return result;
}

std::string versionText() {
    return "v" + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) +
           std::to_string(kVersionRevision);
}

std::string shownName(std::string_view name) {
    std::string shown = "\u2068";
    while (!name.empty()) {
        const auto character = decodeUtf8(name);
        if (!character) {
            shown += "\uFFFD";
            name.remove_prefix(1);
            continue;
        }
        if (isControl(character->code) || isInvisibleFormat(character->code)) {
            // Isolated left to right: its brackets stay with it in a
            // right-to-left name.
            shown += "\u2066<U+" + hex4(character->code) + ">\u2069";
        } else {
            shown += name.substr(0, character->length);
        }
        name.remove_prefix(character->length);
    }
    return shown + "\u2069";
}

std::string failureMessage(Failure failure, std::string_view name, const Error& error) {
    const char* action = failure == Failure::load   ? "Could not load"
                         : failure == Failure::save ? "Could not save"
                                                    : "Nothing was written to";
    return std::string(action) + " \"" + shownName(name) + "\".\n\n" + error.text + " (error " +
           std::to_string(error.number) + ").";
}

std::string driftQuestion(Drift drift, std::string_view name, std::int64_t size,
                          Delivery delivery) {
    // Each sentence begins with an English word, so that it reads left to
    // right whatever script the name is in.
    const bool replaced = drift == Drift::replaced;
    std::string text = replaced ? "The name \"" : "The file \"";
    text += shownName(name);
    switch (drift) {
        case Drift::replaced:
            text +=
                "\" now leads to another file than the one that was loaded (a link to "
                "another file, or another file put in its place).";
            break;
        case Drift::renumbered:
            text +=
                "\" now has another file number than when it was loaded, but its size, "
                "time of last write and values are as they were. This file system does not "
                "tell whether it gave the untouched file a new number, as some do, or "
                "whether another file was put in its place.";
            break;
        default:
            text += "\" was changed on disk since it was loaded.";
            break;
    }
    const bool shorter = size < kFieldsEnd;
    if (shorter) {
        text += " It now holds " + std::to_string(size) + (size == 1 ? " byte" : " bytes") +
                ", fewer than the " + std::to_string(kFieldsEnd) + " that reach its values.";
    }
    const std::string lengthened = std::to_string(kFieldsEnd) + " bytes with zeros";
    if (delivery == Delivery::download) {
        text += "\n\nWrite Anyway puts your values into a download of the file as it is now";
        if (shorter) text += ", lengthened to " + lengthened;
        return text + ". Cancel downloads nothing; Load shows what the file holds now.";
    }
    text += "\n\nWrite Anyway writes your values into ";
    text += replaced                     ? "that file"
            : drift == Drift::renumbered ? "the file the name leads to now"
                                         : "it";
    if (shorter) text += ", lengthening it to " + lengthened;
    return text + ". Cancel writes nothing; Load shows what the file holds now.";
}

std::string changesText(const Values& before, const Values& after) {
    std::string text;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (before[i] == after[i]) continue;
        if (!text.empty()) text += ", ";
        text += std::string(kFields[i].name) + ' ' + std::to_string(before[i]) + " \u2192 " +
                std::to_string(after[i]);
    }
    return text.empty() ? "no value changed" : text;
}

}  // namespace quorvane
