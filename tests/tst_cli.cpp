// quorvane-state run as a process on generated save states.
#include <doctest/doctest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "fixtures.h"
#include "process.h"

using fixtures::Bytes;
using fixtures::makeState;
using fixtures::readFile;
using fixtures::TempDir;
using fixtures::writeFile;
using quorvane::Values;
namespace fs = std::filesystem;

namespace {

Run run(const std::vector<std::string>& arguments, const RunOptions& options = {}) {
    return runProcess(fs::path(QUORVANE_STATE), arguments, options);
}

// A path as the program takes and prints it: UTF-8 text.
std::string text(const fs::path& path) {
    const std::u8string utf8 = path.u8string();
    return {reinterpret_cast<const char*>(utf8.data()), utf8.size()};
}

// A save state of the test: its path, as text.
std::string stateFile(const TempDir& dir, const Values& values, std::size_t size = 9000) {
    const fs::path file = dir / "state.st0";
    REQUIRE(writeFile(file, makeState(size, values)));
    return text(file);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Whether a text holds a character a terminal obeys: a C0 control but the
// line feed, DEL, or a C1 control (U+0080 to U+009F, in UTF-8).
bool hasControl(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < ' ' && c != '\n') || c == 0x7f) return true;
        if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0)
            return true;
    }
    return false;
}

std::string hex(const std::string& bytes) {
    std::string digits;
    for (const unsigned char byte : bytes) {
        digits += "0123456789abcdef"[byte >> 4];
        digits += "0123456789abcdef"[byte & 0xf];
    }
    return digits;
}

}  // namespace

TEST_CASE("show, as text") {
    const std::pair<std::size_t, std::string> rows[] = {
        {9000, "Level 12\nLives 5\nShots 0\nUp/Down 128\nLeft/Right 64\n"},
        {8281, "Level 12\nLives 5\nShots 0\nUp/Down 0\nLeft/Right 0\n"},  // a short file
    };
    for (const auto& [size, expected] : rows) {
        INFO(size, " bytes");
        TempDir dir;
        const std::string file = stateFile(dir, {12, 5, 0, 128, 64}, size);
        const Bytes before = readFile(fixtures::local(file));
        const Run result = run({"show", file});
        CHECK(result.code == 0);
        CHECK(result.out == expected);
        CHECK(result.err.empty());
        CHECK(readFile(fixtures::local(file)) == before);
    }
}

TEST_CASE("show --json") {
    TempDir dir;
    const std::string file = stateFile(dir, {49, 255, 1, 2, 250});
    const Run result = run({"show", "--json", file});
    REQUIRE(result.code == 0);
    const auto object = nlohmann::json::parse(result.out);
    CHECK(object.at("file") == file);
    CHECK(object.at("file_hex") == hex(file));
    CHECK(object.at("level") == 49);
    CHECK(object.at("lives") == 255);
    CHECK(object.at("shots") == 1);
    CHECK(object.at("up_down") == 2);
    CHECK(object.at("left_right") == 250);
    CHECK(object.size() == 7);
}

// A name in --json output cannot reorder or drive the terminal it is shown
// on, and reads back as the same name in any JSON reader.
TEST_CASE("show --json escapes what a terminal obeys") {
    std::vector<std::pair<std::string, std::string>> rows{
        // the name; as "file" holds it, empty: as it is
        {"ab\u202Ecd.st0", "ab\\u202ecd.st0"},         // right-to-left override
        {"a\u200Bb.st0", "a\\u200bb.st0"},             // zero-width space
        {"a\u009Bb.st0", "a\\u009bb.st0"},             // C1 control
        {"a\u007Fb.st0", "a\\u007fb.st0"},             // delete
        {"a\U000E0041b.st0", "a\\udb40\\udc41b.st0"},  // a tag, beyond U+FFFF
        // They look like a plain space, and are not.
        {"a\u200Ab.st0", "a\\u200ab.st0"},  // hair space
        {"a\u3000b.st0", "a\\u3000b.st0"},  // ideographic space
        {"a\u00A0b.st0", "a\\u00a0b.st0"},  // no-break space
        {"a b.st0", ""},                    // a plain space, as it is
        {"セーブ.st0", ""},
    };
#ifndef _WIN32  // Windows names hold no C0 controls
    rows.push_back({"a\u001B[31mb.st0", "a\\u001b[31mb.st0"});
#endif
    for (const auto& [name, escaped] : rows) {
        INFO(escaped);
        TempDir dir;
        const fs::path file = dir / fixtures::local(name);
        REQUIRE(writeFile(file, makeState(9000, {1, 2, 3, 4, 5})));
        const Run result = run({"show", "--json", text(file)});
        REQUIRE(result.code == 0);
        // The folder as JSON writes it, then the name as the program must.
        std::string folder = nlohmann::json(text(dir.path() / "")).dump();
        folder.pop_back();
        const std::string expected = "\"file\":" + folder + (escaped.empty() ? name : escaped);
        CHECK_MESSAGE(contains(result.out, expected), result.out);
        CHECK(nlohmann::json::parse(result.out).at("file") == text(file));
    }
}

