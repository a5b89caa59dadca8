// The editor as a desktop program: its command line, the binaries' dynamic
// sections, and the install tree with its menu entry, icons, MIME type,
// manual pages and bash completion. The Debian package (debian/) is built
// and checked by scripts/build-deb.sh.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "runprocess.h"

namespace {
// Looks the program up on PATH; a missing tool stops the whole run with qFatal rather than failing
// one row, so a result never comes from a half-equipped machine.
QString tool(const char* name) {
    const QString path = QStandardPaths::findExecutable(QLatin1String(name));
    if (path.isEmpty()) qFatal("%s is missing; the test command installs it", name);
    return path;
}

// Every program run here without a display of any kind.
RunOptions withoutDisplay() {
    RunOptions options;
    // Removes all three variables through which Qt could find an X server, a Wayland compositor or
    // a chosen platform; callers take names back out of this list when a row sets them itself.
    options.unset = QStringList{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    return options;
}
}  // namespace

// Each slot after initTestCase reads the tree that initTestCase installed into prefix_, reached
// through installed(); QtTest runs initTestCase first and skips the remaining slots if it fails.
class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void editorCommandLine_data();
    void editorCommandLine();
    void noLibraryPathOutsideTheSystem_data();
    void noLibraryPathOutsideTheSystem();
    void installedFiles_data();
    void installedFiles();
    void desktopEntryValidates();
    void installUpdatesTheDesktopDatabases();
    void metainfoValidates();
    void bashCompletion_data();
    void bashCompletion();
    void manPagesRender_data();
    void manPagesRender();

private:
    // Joins a path such as "bin/quorvane-state" onto the temporary prefix; the prefix directory is
    // removed when the test object is destroyed.
    QString installed(const QString& relative) const { return prefix_.filePath(relative); }
    QTemporaryDir prefix_;
};

// CMAKE_COMMAND and BUILD_DIR come from the build as compile definitions; the install goes into
// the fresh temporary directory, so nothing from an earlier run or from the system tree is seen.
void TestDesktop::initTestCase() {
    // Straight into a prefix, as a user installs into ~/.local.
    const Run install =
        runProcess(QStringLiteral(CMAKE_COMMAND),
                   {"--install", QStringLiteral(BUILD_DIR), "--prefix", prefix_.path()});
    // On failure the message is cmake's standard error.
    QVERIFY2(install.code == 0, qPrintable(install.err));
}

