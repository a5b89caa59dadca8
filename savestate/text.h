// Reading UTF-8 one character at a time, for texts that need not be valid
// UTF-8 (on POSIX a file name is bytes), and the characters that change how
// the text around them is shown without being seen themselves.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvane {

struct Utf8Char {
    char32_t code;
    std::size_t length;  // bytes it takes
};

// The character at the start of a non-empty text, or nothing when its first
// byte begins no valid UTF-8 sequence (cut short, overlong, a surrogate,
// beyond U+10FFFF).
std::optional<Utf8Char> decodeUtf8(std::string_view text);

// C0 and C1 controls and DEL: a terminal obeys them, a line breaks at some.
bool isControl(char32_t code);

// Characters that are not seen but change what is, or look like nothing or
// like a plain space: Unicode's default ignorable code points (bidirectional
// controls, zero-width characters, the soft hyphen, variation selectors,
// tags, Hangul fillers), line and paragraph separators, the interlinear
// annotation marks, the prepended concatenation marks (which join what
// follows), the space separators other than U+0020 (no-break, hair,
// ideographic...) and the braille blank.
bool isInvisibleFormat(char32_t code);

}  // namespace quorvane
