// How the save-state core reaches a file: open it, look at it, read or write
// one byte at a position, grow it, flush it, close it. Each operating system
// has its own implementation (fileops_posix.cpp, fileops_win.cpp) that turns
// the system's failures into numbered errors; nothing else in the core knows
// which system it runs on. Tests replace single operations to inject failures
// or to see exactly what is done.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "error.h"

namespace quorvane {

// A path in the system's own form, bytes on POSIX and UTF-16 on Windows. The
// core only hands it to the system, so a plain string serves, and the Windows
// editor stays free of the library's path parsing and all it links in.
#ifdef _WIN32
using Path = std::wstring;
#else
using Path = std::string;
#endif

// An open file: a descriptor or a handle, as the system gives it.
using FileHandle = std::intptr_t;

// `look` opens a file only to ask what it is, never to read or write it.
enum class OpenMode { read, write, look };

// How far a file system's numbers tell its files apart.
enum class Numbering {
    kept,    // a number stays with its file while the file exists
    madeUp,  // made up in memory (FAT, exFAT, sshfs): an untouched file may
             // come back under another number once the cache lets it go
    unknown  // a FUSE file system that does not say which it is
};

// Which file a path led to and in which state it was. Times of attribute
// changes and of last access are left out on purpose: a chmod, a new link or a
// backup that puts access times back changes nothing a Save could overwrite.
struct FileStamp {
    std::uint64_t volume = 0;  // device or volume serial number
    std::uint64_t index = 0;   // inode or file index
    std::int64_t size = 0;
    std::int64_t modified = 0;  // last write, in the system's finest unit
    Numbering numbering = Numbering::kept;
    std::uint64_t links = 1;    // hard links to the file
    bool symbolicLink = false;  // the path was a symbolic link to it
    // Where the path led once every link in it was followed, as the system
    // names the file opened; empty where the system cannot tell.
    std::string target = {};
    // The file system's own identity, where it has one that outlasts a mount
    // (ext4's, made from its UUID); 0: none. A disk image mounted again on
    // another device is the same file system.
    std::uint64_t fileSystem = 0;
    // Where numbers are made up, the volume's own name ("serial 3A5F-0C21",
    // "device 8:17", "mounted from me@host:/games"): another stick mounted
    // at the same place has another. Empty where nothing tells, or where
    // the numbers themselves do.
    std::string volumeName = {};

    // The same number on the same file system: where both name their file
    // system, by that name (the same disk image mounted again elsewhere is
    // the same, another disk at the same device is not), else by the device.
    bool sameFile(const FileStamp& other) const {
        if (index != other.index) return false;
        if (fileSystem != 0 && other.fileSystem != 0) return fileSystem == other.fileSystem;
        return volume == other.volume;
    }
    bool sameSizeAndWriteTime(const FileStamp& other) const {
        return size == other.size && modified == other.modified;
    }
    bool operator==(const FileStamp&) const = default;
};

// What a path leads to, looked at without opening it.
struct PathKind {
    std::string kind;           // empty for a regular file, else what it is ("a pipe")
    bool symbolicLink = false;  // the path itself is a symbolic link
};

struct FileInfo {
    std::string kind;  // empty for a regular file, else what it is ("a directory")
    FileStamp stamp;
};

struct FileOps {
    // What the path leads to, looked at without opening it. Opening a pipe
    // or a device can already act on it (a writer waiting on a pipe goes ahead).
    std::function<Result<PathKind>(const Path& path)> kindAt;
    // Opens an existing file, never creating or truncating it, and never
    // waiting for a writer or a reader.
    std::function<Result<FileHandle>(const Path& path, OpenMode mode)> open;
    std::function<Result<FileInfo>(FileHandle file)> info;
    // Reads the byte at `offset`; nothing past the end of the file.
    std::function<Result<std::optional<std::uint8_t>>(FileHandle file, std::int64_t offset)>
        readByte;
    std::function<std::optional<Error>(FileHandle file, std::int64_t offset, std::uint8_t byte)>
        writeByte;
    // Makes sure a file of `current` bytes may hold `size` bytes: fails when a
    // file-size limit forbids it, and grows a shorter file to that size with
    // zeros, in one step and never shortening it.
    std::function<std::optional<Error>(FileHandle file, std::int64_t current, std::int64_t size)>
        reserve;
    // Brings what was written to the disk.
    std::function<std::optional<Error>(FileHandle file)> flush;
    // Closes the file; the handle is gone even when this reports an error.
    std::function<std::optional<Error>(FileHandle file)> close;

    // The operating system's.
    static const FileOps& system();
};

// A path as the programs pass it around: on POSIX its bytes as they are, on
// Windows UTF-8 that becomes the system's UTF-16.
Path nativePath(const std::string& text);

// The other way: a path's bytes as they are on POSIX, where a name need not be
// UTF-8; on Windows its UTF-16 as UTF-8, a lone surrogate as U+FFFD.
std::string pathText(const Path& path);

// The arguments of a command-line program as UTF-8 text, its name first: on
// POSIX its argv as it is; on Windows the system's UTF-16 command line,
// converted, and the console is set to show the program's UTF-8 output.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// A process that writes save states calls this once at start: a file-size
// limit then fails the write that meets it, as an error, instead of ending
// the process in the middle of a save.
void reportFileSizeLimitAsError();

}  // namespace quorvane