#ifndef _WIN32
TEST_CASE("show --json of a name that is not UTF-8") {
    TempDir dir;
    // "café.st0" in Latin-1: the é is a byte that UTF-8 never has on its own.
    const fs::path name = dir.path().string() + "/caf\xe9.st0";
    REQUIRE(writeFile(name, makeState(9000, {1, 2, 3, 4, 5})));
    const Run result = run({"show", "--json", name.string()});  // the name's bytes as they are
    REQUIRE(result.code == 0);
    const auto object = nlohmann::json::parse(result.out);
    CHECK(object.at("file") == dir.path().string() + "/caf\uFFFD.st0");
    // The exact bytes, for a script to open the file again.
    CHECK(object.at("file_hex") == hex(name.string()));
    CHECK(object.at("left_right") == 5);
}

// Output that cannot be written is an error to report.
TEST_CASE("show, into output that cannot be written") {
    if (!fs::exists("/dev/full")) {
        MESSAGE("skipped: needs /dev/full");
        return;
    }
    TempDir dir;
    const std::string file = stateFile(dir, {12, 5, 0, 128, 64});
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"show", file},
                                                      {"show", "--json", file},
                                                      {"--version"},
                                                      {"--help"}}) {
        INFO(arguments[0], " ", arguments.size());
        RunOptions toFullDisk;
        toFullDisk.inChild = [] {
            const int fd = ::open("/dev/full", O_WRONLY);
            ::dup2(fd, STDOUT_FILENO);
            ::close(fd);
        };
        const Run result = run(arguments, toFullDisk);
        CHECK(result.code == 1);
        CHECK_MESSAGE(contains(result.err, "could not write the output: No space left on device"),
                      result.err);
    }
}
#endif

TEST_CASE("show failures") {
    TempDir dir;
    stateFile(dir, {60, 1, 2, 3, 4});
#ifndef _WIN32
    REQUIRE(::mkfifo((dir / "fifo.st0").c_str(), 0600) == 0);
#endif
    const std::pair<std::string, std::string> rows[] = {
        {text(dir / "missing.st0"), "error 53"},
        {text(dir.path()), "error 75"},
        {text(dir / "state.st0"), "error 380"},  // level 60
#ifndef _WIN32
        {"/dev/zero", "is not a regular file but a character device (error 75)"},
        {text(dir / "fifo.st0"), "is not a regular file but a pipe (error 75)"},
#else
        {"NUL", "is not a regular file but a device (error 75)"},
#endif
    };
    for (const auto& [target, message] : rows) {
        INFO(target);
        const Run result = run({"show", target});
        CHECK(result.code == 1);
        CHECK(result.out.empty());
        CHECK_MESSAGE(contains(result.err, message), result.err);
    }
}

TEST_CASE("set") {
    const std::pair<std::vector<std::string>, Values> rows[] = {
        {{"--lives", "9"}, {12, 9, 0, 128, 64}},
        {{"--level", "49", "--lives", "255", "--shots", "0", "--up-down", "1", "--left-right",
          "200"},
         {49, 255, 0, 1, 200}},
        {{"--up-down", "007"}, {12, 5, 0, 7, 64}},  // leading zeros
        {{"--level", "12"}, {12, 5, 0, 128, 64}},   // the same value
    };
    for (const auto& [options, expected] : rows) {
        INFO(options[0], " ", options[1]);
        TempDir dir;
        const std::string file = stateFile(dir, {12, 5, 0, 128, 64});
        std::vector<std::string> arguments{"set", file};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const Run result = run(arguments);
        CHECK(result.code == 0);
        CHECK((result.out.empty() && result.err.empty()));
        CHECK(readFile(fixtures::local(file)) == makeState(9000, expected));
    }
}

