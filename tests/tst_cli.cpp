// quorvane-state run as a process on generated save states.
#include <QtGlobal>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "fixtures.h"
#include "runprocess.h"

using fixtures::makeState;
using fixtures::readFile;
using fixtures::writeFile;
using fixtures::writeFileAt;
using quorvane::Values;

namespace {
Run run(const QStringList& arguments, const RunOptions& options = {}) {
    return runProcess(QStringLiteral(QUORVANE_STATE), arguments, options);
}
}  // namespace

class TestCli : public QObject {
    Q_OBJECT

private slots:
    void showText_data();
    void showText();
    void showJson();
    void showJsonOfANameThatIsNotUtf8();
    void showJsonEscapesWhatATerminalObeys_data();
    void showJsonEscapesWhatATerminalObeys();
    void showOutputThatCannotBeWritten();
    void showFailures_data();
    void showFailures();
    void set_data();
    void set();
    void refusals_data();
    void refusals();
    void terminalControlsAreEscaped_data();
    void terminalControlsAreEscaped();
    void bytesThatAreNotUtf8AreEscaped();
    void namesBeyondAscii_data();
    void namesBeyondAscii();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void outputPastTheFileSizeLimit();
    void helpAndVersion();
    void systemCallsOfShowAndSet_data();
    void systemCallsOfShowAndSet();

private:
    QString stateFile(const Values& values, qsizetype size = 9000) {
        const QString file = dir_.filePath(QStringLiteral("state.st0"));
        if (!writeFile(file, makeState(size, values))) qFatal("cannot write fixture");
        return file;
    }
    QTemporaryDir dir_;
};

void TestCli::showText_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QString>("expected");
    QTest::newRow("example") << qsizetype(9000)
                             << "Level 12\nLives 5\nShots 0\nUp/Down 128\nLeft/Right 64\n";
    QTest::newRow("short file") << qsizetype(8281)
                                << "Level 12\nLives 5\nShots 0\nUp/Down 0\nLeft/Right 0\n";
}

void TestCli::showText() {
    QFETCH(qsizetype, size);
    QFETCH(QString, expected);
    const QString file = stateFile({12, 5, 0, 128, 64}, size);
    const QByteArray before = readFile(file);
    const Run result = run({"show", file});
    QCOMPARE(result.code, 0);
    QCOMPARE(result.out, expected);
    QVERIFY(result.err.isEmpty());
    QCOMPARE(readFile(file), before);
}

void TestCli::showJson() {
    const QString file = stateFile({49, 255, 1, 2, 250});
    const Run result = run({"show", "--json", file});
    QCOMPARE(result.code, 0);
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(object.value("file").toString(), file);
    QCOMPARE(object.value("file_hex").toString(), QString::fromLatin1(file.toUtf8().toHex()));
    QCOMPARE(object.value("level").toInt(), 49);
    QCOMPARE(object.value("lives").toInt(), 255);
    QCOMPARE(object.value("shots").toInt(), 1);
    QCOMPARE(object.value("up_down").toInt(), 2);
    QCOMPARE(object.value("left_right").toInt(), 250);
    QCOMPARE(object.size(), 7);
}

void TestCli::showJsonEscapesWhatATerminalObeys_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("escaped");  // as "file" holds it; empty: as it is
    QTest::newRow("right-to-left override") << "ab\u202Ecd.st0"
                                            << "ab\\u202ecd.st0";
    QTest::newRow("zero-width space") << "a\u200Bb.st0"
                                      << "a\\u200bb.st0";
    QTest::newRow("C1 control") << "a\u009Bb.st0"
                                << "a\\u009bb.st0";
    QTest::newRow("delete") << "a\u007Fb.st0"
                            << "a\\u007fb.st0";
#ifdef Q_OS_UNIX  // Windows names hold no C0 controls
    QTest::newRow("escape") << "a\u001B[31mb.st0"
                            << "a\\u001b[31mb.st0";
