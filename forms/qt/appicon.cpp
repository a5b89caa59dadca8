#include "appicon.h"

#include <QImageReader>

namespace {

// A PNG of the resources through Qt's own reader: left to guess the format,
// Qt would load every image plugin first.
QPixmap resourcePng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

}  // namespace

// The sizes title bars and task switchers use, up to 64 pixels at 200 %:
// each picks the one that suits the screen's scale instead of enlarging a
// small one. Larger ones would only slow the start: X11 gets every size
// before the window maps. Launchers take theirs from the installed icon
// theme, Windows from the .ico in the program.
QIcon appIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        icon.addPixmap(resourcePng(QStringLiteral(":/icons/quorvane-%1.png").arg(size)));
    }
    return icon;
}

QPixmap aboutPicture() { return resourcePng(QStringLiteral(":/icons/quorvane-80.png")); }
