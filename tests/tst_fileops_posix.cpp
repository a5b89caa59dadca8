// The POSIX file layer: how system calls and their failures become the
// core's operations and numbered errors, and which files it refuses.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "fileops_posix.h"
#include "fixtures.h"
#include "statefile.h"

using namespace quorvane;
using fixtures::local;
using fixtures::makeState;
using fixtures::readFile;
using fixtures::writeFile;

Q_DECLARE_METATYPE(quorvane::Drift)
Q_DECLARE_METATYPE(quorvane::Numbering)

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

    const std::filesystem::path file = merged + "/slot.st0";
    const std::filesystem::path copy = upper + "/slot.st0";
    const auto loaded = loadState(file);
    if (!loaded.ok()) return 1;
    Snapshot other = loaded.value();
    other.values[kLives] ^= 1;  // as if the file had changed since
    const auto cancelled = saveValues(file, Values{1, 2, 3, 4, 5}, other);
    if (!cancelled.ok() || cancelled.value().drift != Drift::modified) return 2;
    if (std::filesystem::exists(copy)) return 3;
    const auto saved = saveValues(file, Values{1, 2, 3, 4, 5}, loaded.value());
    if (!saved.ok() || saved.value().drift != Drift::none) return 4;
    if (!std::filesystem::exists(copy)) return 5;
    return 0;
}

}  // namespace

class TestFileOpsPosix : public QObject {
    Q_OBJECT

private slots:
    void errorNumbers_data();
    void errorNumbers();
    void interruptedCallsAreRetried_data();
    void interruptedCallsAreRetried();
    void interruptedCloseIsNotRetried();
    void openFlags();
    void shortWriteIsAnError();
    void onlyRegularFiles_data();
    void onlyRegularFiles();
    void linksAreFollowed();
    void fileSystemsThatMakeNumbersUp_data();
    void fileSystemsThatMakeNumbersUp();
    void linksJudgedByWhereTheyLead_data();
    void linksJudgedByWhereTheyLead();
    void writeTimeToTheNanosecond();
    void growingNeverShortens();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void cancelLeavesAnOverlayAlone();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

// On overlayfs, opening a file for writing copies it up into the upper layer:
// from then on the lower file's changes no longer show through. Save looks
// at the file before it decides to write, and only then opens it for writing.
void TestFileOpsPosix::cancelLeavesAnOverlayAlone() {
    for (const char* folder : {"lower", "upper", "work", "merged"}) {
        QVERIFY(QDir(dir_.path()).mkpath(folder));
    }
    QVERIFY(writeFile(path("lower/slot.st0"), makeState(9000, Values{12, 5, 0, 128, 64})));
    const pid_t child = fork();
    if (child == 0) _exit(overlayCheck(QFile::encodeName(dir_.path()).toStdString()));
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) QSKIP("no overlay file system can be mounted here");
    QCOMPARE(WEXITSTATUS(status), 0);
    // The lower layer is never written.
    QCOMPARE(readFile(path("lower/slot.st0")), makeState(9000, Values{12, 5, 0, 128, 64}));
}

void TestFileOpsPosix::errorNumbers_data() {
    QTest::addColumn<int>("err");
    QTest::addColumn<int>("number");
    QTest::newRow("ENOENT") << ENOENT << 53;
    QTest::newRow("ENOTDIR") << ENOTDIR << 53;
    QTest::newRow("EACCES") << EACCES << 70;
    QTest::newRow("EPERM") << EPERM << 70;
    QTest::newRow("EROFS") << EROFS << 70;
    QTest::newRow("ETXTBSY") << ETXTBSY << 70;
    QTest::newRow("ENOSPC") << ENOSPC << 61;
    QTest::newRow("EDQUOT") << EDQUOT << 61;
    QTest::newRow("EFBIG") << EFBIG << 61;
    QTest::newRow("EISDIR") << EISDIR << 75;
    QTest::newRow("ENXIO") << ENXIO << 75;
    QTest::newRow("ENODEV") << ENODEV << 75;
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << 53;
    QTest::newRow("ELOOP") << ELOOP << 75;
    QTest::newRow("EILSEQ") << EILSEQ << 75;
    QTest::newRow("EIO") << EIO << 57;
    QTest::newRow("EAGAIN: a lease held by another process") << EAGAIN << 70;
    QTest::newRow("EBADMSG") << EBADMSG << 57;
}

