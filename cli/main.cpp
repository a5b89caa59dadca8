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

std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xf];
    }
    return text;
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
    errno = 0;
    if (json) {
        nlohmann::ordered_json object;
        object["file"] = file;
        // A name need not be UTF-8: "file" replaces what is not, "file_hex"
        // keeps every byte, so that a script can open the file again.
        object["file_hex"] = hex(file);
        for (std::size_t i = 0; i < kFields.size(); ++i) object[kOptions[i].key] = values[i];
        std::cout << terminalSafeJson(
                         object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
                  << '\n';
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
// disk swallowed is an error, not a success. errno still holds the reason
// when the output failed before, as it was set to 0 before it.
int checkOutput(int status) {
    std::cout.flush();
    if (std::cout) return status;
    std::cerr << "quorvane-state: could not write the output";
    if (errno != 0) std::cerr << ": " << std::generic_category().message(errno);
    std::cerr << '\n';
    return kExitFileError;
}

std::string quotedList(const std::vector<std::string>& words) {
    std::string list;
    for (const std::string& word : words) list += (list.empty() ? "" : " ") + shellQuoted(word);
    return list;
}

// What the parser found wrong, in plain words that name the option or the
// word at fault. `command` is the subcommand given, if any; `arguments` are
// those the parser was given.
std::string parseErrorText(const CLI::ParseError& error, const CLI::App& app,
                           const CLI::App* command, const std::vector<std::string>& arguments) {
    const std::string what = error.what();
    const std::string prefix = command ? command->get_name() + ": " : "";
    // After "--" every word is a save state's name, even one that begins with -.
    const auto separator = std::find(arguments.begin(), arguments.end(), "--");
    std::vector<std::string> rest = app.remaining(true);
    rest.erase(std::remove(rest.begin(), rest.end(), "--"), rest.end());
    const auto option = std::find_if(rest.begin(), rest.end(), [&](const std::string& word) {
        return word.rfind('-', 0) == 0 &&
               std::find(arguments.begin(), separator, word) != separator;
    });
    const bool optionFound = option != rest.end();
    const bool anotherCommand = std::any_of(rest.begin(), rest.end(), [](const std::string& word) {
        return word == "show" || word == "set";
    });
    const std::string unknown =
        !optionFound ? std::string()
                     : "unknown option " + shellQuoted(*option) +
                           (option->rfind("--", 0) == 0
                                ? std::string()
                                : " (a save state whose name begins with - goes after --)");
    // "--lives: 1 required TEXT missing", "--lives: At Most 1 required..."
    const std::size_t colon = what.find(": ");
    const std::string named = what.substr(0, colon);
    const std::string_view after =
        colon == std::string::npos ? std::string_view() : std::string_view(what).substr(colon + 2);
    const bool oneWord = colon != std::string::npos && !named.empty() &&
                         named.find_first_of(" \t") == std::string::npos;
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && oneWord) {
        const std::size_t digits = after.find_first_not_of("0123456789");
        if (digits > 0 && digits != std::string_view::npos &&
            after.substr(digits).starts_with(" required ") && after.ends_with("missing")) {
            return prefix + named + " needs a value";
        }
        if (after.starts_with("At Most ")) return prefix + named + " is given more than once";
    } else if (dynamic_cast<const CLI::ConversionError*>(&error)) {
        // "Could not convert: --json = yes"
        constexpr std::string_view head = "Could not convert: ";
        const std::size_t equals = what.find(" = ", head.size());
        if (what.starts_with(head) && equals != std::string::npos &&
            what.find_first_of(" \t", head.size()) == equals) {
            const std::string option = what.substr(head.size(), equals - head.size());
            return prefix + option + " takes no value, not " + shellQuoted(what.substr(equals + 3));
        }
    } else if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        if (anotherCommand)
            return prefix + "one command at a time; not expected: " + quotedList(rest);
        if (!unknown.empty()) return prefix + unknown;
        const bool options = std::any_of(rest.begin(), rest.end(), [](const std::string& word) {
            return word.rfind('-', 0) == 0;
        });
        return prefix + "one save state at a time; not expected: " + quotedList(rest) +
               (options ? " (options go before --)" : "");
    } else if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        if (!command && !unknown.empty()) return unknown + "; the commands are show and set";
        if (!command && !rest.empty()) {
            return shellQuoted(rest.front()) + " is not a command; the commands are show and set";
        }
        if (!command) return "name a command: show or set";
        if (!unknown.empty()) return prefix + "name the save state; " + unknown;
        return prefix + "name the save state";
    }
    return printable(what);
}

// An option of set directly followed by another option or by -- ("set f
// --lives --shots 3", "set f --lives -- 3"): the parser would take the value
// of the second for a file name, or the word after -- for a second file.
std::optional<std::string> optionWithoutValue(const std::vector<std::string>& arguments) {
    const auto end = std::find(arguments.begin(), arguments.end(), "--");
    if (std::find(arguments.begin(), end, "set") == end) return std::nullopt;
    for (auto word = arguments.begin(); word != end; ++word) {
        const bool needsValue =
            std::any_of(kOptions.begin(), kOptions.end(),
                        [&](const FieldOption& o) { return *word == o.option; });
        const auto next = word + 1;
        if (needsValue && next != arguments.end() && next->rfind("--", 0) == 0) return *word;
    }
    return std::nullopt;
}

int run(std::vector<std::string> arguments) {
    CLI::App app{"Shows or sets the five values of a Quorvane save state.", "quorvane-state"};
    app.set_version_flag("--version", std::string("quorvane-state ") + kVersionString);
    app.set_help_all_flag("--help-all", "Print help for every command and exit");
    app.require_subcommand(1);
    // A path such as /saves/game.st0 is a path on every system, never an option.
    app.allow_windows_style_options(false);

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

    if (const auto missing = optionWithoutValue(arguments)) {
        std::cerr << "quorvane-state: set: " << *missing
                  << " needs a value\nRun with --help for more information.\n";
        return kExitUsage;
    }
    // "/?" asks for help, as Windows users are used to.
    for (auto it = arguments.begin() + 1; it != arguments.end() && *it != "--"; ++it) {
        if (*it == "/?") *it = "--help";
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    try {
        app.parse(int(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {  // --help, --version
            errno = 0;
            return app.exit(e);
        }
        const CLI::App* command = *showCommand ? showCommand : *setCommand ? setCommand : nullptr;
        std::cerr << "quorvane-state: " << parseErrorText(e, app, command, arguments)
                  << "\nRun with --help for more information.\n";
        return kExitUsage;
    }

    if (*showCommand) return show(file, json);
    return set(file, texts);
}

}  // namespace

int main(int argc, char** argv) {
    reportFileSizeLimitAsError();
    return checkOutput(run(commandLineArguments(argc, argv)));
}
