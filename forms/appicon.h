#pragma once

#include <QIcon>
#include <QPixmap>

// The application's icon, in its 16 and 32 pixel images.
QIcon appIcon();

// The 80x80 picture of the About window.
QPixmap aboutPicture();
