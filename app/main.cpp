#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLibraryInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qt/appicon.h"
#include "qt/dialogs.h"
#include "fileops.h"
#include "qt/mainform.h"
#include "version.h"

namespace {

constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 2;

// A message Qt gave while the display was being opened.
struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

QtMessageHandler qtMessageHandler = nullptr;
std::vector<HeldMessage> heldMessages;

// A platform that Qt may have tried, and why it gave no window.
QString whyNot(const QString& platform) {
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (platform == QLatin1String("xcb")) {
        if (display.isEmpty()) return QStringLiteral("X11: DISPLAY is not set");
        return QStringLiteral("X11: no X server answers on DISPLAY=%1").arg(display);
    }
    if (platform.startsWith(QLatin1String("wayland"))) {
        const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           QStringLiteral("/platforms"));
        if (plugins.entryList({QStringLiteral("*qwayland*")}).isEmpty()) {
            return QStringLiteral(
                "Wayland: Qt's Wayland plugin is not installed (package "
                "qt6-wayland)");
        }
        if (wayland.isEmpty()) {
            return QStringLiteral(
                "Wayland: WAYLAND_DISPLAY is not set, and no compositor answers "
                "at wayland-0");
        }
        return QStringLiteral("Wayland: no compositor answers at WAYLAND_DISPLAY=%1").arg(wayland);
    }
    return QStringLiteral("%1: Qt has no platform of that name").arg(platform);
}

// Qt ends the program with a fatal message, after warnings that tell why,
// when it cannot open a window on any platform. Until one is open its
// messages wait; a fatal one becomes Qt's reasons, then what was tried and
// why each failed: those asked for in QT_QPA_PLATFORM, else X11 and Wayland.
void holdUntilDisplayOpens(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        QStringList reasons;
        for (const HeldMessage& held : heldMessages) {
            if (held.type == QtWarningMsg || held.type == QtCriticalMsg) {
                reasons.append(held.text.trimmed());
            }
        }
        if (reasons.isEmpty()) reasons.append(text.section(QLatin1Char('\n'), 0, 0));
        std::fprintf(stderr, "quorvane-editor: cannot open a window: %s\n",
                     qPrintable(reasons.join(QStringLiteral("; "))));
        const QString asked = qEnvironmentVariable("QT_QPA_PLATFORM");
        const QStringList tried =
            asked.isEmpty() ? QStringList{QStringLiteral("xcb"), QStringLiteral("wayland")}
                            : asked.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& platform : tried) {
            std::fprintf(stderr, "quorvane-editor: %s\n", qPrintable(whyNot(platform)));
        }
        std::_Exit(kExitNoDisplay);
    }
    heldMessages.push_back(
        {type, context.file, context.line, context.function, context.category, text});
}

std::unique_ptr<QApplication> openDisplay(int& argc, char** argv) {
    qtMessageHandler = qInstallMessageHandler(holdUntilDisplayOpens);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(qtMessageHandler);
    for (const HeldMessage& held : heldMessages) {
        const QMessageLogContext context(held.file.constData(), held.line,
                                         held.function.constData(), held.category.constData());
        qtMessageHandler(held.type, context, held.text);
    }
    heldMessages.clear();
    return app;
}

// The file named on the command line as the system gave it: on POSIX a name
// need not be UTF-8, and its text would have lost the bytes that are not.
quorvane::Path argumentPath(const QString& argument, const std::vector<std::string>& raw) {
    for (std::size_t i = 1; i < raw.size(); ++i) {
        if (QString::fromStdString(raw[i]) == argument) return quorvane::nativePath(raw[i]);
    }
    return quorvane::nativePath(argument.toStdString());
}

// How many arguments Qt may see: it takes its own options wherever they
// stand, also after "--", where every word is a file's name.
int argumentsForQt(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return i;
    }
    return argc;
}

void describeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral("Quorvane Save State Editor"));
    // -x.st0 is one unknown option, not -x -. -s -t -0.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("Save state to load at start (optional)."),
                                 QStringLiteral("[file]"));
}

int usageError(const QString& error) {
    std::fprintf(stderr, "quorvane-editor: %s\nRun with --help for more information.\n",
                 qPrintable(error));
    return kExitUsage;
}