// Each row gives the editor's arguments, NAME=value entries added to its environment, the expected
// exit status, a pattern for standard output and the exact standard error.
void TestDesktop::editorCommandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");  // a regular expression
    QTest::addColumn<QString>("err");
    // Anchored at both ends, so the version must be the only line on standard output.
    QTest::newRow("--version") << QStringList{"--version"} << QStringList{} << 0
                               << "^quorvane-editor 1\\.0\\.0\\n$"
                               << "";
    QTest::newRow("--help") << QStringList{"--help"} << QStringList{} << 0
                            << "^Usage: .*quorvane-editor \\[options\\] \\[file\\]\\n"
                            << "";
    // Not anchored at the end; since . stops at a newline, (.*\n)* skips whole lines between the
    // usage line and the line that lists Qt's -platform option.
    QTest::newRow("--help-all") << QStringList{"--help-all"} << QStringList{} << 0
                                << "^Usage: .*quorvane-editor \\[options\\] \\[file\\]\\n(.*\\n)*"
                                   "Qt's options:\\n  -platform <name\\[:options\\]> +Qt's"
                                << "";
    // Qt's reason first, then each way tried and why it failed.
    const QString noDisplay = "quorvane-editor: X11: DISPLAY is not set\n";
    const QString noCompositor =
        "quorvane-editor: Wayland: WAYLAND_DISPLAY is not set, and no "
        "compositor answers at wayland-0\n";
    // With all three display variables unset, stdout must be empty ("^$") and stderr must give
    // Qt's reason, then the X11 and Wayland lines in that order.
    QTest::newRow("no display") << QStringList{} << QStringList{} << 1 << "^$"
                                << "quorvane-editor: cannot open a window: could not connect to "
                                   "display\n" +
                                       noDisplay + noCompositor;
    // game.st0 is never created; the expected error is still the display one alone.
    QTest::newRow("no display, a file")
        << QStringList{"game.st0"} << QStringList{} << 1 << "^$"
        << "quorvane-editor: cannot open a window: could not connect to display\n" + noDisplay +
               noCompositor;
    // The plugin is there: the hint is about the display, not the package.
    QTest::newRow("an X server that does not answer")
        << QStringList{} << QStringList{"DISPLAY=:79"} << 1 << "^$"
        << "quorvane-editor: cannot open a window: could not connect to display :79\n"
           "quorvane-editor: X11: no X server answers on DISPLAY=:79\n" +
               noCompositor;
    // Setting these two names keeps them out of the unset list, so only the Wayland attempt is
    // reported and no X11 line follows.
    QTest::newRow("no Wayland compositor")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=none-here"} << 1
        << "^$"
        << "quorvane-editor: cannot open a window: Failed to create wl_display (No such file or "
           "directory)\n"
           "quorvane-editor: Wayland: no compositor answers at WAYLAND_DISPLAY=none-here\n";
    // The plugin name appears twice in the expected text: once quoted in Qt's message and once as
    // the prefix of the explanation line.
    QTest::newRow("no such platform plugin")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=none-such"} << 1 << "^$"
        << "quorvane-editor: cannot open a window: Could not find the Qt platform plugin "
           "\"none-such\" in \"\"\n"
           "quorvane-editor: none-such: Qt has no platform of that name\n";
    // Mistakes on the command line are told before any display is needed.
    const QString help = "\nRun with --help for more information.\n";
    const QString goesAfter =
        ". A save state whose name begins with - goes after --: "
        "quorvane-editor -- ";
    // Command-line mistakes exit with 2, where display failures exit with 1; the message repeats
    // the offending word after "--" as a ready-made way to name it as a file.
    QTest::newRow("unknown option")
        << QStringList{"--frob"} << QStringList{} << 2 << "^$"
        << "quorvane-editor: unknown option '--frob'" + goesAfter + "--frob" + help;
    QTest::newRow("a name that begins with -")
        << QStringList{"-x.st0"} << QStringList{} << 2 << "^$"
        << "quorvane-editor: unknown option '-x.st0'" + goesAfter + "-x.st0" + help;
    // -platform takes xcb as its value, so only -x is left to be rejected.
    QTest::newRow("unknown option after one of Qt's")
        << QStringList{"-platform", "xcb", "-x"} << QStringList{} << 2 << "^$"
        << "quorvane-editor: unknown option '-x'" + goesAfter + "-x" + help;
    // Qt takes -reverse and --reverse, not ---reverse: that is no option at all.
    QTest::newRow("three dashes: none of Qt's options")
        << QStringList{"---reverse"} << QStringList{} << 2 << "^$"
        << "quorvane-editor: unknown option '---reverse'" + goesAfter + "---reverse" + help;
    // -platform accepts its value only as a separate word here, so the whole "-platform=xcb" is
    // treated as one unknown word.
    QTest::newRow("a value with = where Qt takes none")
        << QStringList{"-platform=xcb"} << QStringList{} << 2 << "^$"
        << "quorvane-editor: unknown option '-platform=xcb'" + goesAfter + "-platform=xcb" + help;
    // Two non-option words are refused before any display is tried, again with status 2.
    QTest::newRow("two files") << QStringList{"a.st0", "b.st0"} << QStringList{} << 2 << "^$"
                               << "quorvane-editor: Name one file at most." + help;
    // "fusion" is consumed as the value of -style, so --version sees no file and prints as usual,
    // with no display needed.
    QTest::newRow("Qt's options are not files")
        << QStringList{"-style", "fusion", "--version"} << QStringList{} << 0
        << "^quorvane-editor 1\\.0\\.0\\n$"
        << "";
    QTest::newRow("Qt's options, with = where Qt takes it")
        << QStringList{"--style=fusion", "-reverse", "--version"} << QStringList{} << 0
        << "^quorvane-editor 1\\.0\\.0\\n$"
        << "";
}

// Runs the installed editor once per row and compares status, stdout pattern and stderr.
void TestDesktop::editorCommandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // Freshly created and empty, so a Wayland attempt cannot reach a compositor socket from the
    // session running the tests.
    QTemporaryDir runtime;  // Wayland's sockets would be here
    RunOptions options = withoutDisplay();
    options.environment = environment + QStringList{"XDG_RUNTIME_DIR=" + runtime.path()};
    // Each row entry keeps its variable: "DISPLAY=:79" gives the name DISPLAY, which is dropped
    // from the unset list, so the child sees DISPLAY=:79 while WAYLAND_DISPLAY and QT_QPA_PLATFORM
    // stay unset.
    for (const QString& entry : environment) options.unset.removeAll(entry.section('=', 0, 0));
    const Run run = runProcess(installed("bin/quorvane-editor"), arguments, options);
    QCOMPARE(run.code, code);
    // On a mismatch the message shows the actual stdout.
    QVERIFY2(QRegularExpression(out).match(run.out).hasMatch(), qPrintable(run.out));
    // Standard error is compared character for character, newlines included.
    QCOMPARE(run.err, err);
}

