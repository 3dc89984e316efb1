// The About window's picture, drawn in code: a film reel with its film running out.
#pragma once

#include <QPixmap>

// A 100 x 100 picture.
QPixmap DrawAboutPicture();
