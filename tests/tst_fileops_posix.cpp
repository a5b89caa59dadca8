// The POSIX file layer: how system calls and their failures become the
// core's operations and numbered errors, and which files it refuses.
#include <doctest/doctest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "fileops_posix.h"
#include "fixtures.h"
#include "statefile.h"

using namespace quorvane;
using fixtures::Bytes;
using fixtures::makeState;
using fixtures::readFile;
using fixtures::TempDir;
using fixtures::writeFile;
namespace fs = std::filesystem;

namespace quorvane {
inline std::ostream& operator<<(std::ostream& out, Drift drift) {
    static const char* const names[] = {"none", "replaced", "modified", "renumbered"};
    return out << names[int(drift)];
}
inline std::ostream& operator<<(std::ostream& out, Numbering numbering) {
    static const char* const names[] = {"kept", "madeUp", "unknown"};
    return out << names[int(numbering)];
}
inline std::ostream& operator<<(std::ostream& out, const Values& values) {
    out << '{';
    for (std::size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << int(values[i]);
    return out << '}';
}
}  // namespace quorvane

namespace {

// The flags the layer must add to every open, and those it must never use.
constexpr int kAlways = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
constexpr int kNever = O_CREAT | O_TRUNC | O_APPEND | O_EXCL;

// Whether an open for writing of `file`, in an overlay of `lower` mounted in a
// mount namespace of its own, is what copies the file up into `upper`: a Save
// that finds the file changed and writes nothing leaves no copy there, one
// that goes ahead does. Run in a child process, which ends with 0 when both
// hold, 77 when no overlay can be mounted here, else the step that failed.
int overlayCheck(const std::string& root) {
    const std::string lower = root + "/lower", upper = root + "/upper", work = root + "/work",
                      merged = root + "/merged";
    const uid_t uid = geteuid();
    if (uid == 0 ? unshare(CLONE_NEWNS) != 0 : unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 77;
    if (uid != 0) {
        // Root in a user namespace of its own, as a user without rights may be.
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    const std::string options = "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work;
    if (mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) != 0) return 77;

    const fs::path file = merged + "/slot.st0";
    const fs::path copy = upper + "/slot.st0";
    const auto loaded = loadState(file);
    if (!loaded.ok()) return 1;
    Snapshot other = loaded.value();
    other.values[kLives] ^= 1;  // as if the file had changed since
    const auto cancelled = saveValues(file, Values{1, 2, 3, 4, 5}, other);
    if (!cancelled.ok() || cancelled.value().drift != Drift::modified) return 2;
    if (fs::exists(copy)) return 3;
    const auto saved = saveValues(file, Values{1, 2, 3, 4, 5}, loaded.value());
    if (!saved.ok() || saved.value().drift != Drift::none) return 4;
    if (!fs::exists(copy)) return 5;
    return 0;
}

}  // namespace

// On overlayfs, opening a file for writing copies it up into the upper layer:
// from then on the lower file's changes no longer show through. Save looks
// at the file before it decides to write, and only then opens it for writing.
TEST_CASE("a Cancel leaves an overlay alone") {
    TempDir dir;
    for (const char* folder : {"lower", "upper", "work", "merged"})
        fs::create_directories(dir / folder);
    const Bytes state = makeState(9000, Values{12, 5, 0, 128, 64});
    REQUIRE(writeFile(dir / "lower/slot.st0", state));
    const pid_t child = fork();
    if (child == 0) _exit(overlayCheck(dir.path().string()));
    int status = 0;
    REQUIRE(waitpid(child, &status, 0) == child);
    REQUIRE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        MESSAGE("skipped: no overlay file system can be mounted here");
        return;
    }
    CHECK(WEXITSTATUS(status) == 0);
    CHECK(readFile(dir / "lower/slot.st0") == state);  // the lower layer is never written
}

TEST_CASE("error numbers") {
    const std::pair<int, int> rows[] =
        {
            {ENOENT, 53},  {ENOTDIR, 53}, {EACCES, 70},       {EPERM, 70}, {EROFS, 70},
            {ETXTBSY, 70}, {ENOSPC, 61},  {EDQUOT, 61},       {EFBIG, 61}, {EISDIR, 75},
            {ENXIO, 75},   {ENODEV, 75},  {ENAMETOOLONG, 53}, {ELOOP, 75}, {EILSEQ, 75},
            {EIO, 57},     {EAGAIN, 70},  // a lease held by another process
            {EBADMSG, 57},
        };
    for (const auto& [err, number] : rows) {
        INFO(std::strerror(err));
        const Error error = errorFromErrno(err);
        CHECK(error.number == number);
        CHECK(error.text.starts_with(std::strerror(err)));
    }
}

TEST_CASE("interrupted calls are tried again") {
    struct Row {
        const char* call;
        std::size_t size;  // a short file is grown by the first pwrite
    };
    const Row rows[] = {{"lstat", 8290}, {"stat", 8290},  {"open", 8290},
                        {"pread", 8290}, {"fsync", 8290}, {"pwrite", 8290} /* growing the file */,
                        {"pwrite", 9000} /* a field */};
    for (const Row& row : rows) {
        INFO(row.call, " on ", row.size, " bytes");
        TempDir dir;
        int interruptions = 0;
        // The chosen call is interrupted twice before it goes through.
        const auto interrupted = [&](const char* name) {
            if (std::strcmp(row.call, name) != 0 || interruptions == 2) return false;
            ++interruptions;
            errno = EINTR;
            return true;
        };
        const PosixCalls& real = PosixCalls::system();
        PosixCalls calls = real;
        calls.lstat = [&](const char* p, struct stat* info) {
            return interrupted("lstat") ? -1 : real.lstat(p, info);
        };
        calls.stat = [&](const char* p, struct stat* info) {
            return interrupted("stat") ? -1 : real.stat(p, info);
        };
        calls.open = [&](const char* p, int flags) {
            return interrupted("open") ? -1 : real.open(p, flags);
        };
        calls.pread = [&](int fd, void* buffer, std::size_t count, off_t offset) {
            return interrupted("pread") ? ssize_t(-1) : real.pread(fd, buffer, count, offset);
        };
        calls.pwrite = [&](int fd, const void* buffer, std::size_t count, off_t offset) {
            return interrupted("pwrite") ? ssize_t(-1) : real.pwrite(fd, buffer, count, offset);
        };
        calls.fsync = [&](int fd) { return interrupted("fsync") ? -1 : real.fsync(fd); };
        const FileOps ops = posixFileOps(calls);

        // Through a link, so that the path is looked at with lstat and stat.
        const fs::path target = dir / "interrupted.st0";
        const fs::path file = dir / "interrupted-link.st0";
        REQUIRE(writeFile(target, makeState(row.size, Values{12, 5, 0, 0, 0})));
        fs::create_symlink(target, file);
        const auto loaded = loadState(file, ops);
        REQUIRE_MESSAGE(loaded.ok(), (loaded.ok() ? std::string() : loaded.error().text));
        CHECK(loaded.value().values == Values{12, 5, 0, 0, 0});
        const auto saved = saveValues(file, Values{1, 2, 3, 4, 5}, loaded.value(), ops);
        REQUIRE_MESSAGE(saved.ok(), (saved.ok() ? std::string() : saved.error().text));
        CHECK(interruptions == 2);
        CHECK(loadState(file).value().values == Values{1, 2, 3, 4, 5});
    }
}

TEST_CASE("an interrupted close is not tried again") {
    // Linux releases the descriptor even then; closing it again could close
    // a descriptor that another thread has just been given.
    TempDir dir;
    int closes = 0;
    PosixCalls calls = PosixCalls::system();
    calls.close = [&](int fd) {
        ++closes;
        ::close(fd);
        errno = EINTR;
        return -1;
    };
    REQUIRE(writeFile(dir / "close.st0", makeState(9000, Values{})));
    CHECK(!loadState(dir / "close.st0", posixFileOps(calls)).ok());
    CHECK(closes == 1);
}

TEST_CASE("the flags of each open") {
    TempDir dir;
    std::vector<int> flags;
    PosixCalls calls = PosixCalls::system();
    calls.open = [&](const char* p, int f) {
        flags.push_back(f);
        return ::open(p, f);
    };
    const FileOps ops = posixFileOps(calls);
    const fs::path file = dir / "flags.st0";
    REQUIRE(writeFile(file, makeState(9000, Values{})));
    const auto loaded = loadState(file, ops);
    REQUIRE(loaded.ok());
    CHECK(saveValues(file, Values{}, loaded.value(), ops).ok());
    CHECK(!saveValues(dir / "missing.st0", Values{}, {}, ops).ok());

    // Load; Save: its comparison, its writing, and its look at the file once
    // closed. The Save of a missing file fails at the look before the open.
    CHECK(flags == std::vector<int>{O_RDONLY | kAlways, O_RDONLY | kAlways, O_WRONLY | kAlways,
                                    O_RDONLY | kAlways});
    for (int f : flags) CHECK((f & kNever) == 0);
    CHECK(!fs::exists(dir / "missing.st0"));
}

TEST_CASE("a short write is an error") {
    TempDir dir;
    PosixCalls calls = PosixCalls::system();
    calls.pwrite = [](int, const void*, std::size_t, off_t) { return ssize_t(0); };
    REQUIRE(writeFile(dir / "short.st0", makeState(9000, Values{})));
    const auto saved =
        saveValues(dir / "short.st0", Values{1, 2, 3, 4, 5}, {}, posixFileOps(calls));
    REQUIRE(!saved.ok());
    CHECK(saved.error().number == kErrDeviceIo);
}

TEST_CASE("only regular files") {
    const std::string device = "It is not a regular file but a character device";
    const std::string pipe = "It is not a regular file but a pipe";
    struct Row {
        const char* target;  // "fifo" and "link" are made here
        bool late;           // it becomes so after the path was looked at
        std::string text;
        std::string saveText;  // where Save's differs
    };
    const Row rows[] = {
        {"/dev/null", false, device, device},
        {"/dev/zero", false, device, device},
        {"/dev/full", false, device, device},
        // Opening a pipe would let a writer waiting on it go ahead, its data lost.
        {"fifo", false, pipe, pipe},
        {"link", false, pipe, pipe},  // a link to a fifo
        // Then the open handle tells, and opening never waits for a writer.
        // Open for writing only, a pipe without a reader does not open at all.
        {"fifo", true, pipe, "No such device or address"},
        {"/dev/zero", true, device, device},
    };
    for (const Row& row : rows) {
        INFO(row.target, (row.late ? ", put in after the look" : ""));
        TempDir dir;
        fs::path target = row.target;
        if (target == "fifo" || target == "link") {
            const fs::path fifo = dir / "save.st0";
            REQUIRE(::mkfifo(fifo.c_str(), 0600) == 0);
            target = fifo;
            if (std::string(row.target) == "link") {
                target = dir / "link.st0";
                fs::create_symlink(fifo, target);
            }
        }
        PosixCalls calls = PosixCalls::system();
        const fs::path regular = dir / "regular.st0";
        REQUIRE(writeFile(regular, makeState(9000, Values{})));
        if (row.late) {
            calls.stat = calls.lstat = [&](const char*, struct stat* info) {
                return ::stat(regular.c_str(), info);
            };
        }
        int opens = 0;
        calls.open = [&](const char* p, int flags) {
            ++opens;
            return ::open(p, flags);
        };
        int writes = 0;
        calls.pwrite = [&](int, const void*, std::size_t, off_t) {
            ++writes;
            return ssize_t(-1);
        };
        const FileOps ops = posixFileOps(calls);

        const auto loaded = loadState(target, ops);
        REQUIRE(!loaded.ok());
        CHECK(loaded.error().number == kErrPathFileAccess);
        CHECK(loaded.error().text == row.text);
        const auto saved = saveValues(target, Values{1, 2, 3, 4, 5}, {}, ops);
        REQUIRE(!saved.ok());
        CHECK(saved.error().number == kErrPathFileAccess);
        CHECK(saved.error().text == row.saveText);
        CHECK(writes == 0);
        CHECK(opens == (row.late ? 2 : 0));
    }
}

TEST_CASE("links are followed") {
    TempDir dir;
    const fs::path file = dir / "target.st0";
    const fs::path link = dir / "link-to-target.st0";
    REQUIRE(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    fs::create_symlink(file, link);
    const auto loaded = loadState(link);
    REQUIRE(loaded.ok());
    CHECK(loaded.value().values == Values{12, 5, 0, 128, 64});
    CHECK(loaded.value().stamp.symbolicLink);
    CHECK(!loadState(file).value().stamp.symbolicLink);
    const auto saved = saveValues(link, Values{1, 2, 3, 4, 5}, loaded.value());
    REQUIRE((saved.ok() && saved.value().drift == Drift::none));
    CHECK(readFile(file) == makeState(9000, Values{1, 2, 3, 4, 5}));
    CHECK(fs::read_symlink(link) == file);
}

// A file under another number is the same file only where the file system
// makes its numbers up, another where it keeps them, and may be either where
// it does not tell; fstatfs, the mount table and udev tell which.
TEST_CASE("file systems that make numbers up") {
    const long fuse = 0x65735546;
    const long cifs = long(0xFF534D42);
    const Numbering madeUp = Numbering::madeUp, kept = Numbering::kept,
                    unknown = Numbering::unknown;
    struct Row {
        const char* name;
        long type;          // what fstatfs reports as f_type
        std::string mount;  // its type and options in the mount table; empty: none
        std::string udev;   // what udev found on its block device; empty: no notes
        Numbering numbering;
    };
    const Row rows[] = {
        {"FAT", 0x4d44, "vfat rw", "", madeUp},
        {"exFAT", 0x2011BAB0, "exfat rw", "", madeUp},
        {"exfat-fuse", fuse, "fuseblk rw", "exfat", madeUp},
        {"FAT on a block device through FUSE", fuse, "fuseblk rw", "vfat", madeUp},
        {"fusefat", fuse, "fuse.fusefat rw", "", madeUp},
        {"sshfs", fuse, "fuse.sshfs rw", "", madeUp},
        {"FUSE naming what it mounts", fuse, "fuseblk.exfat rw", "", madeUp},
        // Real numbers, stable across cache drops: a new number is another file.
        {"ntfs-3g (NTFS USB disks)", fuse, "fuseblk rw", "ntfs", kept},
        // Neither the mount table nor udev tells: exfat-fuse and ntfs-3g where
        // no udev runs, bindfs, and FUSE file systems the editor does not know.
        {"a block device udev does not know", fuse, "fuseblk rw", "", unknown},
        {"bindfs", fuse, "fuse rw", "", unknown},
        {"another FUSE file system", fuse, "fuse.rclone rw", "", unknown},
        {"FUSE without a mount table", fuse, "", "", unknown},
        {"Windows share, numbers from the server", cifs, "cifs rw,serverino", "", kept},
        {"Windows share, numbers made here", cifs, "cifs rw,noserverino", "", madeUp},
        {"SMB3 share, numbers made here", long(0xFE534D42), "smb3 rw,noserverino", "", madeUp},
        {"ext4", 0xEF53, "ext4 rw", "", kept},
        {"tmpfs", 0x01021994, "tmpfs rw", "", kept},
        {"btrfs", long(0x9123683E), "btrfs rw", "", kept},
        {"NTFS (ntfs3)", 0x7366746E, "ntfs3 rw", "", kept},
        {"NFS", 0x6969, "nfs4 rw", "", kept},
    };
    for (const Row& row : rows) {
        INFO(row.name);
        TempDir dir;
        const fs::path file = dir / "stick.st0";
        REQUIRE(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
        struct stat real {};
        REQUIRE(::stat(file.c_str(), &real) == 0);
        const auto number = [](unsigned major, unsigned minor) {
            return std::to_string(major) + ":" + std::to_string(minor);
        };
        const std::string device = number(major(real.st_dev), minor(real.st_dev));

        PosixCalls calls = PosixCalls::system();
        calls.fstatfs = [type = row.type](int fd, struct statfs* info) {
            const int result = ::fstatfs(fd, info);
            info->f_type = type;
            return result;
        };
        // The mount table lists other file systems around this one, on other devices.
        const std::string mountType = row.mount.substr(0, row.mount.find(' '));
        const std::string mountOptions = row.mount.substr(row.mount.find(' ') + 1);
        const std::string table = "21 27 0:20 / /proc rw,relatime - proc proc rw\n40 27 " +
                                  number(major(real.st_dev) + 1, minor(real.st_dev)) +
                                  " / /media/other rw - fuse.sshfs me@host: rw\n41 27 " + device +
                                  " / /media/stick rw,nosuid shared:9 - " + mountType +
                                  " /dev/sdb1 " + mountOptions + "\n";
        calls.readText = [&](const char* at) -> std::optional<std::string> {
            const std::string name = at;
            if (name == "/proc/self/mountinfo" && !row.mount.empty()) return table;
            if (name == "/run/udev/data/b" + device && !row.udev.empty()) {
                return "S:disk/by-uuid/1234\nE:ID_FS_USAGE=filesystem\nE:ID_FS_TYPE=" + row.udev +
                       "\nE:ID_FS_VERSION=1.0\n";
            }
            return std::nullopt;
        };
        const int renumber = 1000;  // added to the inode number Save sees
        int seen = 0;
        calls.fstat = [&](int fd, struct stat* info) {
            const int result = ::fstat(fd, info);
            info->st_ino += ino_t(renumber * seen++);
            return result;
        };
        const FileOps ops = posixFileOps(calls);
        const auto loaded = loadState(file, ops);
        REQUIRE(loaded.ok());
        CHECK(loaded.value().stamp.numbering == row.numbering);

        const auto saved = saveValues(file, Values{1, 2, 3, 4, 5}, loaded.value(), ops);
        REQUIRE(saved.ok());
        const bool made = row.numbering == Numbering::madeUp;
        CHECK(saved.value().drift == (made                                  ? Drift::none
                                      : row.numbering == Numbering::unknown ? Drift::renumbered
                                                                            : Drift::replaced));
        CHECK(readFile(file) ==
              makeState(9000, made ? Values{1, 2, 3, 4, 5} : Values{12, 5, 0, 128, 64}));

        calls.fstatfs = [](int, struct statfs*) {
            errno = EIO;
            return -1;
        };
        const auto failed = loadState(file, posixFileOps(calls));
        REQUIRE(!failed.ok());
        CHECK(failed.error().number == kErrDeviceIo);
    }
}

// Which volume the file is on, as the system tells it at Load and at Save: a
// disk image mounted again elsewhere is the same file system, another stick
// mounted at the same place is another, by the file system's own identity,
// udev's serial of a FAT or exFAT volume, its block device, or what was
// mounted there.
TEST_CASE("another volume at the same place") {
    const long fat = 0x4d44, ext4 = 0xEF53, fuse = 0x65735546;
    struct Look {
        dev_t device;       // st_dev of the file
        ino_t number;       // added to the real inode number
        int fsid;           // f_fsid's first half; 0: none
        std::string mount;  // type and source in the mount table
        std::string serial; // udev's ID_FS_UUID of the block device; empty: no note
    };
    struct Row {
        const char* name;
        long type;  // f_type
        Look load, save;
        Drift drift;
    };
    const dev_t loop0 = makedev(7, 0), loop1 = makedev(7, 1), fuse0 = makedev(0, 58);
    const Row rows[] = {
        {"ext4 mounted again from another device", ext4, {loop0, 0, 11, "ext4 /dev/loop0", ""},
         {loop1, 0, 11, "ext4 /dev/loop1", ""}, Drift::none},
        {"another ext4 disk at the same device, the same number", ext4,
         {loop0, 0, 11, "ext4 /dev/loop0", ""}, {loop0, 0, 12, "ext4 /dev/loop0", ""},
         Drift::replaced},
        {"FAT, renumbered", fat, {loop0, 0, 0, "vfat /dev/loop0", "3A5F-0C21"},
         {loop0, 9, 0, "vfat /dev/loop0", "3A5F-0C21"}, Drift::none},
        {"FAT, the same stick at another device", fat,
         {loop0, 0, 0, "vfat /dev/loop0", "3A5F-0C21"},
         {loop1, 9, 0, "vfat /dev/loop1", "3A5F-0C21"}, Drift::none},
        {"FAT, another stick at the same device, the same number", fat,
         {loop0, 0, 0, "vfat /dev/loop0", "3A5F-0C21"},
         {loop0, 0, 0, "vfat /dev/loop0", "77B1-9E02"}, Drift::replaced},
        {"FAT without udev, another device", fat, {loop0, 0, 0, "vfat /dev/loop0", ""},
         {loop1, 9, 0, "vfat /dev/loop1", ""}, Drift::replaced},
        {"exfat-fuse, another stick", fuse, {loop0, 0, 0, "fuseblk /dev/loop0", "3A5F-0C21"},
         {loop1, 9, 0, "fuseblk /dev/loop1", "77B1-9E02"}, Drift::replaced},
        {"fusefat, another stick", fuse, {fuse0, 0, 0, "fuse.fusefat /dev/loop0", ""},
         {fuse0, 9, 0, "fuse.fusefat /dev/loop1", ""}, Drift::replaced},
        {"fusefat, renumbered", fuse, {fuse0, 0, 0, "fuse.fusefat /dev/loop0", "3A5F-0C21"},
         {fuse0, 9, 0, "fuse.fusefat /dev/loop0", "3A5F-0C21"}, Drift::none},
        {"sshfs, another server", fuse, {fuse0, 0, 0, "fuse.sshfs me@one:/games", ""},
         {fuse0, 9, 0, "fuse.sshfs me@two:/games", ""}, Drift::replaced},
        {"fusefat, nothing but its own name in the mount table", fuse,
         {fuse0, 0, 0, "fuse.fusefat fusefat", ""}, {fuse0, 9, 0, "fuse.fusefat fusefat", ""},
         Drift::renumbered},
        {"fusefat, nothing but its own name, the same number", fuse,
         {fuse0, 0, 0, "fuse.fusefat fusefat", ""}, {fuse0, 0, 0, "fuse.fusefat fusefat", ""},
         Drift::none},
        {"fusefat, no mount table at Save", fuse,
         {fuse0, 0, 0, "fuse.fusefat /dev/loop0", ""}, {fuse0, 9, 0, "", ""}, Drift::renumbered},
    };
    for (const Row& row : rows) {
        INFO(row.name);
        TempDir dir;
        const fs::path file = dir / "stick.st0";
        REQUIRE(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
        const Look* look = &row.load;
        const auto number = [](dev_t device) {
            return std::to_string(major(device)) + ":" + std::to_string(minor(device));
        };
        PosixCalls calls = PosixCalls::system();
        calls.fstat = [&](int fd, struct stat* info) {
            const int result = ::fstat(fd, info);
            info->st_dev = look->device;
            info->st_ino += look->number;
            return result;
        };
        calls.fstatfs = [&](int fd, struct statfs* info) {
            const int result = ::fstatfs(fd, info);
            info->f_type = row.type;
            std::memset(&info->f_fsid, 0, sizeof info->f_fsid);
            std::memcpy(&info->f_fsid, &look->fsid, sizeof look->fsid);
            return result;
        };
        // The loop devices a FUSE mount names as its source.
        calls.stat = [&](const char* path, struct stat* info) {
            const std::string name = path;
            if (!name.starts_with("/dev/loop")) return ::stat(path, info);
            *info = {};
            info->st_mode = S_IFBLK | 0660;
            info->st_rdev = makedev(7, unsigned(std::stoi(name.substr(9))));
            return 0;
        };
        calls.readText = [&](const char* at) -> std::optional<std::string> {
            const std::string name = at;
            if (name == "/proc/self/mountinfo" && !look->mount.empty()) {
                return "41 27 " + number(look->device) + " / /media/stick rw - " + look->mount +
                       " rw\n";
            }
            const std::string source = look->mount.substr(look->mount.find(' ') + 1);
            const std::string loop = "/dev/loop";
            const dev_t block = major(look->device) != 0 ? look->device
                                : source.starts_with(loop)
                                    ? makedev(7, unsigned(std::stoi(source.substr(loop.size()))))
                                    : dev_t(0);
            if (name == "/run/udev/data/b" + number(block) && !look->serial.empty()) {
                return "E:ID_FS_TYPE=" + std::string(row.type == fuse ? "exfat" : "vfat") +
                       "\nE:ID_FS_UUID=" + look->serial + "\n";
            }
            return std::nullopt;
        };
        const FileOps ops = posixFileOps(calls);
        const auto loaded = loadState(file, ops);
        REQUIRE(loaded.ok());
        look = &row.save;
        const auto saved = saveValues(file, Values{1, 2, 3, 4, 5}, loaded.value(), ops);
        REQUIRE(saved.ok());
        CHECK(saved.value().drift == row.drift);
        CHECK(readFile(file) == makeState(9000, row.drift == Drift::none
                                                    ? Values{1, 2, 3, 4, 5}
                                                    : Values{12, 5, 0, 128, 64}));
    }
}

// A path through a symbolic link is judged by the file it leads to: a link
// made to lead elsewhere while the file was loaded leads to another file, and
// Write Anyway asks again when it is made to lead elsewhere once more.
TEST_CASE("links judged by where they lead") {
    struct Row {
        bool madeUp;       // the file system makes its numbers up
        const char* link;  // what the link in the path is made to lead to
        bool proc;         // the system names the file opened
        Drift drift;
    };
    std::vector<Row> rows;
    for (const bool madeUp : {false, true}) {
        rows.push_back({madeUp, "backup", true, Drift::replaced});  // made with cp -p
        rows.push_back({madeUp, "backup folder", true, Drift::replaced});
        rows.push_back({madeUp, "back", true, Drift::none});  // elsewhere and back
    }
    // Another name of the same file: Save asks, whatever the numbers say.
    rows.push_back({false, "hard link", true, Drift::replaced});
    // Without /proc the numbers alone tell.
    rows.push_back({false, "backup", false, Drift::replaced});
    rows.push_back({true, "back", false, Drift::none});
    for (const Row& row : rows) {
        INFO((row.madeUp ? "numbers made up: " : "real numbers: "), row.link,
             (row.proc ? "" : ", no /proc"));
        TempDir dir;
        const fs::path root = dir.path();
        fs::create_directories(root / "real");
        fs::create_directories(root / "copy");
        const Bytes state = makeState(9000, Values{12, 5, 0, 128, 64});
        const auto make = [&](const fs::path& file) {
            REQUIRE(writeFile(file, state));
            fs::last_write_time(file, fs::file_time_type(std::chrono::seconds(1'700'000'000)));
        };
        make(root / "real" / "s.st0");
        make(root / "copy" / "s.st0");  // a backup made with cp -p
        make(root / "copy" / "t.st0");
        fs::create_directory_symlink("real", root / "saves");
        fs::create_symlink("saves/s.st0", root / "slot.st0");

        PosixCalls calls = PosixCalls::system();
        int seen = 0;
        calls.fstat = [&](int fd, struct stat* info) {
            const int result = ::fstat(fd, info);
            if (row.madeUp)
                info->st_ino += ino_t(1000 * seen++);  // as once the cache let the file go
            return result;
        };
        calls.fstatfs = [&](int fd, struct statfs* info) {
            const int result = ::fstatfs(fd, info);
            if (row.madeUp) info->f_type = 0x4d44;  // FAT
            return result;
        };
        if (!row.proc) {
            calls.readlink = [](const char*, char*, std::size_t) {
                errno = ENOENT;
                return ssize_t(-1);
            };
        }
        const FileOps ops = posixFileOps(calls);
        const fs::path slot = root / "slot.st0";
        const auto loaded = loadState(slot, ops);
        REQUIRE(loaded.ok());
        CHECK(loaded.value().stamp.target.empty() == !row.proc);

        const auto repoint = [&](const fs::path& at, const fs::path& to) {
            fs::remove(at);
            if (to.filename() == "copy" || to.filename() == "real") {
                fs::create_directory_symlink(to, at);
            } else {
                fs::create_symlink(to, at);
            }
        };
        const std::string link = row.link;
        if (link == "backup") {
            repoint(slot, "copy/s.st0");
        } else if (link == "backup folder") {
            repoint(root / "saves", "copy");
        } else if (link == "back") {
            repoint(slot, "copy/s.st0");
            repoint(slot, "saves/s.st0");
        } else if (link == "hard link") {
            fs::create_hard_link(root / "real" / "s.st0", root / "real" / "h.st0");
            repoint(slot, "real/h.st0");
        }

        const auto saved = saveValues(slot, Values{1, 2, 3, 4, 5}, loaded.value(), ops);
        REQUIRE(saved.ok());
        CHECK(saved.value().drift == row.drift);
        const Bytes written = makeState(9000, Values{1, 2, 3, 4, 5});
        CHECK(readFile(root / "copy" / "s.st0") == state);
        CHECK(readFile(root / "real" / "s.st0") == (row.drift == Drift::none ? written : state));
        if (row.drift == Drift::none) continue;

        // Write Anyway, after the link was made to lead elsewhere once more.
        repoint(slot, "copy/t.st0");
        const auto again = saveValues(slot, Values{1, 2, 3, 4, 5}, saved.value().snapshot, ops);
        REQUIRE(again.ok());
        CHECK(again.value().drift == Drift::replaced);
        for (const char* name : {"s.st0", "t.st0"}) CHECK(readFile(root / "copy" / name) == state);
        CHECK(readFile(root / "real" / "s.st0") == state);
    }
}

// A rewrite within the same second, its time of last write put back to the
// second, still shows.
TEST_CASE("the time of last write to the nanosecond") {
    TempDir dir;
    const fs::path file = dir / "time.st0";
    REQUIRE(writeFile(file, makeState(9000, Values{})));
    const struct timespec at[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'789}};
    REQUIRE(::utimensat(AT_FDCWD, file.c_str(), at, 0) == 0);
    const auto loaded = loadState(file);
    REQUIRE(loaded.ok());
    CHECK(loaded.value().stamp.modified == std::int64_t(1'700'000'000'123'456'789));

    const struct timespec second[2] = {{0, UTIME_OMIT}, {1'700'000'000, 0}};
    REQUIRE(::utimensat(AT_FDCWD, file.c_str(), second, 0) == 0);
    const auto saved = saveValues(file, Values{1, 2, 3, 4, 5}, loaded.value());
    REQUIRE(saved.ok());
    CHECK(saved.value().drift == Drift::modified);
}

TEST_CASE("growing never shortens") {
    // Another program grows the file after Save has looked at its size: the
    // size Save saw is the one it grows from.
    TempDir dir;
    PosixCalls calls = PosixCalls::system();
    calls.fstat = [](int fd, struct stat* info) {
        const int result = ::fstat(fd, info);
        info->st_size = 100;
        return result;
    };
    const fs::path file = dir / "grown.st0";
    REQUIRE(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    REQUIRE(saveValues(file, Values{1, 2, 3, 4, 5}, {}, posixFileOps(calls)).ok());
    CHECK(readFile(file) == makeState(9000, Values{1, 2, 3, 4, 5}));
}

TEST_CASE("a file-size limit") {
    struct Row {
        const char* name;
        std::size_t size;
        int limit;
        bool saves;
    };
    const Row rows[] = {
        {"limit before the fields", 9000, 8000, false},
        {"limit among the fields", 9000, 8290, false},
        {"limit at the last field", 9000, 8303, false},
        {"limit just past the fields", 9000, 8304, true},
        {"short file, limit among the fields", 100, 8290, false},
    };
    for (const Row& row : rows) {
        INFO(row.name);
        TempDir dir;
        PosixCalls calls = PosixCalls::system();
        calls.getrlimit = [limit = row.limit](int resource, struct rlimit* value) {
            if (resource != RLIMIT_FSIZE) return ::getrlimit(resource, value);
            value->rlim_cur = rlim_t(limit);
            value->rlim_max = RLIM_INFINITY;
            return 0;
        };
        const fs::path file = dir / "limited.st0";
        const Bytes before = makeState(row.size, Values{12, 5, 0, 128, 64});
        REQUIRE(writeFile(file, before));
        const auto saved = saveValues(file, Values{1, 2, 3, 4, 5}, {}, posixFileOps(calls));
        REQUIRE(saved.ok() == row.saves);
        if (row.saves) continue;
        CHECK(saved.error().number == kErrDiskFull);
        CHECK(saved.error().text.starts_with("File too large"));
        CHECK(readFile(file) == before);
    }
}
