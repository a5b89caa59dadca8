// The POSIX file layer: how system calls and their failures become the
// core's operations and numbered errors, and which files it refuses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>

#include "fileops_posix.h"
#include "fixtures.h"
#include "statefile.h"

using namespace quorvane;
using fixtures::local;
using fixtures::makeState;
using fixtures::readFile;
using fixtures::writeFile;

namespace {
// The flags the layer must add to every open, and those it must never use.
constexpr int kAlways = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
constexpr int kNever = O_CREAT | O_TRUNC | O_APPEND | O_EXCL;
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
    void writeTimeToTheNanosecond();
    void growingNeverShortens();
    void fileSizeLimit_data();
    void fileSizeLimit();

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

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

    // Load; Save, and its look at the file once closed. The Save of a missing
    // file fails at the look before the open.
    QCOMPARE(flags, (QList<int>{O_RDONLY | kAlways, O_RDWR | kAlways, O_RDONLY | kAlways}));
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
    const QString device = "It is not a regular file but a character device";
    const QString pipe = "It is not a regular file but a pipe";
    QTest::newRow("/dev/null") << "/dev/null" << false << device;
    QTest::newRow("/dev/zero") << "/dev/zero" << false << device;
    QTest::newRow("/dev/full") << "/dev/full" << false << device;
    // Opening a pipe would let a writer waiting on it go ahead, its data lost.
    QTest::newRow("fifo") << "fifo" << false << pipe;
    QTest::newRow("link to a fifo") << "link" << false << pipe;
    // Then the open handle tells, and opening never waits for a writer.
    QTest::newRow("fifo put in after the look") << "fifo" << true << pipe;
    QTest::newRow("device put in after the look") << "/dev/zero" << true << device;
}

void TestFileOpsPosix::onlyRegularFiles() {
    QFETCH(QString, target);
    QFETCH(bool, late);
    QFETCH(QString, text);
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
    QCOMPARE(QString::fromStdString(saved.error().text), text);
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
    QTest::addColumn<long>("type");  // what fstatfs reports as f_type
    QTest::addColumn<bool>("madeUp");
    QTest::newRow("FAT") << long(0x4d44) << true;
    QTest::newRow("exFAT") << long(0x2011BAB0) << true;
    QTest::newRow("FUSE: exfat-fuse, ntfs-3g") << long(0x65735546) << true;
    QTest::newRow("ext4") << long(0xEF53) << false;
    QTest::newRow("tmpfs") << long(0x01021994) << false;
    QTest::newRow("btrfs") << long(0x9123683E) << false;
    QTest::newRow("NTFS (ntfs3)") << long(0x7366746E) << false;
    QTest::newRow("NFS") << long(0x6969) << false;
}

// A file under another number is the same file only where the file system
// makes its numbers up; fstatfs tells which.
void TestFileOpsPosix::fileSystemsThatMakeNumbersUp() {
    QFETCH(long, type);
    QFETCH(bool, madeUp);
    PosixCalls calls = PosixCalls::system();
    calls.fstatfs = [type](int fd, struct statfs* info) {
        const int result = ::fstatfs(fd, info);
        info->f_type = type;
        return result;
    };
    const int renumber = 1000;  // added to the inode number Save sees
    int seen = 0;
    calls.fstat = [&](int fd, struct stat* info) {
        const int result = ::fstat(fd, info);
        info->st_ino += renumber * seen++;
        return result;
    };
    const FileOps ops = posixFileOps(calls);
    const QString file = path(QStringLiteral("stick.st0"));
    QVERIFY(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    const auto loaded = loadState(local(file), ops);
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.value().stamp.numbersMadeUp, madeUp);

    const auto saved = saveValues(local(file), Values{1, 2, 3, 4, 5}, loaded.value(), ops);
    QVERIFY(saved.ok());
    QCOMPARE(saved.value().drift, madeUp ? Drift::none : Drift::replaced);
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
