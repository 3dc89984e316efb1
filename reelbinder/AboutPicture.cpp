// Draws the About window's picture: a metal film reel on a blue ground, film running off it.
#include "AboutPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <numbers>

namespace {

constexpr int kSize = 100;
const QPointF kHub(40.0, 40.0);

void DrawGround(QPainter& painter)
{
    QLinearGradient ground(0, 0, 0, kSize);
    ground.setColorAt(0.0, QColor(24, 40, 92));
    ground.setColorAt(1.0, QColor(70, 110, 170));
    painter.fillRect(0, 0, kSize, kSize, ground);
}

// A strip of film from under the reel to the bottom right corner, with sprocket holes on both edges.
void DrawFilm(QPainter& painter)
{
    painter.save();
    painter.translate(kHub);
    painter.rotate(35.0);
    const QRectF strip(0.0, 20.0, 90.0, 18.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 30, 20));
    painter.drawRect(strip);
    painter.setBrush(QColor(230, 220, 190));
    for (double x = 4.0; x < strip.right(); x += 7.0) {
        painter.drawRect(QRectF(x, strip.top() + 2.0, 3.5, 3.0));
        painter.drawRect(QRectF(x, strip.bottom() - 5.0, 3.5, 3.0));
    }
    painter.setBrush(QColor(120, 150, 200, 140));
    for (double x = 8.0; x < strip.right(); x += 14.0)
        painter.drawRect(QRectF(x, strip.top() + 6.5, 11.0, 5.0));
    painter.restore();
}

// The reel: a metal disc with five windows round a hub.
void DrawReel(QPainter& painter)
{
    QRadialGradient metal(kHub - QPointF(10.0, 12.0), 45.0);
    metal.setColorAt(0.0, QColor(245, 245, 250));
    metal.setColorAt(1.0, QColor(120, 125, 140));

    QPainterPath disc;
    disc.addEllipse(kHub, 34.0, 34.0);
    for (int i = 0; i < 5; ++i) {
        const double angle = -std::numbers::pi / 2.0 + i * 2.0 * std::numbers::pi / 5.0;
        disc.addEllipse(kHub + QPointF(19.0 * std::cos(angle), 19.0 * std::sin(angle)), 9.0, 9.0);
    }
    disc.addEllipse(kHub, 3.0, 3.0);
    disc.setFillRule(Qt::OddEvenFill);

    painter.setPen(QPen(QColor(50, 55, 70), 1.5));
    painter.setBrush(metal);
    painter.drawPath(disc);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(kHub, 7.0, 7.0);
}

} // namespace

QPixmap DrawAboutPicture()
{
    QPixmap picture(kSize, kSize);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawGround(painter);
    DrawFilm(painter);
    DrawReel(painter);
    return picture;
}
