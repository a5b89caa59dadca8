// The save-state core: field table, loading and saving the five bytes, the
// rules that turn typed text into bytes, the messages, and the window's Load
// and Save as every desktop window asks them of the core.
#include <doctest/doctest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <random>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#endif

#include "faultyops.h"
#include "fixtures.h"
#include "messages.h"
#include "numbers.h"
#include "session.h"
#include "statefile.h"

using namespace quorvane;
using fixtures::Bytes;
using fixtures::differences;
using fixtures::local;
using fixtures::makeState;
using fixtures::readFile;
using fixtures::TempDir;
using fixtures::writeFile;
namespace fs = std::filesystem;

namespace quorvane {
// How doctest shows these in a failure.
inline std::ostream& operator<<(std::ostream& out, Drift drift) {
    // int(drift) picks the name, so this list follows the enumerator values: none must be 0 and
    // renumbered 3, and a new enumerator needs its name added here before a failed CHECK on a
    // drift can print it.
    static const char* const names[] = {"none", "replaced", "modified", "renumbered"};
    return out << names[int(drift)];
}
inline std::ostream& operator<<(std::ostream& out, const Values& values) {
    out << '{';
    // Each element is cast to int so a byte prints as a number rather than as a character; the
    // separator is left out before the first element, so three values print as {1, 2, 3}.
    for (std::size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << int(values[i]);
    return out << '}';
}
}  // namespace quorvane

// Pins the table that Load and Save read: each field's 1-based position, its 0-based byte offset
// (position minus one, e.g. Level at 8278 is 0x2055, which is 8277), the largest value it may hold
// and its maxTyped. Level is the only field capped below 255, at 49.
TEST_CASE("the field table") {
    struct Row {
        FieldIndex index;
        const char* name;
        long position, offset;
        int maxValue, maxTyped;
    };
    // Offsets rise in table order, with Left/Right last at 8303, so a file needs 8304 bytes to
    // reach every field; several tests below rely on that count.
    const Row rows[] = {
        {kLevel, "Level", 8278, 0x2055, 49, 0},
        {kLives, "Lives", 8280, 0x2057, 255, 2},
        {kShots, "Shots", 8281, 0x2058, 255, 2},
        {kUpDown, "Up/Down", 8302, 0x206D, 255, 3},
        {kLeftRight, "Left/Right", 8304, 0x206F, 255, 3},
    };
    for (const Row& row : rows) {
        INFO(row.name);
        // at() throws for an index past the table instead of reading beyond it, so a missing table
        // entry fails the test rather than passing by chance.
        const Field& field = kFields.at(row.index);
        CHECK(field.name == row.name);
        CHECK(field.position == row.position);
        CHECK(field.offset() == row.offset);
        CHECK(field.maxValue == row.maxValue);
        CHECK(field.maxTyped == row.maxTyped);
    }
}

// Load reads the five field bytes wherever the file reaches them and gives zero where the file
// ends before them. A short or empty file is no error, and the file's bytes must come back
// unchanged.
TEST_CASE("load") {
    TempDir dir;
    struct Row {
        const char* name;
        std::size_t size;
        Values stored, expected;
    };
    const Values example{12, 5, 0, 128, 64};
    const Values high{49, 255, 255, 255, 255};
    // "ends at Up/Down": 8302 bytes hold offsets up to 8301, so Up/Down's 128 is read and
    // Left/Right at 8303 reads 0. "ends before Lives": 8279 bytes reach Level at 8277 but not
    // Lives at 8279, so only the 12 survives. The empty file stores values it has no room for and
    // loads as all zeros.
    const Row rows[] = {
        {"example save state", 9000, example, example},
        {"all zeros", 9000, {}, {}},
        {"all 255 but the level", 8304, high, high},
        {"empty file", 0, example, {}},
        {"ends at Up/Down", 8302, example, {12, 5, 0, 128, 0}},
        {"ends before Lives", 8279, example, {12, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        INFO(row.name);
        const fs::path file = dir / "load.st0";
        const Bytes bytes = makeState(row.size, row.stored);
        REQUIRE(writeFile(file, bytes));
        const auto loaded = loadState(file);
        REQUIRE_MESSAGE(loaded.ok(), loaded.error().text);
        CHECK(loaded.value().values == row.expected);
        // stamp.size records the length Load found, which a later Save compares with the file as
        // it then finds it.
        CHECK(loaded.value().stamp.size == std::int64_t(row.size));
        // Byte-for-byte equality after loading shows Load opened the file for reading only.
        CHECK(readFile(file) == bytes);
    }
}

// Every failure gives a number and a non-empty text; a level byte above 49 is refused, not
// clamped, while 49 itself loads (see the "all 255 but the level" row above).
TEST_CASE("load failures") {
    TempDir dir;
    struct Row {
        const char* name;
        int level;  // -1: no file written
        int number;
        const char* text;  // empty: any
    };
    const Row rows[] = {
        {"missing.st0", -1, 53, ""},
        {"folder.st0", -1, 75, "It is not a regular file but a directory"},
        {"level50.st0", 50, kErrInvalidPropertyValue,
         "The stored level 50 is above 49: Invalid property value"},
        {"level255.st0", 255, kErrInvalidPropertyValue,
         "The stored level 255 is above 49: Invalid property value"},
    };
    for (const Row& row : rows) {
        INFO(row.name);
        const fs::path file = dir / row.name;
        // A name starting with "folder" is made a directory first, so Load meets something that
        // exists but is not a regular file and gives 75 rather than 53.
        const bool folder = std::string(row.name).starts_with("folder");
        if (folder) fs::create_directories(file);
        if (row.level >= 0) {
            // Only the level varies; the other four bytes are 1 to 4, well within range, so the
            // level alone must cause the error.
            REQUIRE(writeFile(file, makeState(9000, Values{std::uint8_t(row.level), 1, 2, 3, 4})));
        }
        const auto loaded = loadState(file);
        REQUIRE(!loaded.ok());
        CHECK(loaded.error().number == row.number);
        CHECK(!loaded.error().text.empty());
        // An empty expected text checks only the number; the missing file's text is not pinned.
        if (*row.text) CHECK(loaded.error().text == row.text);
        // A missing path must stay missing: Load opens without creating.
        if (row.level < 0 && !folder)
            CHECK_MESSAGE(!fs::exists(file), "loading must never create the file");
    }
}

// readNumber takes the longest leading number and ignores what follows. Blanks, tabs and newlines
// are skipped anywhere ("- 4" gives -4, " 2 5" gives 25), &H and &O start hexadecimal and octal,
// an E without digits after it is dropped, and text with no leading number reads as 0.
TEST_CASE("the number-reading rule") {
    const double inf = std::numeric_limits<double>::infinity();
    // Digits stop at the first character their form cannot take: "&H1FG" stops at G and gives 31,
    // "&o78" stops at 8 and gives 7, "1,5" stops at the comma and gives 1. Mantissa and exponent
    // are combined before overflow is judged: "0.00001e310" gives 1e305, not infinity, while a 1
    // with 400 zeros overflows even with e-5.
    const std::pair<std::string, double> rows[] = {
        // The rule's own examples.
        {"12", 12},
        {"12a", 12},
        {"-7", -7},
        {"2.5", 2.5},
        {".5", 0.5},
        {"9.", 9},
        {"1E2", 100},
        {"&HF", 15},
        {"1,5", 1},
        // No leading number.
        {"", 0},
        {"-", 0},
        {"+", 0},
        {".", 0},
        {"x7", 0},
        {"&H", 0},
        {"&17", 0},
        {"E5", 0},
        {"--5", 0},
        // Edges of the forms.
        {"1e", 1},
        {"1e+", 1},
        {"1e-1", 0.1},
        {"12e3x", 12000},
        {"+.5", 0.5},
        {"1.2.3", 1.2},  // a second point stops
        {" 2 5", 25},
        {"\t3\n0", 30},
        {"- 4", -4},  // blanks anywhere
        {"&hff", 255},
        {"&H1FG", 31},
        {"&O17", 15},
        {"&o78", 7},
        {"1e400", inf},
        {"1e-400", 0},
        {"1" + std::string(400, '0') + "e-5", inf},  // huge mantissa, small exponent
        {"0." + std::string(400, '0') + "1e5", 0},   // tiny mantissa, large exponent
        {"0e99999999999999999999", 0},
        {"0.00001e310", 1e305},
        {"000000000000000000000000000042", 42},
    };
    for (const auto& [text, value] : rows) {
        INFO('"', text.substr(0, 40), '"');
        // Compared with ==, so each result must match to the last bit: "1e-1" must give the very
        // double the literal 0.1 gives.
        CHECK(readNumber(text) == value);
    }
}

// Where the C++ library has no std::from_chars for double (the page's),
// strtod in the C locale reads the same value.
TEST_CASE("decimal numbers read both ways") {
    // NaN marks the rows where reading must give nothing; since NaN never equals anything, the
    // check lambda tests it with isnan before any comparison.
    const double beyond = std::numeric_limits<double>::quiet_NaN();  // beyond the largest double
    const std::pair<const char*, double> rows[] = {
        {"12", 12},
        {"2.5", 2.5},
        {".5", 0.5},
        {"9.", 9},
        {"1e2", 100},
        {"25e-1", 2.5},
        {"0.1", 0.1},  // a tenth, rounded as the compiler does
        {"0.30000000000000004", 0.30000000000000004},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1e400", beyond},
        {"1e-400", 0},  // too small: 0, or nothing, which reads as 0
    };
    for (const auto& [number, value] : rows) {
        INFO(number);
        // The init-capture copies the bound value into the lambda; check is then called once for
        // each reader, so both readers are held to the same row.
        const auto check = [&, value = value](std::optional<double> read) {
            if (std::isnan(value)) {
                CHECK(!read);
            } else {
                // A read of nothing counts as 0 here, and the next CHECK allows nothing only where
                // 0 is expected: "1e-400" may give 0 or nothing, but "12" must give 12.
                CHECK(read.value_or(0.0) == value);
                CHECK((read || value == 0.0));
            }
        };
        // The strtod reader is checked everywhere; the charconv reader only where the library
        // defines __cpp_lib_to_chars. Both must agree on every row.
        check(detail::decimalByStrtod(number));
#ifdef __cpp_lib_to_chars
        check(detail::decimalByCharconv(number));
#endif
    }
}

// byteFromDouble rounds half to even, then refuses anything outside 0..255 with error 6 and the
// text "Overflow". So 2.5 gives 2 and 3.5 gives 4. -0.5 rounds to 0 and fits, while -0.6 rounds to
// -1 and overflows. 255.4 gives 255, while 255.5 rounds to 256 and overflows. Infinities and NaN
// overflow too.
TEST_CASE("the byte conversion from a double") {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, int> rows[] = {
        // -1: error 6
        {0.5, 0},     {1.5, 2},     {2.5, 2},
        {3.5, 4},     {254.5, 254}, {-0.5, 0},
        {-0.4, 0},    {0.6, 1},     {0.0, 0},
        {255.0, 255}, {255.4, 255}, {-0.6, -1},
        {-1.0, -1},   {255.5, -1},  {256.0, -1},
        {inf, -1},    {-inf, -1},   {std::numeric_limits<double>::quiet_NaN(), -1},
    };
    for (const auto& [value, byte] : rows) {
        INFO(value);
        const auto result = byteFromDouble(value);
        // A byte of -1 in a row means the conversion must fail.
        if (byte < 0) {
            REQUIRE(!result.ok());
            CHECK(result.error().number == kErrOverflow);
            CHECK(result.error().text == "Overflow");
        } else {
            REQUIRE(result.ok());
            CHECK(int(result.value()) == byte);
        }
    }
}

// A list index converts unchanged when it is 0..255; -1 and 256 fail with the same overflow number
// as an out-of-range double.
TEST_CASE("the byte conversion from a list index") {
    const std::pair<int, bool> rows[] = {
        {-1, false}, {0, true}, {49, true}, {255, true}, {256, false}};
    for (const auto& [index, fits] : rows) {
        INFO(index);
        const auto result = byteFromIndex(index);
        REQUIRE(result.ok() == fits);
        if (fits) CHECK(int(result.value()) == index);
        if (!fits) CHECK(result.error().number == kErrOverflow);
    }
}

// What a box takes, however the text comes: counted in UTF-16 units, as the
// windows count, line ends dropped, and nothing beyond the limit.
TEST_CASE("what a box takes") {
    const std::string smile = "\xF0\x9F\x98\x80";  // beyond U+FFFF: two units
    // entered(before, inserted, after, limit) gives the three parts joined in that order, or
    // nothing when the result would exceed the limit. "1" with "99" is three units against 2 and
    // is refused whole, not cut to fit.
    CHECK(entered("1", "9", "", 2) == "19");
    CHECK(entered("1", "9", "2", 3) == "192");
    CHECK(!entered("1", "99", "", 2));
    // Carriage returns and line feeds are dropped before counting, so "5\r\n" is one unit and
    // fits; an insertion of only a line end adds nothing, and "7" stays within a limit of 1.
    CHECK(entered("", "5\r\n", "", 2) == "5");
    CHECK(entered("", "\r\n", "7", 1) == "7");
    // Counting is in UTF-16 units, not bytes: these four bytes are two characters below U+0800,
    // two units, and fit a limit of 2.
    CHECK(entered("", "\xC3\xA9\xC3\xA9", "", 2) == "\xC3\xA9\xC3\xA9");
    CHECK(entered("", smile, "", 2) == smile);
    // "a" plus the two-unit character makes three units, over the limit of 2, so nothing is
    // entered.
    CHECK(!entered("a", smile, "", 2));
}

TEST_CASE("the position clamp below a bound under zero") {
    // The second step reads the first step's text again.
    CHECK(positionClamp("5", -3) == std::optional<std::string>("0"));
    // A text above the bound becomes the bound; one already at the bound needs no change and gives
    // nullopt. With a bound below zero, the result is "0".
    CHECK(positionClamp("300", 255) == std::optional<std::string>("255"));
    CHECK(positionClamp("255", 255) == std::nullopt);
}

// valuesFromEntries turns a level index and four texts into the five bytes, or an overflow error
// naming the field and the text it holds. A missing level selection (-1) is reported with the same
// overflow number.
TEST_CASE("entries name the field that overflows") {
    struct Row {
        const char* name;
        int level;
        std::array<std::string, 4> texts;
        const char* expected;  // empty: converts
    };
    // The passing row shows the rules at work: "1.5" rounds to 2, an empty text and a lone "-"
    // read as 0, and "255.4" rounds to 255, giving {3, 2, 0, 0, 255}.
    const Row rows[] = {
        {"all fit", 3, {"1.5", "", "-", "255.4"}, ""},
        {"Lives -1", 3, {"-1", "7", "0", "0"}, "Lives holds \"-1\""},
        {"Shots 256", 3, {"1", "256", "0", "0"}, "Shots holds \"256\""},
        {"Left/Right 1e3", 3, {"1", "2", "3", "1e3"}, "Left/Right holds \"1e3\""},
        {"no level", -1, {"1", "2", "3", "4"}, "Level has no selection"},
    };
    for (const Row& row : rows) {
        INFO(row.name);
        const auto values = valuesFromEntries({row.level, row.texts});
        if (!*row.expected) {
            REQUIRE(values.ok());
            CHECK(values.value() == Values{3, 2, 0, 0, 255});
            continue;
        }
        REQUIRE(!values.ok());
        CHECK(values.error().number == kErrOverflow);
        // The text starts by naming the field and its text and ends with the overflow word; the
        // session test below pins the whole of it.
        CHECK(values.error().text.starts_with(row.expected));
        CHECK(values.error().text.ends_with("Overflow"));
    }
}

// saveValues without a snapshot writes the five bytes and nothing else, and reports no drift. A
// file shorter than 8304 bytes is first lengthened with zeros, so Left/Right at 8303 has a place:
// 100 or 0 bytes become 8304.
TEST_CASE("save writes only the fields") {
    TempDir dir;
    struct Row {
        const char* name;
        std::size_t size;
        Values saved;
        std::size_t sizeAfter;
    };
    const Values original{12, 5, 0, 128, 64};
    const Row rows[] = {
        {"same values", 9000, original, 9000},
        {"all changed", 9000, {49, 255, 1, 0, 200}, 9000},
        {"exactly 8304 bytes", 8304, {0, 9, 9, 9, 9}, 8304},
        {"short file grows", 100, {1, 2, 3, 4, 5}, 8304},
        {"empty file grows", 0, {1, 2, 3, 4, 5}, 8304},
    };
    for (const Row& row : rows) {
        INFO(row.name);
        const fs::path file = dir / "save.st0";
        const Bytes before = makeState(row.size, original);
        REQUIRE(writeFile(file, before));
        const auto result = saveValues(file, row.saved);
        REQUIRE_MESSAGE(result.ok(), (result.ok() ? std::string() : result.error().text));
        CHECK(result.value().drift == Drift::none);
        // Every byte as before but the five, and a grown file's new bytes zeros.
        CHECK(readFile(file) == fixtures::withValues(before, row.saved));
        CHECK(readFile(file).size() == row.sizeAfter);
        // Loading again shows the bytes landed at the offsets Load reads from.
        const auto reloaded = loadState(file);
        REQUIRE(reloaded.ok());
        CHECK(reloaded.value().values == row.saved);
    }
}

// Save never creates a file: a missing path fails with 53 and stays missing, and a directory fails
// with 75, the same numbers Load gives.
TEST_CASE("save failures") {
    TempDir dir;
    fs::create_directories(dir / "folder.st0");
    const std::pair<fs::path, int> rows[] = {{dir / "gone.st0", 53}, {dir / "folder.st0", 75}};
    for (const auto& [target, number] : rows) {
        INFO(target.filename().string());
        const auto result = saveValues(target, Values{1, 2, 3, 4, 5});
        REQUIRE(!result.ok());
        CHECK(result.error().number == number);
        CHECK(!result.error().text.empty());
        if (number == 53)
            CHECK_MESSAGE(!fs::exists(target), "a missing file must never be created");
    }
}

// Random sizes and bytes, random edits, then a byte-by-byte comparison: the file may differ only
// at the offsets of fields whose value changed.
TEST_CASE("random edits change only the fields edited") {
    TempDir dir;
    // The seed goes into every failure message, so a failing run can be repeated by seeding the
    // generator with it.
    const auto seed = std::random_device{}();
    INFO("seed ", seed);
    std::mt19937 random(seed);
    const auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution(low, high)(random);
    };
    const fs::path file = dir / "random.st0";
    for (int round = 0; round < 25; ++round) {
        // Odd rounds stay near the 8304 minimum and even ones go up to 70000, so both a file just
        // long enough and a long tail after the fields are covered.
        const auto size = std::size_t(round % 2 ? uniform(8304, 8400) : uniform(8304, 70000));
        Bytes before(size, '\0');
        for (char& byte : before) byte = char(uniform(0, 255));
        // The level byte is kept to 0..49, since Load refuses a higher one and the round would
        // stop before saving.
        before[std::size_t(kFields[kLevel].offset())] = char(uniform(0, 49));
        REQUIRE(writeFile(file, before));

        const auto loaded = loadState(file);
        REQUIRE(loaded.ok());
        Values edited = loaded.value().values;
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < kFields.size(); ++i) {
            // About half the fields get a new draw. A draw can repeat the loaded value, and then
            // its offset is not expected to differ, since writing an equal byte changes nothing.
            // expected comes out in table order, which is rising offset order.
            if (uniform(0, 1)) edited[i] = std::uint8_t(uniform(0, kFields[i].maxValue));
            if (edited[i] != loaded.value().values[i])
                expected.push_back(std::size_t(kFields[i].offset()));
        }
        // Passing the Load snapshot makes Save compare first; the file is untouched since Load, so
        // no drift is expected and the write must go through.
        const auto saved = saveValues(file, edited, loaded.value());
        REQUIRE((saved.ok() && saved.value().drift == Drift::none));
        CHECK(differences(before, readFile(file)) == expected);
    }
}

// Sets the file's time of last write a minute back, in whole seconds, which
// every system can set exactly; returns that time.
static fs::file_time_type setBackAMinute(const fs::path& file) {
    // Flooring to whole seconds keeps a time every file system stores exactly, so a later
    // comparison with it is exact. Going a minute back means any write during the test gives a
    // different time, even with a coarse clock.
    const auto time = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(file)) -
                      std::chrono::seconds(60);
    fs::last_write_time(file, time);
    return time;
}

