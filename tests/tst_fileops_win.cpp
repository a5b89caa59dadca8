// The Windows file layer: error numbers from GetLastError(), sharing with a
// program that holds the save state open, UTF-16 names, and what is not a
// regular file.
#include <windows.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "fileops_win.h"
#include "fixtures.h"
#include "statefile.h"

using namespace quorvane;
using fixtures::local;
using fixtures::makeState;
using fixtures::readFile;
using fixtures::writeFile;

namespace {
// Load and Save of `file` through `ops`: both refused as not a regular file
// but `kind`, the file untouched; or, for no kind, both done.
void verifyRefusedAs(const FileOps& ops, const QString& file, const QString& kind) {
    const QByteArray before = readFile(file);
    const auto loaded = loadState(local(file), ops);
    const auto saved = saveValues(local(file), Values{1, 2, 3, 4, 5}, {}, ops);
    if (kind.isEmpty()) {
        QVERIFY(loaded.ok() && saved.ok());
        return;
    }
    QVERIFY(!loaded.ok() && !saved.ok());
    for (const Error& error : {loaded.error(), saved.error()}) {
        QCOMPARE(error.number, kErrPathFileAccess);
        QCOMPARE(QString::fromStdString(error.text), "It is not a regular file but " + kind);
    }
    QCOMPARE(readFile(file), before);
}
}  // namespace

class TestFileOpsWin : public QObject {
    Q_OBJECT

private slots:
    void errorNumbers_data();
    void errorNumbers();
    void sharingWithAHolder_data();
    void sharingWithAHolder();
    void namesBeyondAscii_data();
    void namesBeyondAscii();
    void onlyRegularFiles_data();
    void onlyRegularFiles();
    void namesThatAreFiles_data();
    void namesThatAreFiles();
    void handlesOfOtherTypesAreRefused_data();
    void handlesOfOtherTypesAreRefused();
    void volumesAndDisksAreRefused_data();
    void volumesAndDisksAreRefused();
    void volumeAndDiskPaths_data();
    void volumeAndDiskPaths();
    void stampFromTheSystemsAnswers();
    void openAsItShould();
    void saveFlushesBeforeItCloses();
    void pathsBeyondMaxPath();

private:
    QTemporaryDir dir_;
};

void TestFileOpsWin::errorNumbers_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("number");
    QTest::newRow("ERROR_FILE_NOT_FOUND") << int(ERROR_FILE_NOT_FOUND) << 53;
    QTest::newRow("ERROR_PATH_NOT_FOUND") << int(ERROR_PATH_NOT_FOUND) << 53;
    QTest::newRow("ERROR_BAD_NETPATH") << int(ERROR_BAD_NETPATH) << 53;
    QTest::newRow("ERROR_ACCESS_DENIED") << int(ERROR_ACCESS_DENIED) << 70;
    QTest::newRow("ERROR_SHARING_VIOLATION") << int(ERROR_SHARING_VIOLATION) << 70;
    QTest::newRow("ERROR_LOCK_VIOLATION") << int(ERROR_LOCK_VIOLATION) << 70;
    QTest::newRow("ERROR_WRITE_PROTECT") << int(ERROR_WRITE_PROTECT) << 70;
    QTest::newRow("ERROR_DISK_FULL") << int(ERROR_DISK_FULL) << 61;
    QTest::newRow("ERROR_HANDLE_DISK_FULL") << int(ERROR_HANDLE_DISK_FULL) << 61;
    QTest::newRow("ERROR_INVALID_DRIVE") << int(ERROR_INVALID_DRIVE) << 53;
    QTest::newRow("ERROR_FILENAME_EXCED_RANGE") << int(ERROR_FILENAME_EXCED_RANGE) << 53;
    QTest::newRow("ERROR_CANT_ACCESS_FILE") << int(ERROR_CANT_ACCESS_FILE) << 70;
    QTest::newRow("ERROR_INVALID_NAME") << int(ERROR_INVALID_NAME) << 75;
    QTest::newRow("ERROR_CANT_RESOLVE_FILENAME") << int(ERROR_CANT_RESOLVE_FILENAME) << 75;
    QTest::newRow("ERROR_DIRECTORY") << int(ERROR_DIRECTORY) << 75;
    QTest::newRow("ERROR_CRC") << int(ERROR_CRC) << 57;
}