// Build-tree binaries come as absolute paths from compile definitions; installed ones are relative
// and are resolved under the prefix in the test.
void TestDesktop::noLibraryPathOutsideTheSystem_data() {
    QTest::addColumn<QString>("binary");
    QTest::newRow("editor in the build tree") << QStringLiteral(EDITOR_BINARY);
    QTest::newRow("quorvane-state in the build tree") << QStringLiteral(STATE_BINARY);
    QTest::newRow("installed editor") << "bin/quorvane-editor";
    QTest::newRow("installed quorvane-state") << "bin/quorvane-state";
}

// An empty, relative or $ORIGIN entry in a run path would let a library in
// the current or the program's own directory be loaded instead of the system's.
void TestDesktop::noLibraryPathOutsideTheSystem() {
    QFETCH(QString, binary);
    if (QDir::isRelativePath(binary)) binary = installed(binary);
    // readelf prints the dynamic section with one tag per line.
    const Run dynamic = runProcess(tool("readelf"), {"--dynamic", binary});
    QCOMPARE(dynamic.code, 0);
    // Requiring a NEEDED entry proves the output really is a dynamic section, so an empty or
    // failed listing cannot pass the loop below by having no lines to check.
    QVERIFY(dynamic.out.contains("(NEEDED)"));
    // Captures the bracketed list, e.g. "(RUNPATH) Library runpath: [/usr/lib:$ORIGIN/../lib]"
    // gives "/usr/lib:$ORIGIN/../lib"; split on ':' the second entry fails. "[/opt/x:]" yields an
    // empty entry, which is not absolute and fails too.
    const QRegularExpression runPath("\\((RPATH|RUNPATH)\\).*\\[(.*)\\]");
    for (const QString& line : dynamic.out.split('\n')) {
        const auto match = runPath.match(line);
        // Lines without RPATH or RUNPATH are skipped, so a binary with no run path passes.
        if (!match.hasMatch()) continue;
        for (const QString& entry : match.captured(2).split(':')) {
            QVERIFY2(QDir::isAbsolutePath(entry) && !entry.contains("$ORIGIN"), qPrintable(line));
        }
    }
}

// One row per expected file, named after its path under the prefix.
void TestDesktop::installedFiles_data() {
    QTest::addColumn<QString>("path");
    for (const char* path : {
             "bin/quorvane-editor",
             "bin/quorvane-state",
             "share/applications/quorvane-editor.desktop",
             "share/mime/packages/quorvane-editor.xml",
             "share/metainfo/org.example.quorvane_editor.metainfo.xml",
             "share/icons/hicolor/16x16/apps/quorvane-editor.png",
             "share/icons/hicolor/24x24/apps/quorvane-editor.png",
             "share/icons/hicolor/32x32/apps/quorvane-editor.png",
             "share/icons/hicolor/48x48/apps/quorvane-editor.png",
             "share/icons/hicolor/64x64/apps/quorvane-editor.png",
             "share/icons/hicolor/128x128/apps/quorvane-editor.png",
             "share/icons/hicolor/256x256/apps/quorvane-editor.png",
             "share/icons/hicolor/scalable/apps/quorvane-editor.svg",
             "share/icons/hicolor/16x16/mimetypes/application-x-quorvane-save-state.png",
             "share/icons/hicolor/32x32/mimetypes/application-x-quorvane-save-state.png",
             "share/icons/hicolor/48x48/mimetypes/application-x-quorvane-save-state.png",
             "share/icons/hicolor/128x128/mimetypes/application-x-quorvane-save-state.png",
             "share/icons/hicolor/scalable/mimetypes/application-x-quorvane-save-state.svg",
             "share/man/man1/quorvane-editor.1.gz",
             "share/man/man1/quorvane-state.1.gz",
             "share/bash-completion/completions/quorvane-state",
         }) {
        QTest::newRow(path) << QString::fromLatin1(path);
    }
}

