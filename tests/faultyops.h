// A FileOps that records every operation the core asks for and can make one
// chosen operation fail, for fault-injection tests on any system.
#pragma once

#include <QString>
#include <QStringList>

#include "fileops.h"

struct FaultyOps {
    explicit FaultyOps(QString call = {}, int at = 1,
                       quorvane::Error err = {quorvane::kErrDeviceIo, "Input/output error"})
        : failCall(std::move(call)), failAt(at), error(std::move(err)) {}

    QString failCall;       // "kindAt", "open", "info", "readByte", "writeByte", "reserve",
                            // "flush", "close"; empty: none fails
    int failAt;             // which operation of that kind fails, counted from 1
    quorvane::Error error;  // what it fails with
    QStringList calls;      // "open write", "readByte 8277", "reserve 8304", "close"
    int opened = 0;
    int closed = 0;

    quorvane::FileOps ops() {
        using namespace quorvane;
        const FileOps& real = FileOps::system();
        FileOps ops;
        ops.kindAt = [this, &real](const std::filesystem::path& path) -> Result<PathKind> {
            if (fails(QStringLiteral("kindAt"))) return error;
            return real.kindAt(path);
        };
        ops.open = [this, &real](const std::filesystem::path& path,
                                 OpenMode mode) -> Result<FileHandle> {
            static const char* const modes[] = {"read", "write", "look"};
            if (fails(QStringLiteral("open %1").arg(modes[int(mode)]))) return error;
            const auto handle = real.open(path, mode);
            opened += handle.ok();
            return handle;
        };
        ops.info = [this, &real](FileHandle file) -> Result<FileInfo> {
            if (fails(QStringLiteral("info"))) return error;
            return real.info(file);
        };
        ops.readByte = [this, &real](FileHandle file,
                                     std::int64_t offset) -> Result<std::optional<std::uint8_t>> {
            if (fails(QStringLiteral("readByte %1").arg(offset))) return error;
            return real.readByte(file, offset);
        };
        ops.writeByte = [this, &real](FileHandle file, std::int64_t offset,
                                      std::uint8_t byte) -> std::optional<Error> {
            if (fails(QStringLiteral("writeByte %1").arg(offset))) return error;
            return real.writeByte(file, offset, byte);
        };
        ops.reserve = [this, &real](FileHandle file, std::int64_t current,
                                    std::int64_t size) -> std::optional<Error> {
            if (fails(QStringLiteral("reserve %1").arg(size))) return error;
            return real.reserve(file, current, size);
        };
        ops.flush = [this, &real](FileHandle file) -> std::optional<Error> {
            if (fails(QStringLiteral("flush"))) return error;
            return real.flush(file);
        };
        ops.close = [this, &real](FileHandle file) -> std::optional<Error> {
            ++closed;  // a failed close still releases the handle
            const auto result = real.close(file);
            if (fails(QStringLiteral("close"))) return error;
            return result;
        };
        return ops;
    }

    // How many operations of a kind were asked for.
    int count(const QString& kind) const {
        int n = 0;
        for (const QString& c : calls) n += c.section(' ', 0, 0) == kind;
        return n;
    }

private:
    bool fails(const QString& entry) {
        calls.append(entry);
        const QString kind = entry.section(' ', 0, 0);
        return kind == failCall && count(kind) == failAt;
    }
};