// Qt's own options, which QApplication takes out of the arguments once a
// display is open: name, value (none for a switch), what it does.
struct QtOption {
    const char* name;
    const char* value;
    const char* description;
};
constexpr QtOption kQtOptions[] = {
    {"platform", "name[:options]", "Qt's platform plugin: xcb, wayland, offscreen"},
    {"platformpluginpath", "path", "Where to look for platform plugins"},
    {"platformtheme", "theme", "Qt's platform theme"},
    {"plugin", "plugin", "Another Qt plugin to load"},
    {"qmljsdebugger", nullptr, "Qt's QML debugger (not used)"},
    {"qwindowgeometry", "geometry", "Size and place of the first window"},
    {"geometry", "geometry", "The same, on X11"},
    {"qwindowtitle", "title", "Title of the first window"},
    {"title", "title", "The same, on X11"},
    {"qwindowicon", "icon", "Icon of the first window"},
    {"icon", "icon", "The same, on X11"},
    {"reverse", nullptr, "Lay the windows out from right to left"},
    {"session", "session", "The desktop session to restore"},
    {"display", "display", "The X11 display to use"},
    {"style", "style", "Qt's widget style: fusion, windows"},
    {"stylesheet", "file", "A Qt style sheet for every window"},
    {"widgetcount", nullptr, "Count the widgets left at the end"},
    {"nograb", nullptr, "Never grab the mouse or keyboard (X11)"},
    {"dograb", nullptr, "Grab them even under a debugger (X11)"},
    {"sync", nullptr, "Talk to the X server synchronously"},
    {"name", "name", "Application name for X11 resources"},
    {"visual", "visual", "X11 visual"},
    {"testability", nullptr, "Load Qt's test library"},
};

const QtOption* qtOption(const QString& name) {
    for (const QtOption& option : kQtOptions) {
        if (name == QLatin1String(option.name)) return &option;
    }
    return nullptr;
}

// --help-all: the program's options, then Qt's, with no display needed.
[[noreturn]] void showHelpAll(const QCommandLineParser& parser) {
    std::string text = parser.helpText().toStdString() + "\nQt's options:\n";
    for (const QtOption& option : kQtOptions) {
        std::string usage = std::string("  -") + option.name;
        if (option.value) usage += std::string(" <") + option.value + ">";
        usage.resize(std::max<std::size_t>(usage.size() + 2, 36), ' ');
        text += usage + option.description + "\n";
    }
    std::fputs(text.c_str(), stdout);
    std::exit(std::fflush(stdout) == 0 && !std::ferror(stdout) ? EXIT_SUCCESS : EXIT_FAILURE);
}

// The arguments as QApplication will leave them, so that the program's own
// can be checked before a display opens. As Qt does: an option is -name or
// --name exactly (---name is none of Qt's), with its value in the next
// argument; only -style and -stylesheet also take -style=value.
QStringList withoutQtOptions(const QStringList& arguments) {
    QStringList kept = arguments.mid(0, 1);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) return kept + arguments.mid(i);
        QString name = argument.startsWith(QLatin1String("--")) ? argument.mid(2)
                       : argument.startsWith(QLatin1Char('-'))  ? argument.mid(1)
                                                                : QString();
        const QString key = name.section(QLatin1Char('='), 0, 0);
        const bool inline_ = name.contains(QLatin1Char('=')) &&
                             (key == QLatin1String("style") || key == QLatin1String("stylesheet"));
        const QtOption* option = qtOption(inline_ ? key : name);
        if (!option) {
            kept.append(argument);
        } else if (option->value && !inline_) {
            ++i;  // its value
        }
    }
    return kept;
}

// The first unknown option as it was typed.
QString typedOption(const QString& name, const QStringList& arguments) {
    for (const QString& argument : arguments) {
        for (const QString& dashes : {QStringLiteral("-"), QStringLiteral("--")}) {
            if (argument == dashes + name ||
                argument.startsWith(dashes + name + QLatin1Char('='))) {
                return argument;
            }
        }
    }
    return QLatin1Char('-') + name;
}

}  // namespace

int main(int argc, char* argv[]) {
    quorvane::reportFileSizeLimitAsError();
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-editor"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(quorvane::kVersionString));
    // Before Qt takes its options out of argv.
    const std::vector<std::string> raw = quorvane::commandLineArguments(argc, argv);

    QCommandLineParser parser;
    describeOptions(parser);
    {
        // --help, --help-all, --version and every mistake on the command line
        // are answered before a display opens: none is needed for them.
        const QCoreApplication withoutDisplay(argc, argv);
        const QStringList arguments = withoutQtOptions(QCoreApplication::arguments());
        if (!parser.parse(arguments)) {
            const QStringList unknown = parser.unknownOptionNames();
            if (unknown.isEmpty()) return usageError(parser.errorText());
            const QString option = typedOption(unknown.first(), arguments);
            return usageError(QStringLiteral("unknown option '%1'. A save state whose name "
                                             "begins with - goes after --: quorvane-editor -- %1")
                                  .arg(option));
        }
        if (parser.isSet(QStringLiteral("help-all"))) showHelpAll(parser);
        if (parser.isSet(QStringLiteral("help"))) parser.showHelp();
        if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
        if (parser.positionalArguments().size() > 1) {
            return usageError(QStringLiteral("Name one file at most."));
        }
    }

    int qtArgc = argumentsForQt(argc, argv);
    const auto app = openDisplay(qtArgc, argv);
    QApplication::setWindowIcon(appIcon());

    qtforms::QtDialogs dialogs;
    qtforms::MainForm form(dialogs);
    form.show();
    if (!parser.positionalArguments().isEmpty()) {
        form.loadAtStart(argumentPath(parser.positionalArguments().first(), raw));
    }
    return QApplication::exec();
}