// What may happen to the file between Load and Save, and whether Save then
// writes (none) or asks first.
TEST_CASE("save checks the file loaded") {
    // Each change is made to a freshly written and loaded file. Save with the Load snapshot must
    // then either write (drift none) or report the drift and write nothing, neither into the file
    // nor into a backup a link leads to.
    TempDir temp;
    std::vector<std::pair<std::string, fs::path>> folders{{"temp", temp.path()}};
#ifdef __linux__
    // On tmpfs too, where it is there.
    std::optional<TempDir> shm;
    // tmpfs is tried only where /dev/shm exists, as a second kind of file system for every case.
    if (fs::is_directory("/dev/shm")) {
        shm.emplace("/dev/shm");
        folders.push_back({"tmpfs", shm->path()});
    }
#endif
    // Expected drift by kind of change: the same file with another size, time or field byte is
    // modified; another file at the path is replaced. Changes to permissions, access time,
    // extended attributes or link count, and a rename away and back, must give none.
    const std::pair<const char*, Drift> changes[] = {
        {"nothing", Drift::none},
        // The same size, time of last write and five bytes, but another file.
        {"another file renamed into its place", Drift::replaced},
        {"rewritten in place", Drift::modified},
        {"truncated", Drift::modified},
        {"grown", Drift::modified},
        {"time of last write moved", Drift::modified},
        {"a field byte changed, time put back", Drift::modified},
        // Writing the five bytes loses nothing of that change.
        {"another byte changed, time put back", Drift::none},
        {"permissions set to the same", Drift::none},
        {"permissions changed", Drift::none},
        {"moved away and back", Drift::none},
#ifndef _WIN32
        {"a hard link to a backup made with cp -p in its place", Drift::replaced},
        {"a symbolic link to a backup made with cp -p in its place", Drift::replaced},
        {"a new hard link to it", Drift::none},
        {"time of last access moved", Drift::none},
        {"an extended attribute", Drift::none},
#endif
    };
    for (const auto& [where, folder] : folders) {
        for (const auto& [change, drift] : changes) {
            INFO(where, ": ", change);
            const std::string what = change;
            const fs::path file = folder / "drift.st0";
            const Bytes state = makeState(9000, Values{12, 5, 0, 128, 64});
            // A file left by a case skipped below is removed first, since that skip also skips the
            // removal at the end of the loop.
            fs::remove(file);
            REQUIRE(writeFile(file, state));
            // The time is set back before Load, so the snapshot holds the moved-back time and a
            // backup can be given exactly the same one.
            const auto loadedTime = setBackAMinute(file);
            const auto loaded = loadState(file);
            REQUIRE(loaded.ok());

            // in|out without trunc changes one byte in place and keeps the size; the stream is
            // flushed and closed when f goes out of scope.
            const auto patch = [&](std::size_t offset, char byte) {
                std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
                f.seekp(std::streamoff(offset));
                f.put(byte);
            };
            // A copy with the same bytes and time of last write, as cp -p makes it.
            const fs::path backup = folder / "backup.st0";
            // The backup gets the loaded bytes and time, so it matches the snapshot in size, time
            // and fields, and only its identity as another file can tell it apart.
            const auto copyAsBackup = [&] {
                fs::remove(backup);
                REQUIRE(writeFile(backup, state));
                fs::last_write_time(backup, loadedTime);
            };
            const fs::path away = folder / "away.st0";
            fs::remove(away);
            if (what.starts_with("another file renamed")) {
                copyAsBackup();
                fs::rename(backup, file);
            } else if (what == "rewritten in place") {
                REQUIRE(writeFile(file, makeState(9000, Values{30, 31, 32, 33, 34})));
            } else if (what == "truncated") {
                fs::resize_file(file, 100);
            } else if (what == "grown") {
                fs::resize_file(file, 9500);
            } else if (what == "time of last write moved") {
                // Ten seconds earlier than the snapshot: a time moved backwards counts as a change
                // too.
                fs::last_write_time(file, loadedTime - std::chrono::seconds(10));
            } else if (what.starts_with("a field byte")) {
                patch(std::size_t(kFields[kShots].offset()), 9);
                // The time is put back so only the field byte differs; Save must still see it, as
                // it compares the field bytes themselves.
                fs::last_write_time(file, loadedTime);
            } else if (what.starts_with("another byte")) {
                // Offset 100 is outside every field, and the time is put back, so size, time and
                // field bytes all match the snapshot.
                patch(100, 'x');
                fs::last_write_time(file, loadedTime);
            } else if (what == "permissions set to the same") {
                fs::permissions(file, fs::status(file).permissions());
            } else if (what == "permissions changed") {
                fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
            } else if (what == "moved away and back") {
                fs::rename(file, away);
                fs::rename(away, file);
            } else if (what.starts_with("a hard link to a backup")) {
                copyAsBackup();
                fs::remove(file);
                // The path now names the backup's file through a hard link: same bytes and time as
                // loaded, but another file.
                fs::create_hard_link(backup, file);
            } else if (what.starts_with("a symbolic link to a backup")) {
                copyAsBackup();
                fs::remove(file);
                // The symbolic link leads to the backup; Save must not write through it, and
                // backupBefore below checks that.
                fs::create_symlink(backup, file);
            } else if (what == "a new hard link to it") {
                // A second name for the same file changes only its link count; it is still the
                // file loaded, so Save writes.
                fs::create_hard_link(file, away);
            }
#ifndef _WIN32
            else if (what == "time of last access moved") {
                // Sets only the access time, to a fixed value, and leaves the write time by
                // UTIME_OMIT; reading a file must not count as a change.
                const struct timespec times[2] = {{1'000'000, 0}, {0, UTIME_OMIT}};
                REQUIRE(::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0);
            } else if (what == "an extended attribute") {
                // Some file systems refuse user attributes; the case is then skipped, leaving the
                // file for the next case's removal at the top.
                if (::setxattr(file.c_str(), "user.quorvane", "1", 1, 0) != 0) {
                    MESSAGE("skipped: this file system keeps no extended attributes of users");
                    continue;
                }
            }
#endif
            const Bytes before = readFile(file);
            // The backup is read before Save too, so a write through a link into it would show.
            const Bytes backupBefore = readFile(backup);

            const Values saved{1, 2, 3, 4, 5};
            const auto result = saveValues(file, saved, loaded.value());
            REQUIRE_MESSAGE(result.ok(), (result.ok() ? std::string() : result.error().text));
            CHECK(result.value().drift == drift);
            // away may hold the second name made by the new-hard-link case; it goes before the
            // checks and the next case.
            fs::remove(away);
            if (drift != Drift::none) {
                // A reported drift leaves the path's file exactly as it was before Save, field
                // changes by others included.
                CHECK(readFile(file) == before);  // nothing written
                CHECK(readFile(backup) == backupBefore);
            } else {
                CHECK(readFile(file) == fixtures::withValues(before, saved));
            }
            fs::remove(file);
            fs::remove(backup);
        }
    }
}

