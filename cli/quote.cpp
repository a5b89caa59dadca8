#include "quote.h"

#include <cstdio>

#include "text.h"

namespace quorvane {
namespace {

// How many bytes at the start of `text` form one character a terminal shows
// as it is; 0 for a control character, a character that is invisible or
// reorders the text around it, or a byte that is not valid UTF-8.
std::size_t shownLength(std::string_view text) {
    const auto character = decodeUtf8(text);
    if (!character || isControl(character->code) || isInvisibleFormat(character->code)) return 0;
    return character->length;
}

std::string escape(unsigned char byte) {
    switch (byte) {
        case '\a':
            return "\\a";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        case '\v':
            return "\\v";
        default:
            break;
    }
    char octal[5];
    std::snprintf(octal, sizeof octal, "\\%03o", unsigned(byte));
    return octal;
}

// Calls shown(characters) for each run a terminal shows as it is and
// escaped(escape) for each byte it cannot show.
template <class Shown, class Escaped>
void split(std::string_view text, Shown shown, Escaped escaped) {
    while (!text.empty()) {
        std::size_t run = 0;
        while (run < text.size()) {
            const std::size_t length = shownLength(text.substr(run));
            if (length == 0) break;
            run += length;
        }
        if (run > 0) {
            shown(text.substr(0, run));
        } else {
            escaped(escape(static_cast<unsigned char>(text[0])));
            run = 1;
        }
        text.remove_prefix(run);
    }
}

}  // namespace

std::string shellQuoted(std::string_view text) {
    if (text.empty()) return "''";
    std::string result;
    bool inEscapes = false;  // an open $'…'
    split(
        text,
        [&](std::string_view characters) {
            if (inEscapes) result += '\'';
            inEscapes = false;
            result += '\'';
            for (const char c : characters)
                result += c == '\'' ? std::string("'\\''") : std::string(1, c);
            result += '\'';
        },
        [&](const std::string& escaped) {
            if (!inEscapes) result += "$'";
            inEscapes = true;
            result += escaped;
        });
    if (inEscapes) result += '\'';
    return result;
}

std::string terminalSafeJson(std::string_view json) {
    const auto unit = [](char32_t code) {  // one UTF-16 unit
        std::string escaped = "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            escaped += "0123456789abcdef"[code >> shift & 0xf];
        return escaped;
    };
    std::string result;
    while (!json.empty()) {
        const auto character = decodeUtf8(json);
        const std::size_t length = character ? character->length : 1;
        if (character && shownLength(json) == 0) {
            const char32_t code = character->code;
            if (code > 0xffff) {
                result += unit(0xd800 + ((code - 0x10000) >> 10));
                result += unit(0xdc00 + ((code - 0x10000) & 0x3ff));
            } else {
                result += unit(code);
            }
        } else {
            result += json.substr(0, length);
        }
        json.remove_prefix(length);
    }
    return result;
}

std::string printable(std::string_view text) {
    std::string result;
    split(
        text, [&](std::string_view characters) { result += characters; },
        [&](const std::string& escaped) { result += escaped; });
    return result;
}

}  // namespace quorvane