#endif
    QTest::newRow("tag, beyond U+FFFF")
        << QString::fromUcs4(U"a\U000E0041b.st0") << "a\\udb40\\udc41b.st0";
    // They look like a plain space, and are not.
    QTest::newRow("hair space") << "a\u200Ab.st0"
                                << "a\\u200ab.st0";
    QTest::newRow("ideographic space") << "a\u3000b.st0"
                                       << "a\\u3000b.st0";
    QTest::newRow("no-break space") << "a\u00A0b.st0"
                                    << "a\\u00a0b.st0";
    QTest::newRow("a plain space, as it is") << "a b.st0"
                                             << "";
    QTest::newRow("Japanese, as it is") << "セーブ.st0"
                                        << "";
}

// A name in --json output cannot reorder or drive the terminal it is shown
// on, and reads back as the same name in any JSON reader.
void TestCli::showJsonEscapesWhatATerminalObeys() {
    QFETCH(QString, name);
    QFETCH(QString, escaped);
    const QString file = dir_.filePath(name);
    QVERIFY(writeFile(file, makeState(9000, {1, 2, 3, 4, 5})));
    const auto removeFile = qScopeGuard([&] { QFile::remove(file); });
    const Run result = run({"show", "--json", file});
    QCOMPARE(result.code, 0);
    const QString expected =
        "\"file\":\"" + dir_.path() + "/" + (escaped.isEmpty() ? name : escaped);
    QVERIFY2(result.out.contains(expected), qPrintable(result.out));
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(object.value("file").toString(), file);
}

void TestCli::showJsonOfANameThatIsNotUtf8() {
#ifdef Q_OS_UNIX
    // "café.st0" in Latin-1: the é is a byte that UTF-8 never has on its own.
    const std::filesystem::path name =
        QFile::encodeName(dir_.path()).toStdString() + "/caf\xe9.st0";
    QVERIFY(writeFileAt(name, makeState(9000, {1, 2, 3, 4, 5})));
    const auto removeFile = qScopeGuard([&] { std::filesystem::remove(name); });

    // A shell hands the name over as the bytes it is; QProcess would recode it.
    QProcess process;
    process.start("/bin/sh",
                  {"-c", "exec \"$0\" show --json \"$(printf '%s/caf\\351.st0' \"$1\")\"",
                   QStringLiteral(QUORVANE_STATE), dir_.path()});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QJsonParseError error;
    const QJsonObject object =
        QJsonDocument::fromJson(process.readAllStandardOutput(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(object.value("file").toString(), dir_.path() + QStringLiteral("/caf\uFFFD.st0"));
    // The exact bytes, for a script to open the file again.
    QCOMPARE(QByteArray::fromHex(object.value("file_hex").toString().toLatin1()),
             QByteArray::fromStdString(name.string()));
    QCOMPARE(object.value("left_right").toInt(), 5);
#else
    QSKIP("names on Windows are UTF-16 text; this is about POSIX bytes");
#endif
}

void TestCli::showOutputThatCannotBeWritten() {
#ifdef Q_OS_UNIX
    if (!QFile::exists("/dev/full")) QSKIP("needs /dev/full");
    const QString file = stateFile({12, 5, 0, 128, 64});
    for (const QStringList& arguments :
         {QStringList{"show", file}, {"show", "--json", file}, {"--version"}, {"--help"}}) {
        RunOptions toFullDisk;
        toFullDisk.outputFile = "/dev/full";
        const Run result = run(arguments, toFullDisk);
        QCOMPARE(result.code, 1);
        QVERIFY2(result.err.contains("could not write the output: No space left on device"),
                 qPrintable(result.err));
    }
#else
    QSKIP("needs /dev/full");
#endif
}

void TestCli::showFailures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << "missing.st0"
                                  << "error 53";
    QTest::newRow("directory") << "."
                               << "error 75";
    QTest::newRow("level 60") << "state.st0"
                              << "error 380";
#ifdef Q_OS_UNIX
    QTest::newRow("device") << "/dev/zero"
                            << "is not a regular file but a character device (error 75)";
    QTest::newRow("fifo") << "fifo.st0"
                          << "is not a regular file but a pipe (error 75)";
#else
    QTest::newRow("device") << "NUL"
                            << "is not a regular file but a device (error 75)";
#endif
}

void TestCli::showFailures() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    stateFile({60, 1, 2, 3, 4});
#ifdef Q_OS_UNIX
    const QString fifo = dir_.filePath("fifo.st0");
    if (!QFile::exists(fifo)) QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
#endif
    const QString target = name == "NUL" ? name : QDir(dir_.path()).absoluteFilePath(name);
    const Run result = run({"show", target});
    QCOMPARE(result.code, 1);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
}