void TestFileOpsWin::errorNumbers() {
    QFETCH(int, code);
    QFETCH(int, number);
    const Error error = errorFromWin32(DWORD(code));
    QCOMPARE(error.number, number);
    // The system's own words, without the line end and full stop it brings.
    const QString text = QString::fromStdString(error.text);
    QVERIFY2(!text.isEmpty() && !text.endsWith('.') && !text.contains('\n'), qPrintable(text));
}

void TestFileOpsWin::sharingWithAHolder_data() {
    QTest::addColumn<int>("holderShares");  // what the other program lets others do
    QTest::addColumn<bool>("saves");
    QTest::newRow("an emulator that shares reading and writing")
        << int(FILE_SHARE_READ | FILE_SHARE_WRITE) << true;
    QTest::newRow("a program that shares reading only") << int(FILE_SHARE_READ) << false;
}

// Another program holds the save state open for reading and writing.
void TestFileOpsWin::sharingWithAHolder() {
    QFETCH(int, holderShares);
    QFETCH(bool, saves);
    const QString file = dir_.filePath("held.st0");
    const QByteArray before = makeState(9000, Values{12, 5, 0, 128, 64});
    QVERIFY(writeFile(file, before));
    const HANDLE holder = CreateFileW(local(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      DWORD(holderShares), nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(holder != INVALID_HANDLE_VALUE);

    const auto loaded = loadState(local(file));
    QVERIFY2(loaded.ok(), loaded.ok() ? "" : loaded.error().text.c_str());
    QCOMPARE(loaded.value().values, (Values{12, 5, 0, 128, 64}));
    const auto saved = saveValues(local(file), Values{1, 2, 3, 4, 5}, loaded.value());
    CloseHandle(holder);

    QCOMPARE(saved.ok(), saves);
    if (saves) {
        QCOMPARE(readFile(file), makeState(9000, Values{1, 2, 3, 4, 5}));
    } else {
        QCOMPARE(saved.error().number, kErrPermissionDenied);
        QCOMPARE(readFile(file), before);
    }
}

void TestFileOpsWin::namesBeyondAscii_data() { fixtures::addNamesBeyondAsciiRows(); }

void TestFileOpsWin::namesBeyondAscii() {
    QFETCH(QString, folder);
    QVERIFY(QDir(dir_.path()).mkpath(folder));
    const QString file = dir_.filePath(folder + "/" + folder + ".st1");
    QVERIFY(writeFile(file, makeState(9000, Values{7, 6, 5, 4, 3})));
    const auto loaded = loadState(local(file));
    QVERIFY2(loaded.ok(), loaded.ok() ? "" : loaded.error().text.c_str());
    QCOMPARE(loaded.value().values, (Values{7, 6, 5, 4, 3}));
    QVERIFY(saveValues(local(file), Values{1, 2, 3, 4, 5}, loaded.value()).ok());
    QCOMPARE(readFile(file), makeState(9000, Values{1, 2, 3, 4, 5}));
}

void TestFileOpsWin::onlyRegularFiles_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("text");
    const QString device = "It is not a regular file but a device";
    const QString pipe = "It is not a regular file but a pipe";
    QTest::newRow("NUL") << "NUL" << device;
    QTest::newRow("a device name with an extension") << "C:\\saves\\con.st0" << device;
    QTest::newRow("a serial port") << "COM1" << device;
    QTest::newRow("the last serial port") << "C:\\saves\\com9.st0" << device;
    QTest::newRow("a printer port") << "LPT1" << device;
    QTest::newRow("the last printer port, lower case") << "C:\\saves\\lpt9.st0" << device;
    QTest::newRow("a mailslot") << "\\\\.\\mailslot\\quorvane-test"
                                << "It is not a regular file but a mailslot";
    QTest::newRow("a mailslot, long-path form") << "\\\\?\\MAILSLOT\\quorvane-test"
                                                << "It is not a regular file but a mailslot";
    QTest::newRow("a named pipe") << "\\\\.\\pipe\\quorvane-test-pipe" << pipe;
    QTest::newRow("a named pipe, forward slashes") << "//./pipe/quorvane-test-pipe" << pipe;
    QTest::newRow("a named pipe, long-path form") << "\\\\?\\PIPE\\quorvane-test-pipe" << pipe;
}

// Refused by name, before any open: opening a pipe would take a waiting
// server's instance, opening a serial port would signal the device.
void TestFileOpsWin::onlyRegularFiles() {
    QFETCH(QString, target);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(kindByName(target.toStdWString())), text.section(" but ", -1));
    // A pipe with a server waiting: one instance for Load, one for Save.
    QList<HANDLE> pipes;
    for (int i = 0; i < 2 && target.contains("pipe"); ++i) {
        pipes.append(CreateNamedPipeW(local(target).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 2,
                                      512, 512, 0, nullptr));
        QVERIFY(pipes.last() != INVALID_HANDLE_VALUE);
    }
    const WinCalls& real = WinCalls::system();
    WinCalls calls = real;
    int opens = 0;
    calls.createFile = [&](const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                           DWORD flags) {
        ++opens;
        return real.createFile(path, access, share, disposition, flags);
    };
    const FileOps ops = windowsFileOps(calls);
    const auto loaded = loadState(local(target), ops);
    const auto saved = saveValues(local(target), Values{1, 2, 3, 4, 5}, {}, ops);
    for (HANDLE pipe : pipes) CloseHandle(pipe);
    QCOMPARE(opens, 0);
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error().number, kErrPathFileAccess);
    QCOMPARE(QString::fromStdString(loaded.error().text), text);
    QVERIFY(!saved.ok());
    QCOMPARE(QString::fromStdString(saved.error().text), text);
}

