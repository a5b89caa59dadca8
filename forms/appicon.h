#pragma once

#include <QIcon>
#include <QPixmap>

// The application's icon, in every size from 16 to 256 pixels.
QIcon appIcon();

// The 80x80 picture of the About window.
QPixmap aboutPicture();
