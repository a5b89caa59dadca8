// The five single-byte fields of a save state that the editor owns, in the
// order in which they are read and written, with every limit that belongs to
// them. Everything else in the file is never read or written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvane {

// The largest value of any field byte.
inline constexpr int kByteMax = 255;

struct Field {
    std::string_view name;
    long position;             // 1-based: the file's first byte is position 1
    int maxValue;              // highest value the editor accepts for the field
    int maxTyped;              // characters a user may type into its box; 0: chosen from a list
    bool heldInRange = false;  // its box is held within 0..maxValue as it changes

    constexpr long offset() const { return position - 1; }
};

// Indices into kFields and Values; also the visiting order.
enum FieldIndex : std::size_t { kLevel, kLives, kShots, kUpDown, kLeftRight };

inline constexpr std::array<Field, 5> kFields{{
    {"Level", 8278, 49, 0},
    {"Lives", 8280, kByteMax, 2},
    {"Shots", 8281, kByteMax, 2},
    {"Up/Down", 8302, kByteMax, 3, true},
    {"Left/Right", 8304, kByteMax, 3, true},
}};

// The size a file needs to hold every field: it ends at the last one.
inline constexpr long kFieldsEnd = [] {
    long end = 0;
    for (const Field& field : kFields) end = field.position > end ? field.position : end;
    return end;
}();

// The five field bytes, in visiting order.
using Values = std::array<std::uint8_t, kFields.size()>;

}  // namespace quorvane
