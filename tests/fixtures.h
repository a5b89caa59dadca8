// Save-state files built byte by byte for the tests: every byte outside the
// five fields carries a position-dependent pattern, so any stray write shows.
// Standard C++ only, for the core's tests on every system.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "fields.h"
#include "fileops.h"

namespace fixtures {

namespace fs = std::filesystem;

// A file's bytes, as the tests compare them.
using Bytes = std::string;

inline char patternByte(std::size_t offset) { return static_cast<char>((offset * 37 + 11) % 256); }

// A file of `size` bytes holding `values` at those field offsets that fit.
inline Bytes makeState(std::size_t size, const quorvane::Values& values) {
    Bytes bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = patternByte(i);
    for (std::size_t f = 0; f < quorvane::kFields.size(); ++f) {
        const auto offset = std::size_t(quorvane::kFields[f].offset());
        if (offset < size) bytes[offset] = static_cast<char>(values[f]);
    }
    return bytes;
}

// `bytes` with the five values put in, a short file lengthened with zeros.
inline Bytes withValues(Bytes bytes, const quorvane::Values& values) {
    bytes.resize(std::max(bytes.size(), std::size_t(quorvane::kFieldsEnd)), '\0');
    for (std::size_t f = 0; f < quorvane::kFields.size(); ++f) {
        bytes[std::size_t(quorvane::kFields[f].offset())] = static_cast<char>(values[f]);
    }
    return bytes;
}

inline bool writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    return !out.fail();
}

inline Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Offsets at which two byte strings differ, and every offset past the shorter end.
inline std::vector<std::size_t> differences(const Bytes& a, const Bytes& b) {
    std::vector<std::size_t> result;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i >= a.size() || i >= b.size() || a[i] != b[i]) result.push_back(i);
    }
    return result;
}

// A path as the programs take it: UTF-8 text (on POSIX any bytes).
inline fs::path local(const std::string& text) { return quorvane::nativePath(text); }

// A folder of its own for a test, removed with everything in it at the end.
class TempDir {
public:
    explicit TempDir(const fs::path& parent = fs::temp_directory_path()) {
        static std::atomic<unsigned> made{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = parent / ("quorvane-test-" + std::to_string(stamp) + "-" + std::to_string(made++));
        fs::create_directories(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }

private:
    fs::path path_;
};

// Folder names in scripts beyond ASCII, for tests of file names (UTF-8).
inline const std::vector<std::string>& namesBeyondAscii() {
    static const std::vector<std::string> names{"セーブデータ", "Αποθήκευση", "saves 🎮"};
    return names;
}

}  // namespace fixtures
