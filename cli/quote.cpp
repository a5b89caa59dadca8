#include "quote.h"

#include <cstdint>
#include <cstdio>

namespace quorvane {
namespace {

// How many bytes at the start of `text` form one character a terminal shows
// as it is; 0 for a control character or a byte that is not valid UTF-8.
std::size_t shownLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead >= 0x20 && lead < 0x7f) return 1;
    const std::size_t length = lead >= 0xf5   ? 0
                               : lead >= 0xf0 ? 4
                               : lead >= 0xe0 ? 3
                               : lead >= 0xc2 ? 2
                                              : 0;
    if (length == 0 || text.size() < length) return 0;
    std::uint32_t code = lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
        code = code << 6 | (byte(i) & 0x3f);
    }
    constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool overlong = code < kLeast[length];
    const bool surrogate = code >= 0xd800 && code <= 0xdfff;
    const bool c1Control = code < 0xa0;  // U+0080..U+009F: a terminal obeys them too
    return overlong || surrogate || c1Control || code > 0x10ffff ? 0 : length;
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

std::string printable(std::string_view text) {
    std::string result;
    split(
        text, [&](std::string_view characters) { result += characters; },
        [&](const std::string& escaped) { result += escaped; });
    return result;
}

}  // namespace quorvane