TEST_CASE("refusals") {
    // The parser's own complaints carry the program's name and point to --help.
    const std::string help = "\nRun with --help for more information.\n";
    struct Row {
        std::vector<std::string> arguments;  // FILE stands for the save state
        int code;
        std::string message;
    };
    const Row rows[] = {
        {{"set", "FILE", "--lives", "1", "--level", "50"}, 2, "--level: '50'"},
        {{"set", "FILE", "--lives", "256"}, 2, "--lives: '256'"},
        {{"set", "FILE", "--lives", "-1"}, 2, "'-1'"},
        {{"set", "FILE", "--shots", "abc"}, 2, "'abc'"},
        {{"set", "FILE", "--up-down", "1.5"}, 2, "'1.5'"},
        {{"set", "FILE", "--up-down", "+5"}, 2, "'+5'"},
        {{"set", "FILE", "--left-right", "0x10"}, 2, "'0x10'"},
        {{"set", "FILE", "--shots", ""}, 2, "--shots: '' is not"},
        {{"set", "FILE"}, 2, "at least one"},
        // In plain words, naming the option or the word at fault.
        {{"set", "FILE", "--health", "3"},
         2,
         "quorvane-state: set: unknown option '--health'" + help},
        {{"set", "FILE", "--lives"}, 2, "quorvane-state: set: --lives needs a value" + help},
        {{"set", "FILE", "--lives", "--shots", "3"},
         2,
         "quorvane-state: set: --lives needs a value" + help},
        {{"set", "FILE", "--lives", "--", "3"},
         2,
         "quorvane-state: set: --lives needs a value" + help},
        {{"show", "--json=maybe", "FILE"},
         2,
         "quorvane-state: show: --json takes no value, not 'maybe'" + help},
        {{"set", "--", "FILE", "--lives", "3"},
         2,
         "quorvane-state: set: one save state at a time; not expected: '--lives' '3' (options go "
         "before --)" +
             help},
        {{"set", "FILE", "--", "--lives", "3"},
         2,
         "quorvane-state: set: one save state at a time; not expected: '--lives' '3' (options go "
         "before --)" +
             help},
        {{"set", "FILE", "--lives", "1", "--lives", "2"},
         2,
         "quorvane-state: set: --lives is given more than once" + help},
        {{"show", "FILE", "other.st0", "third.st0"},
         2,
         "quorvane-state: show: one save state at a time; not expected: 'other.st0' 'third.st0'" +
             help},
        {{}, 2, "quorvane-state: name a command: show or set" + help},
        {{"shwo", "FILE"},
         2,
         "quorvane-state: 'shwo' is not a command; the commands are show and set" + help},
        {{"show", "FILE", "set", "FILE", "--lives", "1"},
         2,
         "quorvane-state: show: one command at a time; not expected: 'set' '"},
        {{"show"}, 2, "quorvane-state: show: name the save state" + help},
        {{"show", "-x.st0"},
         2,
         "quorvane-state: show: name the save state; unknown option '-x.st0' (a save state whose "
         "name begins with - goes after --)" +
             help},
        {{"show", "--", "-x.st0"}, 1, "could not read '-x.st0': "},
        {{"set", "MISSING", "--lives", "1"}, 1, "error 53"},
        {{"set", "DIR", "--lives", "1"}, 1, "error 75"},
        // A path, not a Windows-style option, on every system.
        {{"show", "/no-such-folder/game.st0"}, 1, "could not read '/no-such-folder/game.st0': "},
#ifndef _WIN32
        {{"set", "/dev/null", "--lives", "1"},
         1,
         "is not a regular file but a character device (error 75)"},
#else
        {{"set", "NUL", "--lives", "1"}, 1, "is not a regular file but a device (error 75)"},
#endif
    };
    for (const Row& row : rows) {
        std::ostringstream name;
        for (const std::string& argument : row.arguments) name << argument << ' ';
        INFO(name.str());
        TempDir dir;
        const std::string file = stateFile(dir, {12, 5, 0, 128, 64});
        const Bytes before = readFile(fixtures::local(file));
        const fs::path missing = dir / "missing.st0";
        std::vector<std::string> arguments = row.arguments;
        for (std::string& argument : arguments) {
            if (argument == "FILE") argument = file;
            if (argument == "MISSING") argument = text(missing);
            if (argument == "DIR") argument = text(dir.path());
        }
        const Run result = run(arguments);
        CHECK(result.code == row.code);
        CHECK(result.out.empty());
        CHECK_MESSAGE((!result.err.empty() && contains(result.err, row.message)), result.err);
        CHECK(readFile(fixtures::local(file)) == before);
        CHECK(!fs::exists(missing));
    }
}