// The stamp is faked, so that each part of it and each byte is compared on its own.
TEST_CASE("save compares the stamp and the bytes") {
    TempDir dir;
    // How the numbering is set on each side: stable is kept at Load and at Save, madeUp made up at
    // both, madeUpAtSaveOnly kept at Load but made up at Save, unknown unknown at both.
    enum class Numbers { stable, madeUp, madeUpAtSaveOnly, unknown };
    // same leaves the path alone; linkCount adds one to the link count Save sees; symbolic makes
    // kindAt report a symbolic link; elsewhere appends to the target Save sees.
    enum class Link { same, linkCount, symbolic, elsewhere };
    struct Row {
        const char* name;
        FileStamp shift;  // added to the loaded stamp, as Save sees the file
        Numbers numbers;  // how the file system numbers its files
        Link link;        // how the path or the file's links changed
        int field;        // whose byte changes on disk; -1: none
        bool writeOnly;   // the file may be written but not read
        Drift drift;
        std::uint64_t identity = 0;  // of the file system at Load; 0: none
        bool nameless = false;       // where numbers are made up, the volume tells no name
    };
    // The first four members shift volume, index, size and modified in that order, as the lines
    // below add them: {0, 1} another number, {1, 0} another device, both both.
    const FileStamp another{0, 1}, anotherDevice{1, 0}, both{1, 1};
    // Another stick mounted at the same place, where numbers are made up.
    FileStamp anotherStick = another, anotherStickSameNumber;
    // With made-up numbering, the volume name Save sees is the loaded name plus this suffix, so
    // both tell another volume; one also changes the number, the other keeps it.
    anotherStick.volumeName = anotherStickSameNumber.volumeName = " (another)";
    // As their rows' names say: the first shifts the device and the file system, the second only
    // the file system, keeping device and number.
    const FileStamp anotherFileSystem{1, 0, 0, 0, Numbering::kept, 0, false, "", 1};
    const FileStamp anotherDisk{0, 0, 0, 0, Numbering::kept, 0, false, "", 1};
    using enum Numbers;
    using enum Link;
    // Where numbers are made up, another number alone gives none; with another time, size or field
    // byte it gives modified, and with another link count, a symbolic link or another volume name
    // it gives replaced. Where numbering is unknown, or the volume has no name, another number
    // alone gives renumbered and anything more replaced.
    std::vector<Row> rows{
        {"nothing", {}, stable, same, -1, false, Drift::none},
        {"nothing, write-only", {}, stable, same, -1, true, Drift::none},
        {"nothing, numbers made up", {}, madeUp, same, -1, false, Drift::none},
        // A link to a backup made with cp -p, or another save state renamed
        // into its place: another file, whatever it holds.
        {"another number", another, stable, same, -1, false, Drift::replaced},
        {"another device and number", both, stable, same, -1, false, Drift::replaced},
        {"another device", anotherDevice, stable, same, -1, false, Drift::replaced},
        {"another number, made up at Save only", another, madeUpAtSaveOnly, same, -1, false,
         Drift::replaced},
        // A new hard link to the file itself, or the path now a link to it.
        {"another link count, same number", {}, stable, linkCount, -1, false, Drift::none},
        {"a symbolic link now, same number", {}, stable, symbolic, -1, false, Drift::none},
        // As FAT and exFAT do once the cache lets the file go, or the stick
        // comes back: the same file unless a link shows another; a change in
        // it is a change.
        {"another number, numbers made up", another, madeUp, same, -1, false, Drift::none},
        // The volume's serial, device or source tells another stick at the
        // same place, whatever the made-up numbers say; where the volume
        // tells nothing, another number is asked about as where nothing tells.
        {"another volume, numbers made up", anotherStick, madeUp, same, -1, false, Drift::replaced},
        {"another volume, the same number made up", anotherStickSameNumber, madeUp, same, -1, false,
         Drift::replaced},
        {"another number, a nameless volume", another, madeUp, same, -1, false, Drift::renumbered,
         0, true},
        {"another number and time, a nameless volume", {0, 1, 0, 1}, madeUp, same, -1, false,
         Drift::replaced, 0, true},
        {"the same number, a nameless volume", {}, madeUp, same, -1, false, Drift::none, 0, true},
        {"another device and number, numbers made up", both, madeUp, same, -1, false, Drift::none},
        {"another number, bytes unreadable, numbers made up", another, madeUp, same, -1, true,
         Drift::none},
        {"another number and time, numbers made up",
         {0, 1, 0, 1},
         madeUp,
         same,
         -1,
         false,
         Drift::modified},
        {"another number and size, numbers made up",
         {0, 1, 1},
         madeUp,
         same,
         -1,
         false,
         Drift::modified},
        {"another number and a field byte, numbers made up", another, madeUp, same, kLives, false,
         Drift::modified},
        {"another number and link count, numbers made up", another, madeUp, linkCount, -1, false,
         Drift::replaced},
        {"another number, a symbolic link now, numbers made up", another, madeUp, symbolic, -1,
         false, Drift::replaced},
        {"another number and link count, changed, numbers made up",
         {0, 1, 0, 1},
         madeUp,
         linkCount,
         -1,
         false,
         Drift::replaced},
        // Where the path leads decides, whatever the numbers say.
        {"leads elsewhere, same number", {}, stable, elsewhere, -1, false, Drift::replaced},
        {"leads elsewhere, another number, numbers made up", another, madeUp, elsewhere, -1, false,
         Drift::replaced},
        {"another size", {0, 0, 1}, stable, same, -1, false, Drift::modified},
        {"write time a nanosecond later", {0, 0, 0, 1}, stable, same, -1, false, Drift::modified},
        {"write time a nanosecond later, write-only",
         {0, 0, 0, 1},
         stable,
         same,
         -1,
         true,
         Drift::modified},
        // A disk image or stick mounted again from another device: the file
        // system's own identity (ext4's UUID) tells the same file.
        {"another device, the same file system mounted again", anotherDevice, stable, same, -1,
         false, Drift::none, 7},
        {"another device, the same file system mounted again, changed",
         {1, 0, 0, 1},
         stable,
         same,
         -1,
         false,
         Drift::modified,
         7},
        {"another device and number, the same file system", both, stable, same, -1, false,
         Drift::replaced, 7},
        {"another device and file system", anotherFileSystem, stable, same, -1, false,
         Drift::replaced, 7},
        // Another disk at the same device, its file under the same number.
        {"the same device and number, another file system", anotherDisk, stable, same, -1, false,
         Drift::replaced, 7},
        // A FUSE file system that does not say how it numbers its files:
        // another number alone may or may not be another file; anything more is.
        {"nothing, numbering unknown", {}, unknown, same, -1, false, Drift::none},
        {"another number, numbering unknown", another, unknown, same, -1, false, Drift::renumbered},
        {"another number, bytes unreadable, numbering unknown", another, unknown, same, -1, true,
         Drift::renumbered},
        {"another number and time, numbering unknown",
         {0, 1, 0, 1},
         unknown,
         same,
         -1,
         false,
         Drift::replaced},
        {"another number and a field byte, numbering unknown", another, unknown, same, kLives,
         false, Drift::replaced},
        {"another number and link count, numbering unknown", another, unknown, linkCount, -1, false,
         Drift::replaced},
    };
    // Adds one row per field in which only that field's byte changes on disk, stamp untouched:
    // each of the five bytes alone must give modified. &field - kFields.data() is the field's
    // index in the table.
    for (const Field& field : kFields) {
        static std::vector<std::string> names;
        names.push_back(std::string(field.name) + " byte changed");
        rows.push_back({names.back().c_str(),
                        {},
                        stable,
                        same,
                        int(&field - kFields.data()),
                        false,
                        Drift::modified});
    }
    for (const Row& row : rows) {
        INFO(row.name);
        const fs::path file = dir / "compare.st0";
        const Values old{12, 5, 0, 128, 64};
        REQUIRE(writeFile(file, makeState(9000, old)));
        const auto load = loadState(file);
        REQUIRE(load.ok());
        Snapshot loaded = load.value();
        // The Load stamp gets the numbering and file-system identity the row names; only made-up
        // numbering gets a volume name, left empty for a nameless volume.
        loaded.stamp.numbering = row.numbers == madeUp    ? Numbering::madeUp
                                 : row.numbers == unknown ? Numbering::unknown
                                                          : Numbering::kept;
        loaded.stamp.fileSystem = row.identity;
        const std::string volume = row.nameless ? "" : "serial 3A5F-0C21";
        if (row.numbers == madeUp) loaded.stamp.volumeName = volume;
        // The field's byte on disk becomes its loaded value plus one (Lives 5 becomes 6), while
        // the snapshot still holds the old value.
        if (row.field >= 0) {
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(kFields[std::size_t(row.field)].offset());
            f.put(char(old[std::size_t(row.field)] + 1));
        }
        const Bytes before = readFile(file);

        // The first open, Save's open to compare, is refused with permission denied, as for a file
        // that may be written but not read.
        FaultyOps faulty =
            row.writeOnly ? FaultyOps("open", 1, {kErrPermissionDenied, "denied"}) : FaultyOps();
        FileOps ops = faulty.ops();
        // seen is the stamp Save will be told the file has now: the loaded stamp plus the row's
        // shifts. The numbering Save sees is kept for stable, unknown for unknown and made up
        // otherwise.
        FileStamp seen = loaded.stamp;
        seen.volume += row.shift.volume;
        seen.index += row.shift.index;
        seen.size += row.shift.size;
        seen.modified += row.shift.modified;
        seen.numbering = row.numbers == stable    ? Numbering::kept
                         : row.numbers == unknown ? Numbering::unknown
                                                  : Numbering::madeUp;
        seen.fileSystem += row.shift.fileSystem;
        seen.volumeName = seen.numbering == Numbering::madeUp ? volume + row.shift.volumeName : "";
        seen.links += row.link == linkCount;
        if (row.link == elsewhere) seen.target += "/elsewhere";
        // info keeps the real kind of file but swaps in seen; a failed real call passes through
        // unchanged, so an injected error still reaches Save.
        ops.info = [&, real = ops.info](FileHandle handle) -> Result<FileInfo> {
            const auto info = real(handle);
            if (!info.ok()) return info;
            return FileInfo{info.value().kind, seen};
        };
        // kindAt keeps the real kind and reports a symbolic link only for the symbolic rows.
        ops.kindAt = [&, real = ops.kindAt](const fs::path& at) -> Result<PathKind> {
            const auto kind = real(at);
            if (!kind.ok()) return kind;
            return PathKind{kind.value().kind, row.link == symbolic};
        };

        const Values saved{1, 2, 3, 4, 5};
        const auto result = saveValues(file, saved, loaded, ops);
        REQUIRE_MESSAGE(result.ok(), (result.ok() ? std::string() : result.error().text));
        CHECK(result.value().drift == row.drift);
        // A write leaves exactly makeState(9000, saved), since only the field bytes change; any
        // drift leaves the bytes as they were before Save, including a field byte changed on disk.
        CHECK(readFile(file) == (row.drift == Drift::none ? makeState(9000, saved) : before));
    }
}

