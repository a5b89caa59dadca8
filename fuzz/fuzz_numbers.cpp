// Properties of the number-reading rule and the byte conversion, checked on
// every input rather than only "does not crash".
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "numbers.h"

using namespace quorvane;

namespace {

void require(bool property, const char* what, const std::string& text) {
    if (property) return;
    std::fprintf(stderr, "property violated: %s, text \"%s\"\n", what, text.c_str());
    std::abort();
}

// Either the byte equal to the value rounded half to even, or error 6.
void checkByteConversion(double value, const std::string& text) {
    const double rounded = std::nearbyint(value);  // the default mode rounds half to even
    const auto byte = byteFromDouble(value);
    if (rounded >= 0 && rounded <= 255) {
        require(byte.ok() && byte.value() == rounded, "byte is the rounded value", text);
    } else {
        require(!byte.ok() && byte.error().number == kErrOverflow, "overflow is error 6", text);
    }
}

std::string inBase(unsigned long long value, int base, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % base]);
        value /= base;
    } while (value > 0);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);

    // Blanks, tabs and line feeds inserted anywhere change nothing.
    const std::string text = in.ConsumeRandomLengthString(64);
    const double value = readNumber(text);
    std::string spaced = text;
    for (int n = in.ConsumeIntegralInRange(0, 8); n > 0; --n) {
        const auto at = in.ConsumeIntegralInRange<std::size_t>(0, spaced.size());
        spaced.insert(at, 1, in.PickValueInArray({' ', '\t', '\n'}));
    }
    const double respaced = readNumber(spaced);
    require(respaced == value || (std::isnan(respaced) && std::isnan(value)),
            "blanks, tabs and line feeds are ignored", spaced);
    checkByteConversion(value, text);

    // An integer literal of up to 15 digits reads as that integer.
    const long long integer =
        in.ConsumeIntegralInRange(-999'999'999'999'999LL, 999'999'999'999'999LL);
    const std::string literal = std::to_string(integer);
    require(readNumber(literal) == static_cast<double>(integer), "integer literal", literal);
    checkByteConversion(static_cast<double>(integer), literal);

    // A leading &H or &O literal reads in its base, whatever follows a non-digit.
    const auto unsignedValue = in.ConsumeIntegralInRange<unsigned long long>(0, 1ULL << 52);
    const bool hex = in.ConsumeBool();
    const bool upper = in.ConsumeBool();
    const std::string prefixed = std::string("&") +
                                 (hex ? (upper ? "H" : "h") : (upper ? "O" : "o")) +
                                 inBase(unsignedValue, hex ? 16 : 8, upper) + "z" + text;
    require(readNumber(prefixed) == static_cast<double>(unsignedValue), "&H/&O literal", prefixed);
    return 0;
}