// Names and values reach the terminal with their control characters escaped,
// as GNU tools quote them, so that they cannot drive the terminal.
TEST_CASE("terminal controls are escaped") {
    TempDir dir;
    const std::string folder = text(dir.path());
    const std::pair<std::vector<std::string>, std::string> rows[] = {
        {{"show", "DIR/a\x1b[31mred.st0"}, "could not read 'DIR/a'$'\\033''[31mred.st0': "},
        {{"show", "DIR/a\nb.st0"}, "could not read 'DIR/a'$'\\n''b.st0': "},
        {{"show", "DIR/a\u009b2Jb.st0"}, "could not read 'DIR/a'$'\\302\\233''2Jb.st0': "},
        {{"show", "DIR/it's.st0"}, "could not read 'DIR/it'\\''s.st0': "},
        {{"set", "DIR/x.st0", "--lives", "\x1b]0;owned\a"},
         "--lives: $'\\033'']0;owned'$'\\a' is not a whole number"},  // a window title in a value
        {{"show", "DIR/x.st0", "\x1b[2J\x7f"}, "not expected: $'\\033''[2J'$'\\177'\n"},
        // A right-to-left override would show the name as ending in .st0.
        {{"show", "DIR/save\u202E0ts.txt"},
         "could not read 'DIR/save'$'\\342\\200\\256''0ts.txt': "},
        {{"show", "DIR/slot\u200B.st0"}, "could not read 'DIR/slot'$'\\342\\200\\213''.st0': "},
        {{"show", "DIR/slot\u30001.st0"}, "could not read 'DIR/slot'$'\\343\\200\\200''1.st0': "},
    };
    for (auto [arguments, message] : rows) {
        INFO(message);
        for (std::string& argument : arguments) {
            if (argument.starts_with("DIR")) argument.replace(0, 3, folder);
        }
        if (const auto at = message.find("DIR"); at != std::string::npos)
            message.replace(at, 3, folder);
        const Run result = run(arguments);
        CHECK(result.code != 0);
        CHECK_MESSAGE(contains(result.err, message), result.err);
        CHECK_MESSAGE(!hasControl(result.err), result.err);
    }
}

#ifndef _WIN32
// A name's bytes that are not UTF-8 reach the terminal as escapes, never raw.
TEST_CASE("bytes that are not UTF-8 are escaped") {
    TempDir dir;
    const Run result = run({"show", dir.path().string() + "/caf\xe9\x9b.st0"});
    CHECK(result.code == 1);
    CHECK_MESSAGE(contains(result.err, dir.path().string() + "/caf'$'\\351\\233''.st0'"),
                  result.err);
    CHECK(!contains(result.err, "\xe9"));
}
#endif

// The name goes in as text and comes out in the same words, whatever the system.
TEST_CASE("names beyond ASCII") {
    for (const std::string& name : fixtures::namesBeyondAscii()) {
        INFO(name);
        TempDir dir;
        fs::create_directories(dir / fixtures::local(name));
        const std::string file = text(dir / fixtures::local(name) / fixtures::local(name + ".st2"));
        REQUIRE(writeFile(fixtures::local(file), makeState(9000, {12, 5, 0, 128, 64})));
        CHECK(run({"set", file, "--lives", "9"}).code == 0);
        CHECK(readFile(fixtures::local(file)) == makeState(9000, {12, 9, 0, 128, 64}));
        const Run json = run({"show", "--json", file});
        REQUIRE(json.code == 0);
        CHECK(nlohmann::json::parse(json.out).at("file") == file);
        const Run missing = run({"show", file + "x"});
        CHECK(missing.code == 1);
        CHECK_MESSAGE(contains(missing.err, file + "x"), missing.err);
    }
}