void TestDesktop::installedFiles() {
    QFETCH(QString, path);
    const QFileInfo info(installed(path));
    // An empty file fails as well as a missing one.
    QVERIFY2(info.isFile() && info.size() > 0, qPrintable(path));
    if (path.startsWith("bin/")) QVERIFY(info.isExecutable());
    // The backreference demands equal numbers, so "/48x48/" matches with 48 while "scalable" and
    // non-icon paths do not; only the fixed-size PNGs get their pixel size checked.
    const QRegularExpression sized("/(\\d+)x\\1/");
    if (const auto match = sized.match(path); match.hasMatch()) {
        const int size = match.captured(1).toInt();
        // An unreadable image loads as a null QImage of size 0x0 and fails the comparison.
        QCOMPARE(QImage(info.filePath()).size(), QSize(size, size));
    }
}

void TestDesktop::desktopEntryValidates() {
    const QString entry = installed("share/applications/quorvane-editor.desktop");
    const Run check = runProcess(tool("desktop-file-validate"), {entry});
    // Both the status and an empty combined output are required, so warnings fail the test too,
    // not only errors.
    QCOMPARE(check.code, 0);
    QCOMPARE(check.out + check.err, QString());

    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const char* line :
         {"Name=Quorvane Save State Editor", "Icon=quorvane-editor", "Categories=Game;",
          "Exec=quorvane-editor %f", "MimeType=application/x-quorvane-save-state;"}) {
        // The trailing newline pins the whole value: "Categories=Game;" would not match a line
        // "Categories=Game;Utility;".
        QVERIFY2(text.contains(QLatin1String(line) + '\n'), line);
    }
}

// As a package's triggers do: the MIME database knows save states and the
// desktop database offers the editor for them.
void TestDesktop::installUpdatesTheDesktopDatabases() {
    // xmllint with --noout only reports errors; a zero status means the MIME package file is
    // well-formed XML.
    QCOMPARE(runProcess(tool("xmllint"), {"--noout", installed("share/mime/packages/"
                                                               "quorvane-editor.xml")})
                 .code,
             0);
    // globs2 only exists if installing also rebuilt the MIME database under the prefix, as the
    // failure message says.
    QFile globs(installed("share/mime/globs2"));
    QVERIFY2(globs.open(QIODevice::ReadOnly), "install did not update the MIME database");
    const QString text = QString::fromUtf8(globs.readAll());
    // Expects one glob line per extension .st0 through .st9, matched by its ":type:glob" ending so
    // any weight in front is accepted.
    for (int digit = 0; digit <= 9; ++digit) {
        const QString line = QStringLiteral(":application/x-quorvane-save-state:*.st%1").arg(digit);
        QVERIFY2(text.contains(line), qPrintable(line));
    }
    // Rules out a bare "*.st" glob at a line end and any glob beginning "*.sta".
    QVERIFY(!text.contains("*.st\n") && !text.contains("*.sta"));
    QVERIFY(QFileInfo(installed("share/mime/mime.cache")).size() > 0);
    // File managers show save states with their own icon, else as documents.
    for (const auto& [list, line] :
         {std::pair{"share/mime/icons",
                    "application/x-quorvane-save-state:"
                    "application-x-quorvane-save-state\n"},
          std::pair{"share/mime/generic-icons",
                    "application/x-quorvane-save-state:x-office-document\n"}}) {
        // Each pair names a file in the MIME database and the exact line it must contain: the
        // specific icon in icons, the document fallback in generic-icons.
        QFile icons(installed(QLatin1String(list)));
        QVERIFY2(icons.open(QIODevice::ReadOnly), list);
        QVERIFY2(QString::fromUtf8(icons.readAll()).contains(QLatin1String(line)), line);
    }

    // mimeinfo.cache is the desktop database that maps the type to the editor's desktop file.
    QFile cache(installed("share/applications/mimeinfo.cache"));
    QVERIFY2(cache.open(QIODevice::ReadOnly), "install did not update the desktop database");
    QVERIFY(QString::fromUtf8(cache.readAll())
                .contains("application/x-quorvane-save-state=quorvane-editor.desktop;"));
}

void TestDesktop::metainfoValidates() {
    const Run check =
        runProcess(tool("appstreamcli"),
                   {"validate", "--no-net",
                    installed("share/metainfo/org.example.quorvane_editor.metainfo.xml")});
    // --no-net keeps validation offline; all validator output is shown on failure.
    QVERIFY2(check.code == 0, qPrintable(check.out + check.err));
}

