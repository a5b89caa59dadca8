// The POSIX system calls behind FileOps::system(), in a table that tests can
// fill with their own to interrupt, refuse or record single calls.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "fileops.h"

namespace quorvane {

struct PosixCalls {
    std::function<int(const char* path, struct stat* info)> stat;
    std::function<int(const char* path, struct stat* info)> lstat;
    std::function<int(const char* path, int flags)> open;
    std::function<int(int fd, struct stat* info)> fstat;
    std::function<int(int fd, struct statfs* info)> fstatfs;
    std::function<ssize_t(int fd, void* buffer, std::size_t count, off_t offset)> pread;
    std::function<ssize_t(int fd, const void* buffer, std::size_t count, off_t offset)> pwrite;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(int resource, struct rlimit* limit)> getrlimit;
    std::function<ssize_t(const char* path, char* buffer, std::size_t size)> readlink;
    // The whole of a small text file of the system (the mount table, udev's
    // notes on a device), or nothing when it cannot be read.
    std::function<std::optional<std::string>(const char* path)> readText;

    static const PosixCalls& system();
};

// FileOps made of the given calls.
FileOps posixFileOps(const PosixCalls& calls);

// The run-time error family's number for an errno, with the system's text.
Error errorFromErrno(int err);

}  // namespace quorvane
