/*
 * Gives FileOps::system() a single function-local static FileOps, built on the first call from
 * lambdas that call the POSIX open, pread, pwrite, fsync and close directly, and returns that same
 * object by reference to every caller.
 */
#include "fileops.h"

#include <fcntl.h>
#include <unistd.h>

namespace quorvane {

const FileOps& FileOps::system() {
    static const FileOps ops{
        [](const char* path, int flags) { return ::open(path, flags); },
        [](int fd, void* buffer, std::size_t count, off_t offset) {
            return ::pread(fd, buffer, count, offset);
        },
        [](int fd, const void* buffer, std::size_t count, off_t offset) {
            return ::pwrite(fd, buffer, count, offset);
        },
        [](int fd) { return ::fsync(fd); },
        [](int fd) { return ::close(fd); },
    };
    return ops;
}

}  // namespace quorvane
