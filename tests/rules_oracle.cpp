// The desktop core's answers to the cases the page's test puts (a JSON array
// on standard input, one JSON array of answers on standard output), for the
// page's rules to be compared with: the same inputs must give the same values
// and the same messages in the browser as on the desktop.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "fields.h"
#include "messages.h"
#include "numbers.h"
#include "statefile.h"

namespace {

using json = nlohmann::ordered_json;
using namespace quorvane;

json number(double value) {
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
}

json failure(Failure kind, const std::string& name, const Error& error) {
    return {{"error", error.number}, {"message", failureMessage(kind, name, error)}};
}

// A file of `size` bytes, zeros but at the offsets given, read by the core
// as Load reads it.
json load(const json& query, const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / "oracle.st0";
    std::string bytes(query.at("size").get<std::size_t>(), '\0');
    for (const auto& [offset, byte] : query.at("bytes").items()) {
        bytes.at(std::stoul(offset)) = char(byte.get<int>());
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const auto loaded = loadState(path);
    std::filesystem::remove(path);
    if (!loaded.ok())
        return failure(Failure::load, query.at("name").get<std::string>(), loaded.error());
    return {{"values", loaded.value().values}};
}

json entries(const json& query) {
    const auto& texts = query.at("texts");
    const auto values =
        valuesFromEntries({query.at("level").get<int>(), {texts[0], texts[1], texts[2], texts[3]}});
    if (!values.ok())
        return failure(Failure::convert, query.at("name").get<std::string>(), values.error());
    return {{"values", values.value()}};
}

json answer(const json& query, const std::filesystem::path& folder) {
    const std::string op = query.at("op");
    if (op == "read") return number(readNumber(query.at("text").get<std::string>()));
    if (op == "byte") {
        const auto byte = byteFromDouble(query.at("value").get<double>());
        return byte.ok() ? byte.value() : -1;
    }
    if (op == "clamp") {
        const auto replacement =
            positionClamp(query.at("text").get<std::string>(), query.at("max").get<std::int16_t>());
        return replacement ? json(*replacement) : json(nullptr);
    }
    if (op == "fields") {
        json list = json::array();
        for (const Field& field : kFields) {
            list.push_back({{"name", std::string(field.name)},
                            {"offset", field.offset()},
                            {"maxValue", field.maxValue},
                            {"maxTyped", field.maxTyped}});
        }
        return list;
    }
    if (op == "load") return load(query, folder);
    if (op == "entries") return entries(query);
    if (op == "changed") {
        return driftQuestion(Drift::modified, query.at("name").get<std::string>(),
                             query.at("size").get<long>());
    }
    return {{"unknown", op}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: rules-oracle FOLDER < cases.json\n", stderr);
        return 2;
    }
    const json queries = json::parse(std::cin);
    json answers = json::array();
    for (const json& query : queries) answers.push_back(answer(query, argv[1]));
    std::cout << answers.dump() << '\n';
    return 0;
}
