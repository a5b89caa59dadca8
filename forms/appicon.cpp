#include "appicon.h"

// The resources live in this static library; make sure they are registered
// before the first lookup.
static void initResources() { Q_INIT_RESOURCE(resources); }

QIcon appIcon() {
    initResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/quorvane-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/quorvane-32.png"), QSize(32, 32));
    return icon;
}

QPixmap aboutPicture() {
    initResources();
    return QPixmap(QStringLiteral(":/icons/quorvane-80.png"));
}