void TestCli::set_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<Values>("expected");
    QTest::newRow("lives only") << QStringList{"--lives", "9"} << Values{12, 9, 0, 128, 64};
    QTest::newRow("all five") << QStringList{"--level",      "49", "--lives",   "255",
                                             "--shots",      "0",  "--up-down", "1",
                                             "--left-right", "200"}
                              << Values{49, 255, 0, 1, 200};
    QTest::newRow("leading zeros") << QStringList{"--up-down", "007"} << Values{12, 5, 0, 7, 64};
    QTest::newRow("same value") << QStringList{"--level", "12"} << Values{12, 5, 0, 128, 64};
}

void TestCli::set() {
    QFETCH(QStringList, options);
    QFETCH(Values, expected);
    const QString file = stateFile({12, 5, 0, 128, 64});
    const Run result = run(QStringList{"set", file} + options);
    QCOMPARE(result.code, 0);
    QVERIFY(result.out.isEmpty() && result.err.isEmpty());
    QCOMPARE(readFile(file), makeState(9000, expected));
}

void TestCli::refusals_data() {
    QTest::addColumn<QStringList>("arguments");  // FILE stands for the save state
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("level 50") << QStringList{"set", "FILE", "--lives", "1", "--level", "50"} << 2
                              << "--level: '50'";
    QTest::newRow("lives 256") << QStringList{"set", "FILE", "--lives", "256"} << 2
                               << "--lives: '256'";
    QTest::newRow("lives -1") << QStringList{"set", "FILE", "--lives", "-1"} << 2 << "'-1'";
    QTest::newRow("shots abc") << QStringList{"set", "FILE", "--shots", "abc"} << 2 << "'abc'";
    QTest::newRow("fraction") << QStringList{"set", "FILE", "--up-down", "1.5"} << 2 << "'1.5'";
    QTest::newRow("plus sign") << QStringList{"set", "FILE", "--up-down", "+5"} << 2 << "'+5'";
    QTest::newRow("hex") << QStringList{"set", "FILE", "--left-right", "0x10"} << 2 << "'0x10'";
    QTest::newRow("empty") << QStringList{"set", "FILE", "--shots", ""} << 2
                           << "--shots: '' is not";
    QTest::newRow("nothing to set") << QStringList{"set", "FILE"} << 2 << "at least one";
    // The parser's own complaints carry the program's name and point to --help.
    const QString help = "\nRun with --help for more information.\n";
    // In plain words, naming the option or the word at fault.
    QTest::newRow("unknown option") << QStringList{"set", "FILE", "--health", "3"} << 2
                                    << "quorvane-state: set: unknown option '--health'" + help;
    QTest::newRow("option without a value") << QStringList{"set", "FILE", "--lives"} << 2
                                            << "quorvane-state: set: --lives needs a value" + help;
    QTest::newRow("option followed by another option")
        << QStringList{"set", "FILE", "--lives", "--shots", "3"} << 2
        << "quorvane-state: set: --lives needs a value" + help;
    QTest::newRow("option followed by --") << QStringList{"set", "FILE", "--lives", "--", "3"} << 2
                                           << "quorvane-state: set: --lives needs a value" + help;
    QTest::newRow("a switch given a value")
        << QStringList{"show", "--json=maybe", "FILE"} << 2
        << "quorvane-state: show: --json takes no value, not 'maybe'" + help;
    QTest::newRow("options after --, before the file")
        << QStringList{"set", "--", "FILE", "--lives", "3"} << 2
        << "quorvane-state: set: one save state at a time; not expected: '--lives' '3' (options "
           "go before --)" +
               help;
    QTest::newRow("options after --, after the file")
        << QStringList{"set", "FILE", "--", "--lives", "3"} << 2
        << "quorvane-state: set: one save state at a time; not expected: '--lives' '3' (options "
           "go before --)" +
               help;
    QTest::newRow("option given twice")
        << QStringList{"set", "FILE", "--lives", "1", "--lives", "2"} << 2
        << "quorvane-state: set: --lives is given more than once" + help;
    QTest::newRow("two files") << QStringList{"show", "FILE", "other.st0", "third.st0"} << 2
                               << "quorvane-state: show: one save state at a time; not "
                                  "expected: 'other.st0' 'third.st0'" +
                                      help;
    QTest::newRow("no command") << QStringList{} << 2
                                << "quorvane-state: name a command: show or set" + help;
    QTest::newRow("a word that is no command")
        << QStringList{"shwo", "FILE"} << 2
        << "quorvane-state: 'shwo' is not a command; the commands are show and set" + help;
    QTest::newRow("two commands") << QStringList{"show", "FILE", "set", "FILE", "--lives", "1"} << 2
                                  << "quorvane-state: show: one command at a time; not expected: "
                                     "'set' '";
    QTest::newRow("file missing") << QStringList{"show"} << 2
                                  << "quorvane-state: show: name the save state" + help;
    QTest::newRow("a name that begins with -")
        << QStringList{"show", "-x.st0"} << 2
        << "quorvane-state: show: name the save state; unknown option '-x.st0' (a save state "
           "whose name begins with - goes after --)" +
               help;
    QTest::newRow("a name that begins with -, after --")
        << QStringList{"show", "--", "-x.st0"} << 1 << "could not read '-x.st0': ";
    QTest::newRow("missing file") << QStringList{"set", "MISSING", "--lives", "1"} << 1
                                  << "error 53";
    QTest::newRow("directory") << QStringList{"set", "DIR", "--lives", "1"} << 1 << "error 75";
    // A path, not a Windows-style option, on every system.
    QTest::newRow("a path from the root") << QStringList{"show", "/no-such-folder/game.st0"} << 1
                                          << "could not read '/no-such-folder/game.st0': ";
#ifdef Q_OS_UNIX
    QTest::newRow("device") << QStringList{"set", "/dev/null", "--lives", "1"} << 1
                            << "is not a regular file but a character device (error 75)";
#else
    QTest::newRow("device") << QStringList{"set", "NUL", "--lives", "1"} << 1
                            << "is not a regular file but a device (error 75)";
#endif
}

