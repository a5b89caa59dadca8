// A FileOps that records every operation the core asks for and can make one
// chosen operation fail, for fault-injection tests on any system.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "fileops.h"

struct FaultyOps {
    explicit FaultyOps(std::string call = {}, int at = 1,
                       quorvane::Error err = {quorvane::kErrDeviceIo, "Input/output error"})
        : failCall(std::move(call)), failAt(at), error(std::move(err)) {}

    std::string failCall;   // "kindAt", "open", "info", "readByte", "writeByte", "reserve",
                            // "flush", "close"; empty: none fails
    int failAt;             // which operation of that kind fails, counted from 1
    quorvane::Error error;  // what it fails with
    std::vector<std::string> calls;  // "open write", "readByte 8277", "reserve 8304", "close"
    int opened = 0;
    int closed = 0;

    quorvane::FileOps ops() {
        using namespace quorvane;
        const FileOps& real = FileOps::system();
        FileOps ops;
        ops.kindAt = [this, &real](const quorvane::Path& path) -> Result<PathKind> {
            if (fails("kindAt")) return error;
            return real.kindAt(path);
        };
        ops.open = [this, &real](const quorvane::Path& path,
                                 OpenMode mode) -> Result<FileHandle> {
            static const char* const modes[] = {"read", "write", "look"};
            if (fails(std::string("open ") + modes[int(mode)])) return error;
            const auto handle = real.open(path, mode);
            opened += handle.ok();
            return handle;
        };
        ops.info = [this, &real](FileHandle file) -> Result<FileInfo> {
            if (fails("info")) return error;
            return real.info(file);
        };
        ops.readByte = [this, &real](FileHandle file,
                                     std::int64_t offset) -> Result<std::optional<std::uint8_t>> {
            if (fails("readByte " + std::to_string(offset))) return error;
            return real.readByte(file, offset);
        };
        ops.writeByte = [this, &real](FileHandle file, std::int64_t offset,
                                      std::uint8_t byte) -> std::optional<Error> {
            if (fails("writeByte " + std::to_string(offset))) return error;
            return real.writeByte(file, offset, byte);
        };
        ops.reserve = [this, &real](FileHandle file, std::int64_t current,
                                    std::int64_t size) -> std::optional<Error> {
            if (fails("reserve " + std::to_string(size))) return error;
            return real.reserve(file, current, size);
        };
        ops.flush = [this, &real](FileHandle file) -> std::optional<Error> {
            if (fails("flush")) return error;
            return real.flush(file);
        };
        ops.close = [this, &real](FileHandle file) -> std::optional<Error> {
            ++closed;  // a failed close still releases the handle
            const auto result = real.close(file);
            if (fails("close")) return error;
            return result;
        };
        return ops;
    }

    // How many operations of a kind were asked for.
    int count(const std::string& kind) const {
        int n = 0;
        for (const std::string& c : calls) n += c.substr(0, c.find(' ')) == kind;
        return n;
    }

private:
    bool fails(const std::string& entry) {
        calls.push_back(entry);
        const std::string kind = entry.substr(0, entry.find(' '));
        return kind == failCall && count(kind) == failAt;
    }
};
