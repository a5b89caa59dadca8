// Loads any byte string written to a file, saves valid values into it, and
// checks that only the field bytes changed (and the length only when the
// file was shorter than the last field).
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "statefile.h"

using namespace quorvane;

namespace {

// Aborts so that libFuzzer keeps the input as a crash, with the message naming which property
// failed.
void require(bool property, const char* what) {
    if (property) return;
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

// Built once per process; the process ID in the name keeps parallel fuzzing processes apart, under
// TMPDIR or else /tmp.
const std::string& scratchFile() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir ? dir : "/tmp") + "/fuzz_statefile." + std::to_string(::getpid());
    }();
    return path;
}

// The whole file as bytes; a file that cannot be opened reads as empty.
std::vector<unsigned char> readAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeAll(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    require(file.good(), "scratch file written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    FieldEdits edits;
    // Each field draws a value within 0..maxValue, but only a true ConsumeBool makes it an edit,
    // so any subset of fields may be saved.
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const auto value = in.ConsumeIntegralInRange<int>(0, kFields[i].maxValue);
        if (in.ConsumeBool()) edits[i] = static_cast<std::uint8_t>(value);
    }
    // A lead of plain bytes moves the fuzzed content across the field offsets.
    std::vector<unsigned char> before(in.ConsumeIntegralInRange<std::size_t>(0, 9000));
    // A fixed, known pattern of lead bytes: position 0 holds 11, position 1 holds 48, wrapping
    // modulo 256.
    for (std::size_t i = 0; i < before.size(); ++i)
        before[i] = static_cast<unsigned char>(i * 37 + 11);
    const auto rest = in.ConsumeRemainingBytes<unsigned char>();
    before.insert(before.end(), rest.begin(), rest.end());

    const std::string& path = scratchFile();
    writeAll(path, before);

    const auto loaded = loadState(path);
    // The byte the file held at an offset, or 0 past its end, which is what a load must report
    // there and what growing the file writes.
    const auto byteAt = [&](long offset) {
        return offset < long(before.size()) ? before[std::size_t(offset)] : 0;
    };
    // A level byte above its maximum must be refused with 380; any other content must load, each
    // field matching its byte.
    if (byteAt(kFields[kLevel].offset()) > kFields[kLevel].maxValue) {
        require(!loaded.ok() && loaded.error().number == kErrInvalidPropertyValue,
                "level > 49 refused");
    } else {
        require(loaded.ok(), "load succeeds");
        for (std::size_t i = 0; i < kFields.size(); ++i) {
            require(loaded.value().values[i] == byteAt(kFields[i].offset()), "loaded byte");
        }
    }
    // Loading only reads, so the file must be byte for byte as written.
    require(readAll(path) == before, "load changes nothing");

    // Nothing touched the file since the load, so saving must succeed and report no drift.
    const auto saved =
        saveFields(path, edits, loaded.ok() ? std::optional(loaded.value()) : std::nullopt);
    require(saved.ok() && saved.value().drift == Drift::none, "save succeeds into the loaded file");
    const auto after = readAll(path);
    // Only growth to reach an edited field: a 100-byte file with Lives edited must end at 8280
    // bytes.
    std::size_t length = before.size();
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (edits[i]) length = std::max(length, std::size_t(kFields[i].offset()) + 1);
    }
    require(after.size() == length, "length changes only to reach a written field");
    // Every byte must match the original or, at an edited field's offset, the edited value.
    for (std::size_t offset = 0; offset < after.size(); ++offset) {
        unsigned char expected = byteAt(long(offset));
        for (std::size_t i = 0; i < kFields.size(); ++i) {
            if (edits[i] && std::size_t(kFields[i].offset()) == offset) expected = *edits[i];
        }
        require(after[offset] == expected, "only the field bytes differ");
    }
    return 0;
}