void TestCli::refusals() {
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    const QString file = stateFile({12, 5, 0, 128, 64});
    const QByteArray before = readFile(file);
    const QString missing = dir_.filePath(QStringLiteral("missing.st0"));
    arguments.replaceInStrings(QRegularExpression("^FILE$"), file);
    arguments.replaceInStrings(QRegularExpression("^MISSING$"), missing);
    arguments.replaceInStrings(QRegularExpression("^DIR$"), dir_.path());

    const Run result = run(arguments);
    QCOMPARE(result.code, code);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(!result.err.isEmpty() && result.err.contains(message), qPrintable(result.err));
    QCOMPARE(readFile(file), before);
    QVERIFY(!QFile::exists(missing));
}

void TestCli::terminalControlsAreEscaped_data() {
    QTest::addColumn<QStringList>("arguments");  // DIR stands for a folder of the test
    QTest::addColumn<QString>("message");
    QTest::newRow("colour in a name") << QStringList{"show", "DIR/a\x1b[31mred.st0"}
                                      << "could not read 'DIR/a'$'\\033''[31mred.st0': ";
    QTest::newRow("line feed in a name")
        << QStringList{"show", "DIR/a\nb.st0"} << "could not read 'DIR/a'$'\\n''b.st0': ";
    QTest::newRow("C1 control in a name") << QStringList{"show", "DIR/a\u009b2Jb.st0"}
                                          << "could not read 'DIR/a'$'\\302\\233''2Jb.st0': ";
    QTest::newRow("quote in a name")
        << QStringList{"show", "DIR/it's.st0"} << "could not read 'DIR/it'\\''s.st0': ";
    QTest::newRow("window title in a value")
        << QStringList{"set", "DIR/x.st0", "--lives", "\x1b]0;owned\a"}
        << "--lives: $'\\033'']0;owned'$'\\a' is not a whole number";
    QTest::newRow("control in an unexpected argument")
        << QStringList{"show", "DIR/x.st0", "\x1b[2J\x7f"}
        << "not expected: $'\\033''[2J'$'\\177'\n";
    // A right-to-left override would show the name as ending in .st0.
    QTest::newRow("bidirectional control in a name")
        << QStringList{"show", "DIR/save\u202E0ts.txt"}
        << "could not read 'DIR/save'$'\\342\\200\\256''0ts.txt': ";
    QTest::newRow("zero-width space in a name")
        << QStringList{"show", "DIR/slot\u200B.st0"}
        << "could not read 'DIR/slot'$'\\342\\200\\213''.st0': ";
    QTest::newRow("ideographic space in a name")
        << QStringList{"show", "DIR/slot\u30001.st0"}
        << "could not read 'DIR/slot'$'\\343\\200\\200''1.st0': ";
}

