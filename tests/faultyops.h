// A FileOps that records every call the file layer makes and can make one
// chosen call fail, for fault-injection tests.
#pragma once

#include <QString>
#include <QStringList>
#include <cerrno>

#include "fileops.h"

struct FaultyOps {
    explicit FaultyOps(QString call = {}, int at = 1, int err = EIO)
        : failCall(std::move(call)), failAt(at), error(err) {}

    QString failCall;   // "open", "pread", "pwrite", "fsync" or "close"; empty: none fails
    int failAt;         // which call of that kind fails, counted from 1
    int error;          // errno of the failure; 0 makes a read or write return 0 bytes
    QStringList calls;  // "open", "pread 8277", "pwrite 8279", "fsync", "close"
    int opened = 0;
    int closed = 0;

    quorvane::FileOps ops() {
        const quorvane::FileOps& real = quorvane::FileOps::system();
        quorvane::FileOps ops;
        ops.open = [this, &real](const char* path, int flags) {
            if (fails("open")) return -1;
            const int fd = real.open(path, flags);
            opened += fd >= 0;
            return fd;
        };
        ops.pread = [this, &real](int fd, void* buffer, std::size_t count, off_t offset) {
            if (fails(QStringLiteral("pread"), offset, count)) return ssize_t(error ? -1 : 0);
            return real.pread(fd, buffer, count, offset);
        };
        ops.pwrite = [this, &real](int fd, const void* buffer, std::size_t count, off_t offset) {
            if (fails(QStringLiteral("pwrite"), offset, count)) return ssize_t(error ? -1 : 0);
            return real.pwrite(fd, buffer, count, offset);
        };
        ops.fsync = [this, &real](int fd) { return fails("fsync") ? -1 : real.fsync(fd); };
        ops.close = [this, &real](int fd) {
            ++closed;  // a failed close still releases the descriptor
            const int result = real.close(fd);
            return fails("close") ? -1 : result;
        };
        return ops;
    }

private:
    bool fails(const QString& call, off_t offset = -1, std::size_t count = 1) {
        QString entry = call;
        if (offset >= 0) entry += QStringLiteral(" %1").arg(offset);
        if (count != 1) entry += QStringLiteral(" count %1").arg(count);
        calls.append(entry);
        int seen = 0;
        for (const QString& c : calls) seen += c.section(' ', 0, 0) == call;
        if (call != failCall || seen != failAt) return false;
        errno = error;
        return true;
    }
};
