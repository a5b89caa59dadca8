// The editor as a desktop program: its command line, and the install tree
// with its menu entry, icons and MIME type.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "runprocess.h"

namespace {
QString tool(const char* name) {
    const QString path = QStandardPaths::findExecutable(QLatin1String(name));
    if (path.isEmpty()) qFatal("%s is missing; the test command installs it", name);
    return path;
}
}  // namespace

class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void editorCommandLine();
    void installedFiles_data();
    void installedFiles();
    void desktopEntryValidates();
    void mimeEntryMapsSaveStates();
    void metainfoValidates();

private:
    QString installed(const QString& relative) const { return prefix_.filePath(relative); }
    QTemporaryDir prefix_;
};

void TestDesktop::initTestCase() {
    const Run install =
        runProcess(QStringLiteral(CMAKE_COMMAND),
                   {"--install", QStringLiteral(BUILD_DIR), "--prefix", prefix_.path()});
    QVERIFY2(install.code == 0, qPrintable(install.err));
}

void TestDesktop::editorCommandLine() {
    const QString editor = installed("bin/quorvane-editor");
    RunOptions offscreen;
    offscreen.environment = QStringList{"QT_QPA_PLATFORM=offscreen"};
    const Run version = runProcess(editor, {"--version"}, offscreen);
    QCOMPARE(version.code, 0);
    QCOMPARE(version.out.trimmed(), QStringLiteral("quorvane-editor 1.0.0"));
    const Run help = runProcess(editor, {"--help"}, offscreen);
    QCOMPARE(help.code, 0);
    QVERIFY(help.out.contains("[file]"));
    const Run twoFiles = runProcess(editor, {"a.st0", "b.st0"}, offscreen);
    QCOMPARE(twoFiles.code, 2);
}

void TestDesktop::installedFiles_data() {
    QTest::addColumn<QString>("path");
    for (const char* path :
         {"bin/quorvane-editor", "bin/quorvane-state", "share/applications/quorvane-editor.desktop",
          "share/mime/packages/quorvane-editor.xml",
          "share/metainfo/org.example.quorvane_editor.metainfo.xml",
          "share/icons/hicolor/16x16/apps/quorvane-editor.png",
          "share/icons/hicolor/32x32/apps/quorvane-editor.png",
          "share/icons/hicolor/48x48/apps/quorvane-editor.png",
          "share/icons/hicolor/128x128/apps/quorvane-editor.png",
          "share/icons/hicolor/scalable/apps/quorvane-editor.svg"}) {
        QTest::newRow(path) << QString::fromLatin1(path);
    }
}

void TestDesktop::installedFiles() {
    QFETCH(QString, path);
    const QFileInfo info(installed(path));
    QVERIFY2(info.isFile() && info.size() > 0, qPrintable(path));
    if (path.startsWith("bin/")) QVERIFY(info.isExecutable());
    const QRegularExpression sized("/(\\d+)x\\1/");
    if (const auto match = sized.match(path); match.hasMatch()) {
        const int size = match.captured(1).toInt();
        QCOMPARE(QImage(info.filePath()).size(), QSize(size, size));
    }
}

void TestDesktop::desktopEntryValidates() {
    const QString entry = installed("share/applications/quorvane-editor.desktop");
    const Run check = runProcess(tool("desktop-file-validate"), {entry});
    QCOMPARE(check.code, 0);
    QCOMPARE(check.out + check.err, QString());

    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const char* line :
         {"Name=Quorvane Save State Editor", "Icon=quorvane-editor", "Categories=Game;",
          "Exec=quorvane-editor %f", "MimeType=application/x-quorvane-save-state;"}) {
        QVERIFY2(text.contains(QLatin1String(line) + '\n'), line);
    }
}

void TestDesktop::mimeEntryMapsSaveStates() {
    const QString packages = installed("share/mime/packages/quorvane-editor.xml");
    QCOMPARE(runProcess(tool("xmllint"), {"--noout", packages}).code, 0);
    const QString mime = installed("share/mime");
    const Run update = runProcess(tool("update-mime-database"), {mime});
    QVERIFY2(update.code == 0, qPrintable(update.err));
    QFile globs(mime + "/globs2");
    QVERIFY(globs.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(globs.readAll());
    for (int digit = 0; digit <= 9; ++digit) {
        const QString line = QStringLiteral(":application/x-quorvane-save-state:*.st%1").arg(digit);
        QVERIFY2(text.contains(line), qPrintable(line));
    }
    QVERIFY(!text.contains("*.st\n") && !text.contains("*.sta"));
}

void TestDesktop::metainfoValidates() {
    const Run check =
        runProcess(tool("appstreamcli"),
                   {"validate", "--no-net",
                    installed("share/metainfo/org.example.quorvane_editor.metainfo.xml")});
    QVERIFY2(check.code == 0, qPrintable(check.out + check.err));
}

QTEST_GUILESS_MAIN(TestDesktop)
#include "tst_desktop.moc"
