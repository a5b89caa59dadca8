// quorvane-state: the command-line companion of the editor. It shows or sets
// the five values of a save state through the same core, with the same rules
// and file guarantees as the editor's Load and Save.
//
// Exit status: 0 success, 1 the file could not be read or written,
// 2 a usage error (unknown option, missing file name, a value out of range).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "fields.h"
#include "fileops.h"
#include "quote.h"
#include "statefile.h"
#include "version.h"

namespace {

using namespace quorvane;

constexpr int kExitFileError = 1;
constexpr int kExitUsage = 2;

// How each field is named on the command line and in JSON, in visiting order.
struct FieldOption {
    const char* option;
    const char* key;
};
constexpr std::array<FieldOption, kFields.size()> kOptions{{
    {"--level", "level"},
    {"--lives", "lives"},
    {"--shots", "shots"},
    {"--up-down", "up_down"},
    {"--left-right", "left_right"},
}};

// A whole decimal number within 0..max, or nothing.
std::optional<std::uint8_t> parseValue(const std::string& text, int max) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int value = 0;  // all digits: from_chars takes them all or reports overflow
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc() ||
        value > max) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

int fileError(const char* action, const std::string& file, const Error& error) {
    std::cerr << "quorvane-state: could not " << action << ' ' << shellQuoted(file) << ": "
              << printable(error.text) << " (error " << error.number << ")\n";
    return kExitFileError;
}

int show(const std::string& file, bool json) {
    const auto loaded = loadState(nativePath(file));
    if (!loaded.ok()) return fileError("read", file, loaded.error());
    const Values& values = loaded.value().values;
    if (json) {
        nlohmann::ordered_json object;
        object["file"] = file;
        for (std::size_t i = 0; i < kFields.size(); ++i) object[kOptions[i].key] = values[i];
        // A file name need not be valid UTF-8; replace what is not rather than fail.
        std::cout << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    } else {
        for (std::size_t i = 0; i < kFields.size(); ++i) {
            std::cout << kFields[i].name << ' ' << int(values[i]) << '\n';
        }
    }
    return 0;
}

int set(const std::string& file,
        const std::array<std::optional<std::string>, kFields.size()>& texts) {
    FieldEdits edits;
    bool any = false;
    // Every value is checked before the file is touched.
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (!texts[i]) continue;
        edits[i] = parseValue(*texts[i], kFields[i].maxValue);
        if (!edits[i]) {
            std::cerr << "quorvane-state: " << kOptions[i].option << ": " << shellQuoted(*texts[i])
                      << " is not a whole number from 0 to " << kFields[i].maxValue << '\n';
            return kExitUsage;
        }
        any = true;
    }
    if (!any) {
        std::cerr << "quorvane-state: set: name at least one value to write (see --help)\n";
        return kExitUsage;
    }
    const auto saved = saveFields(nativePath(file), edits);
    if (!saved.ok()) return fileError("write", file, saved.error());
    return 0;
}

// What was printed must have reached its destination: output that a full
// disk swallowed is an error, not a success.
int checkOutput(int status) {
    errno = 0;
    std::cout.flush();
    if (std::cout) return status;
    std::cerr << "quorvane-state: could not write the output";
    if (errno != 0) std::cerr << ": " << std::generic_category().message(errno);
    std::cerr << '\n';
    return kExitFileError;
}

int run(std::vector<std::string> arguments) {
    CLI::App app{"Shows or sets the five values of a Quorvane save state.", "quorvane-state"};
    app.set_version_flag("--version", std::string("quorvane-state ") + kVersionString);
    app.set_help_all_flag("--help-all", "Print help for every command and exit");
    app.require_subcommand(1);
    // A path such as /saves/game.st0 is a path on every system, never an option.
    app.allow_windows_style_options(false);
    // The parser's own complaints look like the program's, arguments made printable.
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
        return "quorvane-state: " + printable(error.what()) +
               "\nRun with --help for more information.\n";
    });

    std::string file;
    bool json = false;
    auto* showCommand = app.add_subcommand("show", "Print the five values, one per line");
    showCommand->add_option("FILE", file, "Save state to read")->required()->type_name("");
    showCommand->add_flag("--json", json, "Print one JSON object instead");

    std::array<std::optional<std::string>, kFields.size()> texts;
    auto* setCommand = app.add_subcommand("set", "Write the named values in place; the level 0.." +
                                                     std::to_string(kFields[kLevel].maxValue) +
                                                     ", the others 0.." + std::to_string(kByteMax));
    setCommand->add_option("FILE", file, "Save state to change")->required()->type_name("");
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        setCommand
            ->add_option(kOptions[i].option, texts[i],
                         "New " + std::string(kFields[i].name) + " value, 0 to " +
                             std::to_string(kFields[i].maxValue))
            ->type_name("N");
    }

    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    try {
        app.parse(int(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : kExitUsage;
    }

    if (*showCommand) return show(file, json);
    return set(file, texts);
}

}  // namespace

int main(int argc, char** argv) {
    reportFileSizeLimitAsError();
    return checkOutput(run(commandLineArguments(argc, argv)));
}
