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

QIcon appIcon() {
    QIcon icon;
    icon.addPixmap(resourcePng(QStringLiteral(":/icons/quorvane-16.png")));
    icon.addPixmap(resourcePng(QStringLiteral(":/icons/quorvane-32.png")));
    return icon;
}

QPixmap aboutPicture() { return resourcePng(QStringLiteral(":/icons/quorvane-80.png")); }