// Rows rely on the files bashCompletion creates: slot.st1, Game.ST2, notes.txt and folder sub;
// notes.txt is never offered, while the upper-case Game.ST2 is.
void TestDesktop::bashCompletion_data() {
    QTest::addColumn<QString>("line");  // what is typed after "quorvane-state "
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("a command") << ""
                               << QStringList{"show", "set", "--help", "--help-all", "--version"};
    QTest::newRow("a command begun") << "s" << QStringList{"show", "set"};
    QTest::newRow("options of show") << "show --" << QStringList{"--json", "--help"};
    QTest::newRow("options of set begun")
        << "set slot.st1 --l" << QStringList{"--level", "--lives", "--left-right"};
    QTest::newRow("save states and folders")
        << "show " << QStringList{"Game.ST2", "slot.st1", "sub"};
    QTest::newRow("save states begun") << "set s" << QStringList{"slot.st1", "sub"};
    // After an option that takes a number nothing is offered, not even files.
    QTest::newRow("a number") << "set slot.st1 --lives " << QStringList{};
}

// The installed completion, as bash-completion loads it for an interactive shell.
void TestDesktop::bashCompletion() {
    QFETCH(QString, line);
    QFETCH(QStringList, offered);
    QTemporaryDir work;
    // Opening for writing creates each file empty; the QFile closes it at the end of the
    // iteration.
    for (const char* name : {"slot.st1", "Game.ST2", "notes.txt"}) {
        QFile file(work.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(work.path()).mkdir("sub"));
    // $1 is the completion script, $2 the work folder, $3 the typed text; a trailing space adds an
    // empty word, so "show " gives COMP_WORDS (quorvane-state show "") and COMP_CWORD 2, while
    // "set s" completes the word "s", also at index 2. Any failed source or cd exits with 1.
    const QString script = QStringLiteral(
        "source /usr/share/bash-completion/bash_completion && source \"$1\" && cd \"$2\" || exit "
        "1\n"
        "COMP_LINE=\"quorvane-state $3\"; COMP_POINT=${#COMP_LINE}\n"
        "read -ra COMP_WORDS <<<\"$COMP_LINE\"; [[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')\n"
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
        "_quorvane_state && printf '%s\\n' \"${COMPREPLY[@]}\"");
    // "bash" fills $0, so the three following arguments become $1 to $3.
    const Run bash =
        runProcess(tool("bash"), {"-c", script, "bash",
                                  installed("share/bash-completion/completions/quorvane-state"),
                                  work.path(), line});
    QCOMPARE(bash.code, 0);
    QCOMPARE(bash.err, QString());
    // SkipEmptyParts turns an empty reply into an empty list, as the "a number" row expects; both
    // lists are sorted, so order does not matter.
    QStringList got = bash.out.split('\n', Qt::SkipEmptyParts);
    got.sort();
    offered.sort();
    QCOMPARE(got, offered);
}

// Each row names a page and words that must appear somewhere in its rendered text.
void TestDesktop::manPagesRender_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("quorvane-editor")
        << "quorvane-editor" << QStringList{"--help", "--version", "file"};
    QTest::newRow("quorvane-state")
        << "quorvane-state"
        << QStringList{"--help",  "--version", "show",    "--json",    "set",
                       "--level", "--lives",   "--shots", "--up-down", "--left-right"};
}

void TestDesktop::manPagesRender() {
    QFETCH(QString, page);
    QFETCH(QStringList, options);
    RunOptions plain;
    // A fixed width and locale keep the rendering the same on every machine; without
    // MAN_KEEP_FORMATTING man leaves no bold or underline codes, so headings can be matched as
    // plain lines.
    plain.environment = QStringList{"MANWIDTH=80", "LC_ALL=C.UTF-8"};
    plain.unset = QStringList{"MAN_KEEP_FORMATTING"};
    // -l formats the given compressed file directly instead of searching the manual path;
    // --warnings makes the formatter report problems on stderr.
    const Run man = runProcess(
        tool("man"), {"--warnings", "-l", installed("share/man/man1/" + page + ".1.gz")}, plain);
    QCOMPARE(man.code, 0);
    QCOMPARE(man.err, QString());  // no warning from the formatter
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILE FORMAT",
                                "EXIT STATUS", "FILES", "EXAMPLES", "SEE ALSO"}) {
        // Each heading must be a whole line by itself, e.g. "FILE FORMAT" with nothing before or
        // after it.
        QVERIFY2(man.out.contains(QRegularExpression(QStringLiteral("^%1$").arg(section),
                                                     QRegularExpression::MultilineOption)),
                 section);
    }
    // A plain substring check: an option counts as present wherever its text occurs.
    for (const QString& option : options) QVERIFY2(man.out.contains(option), qPrintable(option));
    QVERIFY(man.out.contains("8278") && man.out.contains("8304"));
}

// Starts the test with a QCoreApplication, so the test process itself needs no display either.
QTEST_GUILESS_MAIN(TestDesktop)
#include "tst_desktop.moc"
