#include "text.h"

namespace quorvane {

std::optional<Utf8Char> decodeUtf8(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return Utf8Char{lead, 1};
    const std::size_t length = lead >= 0xf5   ? 0
                               : lead >= 0xf0 ? 4
                               : lead >= 0xe0 ? 3
                               : lead >= 0xc2 ? 2
                                              : 0;
    if (length == 0 || text.size() < length) return std::nullopt;
    char32_t code = lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return std::nullopt;
        code = code << 6 | (byte(i) & 0x3f);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool overlong = code < kLeast[length];
    const bool surrogate = code >= 0xd800 && code <= 0xdfff;
    if (overlong || surrogate || code > 0x10ffff) return std::nullopt;
    return Utf8Char{code, length};
}

bool isControl(char32_t code) { return code < 0x20 || (code >= 0x7f && code < 0xa0); }

bool isInvisibleFormat(char32_t code) {
    return code == 0x061c                         // Arabic letter mark
           || (code >= 0x200b && code <= 0x200f)  // zero-width space, joiners, LRM, RLM
           || (code >= 0x2028 && code <= 0x202e)  // separators, embeddings, overrides
           || (code >= 0x2060 && code <= 0x2069)  // word joiner, invisible operators, isolates
           || code == 0xfeff;                     // zero-width no-break space
}

}  // namespace quorvane
