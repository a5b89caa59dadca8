#include "fileops_posix.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace quorvane {
namespace {

// Runs a system call again for as long as a signal interrupts it.
template <class Call>
auto retryOnInterrupt(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

int accessFlags(OpenMode mode) {
    switch (mode) {
        case OpenMode::read:
            return O_RDONLY;
        case OpenMode::readWrite:
            return O_RDWR;
        case OpenMode::write:
            break;
    }
    return O_WRONLY;
}

std::string kindOf(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

// File systems that make their inode numbers up in memory: FAT, exFAT, and
// FUSE (exfat-fuse, ntfs-3g without use_ino) give a file another number once
// the cache lets it go. Elsewhere a number stays with its file.
bool numbersMadeUp(const struct statfs& system) {
    switch (system.f_type) {
        case MSDOS_SUPER_MAGIC:
        case EXFAT_SUPER_MAGIC:
        case FUSE_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

std::int64_t nanoseconds(const timespec& time) {
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

Error errorFromErrno(int err) {
    int number = kErrDeviceIo;
    switch (err) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:  // no file can have that name
            number = kErrFileNotFound;
            break;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
        case EAGAIN:  // (EWOULDBLOCK) a lease or a mandatory lock: the file is in use
            number = kErrPermissionDenied;
            break;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            number = kErrDiskFull;
            break;
        case EISDIR:
        case ENXIO:
        case ENODEV:
        case ELOOP:
        case EILSEQ:  // a name the file system cannot hold
            number = kErrPathFileAccess;
            break;
        default:
            break;
    }
    std::string text = std::generic_category().message(err);
    if (err == EAGAIN) text += ": another program holds the file";
    return {number, text};
}

const PosixCalls& PosixCalls::system() {
    static const PosixCalls calls{
        [](const char* path, struct stat* info) { return ::stat(path, info); },
        [](const char* path, struct stat* info) { return ::lstat(path, info); },
        [](const char* path, int flags) { return ::open(path, flags); },
        [](int fd, struct stat* info) { return ::fstat(fd, info); },
        [](int fd, struct statfs* info) { return ::fstatfs(fd, info); },
        [](int fd, void* buffer, std::size_t count, off_t offset) {
            return ::pread(fd, buffer, count, offset);
        },
        [](int fd, const void* buffer, std::size_t count, off_t offset) {
            return ::pwrite(fd, buffer, count, offset);
        },
        [](int fd) { return ::fsync(fd); },
        [](int fd) { return ::close(fd); },
        [](int resource, struct rlimit* limit) { return ::getrlimit(resource, limit); },
    };
    return calls;
}

FileOps posixFileOps(const PosixCalls& calls) {
    FileOps ops;
    ops.kindAt = [calls](const std::filesystem::path& path) -> Result<PathKind> {
        struct stat info {};
        const auto look = [&](auto& call) {
            return retryOnInterrupt([&] { return call(path.c_str(), &info); });
        };
        if (look(calls.lstat) != 0) return errorFromErrno(errno);
        if (!S_ISLNK(info.st_mode)) return PathKind{kindOf(info.st_mode), false};
        if (look(calls.stat) != 0) return errorFromErrno(errno);
        return PathKind{kindOf(info.st_mode), true};
    };
    ops.open = [calls](const std::filesystem::path& path, OpenMode mode) -> Result<FileHandle> {
        // O_NONBLOCK: a FIFO put in the path after it was looked at cannot
        // hang the window.
        // O_NOCTTY: a terminal chosen by mistake never becomes ours.
        const int flags = accessFlags(mode) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        const int fd = retryOnInterrupt([&] { return calls.open(path.c_str(), flags); });
        if (fd < 0) return errorFromErrno(errno);
        return FileHandle(fd);
    };
    ops.info = [calls](FileHandle file) -> Result<FileInfo> {
        struct stat info {};
        if (calls.fstat(int(file), &info) != 0) return errorFromErrno(errno);
        struct statfs system {};
        if (retryOnInterrupt([&] { return calls.fstatfs(int(file), &system); }) != 0) {
            return errorFromErrno(errno);
        }
        return FileInfo{
            kindOf(info.st_mode),
            {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
             nanoseconds(info.st_mtim), numbersMadeUp(system), std::uint64_t(info.st_nlink)}};
    };
    ops.readByte = [calls](FileHandle file,
                           std::int64_t offset) -> Result<std::optional<std::uint8_t>> {
        unsigned char byte = 0;
        const ssize_t n =
            retryOnInterrupt([&] { return calls.pread(int(file), &byte, 1, off_t(offset)); });
        if (n < 0) return errorFromErrno(errno);
        if (n == 0) return std::optional<std::uint8_t>();
        return std::optional<std::uint8_t>(byte);
    };
    ops.writeByte = [calls](FileHandle file, std::int64_t offset,
                            std::uint8_t byte) -> std::optional<Error> {
        const ssize_t n =
            retryOnInterrupt([&] { return calls.pwrite(int(file), &byte, 1, off_t(offset)); });
        if (n < 0) return errorFromErrno(errno);
        if (n != 1) return errorFromErrno(EIO);
        return std::nullopt;
    };
    ops.reserve = [calls](FileHandle file, std::int64_t current,
                          std::int64_t size) -> std::optional<Error> {
        struct rlimit limit {};
        if (calls.getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            rlim_t(size) > limit.rlim_cur) {
            return Error{kErrDiskFull, errorFromErrno(EFBIG).text + ": the file-size limit of " +
                                           std::to_string(limit.rlim_cur) +
                                           " bytes ends before the last field"};
        }
        if (current >= size) return std::nullopt;
        // A zero as the new last byte grows the file in one step; unlike a
        // truncate it can never shorten a file that another program grew.
        const unsigned char zero = 0;
        const ssize_t n =
            retryOnInterrupt([&] { return calls.pwrite(int(file), &zero, 1, off_t(size - 1)); });
        if (n < 0) return errorFromErrno(errno);
        if (n != 1) return errorFromErrno(EIO);
        return std::nullopt;
    };
    ops.flush = [calls](FileHandle file) -> std::optional<Error> {
        if (retryOnInterrupt([&] { return calls.fsync(int(file)); }) != 0) {
            return errorFromErrno(errno);
        }
        return std::nullopt;
    };
    // Never retried: the descriptor is released even when close reports EINTR.
    ops.close = [calls](FileHandle file) -> std::optional<Error> {
        if (calls.close(int(file)) != 0) return errorFromErrno(errno);
        return std::nullopt;
    };
    return ops;
}

const FileOps& FileOps::system() {
    static const FileOps ops = posixFileOps(PosixCalls::system());
    return ops;
}

std::filesystem::path nativePath(const std::string& text) { return text; }

std::vector<std::string> commandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

void reportFileSizeLimitAsError() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace quorvane
