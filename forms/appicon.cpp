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

// Every size the program's Windows icon has: title bars and task bars pick
// the one that suits the screen's scale instead of enlarging a small one.
QIcon appIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(resourcePng(QStringLiteral(":/icons/quorvane-%1.png").arg(size)));
    }
    return icon;
}

QPixmap aboutPicture() { return resourcePng(QStringLiteral(":/icons/quorvane-80.png")); }