void TestFileOpsPosix::errorNumbers() {
    QFETCH(int, err);
    QFETCH(int, number);
    const Error error = errorFromErrno(err);
    QCOMPARE(error.number, number);
    QVERIFY(error.text.starts_with(std::strerror(err)));
}

void TestFileOpsPosix::interruptedCallsAreRetried_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<qsizetype>("size");  // a short file is grown by the first pwrite
    for (const char* call : {"lstat", "stat", "open", "pread", "fsync"}) {
        QTest::newRow(call) << QString::fromLatin1(call) << qsizetype(8290);
    }
    QTest::newRow("pwrite growing the file") << "pwrite" << qsizetype(8290);
    QTest::newRow("pwrite of a field") << "pwrite" << qsizetype(9000);
}

void TestFileOpsPosix::interruptedCallsAreRetried() {
    QFETCH(QString, call);
    QFETCH(qsizetype, size);
    int interruptions = 0;
    // The chosen call is interrupted twice before it goes through.
    const auto interrupted = [&](const char* name) {
        if (call != QLatin1String(name) || interruptions == 2) return false;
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
    const QString target = path(QStringLiteral("interrupted.st0"));
    const QString file = path(QStringLiteral("interrupted-link.st0"));
    QVERIFY(writeFile(target, makeState(size, Values{12, 5, 0, 0, 0})));
    QFile::remove(file);
    QVERIFY(QFile::link(target, file));
    const auto loaded = loadState(local(file), ops);
    QVERIFY2(loaded.ok(), loaded.ok() ? "" : loaded.error().text.c_str());
    QCOMPARE(loaded.value().values, (Values{12, 5, 0, 0, 0}));
    const auto saved = saveValues(local(file), Values{1, 2, 3, 4, 5}, loaded.value(), ops);
    QVERIFY2(saved.ok(), saved.ok() ? "" : saved.error().text.c_str());
    QCOMPARE(interruptions, 2);
    QCOMPARE(loadState(local(file)).value().values, (Values{1, 2, 3, 4, 5}));
}

void TestFileOpsPosix::interruptedCloseIsNotRetried() {
    // Linux releases the descriptor even then; closing it again could close
    // a descriptor that another thread has just been given.
    int closes = 0;
    PosixCalls calls = PosixCalls::system();
    calls.close = [&](int fd) {
        ++closes;
        ::close(fd);
        errno = EINTR;
        return -1;
    };
    const QString file = path(QStringLiteral("close.st0"));
    QVERIFY(writeFile(file, makeState(9000, Values{})));
    const auto loaded = loadState(local(file), posixFileOps(calls));
    QVERIFY(!loaded.ok());
    QCOMPARE(closes, 1);
}

void TestFileOpsPosix::openFlags() {
    QList<int> flags;
    PosixCalls calls = PosixCalls::system();
    calls.open = [&](const char* p, int f) {
        flags.append(f);
        return ::open(p, f);
    };
    const FileOps ops = posixFileOps(calls);
    const QString file = path(QStringLiteral("flags.st0"));
    QVERIFY(writeFile(file, makeState(9000, Values{})));
    const auto loaded = loadState(local(file), ops);
    QVERIFY(loaded.ok());
    QVERIFY(saveValues(local(file), Values{}, loaded.value(), ops).ok());
    QVERIFY(!saveValues(local(path(QStringLiteral("missing.st0"))), Values{}, {}, ops).ok());

    // Load; Save: its comparison, its writing, and its look at the file once
    // closed. The Save of a missing file fails at the look before the open.
    QCOMPARE(flags, (QList<int>{O_RDONLY | kAlways, O_RDONLY | kAlways, O_WRONLY | kAlways,
                                O_RDONLY | kAlways}));
    for (int f : flags) QCOMPARE(f & kNever, 0);
    QVERIFY(!QFile::exists(path(QStringLiteral("missing.st0"))));
}

void TestFileOpsPosix::shortWriteIsAnError() {
    PosixCalls calls = PosixCalls::system();
    calls.pwrite = [](int, const void*, std::size_t, off_t) { return ssize_t(0); };
    const QString file = path(QStringLiteral("short.st0"));
    QVERIFY(writeFile(file, makeState(9000, Values{})));
    const auto saved = saveValues(local(file), Values{1, 2, 3, 4, 5}, {}, posixFileOps(calls));
    QVERIFY(!saved.ok());
    QCOMPARE(saved.error().number, kErrDeviceIo);
}

void TestFileOpsPosix::onlyRegularFiles_data() {
    QTest::addColumn<QString>("target");  // "fifo" and "link" are made here
    QTest::addColumn<bool>("late");       // it becomes so after the path was looked at
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("saveText");  // where Save's differs
    const QString device = "It is not a regular file but a character device";
    const QString pipe = "It is not a regular file but a pipe";
    QTest::newRow("/dev/null") << "/dev/null" << false << device << device;
    QTest::newRow("/dev/zero") << "/dev/zero" << false << device << device;
    QTest::newRow("/dev/full") << "/dev/full" << false << device << device;
    // Opening a pipe would let a writer waiting on it go ahead, its data lost.
    QTest::newRow("fifo") << "fifo" << false << pipe << pipe;
    QTest::newRow("link to a fifo") << "link" << false << pipe << pipe;
    // Then the open handle tells, and opening never waits for a writer. Open
    // for writing only, a pipe without a reader does not open at all.
    QTest::newRow("fifo put in after the look")
        << "fifo" << true << pipe << "No such device or address";
    QTest::newRow("device put in after the look") << "/dev/zero" << true << device << device;
}

void TestFileOpsPosix::onlyRegularFiles() {
    QFETCH(QString, target);
    QFETCH(bool, late);
    QFETCH(QString, text);
    QFETCH(QString, saveText);
    if (target == "fifo" || target == "link") {
        const QString fifo = path(QStringLiteral("save.st0"));
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString link = path(QStringLiteral("link.st0"));
        if (target == "link") {
            QFile::remove(link);
            QVERIFY(QFile::link(fifo, link));
        }
        target = target == "link" ? link : fifo;
    }
    PosixCalls calls = PosixCalls::system();
    const QString regular = path(QStringLiteral("regular.st0"));
    QVERIFY(writeFile(regular, makeState(9000, Values{})));
    if (late) {
        calls.stat = calls.lstat = [&](const char*, struct stat* info) {
            return ::stat(QFile::encodeName(regular).constData(), info);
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

    const auto loaded = loadState(local(target), ops);
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error().number, kErrPathFileAccess);
    QCOMPARE(QString::fromStdString(loaded.error().text), text);
    const auto saved = saveValues(local(target), Values{1, 2, 3, 4, 5}, {}, ops);
    QVERIFY(!saved.ok());
    QCOMPARE(saved.error().number, kErrPathFileAccess);
    QCOMPARE(QString::fromStdString(saved.error().text), saveText);
    QCOMPARE(writes, 0);
    QCOMPARE(opens, late ? 2 : 0);
}

void TestFileOpsPosix::linksAreFollowed() {
    const QString file = path(QStringLiteral("target.st0"));
    const QString link = path(QStringLiteral("link-to-target.st0"));
    QVERIFY(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    QVERIFY(QFile::link(file, link));
    const auto loaded = loadState(local(link));
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.value().values, (Values{12, 5, 0, 128, 64}));
    QVERIFY(loaded.value().stamp.symbolicLink);
    QVERIFY(!loadState(local(file)).value().stamp.symbolicLink);
    const auto saved = saveValues(local(link), Values{1, 2, 3, 4, 5}, loaded.value());
    QVERIFY(saved.ok() && saved.value().drift == Drift::none);
    QCOMPARE(readFile(file), makeState(9000, Values{1, 2, 3, 4, 5}));
    QCOMPARE(QFileInfo(link).symLinkTarget(), file);
}

void TestFileOpsPosix::fileSystemsThatMakeNumbersUp_data() {
    QTest::addColumn<long>("type");      // what fstatfs reports as f_type
    QTest::addColumn<QString>("mount");  // its type and options in the mount table; empty: none
    QTest::addColumn<QString>("udev");   // what udev found on its block device; empty: no notes
    QTest::addColumn<Numbering>("numbering");
    const long fuse = 0x65735546;
    const long cifs = long(0xFF534D42);
    const auto row = [](const char* name, long type, const char* mount, const char* udev,
                        Numbering numbering) {
        QTest::newRow(name) << type << QString(mount) << QString(udev) << numbering;
    };
    const Numbering madeUp = Numbering::madeUp, kept = Numbering::kept,
                    unknown = Numbering::unknown;
    row("FAT", 0x4d44, "vfat rw", "", madeUp);
    row("exFAT", 0x2011BAB0, "exfat rw", "", madeUp);
    row("exfat-fuse", fuse, "fuseblk rw", "exfat", madeUp);
    row("FAT on a block device through FUSE", fuse, "fuseblk rw", "vfat", madeUp);
    row("fusefat", fuse, "fuse.fusefat rw", "", madeUp);
    row("sshfs", fuse, "fuse.sshfs rw", "", madeUp);
    row("FUSE naming what it mounts", fuse, "fuseblk.exfat rw", "", madeUp);
    // Real numbers, stable across cache drops: a new number is another file.
    row("ntfs-3g (NTFS USB disks)", fuse, "fuseblk rw", "ntfs", kept);
    // Neither the mount table nor udev tells: exfat-fuse and ntfs-3g where no
    // udev runs, bindfs, and FUSE file systems the editor does not know.
    row("a block device udev does not know", fuse, "fuseblk rw", "", unknown);
    row("bindfs", fuse, "fuse rw", "", unknown);
    row("another FUSE file system", fuse, "fuse.rclone rw", "", unknown);
    row("FUSE without a mount table", fuse, "", "", unknown);
    row("Windows share, numbers from the server", cifs, "cifs rw,serverino", "", kept);
    row("Windows share, numbers made here", cifs, "cifs rw,noserverino", "", madeUp);
    row("SMB3 share, numbers made here", long(0xFE534D42), "smb3 rw,noserverino", "", madeUp);
    row("ext4", 0xEF53, "ext4 rw", "", kept);
    row("tmpfs", 0x01021994, "tmpfs rw", "", kept);
    row("btrfs", long(0x9123683E), "btrfs rw", "", kept);
    row("NTFS (ntfs3)", 0x7366746E, "ntfs3 rw", "", kept);
    row("NFS", 0x6969, "nfs4 rw", "", kept);
}

// A file under another number is the same file only where the file system
// makes its numbers up, another where it keeps them, and may be either where
// it does not tell; fstatfs, the mount table and udev tell which.
void TestFileOpsPosix::fileSystemsThatMakeNumbersUp() {
    QFETCH(long, type);
    QFETCH(QString, mount);
    QFETCH(QString, udev);
    QFETCH(Numbering, numbering);
    const QString file = path(QStringLiteral("stick.st0"));
    QVERIFY(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    struct stat real {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &real), 0);
    const QString device = QStringLiteral("%1:%2").arg(major(real.st_dev)).arg(minor(real.st_dev));

    PosixCalls calls = PosixCalls::system();
    calls.fstatfs = [type](int fd, struct statfs* info) {
        const int result = ::fstatfs(fd, info);
        info->f_type = type;
        return result;
    };
    // The mount table lists other file systems around this one, on other devices.
    const QString table =
        "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
        "40 27 " +
        QStringLiteral("%1:%2").arg(major(real.st_dev) + 1).arg(minor(real.st_dev)) +
        " / /media/other rw - fuse.sshfs me@host: rw\n"
        "41 27 " +
        device + " / /media/stick rw,nosuid shared:9 - " + mount.section(' ', 0, 0) +
        " /dev/sdb1 " + mount.section(' ', 1) + "\n";
    calls.readText = [&](const char* at) -> std::optional<std::string> {
        const QString name = QString::fromUtf8(at);
        if (name == "/proc/self/mountinfo" && !mount.isEmpty()) return table.toStdString();
        if (name == "/run/udev/data/b" + device && !udev.isEmpty()) {
            return ("S:disk/by-uuid/1234\nE:ID_FS_USAGE=filesystem\nE:ID_FS_TYPE=" + udev +
                    "\nE:ID_FS_VERSION=1.0\n")
                .toStdString();
        }
        return std::nullopt;
    };
    const int renumber = 1000;  // added to the inode number Save sees
    int seen = 0;
    calls.fstat = [&](int fd, struct stat* info) {
        const int result = ::fstat(fd, info);
        info->st_ino += renumber * seen++;
        return result;
    };
    const FileOps ops = posixFileOps(calls);
    const auto loaded = loadState(local(file), ops);
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.value().stamp.numbering, numbering);

    const auto saved = saveValues(local(file), Values{1, 2, 3, 4, 5}, loaded.value(), ops);
    QVERIFY(saved.ok());
    const bool madeUp = numbering == Numbering::madeUp;
    QCOMPARE(saved.value().drift, madeUp                            ? Drift::none
                                  : numbering == Numbering::unknown ? Drift::renumbered
                                                                    : Drift::replaced);
    QCOMPARE(readFile(file),
             makeState(9000, madeUp ? Values{1, 2, 3, 4, 5} : Values{12, 5, 0, 128, 64}));

    calls.fstatfs = [](int, struct statfs*) {
        errno = EIO;
        return -1;
    };
    const auto failed = loadState(local(file), posixFileOps(calls));
    QVERIFY(!failed.ok());
    QCOMPARE(failed.error().number, kErrDeviceIo);
}

void TestFileOpsPosix::linksJudgedByWhereTheyLead_data() {
    QTest::addColumn<bool>("madeUp");   // the file system makes its numbers up
    QTest::addColumn<QString>("link");  // what the link in the path is made to lead to
    QTest::addColumn<bool>("proc");     // the system names the file opened
    QTest::addColumn<Drift>("drift");
    for (const bool madeUp : {false, true}) {
        const QString numbers = madeUp ? "numbers made up: " : "real numbers: ";
        QTest::newRow(qPrintable(numbers + "a backup made with cp -p"))
            << madeUp << "backup" << true << Drift::replaced;
        QTest::newRow(qPrintable(numbers + "the folder of a backup"))
            << madeUp << "backup folder" << true << Drift::replaced;
        QTest::newRow(qPrintable(numbers + "elsewhere and back"))
            << madeUp << "back" << true << Drift::none;
    }
    // Another name of the same file: Save asks, whatever the numbers say.
    QTest::newRow("real numbers: another hard link of the file")
        << false << "hard link" << true << Drift::replaced;
    // Without /proc the numbers alone tell.
    QTest::newRow("real numbers, no /proc: a backup")
        << false << "backup" << false << Drift::replaced;
    QTest::newRow("numbers made up, no /proc: elsewhere and back")
        << true << "back" << false << Drift::none;
}

// A path through a symbolic link is judged by the file it leads to: a link
// made to lead elsewhere while the file was loaded leads to another file, and
// Write Anyway asks again when it is made to lead elsewhere once more.
void TestFileOpsPosix::linksJudgedByWhereTheyLead() {
    QFETCH(bool, madeUp);
    QFETCH(QString, link);
    QFETCH(bool, proc);
    QFETCH(Drift, drift);
    namespace fs = std::filesystem;
    const fs::path root = local(path(QStringLiteral("links")));
    fs::remove_all(root);
    fs::create_directories(root / "real");
    fs::create_directories(root / "copy");
    const QByteArray state = makeState(9000, Values{12, 5, 0, 128, 64});
    const auto make = [&](const fs::path& file) {
        QVERIFY(writeFile(QString::fromStdString(file.string()), state));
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
        if (madeUp) info->st_ino += 1000 * seen++;  // as once the cache let the file go
        return result;
    };
    calls.fstatfs = [&](int fd, struct statfs* info) {
        const int result = ::fstatfs(fd, info);
        if (madeUp) info->f_type = 0x4d44;  // FAT
        return result;
    };
    if (!proc) {
        calls.readlink = [](const char*, char*, std::size_t) {
            errno = ENOENT;
            return ssize_t(-1);
        };
    }
    const FileOps ops = posixFileOps(calls);
    const fs::path slot = root / "slot.st0";
    const auto loaded = loadState(slot, ops);
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.value().stamp.target.empty(), !proc);

    const auto repoint = [&](const fs::path& at, const fs::path& to) {
        fs::remove(at);
        if (to.filename() == "copy" || to.filename() == "real") {
            fs::create_directory_symlink(to, at);
        } else {
            fs::create_symlink(to, at);
        }
    };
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
    QVERIFY(saved.ok());
    QCOMPARE(saved.value().drift, drift);
    const QByteArray written = makeState(9000, Values{1, 2, 3, 4, 5});
    const auto contents = [&](const char* folder, const char* name) {
        return readFile(QString::fromStdString((root / folder / name).string()));
    };
    QCOMPARE(contents("copy", "s.st0"), state);
    QCOMPARE(contents("real", "s.st0"), drift == Drift::none ? written : state);
    if (drift == Drift::none) return;

    // Write Anyway, after the link was made to lead elsewhere once more.
    repoint(slot, "copy/t.st0");
    const auto again = saveValues(slot, Values{1, 2, 3, 4, 5}, saved.value().snapshot, ops);
    QVERIFY(again.ok());
    QCOMPARE(again.value().drift, Drift::replaced);
    for (const char* name : {"s.st0", "t.st0"}) QCOMPARE(contents("copy", name), state);
    QCOMPARE(contents("real", "s.st0"), state);
}