// Names and values reach the terminal with their control characters escaped,
// as GNU tools quote them, so that they cannot drive the terminal.
void TestCli::terminalControlsAreEscaped() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    arguments.replaceInStrings(QRegularExpression("^DIR"), dir_.path());
    message.replace(QLatin1String("DIR"), dir_.path());
    const Run result = run(arguments);
    QVERIFY(result.code != 0);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    for (const QChar c : result.err) {
        const bool control = (c < u' ' && c != u'\n') || (c >= u'\x7f' && c < u'\xa0');
        QVERIFY2(!control,
                 qPrintable(QStringLiteral("U+%1 in the message").arg(c.unicode(), 4, 16)));
    }
}

// A name's bytes that are not UTF-8 reach the terminal as escapes, never raw.
void TestCli::bytesThatAreNotUtf8AreEscaped() {
#ifdef Q_OS_UNIX
    QProcess process;
    process.start("/bin/sh", {"-c", "exec \"$0\" show \"$(printf '%s/caf\\351\\233.st0' \"$1\")\"",
                              QStringLiteral(QUORVANE_STATE), dir_.path()});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(err.contains(QFile::encodeName(dir_.path()) + "/caf'$'\\351\\233''.st0'"),
             err.constData());
    const QString text = QString::fromUtf8(err);
    QVERIFY2(!text.contains(QChar::ReplacementCharacter), err.constData());
#else
    QSKIP("names on Windows are UTF-16 text; this is about POSIX bytes");
#endif
}

void TestCli::namesBeyondAscii_data() { fixtures::addNamesBeyondAsciiRows(); }

// The name goes in as text and comes out in the same words, whatever the system.
void TestCli::namesBeyondAscii() {
    QFETCH(QString, folder);
    QVERIFY(QDir(dir_.path()).mkpath(folder));
    const QString file = dir_.filePath(folder + "/" + folder + ".st2");
    QVERIFY(writeFile(file, makeState(9000, {12, 5, 0, 128, 64})));

    QCOMPARE(run({"set", file, "--lives", "9"}).code, 0);
    QCOMPARE(readFile(file), makeState(9000, {12, 9, 0, 128, 64}));
    const Run json = run({"show", "--json", file});
    QCOMPARE(json.code, 0);
    QCOMPARE(QJsonDocument::fromJson(json.out.toUtf8()).object().value("file").toString(), file);
    const Run missing = run({"show", file + "x"});
    QCOMPARE(missing.code, 1);
    QVERIFY2(missing.err.contains(file + "x"), qPrintable(missing.err));
}

void TestCli::fileSizeLimit_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<int>("limit");
    QTest::newRow("empty file") << qsizetype(0) << 8000;
    QTest::newRow("8290 bytes") << qsizetype(8290) << 8000;
    QTest::newRow("9 KB") << qsizetype(9216) << 8000;
    QTest::newRow("9 KB, limit among the fields") << qsizetype(9216) << 8290;
}

