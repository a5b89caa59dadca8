// Rules for the values a user types: how a text reads as a number, how a
// number becomes a field byte, and how the position boxes are held in range.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error.h"
#include "fields.h"

namespace quorvane {

// The leading number of a text. Blanks, tabs and line feeds are ignored
// anywhere; decimal with optional sign, point and exponent, or &H / &O
// literals. Reading stops at the first character that cannot continue the
// number, and a text without one reads as 0. Never fails; ignores the locale.
double readNumber(std::string_view text);

// Rounds half to even; 0..255 is the byte, anything else is error 6.
Result<std::uint8_t> byteFromDouble(double value);

// A list index 0..255 is the byte; anything else (-1 for no selection) is error 6.
Result<std::uint8_t> byteFromIndex(int index);

// The text a position box must show instead of `text` so that its number lies
// within 0..maxVal ("255" above, "0" below), or nothing when it may stay.
std::optional<std::string> positionClamp(std::string_view text, std::int16_t maxVal);

// The text a field's box must show instead of `text` as it changes, or
// nothing: the position clamp where the field is held in range.
std::optional<std::string> heldText(FieldIndex field, std::string_view text);

// What a box with the typing limit `maxTyped` holds once `text` is typed,
// pasted or dropped into it in place of its selection, between `before` and
// `after`: the text loses its line ends (a box holds one line), and nothing
// is taken when the box would then hold more than its limit, counted as
// the windows count (UTF-16 units). Every window asks this for every way
// text gets into a box.
std::optional<std::string> entered(std::string_view before, std::string_view text,
                                   std::string_view after, int maxTyped);

// What the window holds for the five fields: the level list's index and the
// texts of the four boxes (Lives, Shots, Up/Down, Left/Right).
struct Entries {
    int levelIndex = -1;
    std::array<std::string, 4> texts;

    // The text of the box of a field; the level's is a list, without one.
    std::string& text(FieldIndex field) { return texts[field - 1]; }
    const std::string& text(FieldIndex field) const { return texts[field - 1]; }
};
static_assert(kLevel == 0 && kFields[kLevel].maxTyped == 0, "the level alone is a list, first");

// What the window shows for the values: the level chosen, each box its number.
Entries entriesOf(const Values& values);

// Converts all five entries; the error names the first field that does not fit.
Result<Values> valuesFromEntries(const Entries& entries);

namespace detail {

// A well-formed decimal number ("12.5e3", without a sign) as a double, or
// nothing when it lies beyond a double's range. By std::from_chars where the
// C++ library converts floating-point text so; in the page by the browser's
// own reading of numbers, which the page brings (web/binding.cpp); else by
// strtod in the C locale. All round to the nearest double alike.
#ifdef __cpp_lib_to_chars
std::optional<double> decimalByCharconv(std::string_view number);
#endif
#ifdef __EMSCRIPTEN__
std::optional<double> decimalByHost(std::string_view number);
#endif
std::optional<double> decimalByStrtod(std::string_view number);

}  // namespace detail

}  // namespace quorvane
