#include "fileops_posix.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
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
        case OpenMode::write:
            return O_WRONLY;
        case OpenMode::look:
            break;
    }
    return O_PATH;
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

// A mount as /proc/self/mountinfo lists it.
struct Mount {
    std::string type;     // "ext4", "fuseblk", "fuse.sshfs"
    std::string source;   // what was mounted: "/dev/sdb1", "me@host:/games"
    std::string options;  // those of the file system, such as "rw,noserverino"
};

std::string deviceNumber(dev_t device) {
    return std::to_string(major(device)) + ':' + std::to_string(minor(device));
}

std::optional<Mount> mountOf(const PosixCalls& calls, dev_t device) {
    const auto table = calls.readText("/proc/self/mountinfo");
    if (!table) return std::nullopt;
    // 36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue
    const std::string number = deviceNumber(device);
    std::istringstream lines(*table);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string id, parent, mounted;
        fields >> id >> parent >> mounted;
        const auto separator = line.find(" - ");
        if (mounted != number || separator == std::string::npos) continue;
        std::istringstream rest(line.substr(separator + 3));
        Mount mount;
        rest >> mount.type >> mount.source >> mount.options;
        return mount;
    }
    return std::nullopt;
}

// What udev found on a block device, read where every user may: its file
// system ("ID_FS_TYPE": "ntfs", "exfat") or that file system's serial number
// or UUID ("ID_FS_UUID": "3A5F-0C21"). Empty: no such note.
std::string udevNote(const PosixCalls& calls, dev_t device, const std::string& name) {
    const auto notes = calls.readText(("/run/udev/data/b" + deviceNumber(device)).c_str());
    std::istringstream lines(notes.value_or(""));
    const std::string key = "E:" + name + "=";
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(key)) return line.substr(key.size());
    }
    return {};
}

// FUSE is a door to many file systems, and the one behind it decides:
// exfat-fuse, fusefat and sshfs (without use_ino) number files as they meet
// them, ntfs-3g and bindfs pass real numbers on. The mount table names the
// file system after "fuse." or "fuseblk.", or a block device whose file
// system udev knows. Where neither tells (bindfs and ntfs-3g name none, and
// a machine without udev keeps no notes), the numbers are of unknown kind.
Numbering fuseNumbering(const PosixCalls& calls, dev_t device) {
    const auto mount = mountOf(calls, device);
    if (!mount) return Numbering::unknown;
    const auto dot = mount->type.find('.');
    const std::string base = mount->type.substr(0, dot);
    std::string name = dot == std::string::npos ? std::string() : mount->type.substr(dot + 1);
    if (name.empty() && base == "fuseblk") name = udevNote(calls, device, "ID_FS_TYPE");
    for (const char* madeUp : {"vfat", "msdos", "exfat", "fusefat", "sshfs"}) {
        if (name == madeUp) return Numbering::madeUp;
    }
    for (const char* kept : {"ntfs", "ntfs-3g", "bindfs"}) {
        if (name == kept) return Numbering::kept;
    }
    return Numbering::unknown;
}

bool hasOption(const std::string& options, const std::string& option) {
    return ("," + options + ",").find("," + option + ",") != std::string::npos;
}

// File systems that make their inode numbers up in memory give an untouched
// file another number once the cache lets it go: FAT, exFAT, some behind
// FUSE, and Windows shares whose server gives no numbers (noserverino).
// Elsewhere a number stays with its file.
Numbering numberingOf(const PosixCalls& calls, const struct statfs& system, dev_t device) {
    switch (system.f_type) {
        case MSDOS_SUPER_MAGIC:
        case EXFAT_SUPER_MAGIC:
            return Numbering::madeUp;
        case FUSE_SUPER_MAGIC:
            return fuseNumbering(calls, device);
        case CIFS_SUPER_MAGIC:
        case SMB2_SUPER_MAGIC: {
            const auto mount = mountOf(calls, device);
            return mount && hasOption(mount->options, "noserverino") ? Numbering::madeUp
                                                                     : Numbering::kept;
        }
        default:
            return Numbering::kept;
    }
}

