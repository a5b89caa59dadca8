// The system calls through which the file layer touches a save state. Tests
// replace single calls to inject failures or to see exactly what is done;
// everything else uses the real ones.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace quorvane {

struct FileOps {
    std::function<int(const char* path, int flags)> open;
    std::function<ssize_t(int fd, void* buffer, std::size_t count, off_t offset)> pread;
    std::function<ssize_t(int fd, const void* buffer, std::size_t count, off_t offset)> pwrite;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;

    // The operating system's calls.
    static const FileOps& system();
};

}  // namespace quorvane