// Another program may change the file after Save compared it and before Save
// opened it for writing: the file opened for writing is compared again.
TEST_CASE("a change between the compare and the open for writing writes nothing") {
    TempDir dir;
    const fs::path file = dir / "raced.st0";
    const fs::path other = dir / "other.st0";
    const Values old{12, 5, 0, 128, 64};
    const std::pair<const char*, Drift> changes[] = {
        {"time of last write moved", Drift::modified},
        {"grown", Drift::modified},
        {"another file renamed into its place", Drift::replaced},
    };
    for (const auto& [change, drift] : changes) {
        INFO(change);
        const std::string what = change;
        REQUIRE(writeFile(file, makeState(9000, old)));
        const auto loadedTime = setBackAMinute(file);
        const auto loaded = loadState(file);
        REQUIRE(loaded.ok());

        // The system ops are copied so only open is replaced; every other call goes to the file
        // system.
        const FileOps& real = FileOps::system();
        FileOps ops = real;
        Bytes changed;  // the file as the other program left it
        // Just before the real open for writing, the file is changed as another program would
        // change it, and the result is recorded in changed. Save must report the drift and leave
        // those bytes as they are.
        ops.open = [&](const Path& path, OpenMode mode) {
            if (mode == OpenMode::write) {
                if (what == "time of last write moved") {
                    fs::last_write_time(file, loadedTime + std::chrono::seconds(5));
                } else if (what == "grown") {
                    fs::resize_file(file, 9500);
                } else {
                    // The other file gets the loaded bytes and time, so only its identity differs
                    // from the snapshot.
                    REQUIRE(writeFile(other, makeState(9000, old)));
                    fs::last_write_time(other, loadedTime);
                    fs::rename(other, file);
                }
                changed = readFile(file);
            }
            return real.open(path, mode);
        };
        const auto saved = saveValues(file, Values{1, 2, 3, 4, 5}, loaded.value(), ops);
        REQUIRE_MESSAGE(saved.ok(), (saved.ok() ? std::string() : saved.error().text));
        CHECK(saved.value().drift == drift);
        CHECK(readFile(file) == changed);
        // The recorded file must be a whole state, so the equality above shows that Save's open
        // for writing neither cut nor wrote anything.
        CHECK(changed.size() >= 9000);
        fs::remove(file);
    }
}

