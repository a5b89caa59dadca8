#include "numbers.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace quorvane {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

double readRadix(std::string_view digits, int base) {
    double value = 0;
    for (char c : digits) {
        const int d = digitValue(c);
        if (d >= base) break;
        value = value * base + d;
    }
    return value;
}

// Whether a decimal number outside the range of a double is too large rather
// than too small: the place of its first significant digit plus its exponent.
bool beyondLargest(std::string_view mantissa, std::string_view exponent) {
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return false;  // zero
    long long order = first < point ? static_cast<long long>(point - first)
                                    : -static_cast<long long>(first - point - 1);
    bool negative = false;
    long long value = 0;
    for (char c : exponent) {
        if (c == '-') negative = true;
        if (isDigit(c)) value = std::min(value * 10 + (c - '0'), 1'000'000'000LL);
    }
    return order + (negative ? -value : value) > 0;
}

double readDecimal(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

    const std::size_t start = i;
    bool point = false;
    bool digits = false;
    for (; i < s.size(); ++i) {
        if (isDigit(s[i])) {
            digits = true;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return 0;
    const std::string_view mantissa = s.substr(start, i - start);

    std::string_view exponent;  // sign and digits after the "E"
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t digitsStart = j;
        while (j < s.size() && isDigit(s[j])) ++j;
        if (j > digitsStart) exponent = s.substr(i + 1, j - i - 1);  // "1e", "1e+" read as 1
    }

    std::string number(mantissa);
    if (!exponent.empty()) number.append("e").append(exponent);
#if defined(__cpp_lib_to_chars)
    const auto parsed = detail::decimalByCharconv(number);
#elif defined(__EMSCRIPTEN__)
    // The C library's strtod would bring 128-bit soft-float arithmetic into
    // the page, a sixth of its WebAssembly.
    const auto parsed = detail::decimalByHost(number);
#else
    const auto parsed = detail::decimalByStrtod(number);
#endif
    double value = parsed.value_or(
        beyondLargest(mantissa, exponent) ? std::numeric_limits<double>::infinity() : 0.0);
    return negative ? -value : value;
}

Error overflow(std::string text) { return {kErrOverflow, std::move(text)}; }

}  // namespace

namespace detail {

#ifdef __cpp_lib_to_chars
std::optional<double> decimalByCharconv(std::string_view number) {
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) return std::nullopt;
    return value;
}
#endif

// strtod reads "." as the decimal point in the C locale, which a program has
// until it asks for the user's (the page's C library knows no other), and
// rounds correctly as from_chars does.
std::optional<double> decimalByStrtod(std::string_view number) {
    const std::string text(number);
    errno = 0;
    const double value = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE) return std::nullopt;
    return value;
}

}  // namespace detail

double readNumber(std::string_view text) {
    std::string s;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n') s += c;
    }
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h') return readRadix(std::string_view(s).substr(2), 16);
        if (s[1] == 'O' || s[1] == 'o') return readRadix(std::string_view(s).substr(2), 8);
        return 0;
    }
    return readDecimal(s);
}

Result<std::uint8_t> byteFromDouble(double value) {
    // Explicit half-to-even, independent of the floating-point rounding mode.
    const double below = std::floor(value);
    const double fraction = value - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) rounded = below + 1;
    if (!(rounded >= 0 && rounded <= kByteMax)) return overflow("Overflow");
    return static_cast<std::uint8_t>(rounded);
}

Result<std::uint8_t> byteFromIndex(int index) {
    if (index < 0 || index > kByteMax) return overflow("Overflow");
    return static_cast<std::uint8_t>(index);
}

std::optional<std::string> positionClamp(std::string_view text, std::int16_t maxVal) {
    std::optional<std::string> replacement;
    if (readNumber(text) > maxVal) replacement = std::to_string(maxVal);
    // Read again: a negative maxVal makes the first step's text itself too low.
    if (readNumber(replacement ? *replacement : text) < 0) replacement = std::string("0");
    return replacement;
}

std::optional<std::string> entered(std::string_view before, std::string_view text,
                                   std::string_view after, int maxTyped) {
    std::string result(before);
    for (const char c : text) {
        if (c != '\r' && c != '\n') result += c;
    }
    result += after;
    // UTF-16 units: one for each character, two for one beyond U+FFFF (a
    // four-byte sequence in UTF-8); continuation bytes count none.
    std::size_t units = 0;
    for (const char c : result) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    if (units > std::size_t(maxTyped)) return std::nullopt;
    return result;
}

std::optional<std::string> heldText(FieldIndex field, std::string_view text) {
    if (!kFields[field].heldInRange) return std::nullopt;
    return positionClamp(text, std::int16_t(kFields[field].maxValue));
}

Entries entriesOf(const Values& values) {
    Entries entries{values[kLevel], {}};
    for (std::size_t i = kLives; i < kFields.size(); ++i) {
        entries.text(FieldIndex(i)) = std::to_string(values[i]);
    }
    return entries;
}

Result<Values> valuesFromEntries(const Entries& entries) {
    Values values{};
    const auto level = byteFromIndex(entries.levelIndex);
    if (!level.ok())
        return overflow(std::string(kFields[kLevel].name) + " has no selection: Overflow");
    values[kLevel] = level.value();

    for (std::size_t i = 0; i < entries.texts.size(); ++i) {
        const std::string& text = entries.texts[i];
        const auto byte = byteFromDouble(readNumber(text));
        if (!byte.ok()) {
            return overflow(std::string(kFields[i + 1].name) + " holds \"" + text +
                            "\", which does not fit in a byte (0 to " + std::to_string(kByteMax) +
                            "): Overflow");
        }
        values[i + 1] = byte.value();
    }
    return values;
}

}  // namespace quorvane
