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
    QTest::newRow("ERROR_INVALID_NAME") << int(ERROR_INVALID_NAME) << 75;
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
    QTest::newRow("NUL") << "NUL"
                         << "It is not a regular file but a device";
    QTest::newRow("a named pipe") << "\\\\.\\pipe\\quorvane-test-pipe"
                                  << "It is not a regular file but a pipe";
}

void TestFileOpsWin::onlyRegularFiles() {
    QFETCH(QString, target);
    QFETCH(QString, text);
    // A pipe with a server waiting: one instance for Load, one for Save.
    QList<HANDLE> pipes;
    for (int i = 0; i < 2 && target.contains("pipe"); ++i) {
        pipes.append(CreateNamedPipeW(local(target).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 2,
                                      512, 512, 0, nullptr));
        QVERIFY(pipes.last() != INVALID_HANDLE_VALUE);
    }
    const auto loaded = loadState(local(target));
    const auto saved = saveValues(local(target), Values{1, 2, 3, 4, 5});
    for (HANDLE pipe : pipes) CloseHandle(pipe);
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error().number, kErrPathFileAccess);
    QCOMPARE(QString::fromStdString(loaded.error().text), text);
    QVERIFY(!saved.ok());
    QCOMPARE(QString::fromStdString(saved.error().text), text);
}

QTEST_APPLESS_MAIN(TestFileOpsWin)
#include "tst_fileops_win.moc"
