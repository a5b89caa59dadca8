#include <QApplication>

#include "appicon.h"
#include "dialogs.h"
#include "mainform.h"
#include "version.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvane-editor"));
    QApplication::setApplicationVersion(QString::fromLatin1(quorvane::kVersionString));
    QApplication::setWindowIcon(appIcon());

    QtDialogs dialogs;
    MainForm form(dialogs);
    form.show();
    return QApplication::exec();
}
