// The editor as a native Wayland client: a headless compositor (Debian's
// weston, its headless backend drawing with pixman) runs it with a save state
// named on its command line. Its protocol log tells the window's fixed size
// and the buffer it maps; a screenshot of the compositor shows the window as
// the design, drawn offscreen here with the same file, looks.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "fakedialogs.h"
#include "qt/mainform.h"
#include "qtfixtures.h"

using qtfixtures::makeState;
using qtfixtures::writeFileAt;
using quorvane::Values;
using namespace qtforms;

namespace {
QString tool(const char* name) {
    const QString path = QStandardPaths::findExecutable(QLatin1String(name));
    if (path.isEmpty()) qFatal("%s is missing; the test command installs it", name);
    return path;
}

// The last match of `pattern` in `text`, its numbered captures as integers.
QList<int> lastNumbers(const QString& text, const QString& pattern) {
    QList<int> numbers;
    auto matches = QRegularExpression(pattern).globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        numbers.clear();
        for (int i = 1; i <= match.lastCapturedIndex(); ++i)
            numbers.append(match.captured(i).toInt());
    }
    return numbers;
}

// The bytes as printf's %b makes them again: a shell hands them over as they are.
QString printfBytes(const QByteArray& bytes) {
    QString escaped;
    for (const char byte : bytes) {
        escaped += QString::asprintf("\\0%03o", unsigned(static_cast<unsigned char>(byte)));
    }
    return escaped;
}

// The smallest rectangle holding every pixel that is not the white background.
QRect drawnArea(const QImage& image) {
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}
}  // namespace

class TestWayland : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void editorShowsTheFileNamedOnItsCommandLine_data();
    void editorShowsTheFileNamedOnItsCommandLine();

private:
    QProcessEnvironment clientEnvironment() const;
    QImage screenshot();

    QTemporaryDir runtime_;  // the compositor's socket, private to this user
    QTemporaryDir work_;
    QProcess weston_;
};

void TestWayland::initTestCase() {
    QVERIFY(runtime_.isValid() && work_.isValid());
    const QString config = work_.filePath("weston.ini");
    QFile ini(config);
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[core]\nidle-time=0\n[shell]\nbackground-color=0xffffffff\npanel-position=none\n");
    ini.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    weston_.setProcessEnvironment(env);
    // Into a file, not this test's output: a compositor left behind by a
    // crashed test must not keep ctest waiting for the end of that output.
    weston_.setStandardOutputFile(work_.filePath("weston.log"));
    weston_.setStandardErrorFile(work_.filePath("weston.log"), QIODevice::Append);
    // --debug lets weston-screenshooter take pictures.
    weston_.start(tool("weston"),
                  {"--backend=headless-backend.so", "--use-pixman", "--debug",
                   "--socket=wayland-test", "--width=800", "--height=600", "--config=" + config});
    QVERIFY(weston_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime_.filePath("wayland-test")), 30000);
}

void TestWayland::cleanupTestCase() {
    weston_.terminate();
    weston_.waitForFinished();
}

QProcessEnvironment TestWayland::clientEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");  // no way out through X11
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    env.insert("WAYLAND_DISPLAY", "wayland-test");
    env.insert("QT_QPA_PLATFORM", "wayland");
    return env;
}

QImage TestWayland::screenshot() {
    QDir shots(work_.filePath("shots"));
    shots.removeRecursively();
    shots.mkpath(".");
    QProcess shooter;
    shooter.setProcessEnvironment(clientEnvironment());
    shooter.setWorkingDirectory(shots.path());
    shooter.start(tool("weston-screenshooter"), {});
    if (!shooter.waitForFinished(30000) || shooter.exitCode() != 0) return {};
    const QStringList files = shots.entryList({"*.png"});
    return files.isEmpty() ? QImage() : QImage(shots.filePath(files.first()));
}

