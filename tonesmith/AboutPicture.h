// The About window's picture, drawn in code: a sound wave growing out of a speaker.
#pragma once

#include <QPixmap>

// A 100 x 100 picture.
QPixmap DrawAboutPicture();