// A real limit on the child: the kernel refuses the write and would end the
// program with SIGXFSZ unless it is ignored.
void TestCli::fileSizeLimit() {
#ifdef Q_OS_UNIX
    QFETCH(qsizetype, size);
    QFETCH(int, limit);
    const QString file = stateFile({12, 5, 0, 128, 64}, size);
    const QByteArray before = readFile(file);
    const auto limitFileSize = [limit] {
        const struct rlimit value { rlim_t(limit), rlim_t(limit) };
        ::setrlimit(RLIMIT_FSIZE, &value);
    };
    RunOptions limited;
    limited.inChild = limitFileSize;
    const Run result = run({"set", file, "--level", "1", "--lives", "2", "--shots", "3",
                            "--up-down", "4", "--left-right", "5"},
                           limited);
    QCOMPARE(result.code, 1);
    QVERIFY2(result.err.contains("File too large") && result.err.contains("error 61"),
             qPrintable(result.err));
    QCOMPARE(readFile(file), before);
#else
    QSKIP("file-size limits (setrlimit, SIGXFSZ) are POSIX");
#endif
}

// Output that meets a file-size limit (show >> a file past it) is an error to
// report, not a signal that ends the program unnoticed.
void TestCli::outputPastTheFileSizeLimit() {
#ifdef Q_OS_UNIX
    const QString file = stateFile({12, 5, 0, 128, 64});
    const QString output = dir_.filePath(QStringLiteral("shown.txt"));
    QVERIFY(writeFile(output, QByteArray(100, 'x')));
    RunOptions limited;
    limited.inChild = [output] {
        const int fd = ::open(QFile::encodeName(output).constData(), O_WRONLY | O_APPEND);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
        const struct rlimit value { 50, 50 };
        ::setrlimit(RLIMIT_FSIZE, &value);
    };
    const Run result = run({"show", file}, limited);
    QCOMPARE(result.code, 1);
    QVERIFY2(result.err.contains("could not write the output: File too large"),
             qPrintable(result.err));
    QCOMPARE(readFile(output), QByteArray(100, 'x'));
#else
    QSKIP("file-size limits (setrlimit, SIGXFSZ) are POSIX");
#endif
}

void TestCli::helpAndVersion() {
    const Run version = run({"--version"});
    QCOMPARE(version.code, 0);
    QCOMPARE(version.out.trimmed(), QStringLiteral("quorvane-state 1.0.0"));
    const Run help = run({"--help"});
    QCOMPARE(help.code, 0);
    QVERIFY(help.out.contains("show") && help.out.contains("set"));
    const Run windowsHelp = run({"/?"});  // as Windows users ask
    QCOMPARE(windowsHelp.code, 0);
    QCOMPARE(windowsHelp.out, help.out);
    const Run setHelp = run({"set", "--help"});
    QCOMPARE(setHelp.code, 0);
    for (const char* option : {"--level", "--lives", "--shots", "--up-down", "--left-right"}) {
        QVERIFY2(setHelp.out.contains(option), option);
    }
}

void TestCli::systemCallsOfShowAndSet_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("expected");  // from each open of the save state to its close
    QTest::newRow("show") << QStringList{"show"}
                          << QStringList{
                                 "lstat",          "openat O_RDONLY|O_NOCTTY|O_NONBLOCK|O_CLOEXEC",
                                 "newfstatat",     "fstatfs",
                                 "readlink",       "pread64 1 8277",
                                 "pread64 1 8279", "pread64 1 8280",
                                 "pread64 1 8301", "pread64 1 8303",
                                 "close"};
    QTest::newRow("set") << QStringList{"set", "--level",   "1", "--lives",      "2", "--shots",
                                        "3",   "--up-down", "4", "--left-right", "5"}
                         << QStringList{
                                "lstat", "openat O_WRONLY|O_NOCTTY|O_NONBLOCK|O_CLOEXEC",
                                "newfstatat", "fstatfs", "readlink",
                                "prlimit64(0, RLIMIT_FSIZE, NULL, {rlim_cur=RLIM64_INFINITY, "
                                "rlim_max=RLIM64_INFINITY}) = 0",
                                "pwrite64 1 8277", "pwrite64 1 8279", "pwrite64 1 8280",
                                "pwrite64 1 8301", "pwrite64 1 8303", "fsync", "newfstatat",
                                "fstatfs", "readlink", "close",
                                // The state the next Save compares with, once it is closed.
                                "lstat", "openat O_RDONLY|O_NOCTTY|O_NONBLOCK|O_CLOEXEC",
                                "newfstatat", "fstatfs", "readlink", "close"};
}