void TestFileOpsWin::namesThatAreFiles_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("a word that begins like a device") << "C:\\saves\\console.st0";
    QTest::newRow("a port number beyond 9") << "C:\\saves\\com10.st0";
    QTest::newRow("a folder named pipe") << "C:\\pipe\\slot.st0";
    QTest::newRow("a device name as a folder") << "C:\\nul\\slot.st0";
    QTest::newRow("a volume, refused once open") << "\\\\.\\C:";
    QTest::newRow("a long path") << "\\\\?\\C:\\saves\\slot.st0";
}

void TestFileOpsWin::namesThatAreFiles() {
    QFETCH(QString, path);
    QCOMPARE(kindByName(path.toStdWString()), std::string());
}

// A name that passed the look by name may still open as a device or a pipe
// (a link to one, or a namespace the look does not know): the open handle's
// type decides. Faked, since Wine has few such devices.
void TestFileOpsWin::handlesOfOtherTypesAreRefused_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("kind");
    QTest::newRow("a character device") << int(FILE_TYPE_CHAR) << "a device";
    QTest::newRow("a pipe") << int(FILE_TYPE_PIPE) << "a pipe";
    QTest::newRow("of no known type") << int(FILE_TYPE_UNKNOWN) << "a special file";
    QTest::newRow("a file") << int(FILE_TYPE_DISK) << "";
}