// After a write, Save returns a snapshot whose stamp is what a Load would now find; handed to the
// next Save, it lets that Save see no drift. Here the 100-byte file grows to 8304.
TEST_CASE("the stamp a Save returns is the next Save's snapshot") {
    TempDir dir;
    const fs::path file = dir / "again.st0";
    REQUIRE(writeFile(file, makeState(100, Values{})));
    const auto loaded = loadState(file);
    REQUIRE(loaded.ok());

    const Values first{1, 2, 3, 4, 5};
    const auto saved = saveValues(file, first, loaded.value());
    REQUIRE((saved.ok() && saved.value().drift == Drift::none));
    const auto reloaded = loadState(file);
    REQUIRE(reloaded.ok());
    CHECK(saved.value().snapshot.stamp == reloaded.value().stamp);  // grown to 8304 and written
    CHECK(saved.value().snapshot.stamp.size == 8304);

    const auto again =
        saveValues(file, Values{6, 7, 8, 9, 10}, Snapshot{first, saved.value().snapshot.stamp});
    REQUIRE(again.ok());
    CHECK(again.value().drift == Drift::none);
    CHECK(loadState(file).value().values == Values{6, 7, 8, 9, 10});
}

// Windows sets a written file's time of last write when the writing handle is
// closed; the stamp the next Save compares with must be taken after that.
TEST_CASE("the stamp is taken once the file is closed") {
    TempDir dir;
    // disk models a file system that moves a file's write time when a handle that wrote to it is
    // closed.
    struct {
        std::int64_t moved = 0;  // added to every write time the layer reports
        std::vector<FileHandle> written;
    } disk;
    const FileOps& real = FileOps::system();
    FileOps ops = real;
    // Every info adds disk.moved to the write time, so a time read before the close differs by
    // 1000 from one read after it.
    ops.info = [&](FileHandle handle) -> Result<FileInfo> {
        auto info = real.info(handle);
        if (!info.ok()) return info;
        FileInfo moved = info.value();
        moved.stamp.modified += disk.moved;
        return moved;
    };
    // Records the handle once per byte written through it.
    ops.writeByte = [&](FileHandle handle, std::int64_t offset, std::uint8_t byte) {
        disk.written.push_back(handle);
        return real.writeByte(handle, offset, byte);
    };
    ops.close = [&](FileHandle handle) {
        // std::erase drops every entry for the handle and returns how many it dropped, so a handle
        // that wrote moves the time by 1000 once, however many bytes it wrote.
        if (std::erase(disk.written, handle) > 0) disk.moved += 1000;
        return real.close(handle);
    };

    const fs::path file = dir / "lazy.st0";
    REQUIRE(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    const auto loaded = loadState(file, ops);
    REQUIRE(loaded.ok());
    const Values first{1, 2, 3, 4, 5};
    const auto saved = saveValues(file, first, loaded.value(), ops);
    REQUIRE((saved.ok() && saved.value().drift == Drift::none));
    // One Save with one writing handle moved the time once; Load wrote nothing and moved nothing.
    CHECK(disk.moved == 1000);

    const Values second{6, 7, 8, 9, 10};
    // No drift here shows the returned stamp was taken after the close; one taken at the info
    // before the close would be 1000 behind.
    const auto again = saveValues(file, second, Snapshot{first, saved.value().snapshot.stamp}, ops);
    REQUIRE(again.ok());
    CHECK(again.value().drift == Drift::none);
    CHECK(loadState(file).value().values == second);

    // A real change after that Save still asks.
    disk.moved += 1;
    const auto changed =
        saveValues(file, first, Snapshot{second, again.value().snapshot.stamp}, ops);
    REQUIRE(changed.ok());
    // modified, and the file keeps the second Save's values: a reported drift writes nothing.
    CHECK(changed.value().drift == Drift::modified);
    CHECK(loadState(file).value().values == second);
}

// The stamp the next Save compares with is that of the file written: taken
// before the close when the look after it fails or finds another file.
TEST_CASE("the stamp when the look after the close fails") {
    // In both cases the returned stamp is that of the file Save wrote, taken before the close:
    // same file number as loaded and size 9000. With "unreadable" the look after the close cannot
    // open the file; with "replaced" another file is renamed in just before that look.
    for (const std::string what : {"unreadable", "replaced"}) {
        INFO(what);
        TempDir dir;
        const fs::path file = dir / "looked.st0";
        const fs::path other = dir / "other.st0";
        REQUIRE(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
        REQUIRE(writeFile(other, makeState(9000, Values{30, 31, 32, 33, 34})));
        const auto loaded = loadState(file);
        REQUIRE(loaded.ok());

        // The third open of the Save is its look after the close.
        FaultyOps faulty = what == "unreadable"
                               ? FaultyOps("open", 3, {kErrPermissionDenied, "denied"})
                               : FaultyOps();
        FileOps ops = faulty.ops();
        int looks = 0;
        // Counts kindAt calls: the first comes before the compare, the second before the open for
        // writing, the third before the look after the close.
        ops.kindAt = [&, real = ops.kindAt](const fs::path& at) {
            if (++looks == 3 && what == "replaced") fs::rename(other, file);
            return real(at);
        };
        const Values first{1, 2, 3, 4, 5};
        const auto saved = saveValues(file, first, loaded.value(), ops);
        REQUIRE((saved.ok() && saved.value().drift == Drift::none));
        // The file number matches the Load's, so the stamp is of the file written, not of the file
        // renamed in.
        CHECK(saved.value().snapshot.stamp.index == loaded.value().stamp.index);
        CHECK(saved.value().snapshot.stamp.size == 9000);

        const auto again =
            saveValues(file, Values{6, 7, 8, 9, 10}, Snapshot{first, saved.value().snapshot.stamp});
        REQUIRE(again.ok());
        // The next Save compares with the written file's stamp, so the file renamed in is another
        // file: nothing is written and its values stay. With the look failing, the path still
        // leads to the file written, so the next Save writes.
        if (what == "replaced") {
            CHECK(again.value().drift == Drift::replaced);
            CHECK(readFile(file) == makeState(9000, Values{30, 31, 32, 33, 34}));
        } else {
            CHECK(again.value().drift == Drift::none);
            CHECK(readFile(file) == makeState(9000, Values{6, 7, 8, 9, 10}));
        }
    }
}

namespace {

// A code point as UTF-8.
std::string utf8(char32_t code) {
    // Encodes a code point in 1 to 4 UTF-8 bytes chosen by its range. For example, 0x200B is below
    // 0x10000, so it gets three bytes: 0xE0|2, then 0x80|0, then 0x80|0x0B, that is E2 80 8B.
    std::string text;
    if (code < 0x80) {
        text += char(code);
    } else if (code < 0x800) {
        text += char(0xc0 | code >> 6);
        text += char(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        text += char(0xe0 | code >> 12);
        text += char(0x80 | (code >> 6 & 0x3f));
        text += char(0x80 | (code & 0x3f));
    } else {
        text += char(0xf0 | code >> 18);
        text += char(0x80 | (code >> 12 & 0x3f));
        text += char(0x80 | (code >> 6 & 0x3f));
        text += char(0x80 | (code & 0x3f));
    }
    return text;
}

// The mark a name shows for a character, isolated left to right.
std::string mark(char32_t code) {
    // %04X pads to at least four hex digits and allows more: 0x1B gives 001B and 0xE0001 gives
    // E0001. Sixteen chars hold any unsigned value's eight digits and the terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04X", unsigned(code));
    // U+2066 opens the isolate and U+2069 closes it, so a right-to-left name around the mark
    // cannot reorder its text; the mark is eight characters for a four-digit code.
    return "\u2066<U+" + std::string(digits) + ">\u2069";
}

}  // namespace

// shownName wraps the whole name in U+2068 and U+2069 and keeps visible characters. Controls, line
// and paragraph separators, bidirectional controls, invisible and blank-looking characters become
// marks. Each byte that is not part of valid UTF-8 becomes one U+FFFD, as the cut-short, overlong
// and surrogate rows show.
TEST_CASE("names as messages show them") {
    std::vector<std::pair<std::string, std::string>> rows{
        // bytes, as a POSIX name may be; shown
        {"saves/slot.st0", "saves/slot.st0"},
        {"セーブ/スロット.st1", "セーブ/スロット.st1"},
        {"שמירה.st0", "שמירה.st0"},                                // right to left
        {"save\u202E0ts.txt", "save" + mark(0x202E) + "0ts.txt"},  // would look like .st0
        {"slot\u200B.st0", "slot" + mark(0x200B) + ".st0"},
        {"a\u200Db.st0", "a" + mark(0x200D) + "b.st0"},
        {"\uFEFFslot.st0", mark(0xFEFF) + "slot.st0"},
        {"a\nb.st0", "a" + mark(0x0A) + "b.st0"},  // no second line
        {"a\u2028b.st0", "a" + mark(0x2028) + "b.st0"},
        {"a\x1b[31mb.st0", "a" + mark(0x1B) + "[31mb.st0"},
        {"a\u0085b.st0", "a" + mark(0x85) + "b.st0"},
        // Bytes that are not UTF-8.
        {"caf\xe9.st0", "caf\uFFFD.st0"},
        {"slot\xe3\x81", "slot\uFFFD\uFFFD"},  // cut short at the end
        {"a\xc0\xaf"
         "b",
         "a\uFFFD\uFFFDb"},  // an overlong slash
        {"a\xe0\x80\xaf"
         "b",
         "a\uFFFD\uFFFD\uFFFDb"},  // in three bytes
        {"a\xf0\x80\x80\xaf"
         "b",
         "a\uFFFD\uFFFD\uFFFD\uFFFDb"},  // in four bytes
        {"a\xed\xa0\x80"
         "b",
         "a\uFFFD\uFFFD\uFFFDb"},  // a surrogate
    };
    // Each bidirectional control is tested between two letters, where a hidden one could reorder
    // what follows.
    for (const char32_t code :
         {0x061c, 0x200e, 0x200f, 0x202a, 0x202b, 0x202c, 0x202d, 0x2066, 0x2067, 0x2068, 0x2069}) {
        rows.push_back({"a" + utf8(code) + "b.st0", "a" + mark(code) + "b.st0"});  // bidirectional
    }
    // Unicode's default ignorable code points, the other marks never seen,
    // the prepended concatenation marks, and what looks like a plain space:
    // the other space separators and the braille blank.
    for (const char32_t code :
         {0x00ad, 0x034f, 0x115f, 0x1160,  0x17b4,  0x180e,  0x3164,  0xfe00,  0xfe0f,
          0xffa0, 0xfff9, 0xfffb, 0x1bca0, 0x1d173, 0xe0001, 0xe007f, 0xe0100, 0xe0fff,
          0x0600, 0x0605, 0x06dd, 0x070f,  0x0890,  0x0891,  0x08e2,  0x110bd, 0x110cd,
          0x2800, 0x00a0, 0x1680, 0x2000,  0x2007,  0x200a,  0x202f,  0x205f,  0x3000}) {
        // Placed inside a word, so a character shown as nothing would join its neighbours unseen.
        rows.push_back({"slo" + utf8(code) + "t.st0", "slo" + mark(code) + "t.st0"});
    }
    // Their neighbours are seen, the plain space too.
    for (const char32_t code : {0x0020, 0x00ac, 0x00ae, 0x0606, 0x06de, 0x0892, 0x180a, 0x2027,
                                0x2801, 0xfe10, 0xfffc, 0x110be, 0x1d172, 0x1681, 0x3001}) {
        // Codes next to the marked ones, and the plain space, must pass unchanged, so the marked
        // set is no wider than listed.
        rows.push_back({"slo" + utf8(code) + "t.st0", "slo" + utf8(code) + "t.st0"});
    }
    for (const auto& [name, shown] : rows) {
        INFO(shown);
        // Every name, marked or not, comes back inside U+2068 and U+2069.
        CHECK(shownName(name) == "\u2068" + shown + "\u2069");
    }
}

// wrappable inserts a zero-width space after 24 characters without a break, counting characters,
// not bytes: 50 letters become 24, break, 24, break, 2. A space already breaks a run, so 24, a
// space and 24 stay unchanged.
TEST_CASE("a long name in a message may wrap, never inside a mark or before a combining mark") {
    const std::string zwsp = "\u200B";
    const std::string run24(24, 'a');
    const std::string e = "e\u0301";  // e with a combining acute: one piece
    // A letter with its combining accent is one piece: 23 letters and the accented e make 24, so
    // the break follows the accent, never between them. A mark counts as its eight characters and
    // is never split: 16 letters and a mark make 24, so the break comes after it; 17 and a mark
    // would be 25, so it comes before. Four marks are 32, so the break falls before the fourth.
    const std::vector<std::pair<std::string, std::string>> rows{
        {"Could not load \"slot.st0\".", "Could not load \"slot.st0\"."},
        {run24, run24},
        {run24 + "b", run24 + zwsp + "b"},
        {std::string(50, 'a'), run24 + zwsp + run24 + zwsp + "aa"},
        {run24 + " " + run24, run24 + " " + run24},  // a space is a place to break
        {std::string(23, 'a') + e + "b", std::string(23, 'a') + e + zwsp + "b"},
        // A mark is as wide as its eight characters.
        {std::string(16, 'a') + mark(0x202E) + "b", std::string(16, 'a') + mark(0x202E) + zwsp + "b"},
        {std::string(17, 'a') + mark(0x202E), std::string(17, 'a') + zwsp + mark(0x202E)},
        {mark(0x202E) + mark(0x200B) + mark(0x2066) + mark(0x00A0),
         mark(0x202E) + mark(0x200B) + mark(0x2066) + zwsp + mark(0x00A0)},
        {"セーブ" + std::string(22, 'x'), "セーブ" + std::string(21, 'x') + zwsp + "x"},
    };
    for (const auto& [text, wrapped] : rows) {
        INFO(text);
        CHECK(wrappable(text) == wrapped);
    }
}


// driftQuestion builds the question from the drift, the name as shownName shows it, and the size
// Save found. Replaced and renumbered each have their own words. Modified adds a sentence only
// when the file is now shorter than the 8304 bytes the fields reach: 8304 adds nothing, 8303 adds
// it, and 1 uses the singular "byte".
TEST_CASE("the question before writing into a file that drifted") {
    // The name comes quoted and isolated by U+2068 and U+2069, as shownName gives it.
    const std::string name = "\"\u2068slot.st0\u2069\"";
    const std::string changed = "The file " + name + " was changed on disk since it was loaded.";
    const std::string another = "The name " + name +
                                " now leads to another file than the one that was loaded (a link "
                                "to another file, or another file put in its place).";
    const std::string end = ". Cancel writes nothing; Load shows what the file holds now.";
    struct Row {
        const char* name;
        Drift drift;
        std::int64_t size;  // as Save found the file
        std::string text;
    };
    const Row rows[] = {
        {"changed", Drift::modified, 9000,
         changed + "\n\nWrite Anyway writes your values into it" + end},
        {"changed, exactly as long as the fields need", Drift::modified, 8304,
         changed + "\n\nWrite Anyway writes your values into it" + end},
        {"changed, a byte too short", Drift::modified, 8303,
         changed +
             " It now holds 8303 bytes, fewer than the 8304 that reach its values.\n\nWrite "
             "Anyway writes your values into it, lengthening it to 8304 bytes with zeros" +
             end},
        {"changed, one byte", Drift::modified, 1,
         changed +
             " It now holds 1 byte, fewer than the 8304 that reach its values.\n\nWrite "
             "Anyway writes your values into it, lengthening it to 8304 bytes with zeros" +
             end},
        {"another file", Drift::replaced, 9000,
         another + "\n\nWrite Anyway writes your values into that file" + end},
        // Words that fit an untouched file as well as another one.
        {"another number, nothing else", Drift::renumbered, 9000,
         "The file " + name +
             " now has another file number than when it was loaded, but its size, time of last "
             "write and values are as they were. This file system does not tell whether it "
             "gave the untouched file a new number, as some do, or whether another file was "
             "put in its place.\n\nWrite Anyway writes your values into the file the name "
             "leads to now" +
             end},
    };
    for (const Row& row : rows) {
        INFO(row.name);
        CHECK(driftQuestion(row.drift, "slot.st0", row.size) == row.text);
    }
}

TEST_CASE("Load and Save make only their calls") {
    TempDir dir;
    // Five reads at the field offsets in table order; no other byte of the file is read.
    const std::vector<std::string> reads{"readByte 8277", "readByte 8279", "readByte 8280",
                                         "readByte 8301", "readByte 8303"};
    // Save's order: kindAt, the open for writing, info, room for 8304 bytes, the five writes, a
    // flush, info and close, then a fresh look at the path to take the stamp returned.
    const std::vector<std::string> writes{
        "kindAt",         "open write",     "info",           "reserve 8304",
        "writeByte 8277", "writeByte 8279", "writeByte 8280", "writeByte 8301",
        "writeByte 8303", "flush",          "info",           "close",
        "kindAt",         "open read",      "info",           "close"};
    const auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Row {
        const char* name;
        bool load;
        bool snapshot;   // Save compares with what Load saw
        bool writeOnly;  // the file may be written but not read
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"load", true, false, false, join({{"kindAt", "open read", "info"}, reads, {"close"}})},
        // Compared while open for reading only, then opened for writing.
        {"save after load", false, true, false,
         join({{"kindAt", "open read", "info"}, reads, {"close"}, writes})},
        {"save without load", false, false, false, writes},
        {"save into a file that may only be written", false, true, true,
         join({{"kindAt", "open read", "kindAt", "open look", "info", "close"}, writes})},
    };
    for (const Row& row : rows) {
        INFO(row.name);
        const fs::path file = dir / "calls.st0";
        REQUIRE(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
        // A plain Load first gives the snapshot the save rows use; the recorder sees only the
        // calls after it.
        const auto loaded = loadState(file);
        REQUIRE(loaded.ok());
        FaultyOps recorder =
            row.writeOnly ? FaultyOps("open", 1, {kErrPermissionDenied, "denied"}) : FaultyOps();
        if (row.load) {
            CHECK(loadState(file, recorder.ops()).ok());
        } else {
            // Without a snapshot Save has nothing to compare with, and the recorded calls are only
            // the writes.
            const auto saved = saveValues(
                file, Values{1, 2, 3, 4, 5},
                row.snapshot ? std::optional(loaded.value()) : std::nullopt, recorder.ops());
            REQUIRE((saved.ok() && saved.value().drift == Drift::none));
            CHECK(loadState(file).value().values == Values{1, 2, 3, 4, 5});
        }
        CHECK(recorder.calls == row.expected);
        // Every handle opened is closed, whichever calls were made.
        CHECK(recorder.opened == recorder.closed);
    }
}

// Any failing call fails the Load, even the close after all five reads; the injected number and
// text pass through unchanged, every handle still closes, and the file is left as it was.
TEST_CASE("faults while loading") {
    TempDir dir;
    const std::pair<const char*, int> rows[] = {
        {"open", 1}, {"info", 1}, {"readByte", 1}, {"readByte", 5}, {"close", 1}};
    for (const auto& [call, at] : rows) {
        INFO(call, " ", at);
        const fs::path file = dir / "fault.st0";
        const Bytes before = makeState(9000, Values{12, 5, 0, 128, 64});
        REQUIRE(writeFile(file, before));
        const Error injected{kErrDeviceIo, "Input/output error"};
        FaultyOps faulty{call, at, injected};
        const auto loaded = loadState(file, faulty.ops());
        REQUIRE(!loaded.ok());
        CHECK(loaded.error().number == injected.number);
        CHECK(loaded.error().text == injected.text);
        CHECK(faulty.opened == faulty.closed);
        CHECK(readFile(file) == before);
    }
}

// A failure at any step: a numbered error, never a success, every handle
// closed, and the fields written before it in the file, no others.
TEST_CASE("faults while saving") {
    TempDir dir;
    struct Row {
        const char* name;
        const char* call;
        int at;
        int number;
        int written;  // fields in the file before the failure
    };
    // at counts calls of one kind over the whole Save. open 1 is the compare's read-only open and
    // open 2 the open for writing. info 1 to 3 come while comparing, after opening for writing and
    // after the flush. close 1 ends the compare. Failing the nth write leaves n-1 fields written,
    // in table order.
    const Row rows[] = {
        {"open: gone", "open", 1, 53, 0},
        {"what it is", "info", 1, 57, 0},
        {"comparing with the loaded bytes", "readByte", 3, 57, 0},
        {"closing after the comparison", "close", 1, 57, 0},
        {"open for writing: read-only", "open", 2, 70, 0},
        {"what it is, open for writing", "info", 2, 57, 0},
        {"room for the fields: size limit", "reserve", 1, 61, 0},
        {"first write: disk full", "writeByte", 1, 61, 0},
        {"second write", "writeByte", 2, 57, 1},
        {"third write", "writeByte", 3, 57, 2},
        {"fourth write", "writeByte", 4, 61, 3},
        {"fifth write", "writeByte", 5, 61, 4},
        {"flush", "flush", 1, 57, 5},
        {"what it is afterwards", "info", 3, 57, 5},
        {"close", "close", 2, 57, 5},
    };
    for (const Row& row : rows) {
        INFO(row.name);
        const fs::path file = dir / "fault.st0";
        const Values old{12, 5, 0, 128, 64};
        const Values saved{1, 2, 3, 4, 5};
        REQUIRE(writeFile(file, makeState(9000, old)));
        const auto loaded = loadState(file);
        REQUIRE(loaded.ok());
        // Each row injects its own number, so the result shows the error came from the injected
        // call and not from a later one.
        FaultyOps faulty{row.call, row.at, {row.number, "injected"}};
        const auto failure = saveValues(file, saved, loaded.value(), faulty.ops());
        REQUIRE_MESSAGE(!failure.ok(), "a failure must never be reported as success");
        CHECK(failure.error().number == row.number);
        CHECK(failure.error().text == "injected");
        CHECK(faulty.opened == faulty.closed);
        Values expected = old;  // the writes before the failure are in the file, no others
        for (int i = 0; i < row.written; ++i) expected[std::size_t(i)] = saved[std::size_t(i)];
        CHECK(readFile(file) == makeState(9000, expected));
    }
}

// --- The window's Load and Save, as every desktop window asks them ------------

TEST_CASE("the session: load, then save what the window holds") {
    TempDir dir;
    const fs::path file = dir / "session.st0";
    const Bytes before = makeState(9000, Values{12, 5, 0, 128, 64});
    REQUIRE(writeFile(file, before));
    // Session keeps the file loaded and the stamp of its last Load or Save; canSave stays false
    // until a Load succeeds.
    Session session;
    CHECK(session.file().empty());
    CHECK(!session.canSave());
    const Loaded loaded = session.load(file);
    REQUIRE(loaded.result == Loaded::Result::shown);
    // Load shows the level as a list index and the other four fields as texts.
    CHECK(loaded.shown.levelIndex == 12);
    CHECK(loaded.shown.texts == std::array<std::string, 4>{"5", "0", "128", "64"});
    CHECK(session.file() == file);
    CHECK(session.canSave());

    int asked = 0;
    // Answers no to every question and counts them; a file untouched since Load must bring none.
    const auto never = [&](const Question&) {
        ++asked;
        return false;
    };
    // The values as the window holds them: Lives 9, Up/Down typed 300 and
    // clamped, a fraction rounded half to even.
    const Saving saved = session.save({12, {"9", "2.5", "255", "64"}}, never);
    // "2.5" rounds half to even to 2 and "9" goes into Lives; Level 12 and Left/Right 64 are
    // written unchanged.
    CHECK(saved.result == Saving::Result::saved);
    CHECK(asked == 0);
    CHECK(readFile(file) == fixtures::withValues(before, Values{12, 9, 2, 255, 64}));
    // The next Save knows the file as the last one left it, and asks nothing.
    CHECK(session.save({12, {"9", "2.5", "255", "64"}}, never).result == Saving::Result::saved);
    CHECK(asked == 0);
}

TEST_CASE("the session: a value that does not fit writes nothing") {
    TempDir dir;
    const fs::path file = dir / "overflow.st0";
    const Bytes before = makeState(9000, Values{12, 5, 0, 128, 64});
    REQUIRE(writeFile(file, before));
    Session session;
    REQUIRE(session.load(file).result == Loaded::Result::shown);
    // The callback fails the test if called: a value that does not fit is refused before any
    // question.
    const Saving saved = session.save({12, {"-1", "7", "0", "0"}}, [](const Question&) {
        FAIL("nothing to ask");
        return false;
    });
    CHECK(saved.result == Saving::Result::failed);
    // The warning names the file as shownName shows it, then the field and its text, the byte's
    // range and the overflow's error number 6.
    CHECK(saved.message == Message{Message::Tone::warning, "Quorvane Save State Editor",
                                   "Nothing was written to \"" + shownName(pathText(file)) +
                                       "\".\n\nLives holds \"-1\", which does not fit in a "
                                       "byte (0 to 255): Overflow (error 6)."});
    CHECK(readFile(file) == before);
}

TEST_CASE("the session: a file changed since Load is asked about, and asked again") {
    TempDir dir;
    const fs::path file = dir / "changed.st0";
    REQUIRE(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    Session session;
    REQUIRE(session.load(file).result == Loaded::Result::shown);
    // Shots changes from 0 to 42 after the session's Load, so the Save after it finds the file
    // modified.
    const Bytes changed = makeState(9000, Values{12, 5, 42, 128, 64});
    REQUIRE(writeFile(file, changed));

    std::vector<Question> questions;
    CHECK(session
              .save({12, {"9", "0", "128", "64"}},
                    [&](const Question& question) {
                        questions.push_back(question);
                        return false;  // Cancel
                    })
              .result == Saving::Result::cancelled);
    REQUIRE(questions.size() == 1);
    CHECK(questions[0].title == "Quorvane Save State Editor");
    CHECK(questions[0].text.find("was changed on disk since it was loaded") != std::string::npos);
    CHECK(questions[0].goAhead == "&Write Anyway");
    CHECK(readFile(file) == changed);

    // Changed again while the question is open: Write Anyway asks again, and
    // goes only into the file as the second question found it.
    const Bytes again = makeState(9000, Values{12, 5, 43, 128, 64});
    questions.clear();
    // The first question changes the file again and answers go ahead. Save then compares once
    // more, finds the new change and asks a second time, and only after the second yes writes into
    // the file as that compare found it.
    const Saving saved = session.save({12, {"9", "0", "128", "64"}}, [&](const Question& q) {
        questions.push_back(q);
        if (questions.size() == 1) REQUIRE(writeFile(file, again));
        return true;
    });
    CHECK(saved.result == Saving::Result::saved);
    CHECK(questions.size() == 2);
    // The result is the second change with the window's values laid over it: Shots 0 from the
    // window replaces 43.
    CHECK(readFile(file) == fixtures::withValues(again, Values{12, 9, 0, 128, 64}));
}

// A Save that fails midway may already have changed the file (a short file
// grown before the disk was found full, or some fields written): the next
// Save takes that change for its own and asks nothing, while another
// program's change after it is still asked about.
TEST_CASE("the session: what a failed Save changed is its own") {
    TempDir dir;
    const fs::path file = dir / "failed.st0";
    struct Row {
        const char* name;
        std::size_t size;   // of the file loaded
        const char* fails;  // the operation that fails, after it did its work
    };
    const Row rows[] = {
        {"a short file grown, then the disk full", 100, "reserve"},
        {"two fields written, then the disk full", 9000, "writeByte"},
        {"all written, then the flush failed", 9000, "flush"},
    };
    for (const Row& row : rows) {
        INFO(row.name);
        const Bytes before = makeState(row.size, Values{});
        REQUIRE(writeFile(file, before));
        // A fixed write time before Load, so the writes the failed Save does make leave a file
        // that differs from the Load stamp.
        fs::last_write_time(file, fs::file_time_type(std::chrono::seconds(1'700'000'000)));
        bool failing = true;
        int writes = 0;
        FileOps ops = FileOps::system();
        // fault lets a real error through and, while failing is set, turns a success into disk
        // full. So reserve and flush fail after doing their work, and writeByte fails from the
        // third write on without writing, leaving two fields in the file.
        const auto fault = [&](std::optional<Error> done) -> std::optional<Error> {
            if (done || !failing) return done;
            return Error{kErrDiskFull, "No space left on device"};
        };
        ops.reserve = [&, real = ops.reserve](FileHandle handle, std::int64_t current,
                                              std::int64_t size) {
            const auto done = real(handle, current, size);
            return std::string(row.fails) == "reserve" ? fault(done) : done;
        };
        ops.writeByte = [&, real = ops.writeByte](FileHandle handle, std::int64_t offset,
                                                  std::uint8_t byte) -> std::optional<Error> {
            // failing is tested before the count, so writes grows only while failing; it is reset
            // before the second failure below.
            if (std::string(row.fails) == "writeByte" && failing && ++writes > 2) return fault({});
            return real(handle, offset, byte);
        };
        ops.flush = [&, real = ops.flush](FileHandle handle) {
            const auto done = real(handle);
            return std::string(row.fails) == "flush" ? fault(done) : done;
        };
        Session session(ops);
        REQUIRE(session.load(file).result == Loaded::Result::shown);
        int asked = 0;
        const auto cancel = [&](const Question&) {
            ++asked;
            return false;
        };
        const Entries entries{12, {"1", "2", "3", "4"}};
        // Failed, yet the file changed on disk; the session must take that change as its own.
        CHECK(session.save(entries, cancel).result == Saving::Result::failed);
        failing = false;
        // No question though the file differs from the Load: the change was the failed Save's own,
        // and this Save writes over it.
        CHECK(session.save(entries, cancel).result == Saving::Result::saved);
        CHECK(asked == 0);
        CHECK(readFile(file) == fixtures::withValues(before, {12, 1, 2, 3, 4}));

        // Another program's change after a failed Save is still asked about.
        failing = true;
        writes = 0;
        CHECK(session.save({13, {"5", "6", "7", "8"}}, cancel).result == Saving::Result::failed);
        Bytes changed = readFile(file);
        // One bit of the first byte is flipped, outside every field, by a write after the failed
        // Save; the next Save must ask about it once and write nothing.
        changed[0] ^= 1;
        REQUIRE(writeFile(file, changed));
        failing = false;
        CHECK(session.save(entries, cancel).result == Saving::Result::cancelled);
        CHECK(asked == 1);
        CHECK(readFile(file) == changed);
    }
}

TEST_CASE("the session: no Load while a Save asks, and errors told") {
    TempDir dir;
    const fs::path file = dir / "busy.st0";
    const fs::path other = dir / "other.st0";
    REQUIRE(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    REQUIRE(writeFile(other, makeState(9000, Values{3, 33, 34, 35, 36})));
    Session session;
    // Before any Load: Save is refused, the Open dialog starts at nothing,
    // and a cancelled Open asks for a file.
    CHECK(session.save({12, {"1", "2", "3", "4"}}, nullptr).result == Saving::Result::refused);
    CHECK(session.openStart().empty());
    CHECK(session.openCancelled() ==
          Message{Message::Tone::information, "Quorvane",
                  "Please load a Pibbet File or\r\nim gonna go steal your princess."});
    REQUIRE(session.load(file).result == Loaded::Result::shown);
    // Once a file is loaded, a cancelled Open gives no message.
    CHECK(!session.openCancelled());
    REQUIRE(writeFile(file, makeState(9000, Values{12, 6, 0, 128, 64})));
    // The file changed, so Save asks. Inside the question the session reports saving and refuses
    // both a Load of another file and a second Save, so nothing changes what the asking Save
    // compares with.
    session.save({12, {"1", "2", "3", "4"}}, [&](const Question&) {
        CHECK(session.saving());
        CHECK(session.load(other).result == Loaded::Result::refused);
        CHECK(session.save({12, {"1", "2", "3", "4"}}, nullptr).result ==
              Saving::Result::refused);
        return false;
    });
    // After the answer the Save is over and the file is still the one loaded.
    CHECK(!session.saving());
    CHECK(session.file() == file);

    // A failed Load leaves the loaded file in place and gives a message with the name isolated and
    // the error number 53 at the end.
    const Loaded missing = session.load(dir / "missing.st0");
    REQUIRE(missing.result == Loaded::Result::failed);
    CHECK(missing.message->title == "Quorvane Save State Editor");
    CHECK(missing.message->text.starts_with("Could not load \"\u2068"));
    CHECK(missing.message->text.ends_with("(error 53)."));
    CHECK(session.file() == file);  // Save still writes into the file loaded
    // The Open dialog starts at the name last tried, even one that failed.
    CHECK(session.openStart() == dir / "missing.st0");
    // The failed Load did not take away the earlier Load, so Save is still possible.
    CHECK(session.canSave());
}
