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
    QTest::newRow("EIO") << EIO << 57;
    QTest::newRow("ELOOP") << ELOOP << 57;
}

void TestFileOpsPosix::errorNumbers() {
    QFETCH(int, err);
    QFETCH(int, number);
    const Error error = errorFromErrno(err);
    QCOMPARE(error.number, number);
    QCOMPARE(error.text, std::string(std::strerror(err)));
}

void TestFileOpsPosix::interruptedCallsAreRetried_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<qsizetype>("size");  // a short file is grown by the first pwrite
    for (const char* call : {"open", "pread", "fsync"}) {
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

    const QString file = path(QStringLiteral("interrupted.st0"));
    QVERIFY(writeFile(file, makeState(size, Values{12, 5, 0, 0, 0})));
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

    // Load; Save, and its look at the file once closed; the Save that fails.
    QCOMPARE(flags, (QList<int>{O_RDONLY | kAlways, O_RDWR | kAlways, O_RDONLY | kAlways,
                                O_RDWR | kAlways}));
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
    QTest::addColumn<QString>("text");
    QTest::newRow("/dev/null") << "/dev/null"
                               << "It is not a regular file but a character device";
    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "It is not a regular file but a character device";
    QTest::newRow("/dev/full") << "/dev/full"
                               << "It is not a regular file but a character device";
    // Opening never waits for a writer or a reader.
    QTest::newRow("fifo") << "fifo"
                          << "It is not a regular file but a pipe";
    QTest::newRow("link to a fifo") << "link"
                                    << "It is not a regular file but a pipe";
}

void TestFileOpsPosix::onlyRegularFiles() {
    QFETCH(QString, target);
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
    const auto loaded = loadState(local(target));
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error().number, kErrPathFileAccess);
    QCOMPARE(QString::fromStdString(loaded.error().text), text);

    PosixCalls calls = PosixCalls::system();
    int writes = 0;
    calls.pwrite = [&](int, const void*, std::size_t, off_t) {
        ++writes;
        return ssize_t(-1);
    };
    const auto saved = saveValues(local(target), Values{1, 2, 3, 4, 5}, {}, posixFileOps(calls));
    QVERIFY(!saved.ok());
    QCOMPARE(saved.error().number, kErrPathFileAccess);
    QCOMPARE(QString::fromStdString(saved.error().text), text);
    QCOMPARE(writes, 0);
}

void TestFileOpsPosix::linksAreFollowed() {
    const QString file = path(QStringLiteral("target.st0"));
    const QString link = path(QStringLiteral("link-to-target.st0"));
    QVERIFY(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    QVERIFY(QFile::link(file, link));
    const auto loaded = loadState(local(link));
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.value().values, (Values{12, 5, 0, 128, 64}));
    const auto saved = saveValues(local(link), Values{1, 2, 3, 4, 5}, loaded.value());
    QVERIFY(saved.ok() && saved.value().drift == Drift::none);
    QCOMPARE(readFile(file), makeState(9000, Values{1, 2, 3, 4, 5}));
    QCOMPARE(QFileInfo(link).symLinkTarget(), file);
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