void TestWayland::editorShowsTheFileNamedOnItsCommandLine_data() {
    QTest::addColumn<QByteArray>("name");  // in the folder the editor starts in
    QTest::addColumn<QString>("before");   // an argument before the name, if any
    QTest::addColumn<Values>("values");
    QTest::newRow("a name in UTF-8")
        << QByteArray("slot-\xc3\xa9.st1") << QString() << Values{12, 5, 0, 128, 64};
    // As a file manager passes it: "café" in Latin-1, a byte that is not UTF-8.
    QTest::newRow("a name that is not UTF-8")
        << QByteArray("caf\xe9.st2") << QString() << Values{37, 150, 9, 255, 3};
    // After --, a name is a name, even one of Qt's options (the window would
    // come up mirrored).
    QTest::newRow("-reverse, after --")
        << QByteArray("-reverse") << QStringLiteral("--") << Values{21, 4, 7, 100, 200};
}

void TestWayland::editorShowsTheFileNamedOnItsCommandLine() {
    QFETCH(QByteArray, name);
    QFETCH(QString, before);
    QFETCH(Values, values);
    const QByteArray path = QFile::encodeName(work_.path()) + '/' + name;
    QVERIFY(writeFileAt(path.toStdString(), makeState(9000, values)));
    const auto removeFile = qScopeGuard([&] { std::filesystem::remove(path.toStdString()); });
    // The window as it is designed, drawn here offscreen: its size and boxes.
    FakeDialogs dialogs;
    MainForm designed(dialogs);
    designed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designed));

    // The name goes to the editor as the bytes it is, through a shell, from
    // the folder it is in.
    QProcess editor;
    QProcessEnvironment env = clientEnvironment();
    env.insert("WAYLAND_DEBUG", "1");  // the protocol, on standard error
    editor.setProcessEnvironment(env);
    editor.setWorkingDirectory(work_.path());
    editor.start("/bin/sh", {"-c", "exec \"$0\" ${2:+\"$2\"} \"$(printf '%b' \"$1\")\"",
                             QStringLiteral(EDITOR_BINARY), printfBytes(name), before});
    QVERIFY(editor.waitForStarted());
    QString log;
    const auto drawn = [&] {
        editor.waitForReadyRead(100);
        log += QString::fromUtf8(editor.readAllStandardError());
        return log.contains(QRegularExpression("wl_surface@\\d+\\.commit\\(\\)"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(drawn(), 30000);

    // A fixed size: the same smallest and largest size, that of the design.
    const QList<int> min = lastNumbers(log, "xdg_toplevel@\\d+\\.set_min_size\\((\\d+), (\\d+)\\)");
    const QList<int> max = lastNumbers(log, "xdg_toplevel@\\d+\\.set_max_size\\((\\d+), (\\d+)\\)");
    const QSize size = designed.size();
    QCOMPARE(min, (QList<int>{size.width(), size.height()}));
    QCOMPARE(max, min);
    // The buffer holds the window and Qt's own frame around it.
    const QList<int> buffer = lastNumbers(
        log, "create_buffer\\(new id wl_buffer@\\d+, \\d+, (\\d+), (\\d+), \\d+, \\d+\\)");
    QCOMPARE(buffer.size(), 2);
    const int side = (buffer[0] - size.width()) / 2;
    const QPoint client(side, buffer[1] - size.height() - side);

    // The screenshot shows the window mapped at that size, drawn exactly as
    // the design drawn here shows the same file (no box has the focus there:
    // the compositor has no keyboard to give the window).
    designed.loadFile(std::filesystem::path(path.toStdString()));
    QVERIFY(dialogs.messages.isEmpty());
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    const QImage expected = designed.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage shown;
    QSize mapped;
    const auto showsTheFile = [&] {
        const QImage shot = screenshot();
        const QRect area = drawnArea(shot);
        mapped = area.size();
        shown =
            shot.copy(QRect(area.topLeft() + client, size)).convertToFormat(QImage::Format_RGB32);
        return shown == expected;
    };
    const bool same = QTest::qWaitFor(showsTheFile, 30000);
    if (!same) {
        shown.save(QDir::temp().filePath("wayland-shown.png"));
        expected.save(QDir::temp().filePath("wayland-expected.png"));
    }
    QVERIFY2(same,
             "the window differs from the design; see wayland-shown.png and "
             "wayland-expected.png in the temporary folder");
    QCOMPARE(mapped, QSize(buffer[0], buffer[1]));

    editor.terminate();
    QVERIFY(editor.waitForFinished(30000));
    // Only the main window was ever made: no message about the file.
    QCOMPARE(log.count(QRegularExpression("get_toplevel\\(")), 1);
}

QTEST_MAIN(TestWayland)
#include "tst_wayland.moc"
