// Draws the About window's picture: a speaker and the sound wave it sends out, on a sunken panel.
#include "AboutPicture.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

// Draws a 100 by 100 picture on a dark blue ground: a grey speaker box and cone on the left, then
// a yellow wave to the right of it, then a grey and white edge.
QPixmap DrawAboutPicture()
{
    constexpr int kSide = 100;
    QPixmap picture(kSide, kSide);
    picture.fill(QColor(0, 0, 96));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(192, 192, 192));
    painter.drawRect(12, 40, 12, 20);
    painter.drawPolygon(QPolygon({{24, 40}, {38, 26}, {38, 74}, {24, 60}}));

    QPainterPath wave;
    wave.moveTo(44, 50);
    for (int x = 44; x <= 92; ++x) {
        const double t = (x - 44) / 48.0;
        // The swing grows from 0 to 22 pixels as t runs from 0 to 1, over two and a half periods;
        // at x = 92, t = 1 and sin(5π) = 0, so the wave ends back at y = 50.
        const double y = 50 - 22 * t * std::sin(t * 5 * std::numbers::pi);
        wave.lineTo(x, y);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 224, 64), 2));
    painter.drawPath(wave);

    // Grey along the top and left with white along the right and bottom makes the panel look
    // sunken.
    painter.setPen(QPen(QColor(128, 128, 128)));
    painter.drawLine(0, 0, kSide - 1, 0);
    painter.drawLine(0, 0, 0, kSide - 1);
    painter.setPen(QPen(Qt::white));
    painter.drawLine(kSide - 1, 1, kSide - 1, kSide - 1);
    painter.drawLine(1, kSide - 1, kSide - 1, kSide - 1);
    return picture;
}
