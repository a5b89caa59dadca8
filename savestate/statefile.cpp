#include "statefile.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

namespace quorvane {
namespace {

// The run-time error family's numbers for file errors, with the system's reason.
Error systemError(int err) {
    int number = 57;  // device I/O error
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            number = 53;  // file not found
            break;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            number = 70;  // permission denied
            break;
        case ENOSPC:
        case EDQUOT:
            number = 61;  // disk full
            break;
        case EISDIR:
            number = 75;  // path/file access error
            break;
        default:
            break;
    }
    return {number, std::generic_category().message(err)};
}

// Owns a descriptor; close() reports its error, the destructor is the fallback
// for early returns.
class FileHandle {
public:
    FileHandle(int fd, const FileOps& ops) : fd_(fd), ops_(ops) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd_ >= 0) ops_.close(fd_);
    }

    int fd() const { return fd_; }

    std::optional<Error> close() {
        const int result = ops_.close(fd_);
        fd_ = -1;
        if (result != 0) return systemError(errno);
        return std::nullopt;
    }

private:
    int fd_;
    const FileOps& ops_;
};

Result<int> openFile(const std::string& path, int flags, const FileOps& ops) {
    // O_NONBLOCK so that a FIFO chosen by mistake cannot hang the window.
    int fd;
    do {
        fd = ops.open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return systemError(errno);
    return fd;
}

}  // namespace

Result<Values> loadValues(const std::string& path, const FileOps& ops) {
    // A directory opens for reading; its first read fails with EISDIR.
    const auto opened = openFile(path, O_RDONLY, ops);
    if (!opened.ok()) return opened.error();
    FileHandle file(opened.value(), ops);

    Values values{};
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        unsigned char byte = 0;
        ssize_t n;
        do {
            n = ops.pread(file.fd(), &byte, 1, kFields[i].offset());
        } while (n < 0 && errno == EINTR);
        if (n < 0) return systemError(errno);
        values[i] = n == 1 ? byte : 0;  // past the end of a short file
    }
    if (auto error = file.close()) return *error;

    if (values[kLevel] > kFields[kLevel].maxValue) {
        return Error{kErrInvalidPropertyValue,
                     "The stored level " + std::to_string(values[kLevel]) + " is above " +
                         std::to_string(kFields[kLevel].maxValue) + ": Invalid property value"};
    }
    return values;
}

std::optional<Error> saveFields(const std::string& path, const FieldEdits& edits,
                                const FileOps& ops) {
    const auto opened = openFile(path, O_WRONLY, ops);
    if (!opened.ok()) return opened.error();
    FileHandle file(opened.value(), ops);

    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (!edits[i]) continue;
        const std::uint8_t byte = *edits[i];
        ssize_t n;
        do {
            n = ops.pwrite(file.fd(), &byte, 1, kFields[i].offset());
        } while (n < 0 && errno == EINTR);
        if (n < 0) return systemError(errno);
        if (n != 1) return systemError(EIO);
    }
    if (ops.fsync(file.fd()) != 0) return systemError(errno);
    return file.close();
}

std::optional<Error> saveValues(const std::string& path, const Values& values, const FileOps& ops) {
    FieldEdits edits;
    for (std::size_t i = 0; i < kFields.size(); ++i) edits[i] = values[i];
    return saveFields(path, edits, ops);
}

}  // namespace quorvane