void TestCli::systemCallsOfShowAndSet() {
#ifdef Q_OS_UNIX
    QFETCH(QStringList, options);
    QFETCH(QStringList, expected);
    const QString file = stateFile({12, 5, 0, 128, 64});
    const QString log = dir_.filePath("strace.log");
    QProcess strace;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");  // LeakSanitizer cannot run traced
    strace.setProcessEnvironment(environment);
    strace.start(
        QStandardPaths::findExecutable("strace"),
        QStringList{"-o", log, "-s", "256", QStringLiteral(QUORVANE_STATE), options.first(), file} +
            options.mid(1));
    QVERIFY(strace.waitForFinished(60000));
    QCOMPARE(strace.exitCode(), 0);

    // Every look at the save state's path, and every call from each open of it
    // up to the close of its descriptor.
    QFile trace(log);
    QVERIFY(trace.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(trace.readAll()).split('\n');
    const QString quoted = "\"" + QRegularExpression::escape(file) + "\"";
    const QRegularExpression open("^openat\\(AT_FDCWD, " + quoted + ", ([A-Z_|]+)\\)\\s+= (\\d+)$");
    // lstat: whether the path is a link, and if not, what it leads to.
    const QRegularExpression look("^newfstatat\\(AT_FDCWD, " + quoted +
                                  ", \\{st_mode=S_IFREG.*\\}, AT_SYMLINK_NOFOLLOW\\)\\s+= 0$");
    QStringList calls;
    QString fd;
    for (const QString& line : lines) {
        if (fd.isEmpty()) {
            if (look.match(line).hasMatch()) calls.append("lstat");
            const auto match = open.match(line);
            if (!match.hasMatch()) continue;
            fd = match.captured(2);
            calls.append("openat " + match.captured(1));
            continue;
        }
        const QRegularExpression io("^(pread64|pwrite64)\\(" + fd +
                                    ", .*, (\\d+), (\\d+)\\)\\s+= 1$");
        const QRegularExpression stat("^newfstatat\\(" + fd +
                                      ", \"\", \\{st_mode=S_IFREG.*, AT_EMPTY_PATH\\) = 0$");
        if (const auto match = io.match(line); match.hasMatch()) {
            calls.append(match.captured(1) + ' ' + match.captured(2) + ' ' + match.captured(3));
        } else if (stat.match(line).hasMatch()) {
            calls.append("newfstatat");
        } else if (QRegularExpression("^fstatfs\\(" + fd + ", .*\\)\\s+= 0$")
                       .match(line)
                       .hasMatch()) {
            calls.append("fstatfs");
        } else if (QRegularExpression("^readlink\\(\"/proc/self/fd/" + fd + "\", .*\\)\\s+= \\d+$")
                       .match(line)
                       .hasMatch()) {
            calls.append("readlink");  // where the path led: the name of the file opened
        } else if (QRegularExpression("^fsync\\(" + fd + "\\)\\s+= 0$").match(line).hasMatch()) {
            calls.append("fsync");
        } else if (QRegularExpression("^close\\(" + fd + "\\)\\s+= 0$").match(line).hasMatch()) {
            calls.append("close");
            fd.clear();
        } else if (!QRegularExpression("^(mmap|munmap|mremap|madvise|mprotect|brk)\\(")
                        .match(line)
                        .hasMatch()) {
            // Memory the allocator maps touches no file; anything else is a
            // call too many.
            calls.append(line.simplified());
        }
    }
    QCOMPARE(calls, expected);
#else
    QSKIP("strace is Linux");
#endif
}

QTEST_APPLESS_MAIN(TestCli)
#include "tst_cli.moc"
