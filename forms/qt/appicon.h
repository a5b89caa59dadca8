#pragma once

#include <QIcon>
#include <QPixmap>

// The window's icon, in the sizes from 16 to 64 pixels.
QIcon appIcon();

// The 80x80 picture of the About window.
QPixmap aboutPicture();