#ifndef _WIN32
// A real limit on the child: the kernel refuses the write and would end the
// program with SIGXFSZ unless it is ignored.
TEST_CASE("a file-size limit") {
    const std::pair<std::size_t, int> rows[] = {
        {0, 8000}, {8290, 8000}, {9216, 8000}, {9216, 8290}};
    for (const auto& [size, limit] : rows) {
        INFO(size, " bytes, limit ", limit);
        TempDir dir;
        const std::string file = stateFile(dir, {12, 5, 0, 128, 64}, size);
        const Bytes before = readFile(fixtures::local(file));
        RunOptions limited;
        limited.inChild = [limit = limit] {
            const struct rlimit value { rlim_t(limit), rlim_t(limit) };
            ::setrlimit(RLIMIT_FSIZE, &value);
        };
        const Run result = run({"set", file, "--level", "1", "--lives", "2", "--shots", "3",
                                "--up-down", "4", "--left-right", "5"},
                               limited);
        CHECK(result.code == 1);
        CHECK_MESSAGE((contains(result.err, "File too large") && contains(result.err, "error 61")),
                      result.err);
        CHECK(readFile(fixtures::local(file)) == before);
    }
}

// Output that meets a file-size limit (show >> a file past it) is an error to
// report, not a signal that ends the program unnoticed.
TEST_CASE("output past the file-size limit") {
    TempDir dir;
    const std::string file = stateFile(dir, {12, 5, 0, 128, 64});
    const fs::path output = dir / "shown.txt";
    REQUIRE(writeFile(output, Bytes(100, 'x')));
    RunOptions limited;
    limited.inChild = [&output] {
        const int fd = ::open(output.c_str(), O_WRONLY | O_APPEND);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
        const struct rlimit value { 50, 50 };
        ::setrlimit(RLIMIT_FSIZE, &value);
    };
    const Run result = run({"show", file}, limited);
    CHECK(result.code == 1);
    CHECK_MESSAGE(contains(result.err, "could not write the output: File too large"), result.err);
    CHECK(readFile(output) == Bytes(100, 'x'));
}
#endif

TEST_CASE("--help and --version") {
    const Run version = run({"--version"});
    CHECK(version.code == 0);
    CHECK(version.out == "quorvane-state 1.0.0\n");
    const Run help = run({"--help"});
    CHECK(help.code == 0);
    CHECK((contains(help.out, "show") && contains(help.out, "set")));
    const Run windowsHelp = run({"/?"});  // as Windows users ask
    CHECK(windowsHelp.code == 0);
    CHECK(windowsHelp.out == help.out);
    const Run setHelp = run({"set", "--help"});
    CHECK(setHelp.code == 0);
    for (const char* option : {"--level", "--lives", "--shots", "--up-down", "--left-right"}) {
        CHECK_MESSAGE(contains(setHelp.out, option), option);
    }
}