void TestFileOpsWin::handlesOfOtherTypesAreRefused() {
    QFETCH(int, type);
    QFETCH(QString, kind);
    const QString file = dir_.filePath("typed.st0");
    QVERIFY(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    WinCalls calls = WinCalls::system();
    calls.getFileType = [&](HANDLE) { return DWORD(type); };
    verifyRefusedAs(windowsFileOps(calls), file, kind);
}

// What the system answers for a handle on a whole volume or disk: it opens
// as a disk file but has no name on a volume. Faked, since Wine opens such
// paths as it likes.
void TestFileOpsWin::volumesAndDisksAreRefused_data() {
    QTest::addColumn<int>("nameError");   // 0: the name is given
    QTest::addColumn<int>("nameLength");  // bytes of the name given
    QTest::addColumn<QString>("kind");
    QTest::newRow("a volume: no name to give")
        << int(ERROR_INVALID_PARAMETER) << 0 << "a disk or volume";
    QTest::newRow("a disk: not a file system's")
        << int(ERROR_INVALID_FUNCTION) << 0 << "a disk or volume";
    QTest::newRow("an empty name") << 0 << 0 << "a disk or volume";
    QTest::newRow("a file") << 0 << 24 << "";
    QTest::newRow("a file with a long name") << int(ERROR_MORE_DATA) << 1000 << "";
}

void TestFileOpsWin::volumesAndDisksAreRefused() {
    QFETCH(int, nameError);
    QFETCH(int, nameLength);
    QFETCH(QString, kind);
    const WinCalls& real = WinCalls::system();
    WinCalls calls = real;
    calls.getFileInformationEx = [&](HANDLE file, FILE_INFO_BY_HANDLE_CLASS what, void* info,
                                     DWORD size) -> BOOL {
        if (what != FileNameInfo) return real.getFileInformationEx(file, what, info, size);
        static_cast<FILE_NAME_INFO*>(info)->FileNameLength = DWORD(nameLength);
        SetLastError(DWORD(nameError));
        return nameError == 0;
    };
    const QString file = dir_.filePath("volume.st0");
    QVERIFY(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    verifyRefusedAs(windowsFileOps(calls), file, kind);
}

// The same paths on this system: whatever opens, nothing loads or saves.
void TestFileOpsWin::volumeAndDiskPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("drive") << "\\\\.\\C:";
    QTest::newRow("physical drive") << "\\\\.\\PhysicalDrive0";
    QTest::newRow("global root") << "\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1";
    wchar_t volume[MAX_PATH] = {};
    if (GetVolumeNameForVolumeMountPointW(L"C:\\", volume, MAX_PATH)) {
        QString name = QString::fromWCharArray(volume);
        name.chop(1);  // the volume itself, not its root folder
        QTest::newRow("volume") << name;
    }
}

void TestFileOpsWin::volumeAndDiskPaths() {
    QFETCH(QString, path);
    const std::filesystem::path target = path.toStdWString();
    const auto loaded = loadState(target);
    QVERIFY(!loaded.ok());
    qInfo("load: %s (error %d)", loaded.error().text.c_str(), loaded.error().number);
    const auto saved = saveValues(target, Values{1, 2, 3, 4, 5});
    QVERIFY(!saved.ok());
    qInfo("save: %s (error %d)", saved.error().text.c_str(), saved.error().number);
}

// The stamp holds what the system said of the file, every part of it.
void TestFileOpsWin::stampFromTheSystemsAnswers() {
    const WinCalls& real = WinCalls::system();
    WinCalls calls = real;
    calls.getFileInformation = [](HANDLE, BY_HANDLE_FILE_INFORMATION* info) -> BOOL {
        *info = {};
        info->dwVolumeSerialNumber = 0x1234ABCD;
        info->nFileIndexHigh = 0x5;
        info->nFileIndexLow = 0x6789;
        info->nFileSizeHigh = 1;
        info->nFileSizeLow = 0x2000;
        info->ftLastWriteTime = {0x11111111, 0x2222};
        info->nNumberOfLinks = 3;
        return TRUE;
    };
    const QString file = dir_.filePath("stamp.st0");
    QVERIFY(writeFile(file, makeState(9000, Values{})));
    const auto loaded = loadState(local(file), windowsFileOps(calls));
    QVERIFY(loaded.ok());
    const FileStamp& stamp = loaded.value().stamp;
    QCOMPARE(stamp.volume, std::uint64_t(0x1234ABCD));
    QCOMPARE(stamp.index, std::uint64_t(0x500006789));
    QCOMPARE(stamp.size, std::int64_t(0x100002000));
    QCOMPARE(stamp.modified, std::int64_t(0x222211111111));
    QCOMPARE(stamp.numbering, Numbering::kept);  // file indexes stay with their files
    QCOMPARE(stamp.links, std::uint64_t(3));
}

// Never created nor truncated, and shared with whoever holds the file.
void TestFileOpsWin::openAsItShould() {
    struct Opened {
        DWORD access, share, disposition, flags;
    };
    QList<Opened> opens;
    const WinCalls& real = WinCalls::system();
    WinCalls calls = real;
    calls.createFile = [&](const wchar_t* path, DWORD access, DWORD share, DWORD disposition,
                           DWORD flags) {
        opens.append({access, share, disposition, flags});
        return real.createFile(path, access, share, disposition, flags);
    };
    const QString file = dir_.filePath("flags.st0");
    QVERIFY(writeFile(file, makeState(9000, Values{})));
    const FileOps ops = windowsFileOps(calls);
    const auto loaded = loadState(local(file), ops);
    QVERIFY(loaded.ok());
    QVERIFY(saveValues(local(file), Values{}, loaded.value(), ops).ok());

    // Load; Save: its comparison, its writing, and its look at the file once closed.
    QCOMPARE(opens.size(), 4);
    const QList<DWORD> access{GENERIC_READ, GENERIC_READ, GENERIC_WRITE, GENERIC_READ};
    for (int i = 0; i < opens.size(); ++i) {
        QCOMPARE(opens[i].access, access[i]);
        QCOMPARE(opens[i].share, DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
        QCOMPARE(opens[i].disposition, DWORD(OPEN_EXISTING));
        QVERIFY(opens[i].flags & FILE_FLAG_BACKUP_SEMANTICS);
    }
}

// What was written reaches the disk before the writing handle goes.
void TestFileOpsWin::saveFlushesBeforeItCloses() {
    QStringList calls;
    const WinCalls& real = WinCalls::system();
    WinCalls recorded = real;
    recorded.writeFile = [&](HANDLE file, const void* buffer, DWORD count, DWORD* done,
                             OVERLAPPED* at) {
        calls.append("write");
        return real.writeFile(file, buffer, count, done, at);
    };
    recorded.flushFileBuffers = [&](HANDLE file) {
        calls.append("flush");
        return real.flushFileBuffers(file);
    };
    recorded.closeHandle = [&](HANDLE file) {
        calls.append("close");
        return real.closeHandle(file);
    };
    const QString file = dir_.filePath("flush.st0");
    QVERIFY(writeFile(file, makeState(9000, Values{})));
    QVERIFY(saveValues(local(file), Values{1, 2, 3, 4, 5}, {}, windowsFileOps(recorded)).ok());
    QCOMPARE(calls,
             (QStringList{"write", "write", "write", "write", "write", "flush", "close", "close"}));
}

// Deeper than the 260 characters of old: the file layer has no such limit.
void TestFileOpsWin::pathsBeyondMaxPath() {
    QString folder = dir_.path();
    while (folder.size() < 300) folder += "/a-folder-of-saves";
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + "/deep.st4";
    QVERIFY(file.size() > MAX_PATH);
    QVERIFY(writeFile(file, makeState(9000, Values{12, 5, 0, 128, 64})));
    const auto loaded = loadState(local(file));
    QVERIFY2(loaded.ok(), loaded.ok() ? "" : loaded.error().text.c_str());
    QVERIFY(saveValues(local(file), Values{1, 2, 3, 4, 5}, loaded.value()).ok());
    QCOMPARE(readFile(file), makeState(9000, Values{1, 2, 3, 4, 5}));
}

QTEST_APPLESS_MAIN(TestFileOpsWin)
#include "tst_fileops_win.moc"
