#include <QApplication>
#include <QCommandLineParser>

#include "appicon.h"
#include "dialogs.h"
#include "fileops.h"
#include "mainform.h"
#include "version.h"

int main(int argc, char* argv[]) {
    quorvane::reportFileSizeLimitAsError();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvane-editor"));
    QApplication::setApplicationVersion(QString::fromLatin1(quorvane::kVersionString));
    QApplication::setWindowIcon(appIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quorvane Save State Editor"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("Save state to load at start (optional)."),
                                 QStringLiteral("[file]"));
    parser.process(app);
    if (parser.positionalArguments().size() > 1) parser.showHelp(2);

    QtDialogs dialogs;
    MainForm form(dialogs);
    form.show();
    if (!parser.positionalArguments().isEmpty())
        form.loadAtStart(parser.positionalArguments().first());
    return QApplication::exec();
}