// A rewrite within the same second, its time of last write put back to the
// second, still shows.
void TestFileOpsPosix::writeTimeToTheNanosecond() {
    const QString file = path(QStringLiteral("time.st0"));
    QVERIFY(writeFile(file, makeState(9000, Values{})));
    const QByteArray name = QFile::encodeName(file);
    const struct timespec at[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'789}};
    QCOMPARE(::utimensat(AT_FDCWD, name.constData(), at, 0), 0);
    const auto loaded = loadState(local(file));
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.value().stamp.modified, std::int64_t(1'700'000'000'123'456'789));

    const struct timespec second[2] = {{0, UTIME_OMIT}, {1'700'000'000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, name.constData(), second, 0), 0);
    const auto saved = saveValues(local(file), Values{1, 2, 3, 4, 5}, loaded.value());
    QVERIFY(saved.ok());
    QCOMPARE(saved.value().drift, Drift::modified);
}

void TestFileOpsPosix::growingNeverShortens() {
    // Another program grows the file after Save has looked at its size: the
    // size Save saw is the one it grows from.
    PosixCalls calls = PosixCalls::system();
    calls.fstat = [](int fd, struct stat* info) {
        const int result = ::fstat(fd, info);
        info->st_size = 100;
        return result;
    };
    const QString file = path(QStringLiteral("grown.st0"));
    QVERIFY(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    const auto saved = saveValues(local(file), Values{1, 2, 3, 4, 5}, {}, posixFileOps(calls));
    QVERIFY(saved.ok());
    QCOMPARE(readFile(file), makeState(9000, Values{1, 2, 3, 4, 5}));
}

void TestFileOpsPosix::fileSizeLimit_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("saves");
    QTest::newRow("limit before the fields") << qsizetype(9000) << 8000 << false;
    QTest::newRow("limit among the fields") << qsizetype(9000) << 8290 << false;
    QTest::newRow("limit at the last field") << qsizetype(9000) << 8303 << false;
    QTest::newRow("limit just past the fields") << qsizetype(9000) << 8304 << true;
    QTest::newRow("short file, limit among the fields") << qsizetype(100) << 8290 << false;
}

void TestFileOpsPosix::fileSizeLimit() {
    QFETCH(qsizetype, size);
    QFETCH(int, limit);
    QFETCH(bool, saves);
    PosixCalls calls = PosixCalls::system();
    calls.getrlimit = [limit](int resource, struct rlimit* value) {
        if (resource != RLIMIT_FSIZE) return ::getrlimit(resource, value);
        value->rlim_cur = rlim_t(limit);
        value->rlim_max = RLIM_INFINITY;
        return 0;
    };
    const QString file = path(QStringLiteral("limited.st0"));
    const QByteArray before = makeState(size, Values{12, 5, 0, 128, 64});
    QVERIFY(writeFile(file, before));

    const auto saved = saveValues(local(file), Values{1, 2, 3, 4, 5}, {}, posixFileOps(calls));
    QCOMPARE(saved.ok(), saves);
    if (saves) return;
    QCOMPARE(saved.error().number, kErrDiskFull);
    QVERIFY2(QString::fromStdString(saved.error().text).startsWith("File too large"),
             saved.error().text.c_str());
    QCOMPARE(readFile(file), before);
}

QTEST_APPLESS_MAIN(TestFileOpsPosix)
#include "tst_fileops_posix.moc"
