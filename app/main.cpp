#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "appicon.h"
#include "dialogs.h"
#include "fileops.h"
#include "mainform.h"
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

// Qt ends the program with a fatal message, after warnings that tell why,
// when it cannot open a window on any platform. Until one is open its
// messages wait; a fatal one becomes Qt's reasons and what the user can do.
void holdUntilDisplayOpens(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        QStringList reasons;
        for (const HeldMessage& held : heldMessages) {
            if (held.type == QtWarningMsg || held.type == QtCriticalMsg) {
                reasons.append(held.text.trimmed());
            }
        }
        if (reasons.isEmpty()) reasons.append(text.section(QLatin1Char('\n'), 0, 0));
        std::fprintf(stderr,
                     "quorvane-editor: cannot open a window: %s\n"
                     "quorvane-editor: a Wayland session needs Qt's Wayland plugin (package "
                     "qt6-wayland); X11 needs DISPLAY set\n",
                     qPrintable(reasons.join(QStringLiteral("; "))));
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
std::filesystem::path argumentPath(const QString& argument, int argc, char** argv) {
    const std::vector<std::string> raw = quorvane::commandLineArguments(argc, argv);
    for (std::size_t i = 1; i < raw.size(); ++i) {
        if (QString::fromStdString(raw[i]) == argument) return quorvane::nativePath(raw[i]);
    }
    return quorvane::nativePath(argument.toStdString());
}

void describeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral("Quorvane Save State Editor"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("Save state to load at start (optional)."),
                                 QStringLiteral("[file]"));
}

}  // namespace

int main(int argc, char* argv[]) {
    quorvane::reportFileSizeLimitAsError();
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-editor"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(quorvane::kVersionString));

    QCommandLineParser parser;
    describeOptions(parser);
    {
        // --help and --version need no display: they are answered before one opens.
        const QCoreApplication withoutDisplay(argc, argv);
        parser.parse(QCoreApplication::arguments());
        if (parser.isSet(QStringLiteral("help"))) parser.showHelp();
        if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
    }

    const auto app = openDisplay(argc, argv);
    // Qt has taken its own options (-platform, -style, ...) out by now.
    if (!parser.parse(QApplication::arguments()) || parser.positionalArguments().size() > 1) {
        const QString error = parser.errorText().isEmpty()
                                  ? QStringLiteral("Name one file at most.")
                                  : parser.errorText();
        std::fprintf(stderr, "quorvane-editor: %s\nRun with --help for more information.\n",
                     qPrintable(error));
        return kExitUsage;
    }
    parser.process(*app);  // --help-all, which also tells Qt's own options
    QApplication::setWindowIcon(appIcon());

    QtDialogs dialogs;
    MainForm form(dialogs);
    form.show();
    if (!parser.positionalArguments().isEmpty()) {
        form.loadAtStart(argumentPath(parser.positionalArguments().first(), argc, argv));
    }
    return QApplication::exec();
}