// The file system's own identity as statfs gives it: ext4 and btrfs make it
// from their UUID, so it stays when the same file system is mounted again
// from another device; others make it from the device, or give none.
std::uint64_t fileSystemIdentity(const struct statfs& system) {
    std::uint32_t halves[2];
    static_assert(sizeof halves == sizeof system.f_fsid);
    std::memcpy(halves, &system.f_fsid, sizeof halves);
    return (std::uint64_t(halves[0]) << 32) | halves[1];
}

// Made-up numbers cannot tell one stick from another put in at the same
// place, the volume can: the serial number udev read off it (FAT and exFAT
// have one, as ext4 has its UUID), else its block device, else the server's
// folder or share mounted there. A FUSE file system or a share has a device
// number of its own (major 0), and the mount table names its source. Empty:
// nothing tells (fusefat names itself "fusefat", whatever it mounted).
std::string volumeName(const PosixCalls& calls, dev_t device) {
    dev_t block = device;
    if (major(device) == 0) {
        const auto mount = mountOf(calls, device);
        if (!mount) return {};
        const std::string& source = mount->source;
        if (source.find(':') != std::string::npos || source.starts_with("//")) {
            return "mounted from " + source;  // me@host:/games, //server/share
        }
        struct stat info {};
        if (!source.starts_with('/') || calls.stat(source.c_str(), &info) != 0 ||
            !S_ISBLK(info.st_mode)) {
            return {};
        }
        block = info.st_rdev;
    }
    const std::string serial = udevNote(calls, block, "ID_FS_UUID");
    return serial.empty() ? "device " + deviceNumber(block) : "serial " + serial;
}

// The file an open descriptor leads to, named as the system resolved its path.
std::string openedPath(const PosixCalls& calls, int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    for (std::size_t size = 256; size <= 65536; size *= 2) {
        std::string buffer(size, '\0');
        const ssize_t length = calls.readlink(link.c_str(), buffer.data(), buffer.size());
        if (length < 0) return {};  // no /proc: the numbers alone tell
        if (std::size_t(length) < size) return buffer.substr(0, std::size_t(length));
    }
    return {};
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
        [](const char* path, char* buffer, std::size_t size) {
            return ::readlink(path, buffer, size);
        },
        [](const char* path) -> std::optional<std::string> {
            std::ifstream file(path, std::ios::binary);
            std::ostringstream text;
            if (!(text << file.rdbuf())) return std::nullopt;
            return text.str();
        },
    };
    return calls;
}

FileOps posixFileOps(const PosixCalls& calls) {
    FileOps ops;
    ops.kindAt = [calls](const Path& path) -> Result<PathKind> {
        struct stat info {};
        const auto look = [&](auto& call) {
            return retryOnInterrupt([&] { return call(path.c_str(), &info); });
        };
        if (look(calls.lstat) != 0) return errorFromErrno(errno);
        if (!S_ISLNK(info.st_mode)) return PathKind{kindOf(info.st_mode), false};
        if (look(calls.stat) != 0) return errorFromErrno(errno);
        return PathKind{kindOf(info.st_mode), true};
    };
    ops.open = [calls](const Path& path, OpenMode mode) -> Result<FileHandle> {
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
        FileStamp stamp{std::uint64_t(info.st_dev),
                        std::uint64_t(info.st_ino),
                        std::int64_t(info.st_size),
                        nanoseconds(info.st_mtim),
                        numberingOf(calls, system, info.st_dev),
                        std::uint64_t(info.st_nlink)};
        stamp.fileSystem = fileSystemIdentity(system);
        if (stamp.numbering == Numbering::madeUp) stamp.volumeName = volumeName(calls, info.st_dev);
        if (S_ISREG(info.st_mode)) stamp.target = openedPath(calls, int(file));
        return FileInfo{kindOf(info.st_mode), stamp};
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

Path nativePath(const std::string& text) { return text; }

std::string pathText(const Path& path) { return path; }

std::vector<std::string> commandLineArguments(int argc, char** argv) { return {argv, argv + argc}; }

void reportFileSizeLimitAsError() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace quorvane