#ifdef __linux__
namespace {

// A program on the PATH, or nothing.
fs::path onPath(const std::string& name) {
    std::istringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// What strace saw of a run: every look at the save state's path, and every
// call from each open of it up to the close of its descriptor.
std::vector<std::string> callsOnTheFile(const std::string& log, const std::string& file) {
    const auto escape = [](const std::string& text) {
        return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    };
    const std::string quoted = "\"" + escape(file) + "\"";
    const std::regex open("^openat\\(AT_FDCWD, " + quoted + ", ([A-Z_|]+)\\)\\s+= (\\d+)$");
    // lstat: whether the path is a link, and if not, what it leads to.
    const std::regex look("^newfstatat\\(AT_FDCWD, " + quoted +
                          ", \\{st_mode=S_IFREG.*\\}, AT_SYMLINK_NOFOLLOW\\)\\s+= 0$");
    std::vector<std::string> calls;
    std::string fd;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (fd.empty()) {
            if (std::regex_match(line, look)) calls.push_back("lstat");
            if (!std::regex_match(line, match, open)) continue;
            fd = match[2];
            calls.push_back("openat " + std::string(match[1]));
            continue;
        }
        const std::regex io("^(pread64|pwrite64)\\(" + fd + ", .*, (\\d+), (\\d+)\\)\\s+= 1$");
        if (std::regex_match(line, match, io)) {
            calls.push_back(std::string(match[1]) + ' ' + std::string(match[2]) + ' ' +
                            std::string(match[3]));
        } else if (std::regex_match(
                       line, std::regex("^newfstatat\\(" + fd +
                                        ", \"\", \\{st_mode=S_IFREG.*, AT_EMPTY_PATH\\) = 0$"))) {
            calls.push_back("newfstatat");
        } else if (std::regex_match(line, std::regex("^fstatfs\\(" + fd + ", .*\\)\\s+= 0$"))) {
            calls.push_back("fstatfs");
        } else if (std::regex_match(line, std::regex("^readlink\\(\"/proc/self/fd/" + fd +
                                                     "\", .*\\)\\s+= \\d+$"))) {
            calls.push_back("readlink");  // where the path led: the name of the file opened
        } else if (std::regex_match(line, std::regex("^fsync\\(" + fd + "\\)\\s+= 0$"))) {
            calls.push_back("fsync");
        } else if (std::regex_match(line, std::regex("^close\\(" + fd + "\\)\\s+= 0$"))) {
            calls.push_back("close");
            fd.clear();
        } else if (!std::regex_search(
                       line, std::regex("^(mmap|munmap|mremap|madvise|mprotect|brk)\\("))) {
            // Memory the allocator maps touches no file; anything else is a
            // call too many.
            calls.push_back(line);
        }
    }
    return calls;
}

}  // namespace

TEST_CASE("the system calls of show and set") {
    const fs::path strace = onPath("strace");
    REQUIRE_MESSAGE(!strace.empty(), "strace is missing; the test command installs it");
    struct Row {
        std::vector<std::string> options;
        std::vector<std::string> expected;  // from each open of the save state to its close
    };
    const Row rows[] = {
        {{"show"},
         {"lstat", "openat O_RDONLY|O_NOCTTY|O_NONBLOCK|O_CLOEXEC", "newfstatat", "fstatfs",
          "readlink", "pread64 1 8277", "pread64 1 8279", "pread64 1 8280", "pread64 1 8301",
          "pread64 1 8303", "close"}},
        {{"set", "--level", "1", "--lives", "2", "--shots", "3", "--up-down", "4", "--left-right",
          "5"},
         {"lstat", "openat O_WRONLY|O_NOCTTY|O_NONBLOCK|O_CLOEXEC", "newfstatat", "fstatfs",
          "readlink",
          "prlimit64(0, RLIMIT_FSIZE, NULL, {rlim_cur=RLIM64_INFINITY, rlim_max=RLIM64_INFINITY}) "
          "= 0",
          "pwrite64 1 8277", "pwrite64 1 8279", "pwrite64 1 8280", "pwrite64 1 8301",
          "pwrite64 1 8303", "fsync", "newfstatat", "fstatfs", "readlink", "close",
          // The state the next Save compares with, once it is closed.
          "lstat", "openat O_RDONLY|O_NOCTTY|O_NONBLOCK|O_CLOEXEC", "newfstatat", "fstatfs",
          "readlink", "close"}},
    };
    for (const Row& row : rows) {
        INFO(row.options[0]);
        TempDir dir;
        const std::string file = stateFile(dir, {12, 5, 0, 128, 64});
        const fs::path log = dir / "strace.log";
        std::vector<std::string> arguments{"-o",           log.string(),   "-s", "256",
                                           QUORVANE_STATE, row.options[0], file};
        arguments.insert(arguments.end(), row.options.begin() + 1, row.options.end());
        RunOptions options;
        options.environment = {
            {"ASAN_OPTIONS", "detect_leaks=0"}};  // LeakSanitizer cannot run traced
        const Run traced = runProcess(strace, arguments, options);
        REQUIRE(traced.code == 0);
        CHECK(callsOnTheFile(readFile(log), file) == row.expected);
    }
}
#endif
