// Tonesmith's About window. The encoder line and the two addresses are build settings
// (TONESMITH_ENCODER_LINE, TONESMITH_MAIL, TONESMITH_HOMEPAGE).
#include "Unit2.h"

#include "gui/ClassicLook.h"
#include "gui/UiSeam.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QUrl>

#include <cmath>
#include <numbers>

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, QPoint position)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->move(position);
    label->adjustSize();
    return label;
}

LinkLabel* MakeLink(QWidget* parent, const QString& name, const QString& caption, QPoint position)
{
    auto* label = new LinkLabel(parent);
    label->setText(caption);
    label->setObjectName(name);
    label->move(position);
    label->adjustSize();
    return label;
}

// Our own picture: a sound wave growing out of a speaker on a sunken panel.
QPixmap AboutPicture()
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
        const double y = 50 - 22 * t * std::sin(t * 5 * std::numbers::pi);
        wave.lineTo(x, y);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 224, 64), 2));
    painter.drawPath(wave);

    painter.setPen(QPen(QColor(128, 128, 128)));
    painter.drawLine(0, 0, kSide - 1, 0);
    painter.drawLine(0, 0, 0, kSide - 1);
    painter.setPen(QPen(Qt::white));
    painter.drawLine(kSide - 1, 1, kSide - 1, kSide - 1);
    painter.drawLine(1, kSide - 1, kSide - 1, kSide - 1);
    return picture;
}

} // namespace

TAboutForm::TAboutForm(UiSeam& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , Ui(ui)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("Tonesmith by Marrowby"));
    setFont(classiclook::ClassicFont().value_or(classiclook::FallbackFont()));
    setFixedSize(445, 145);

    AboutImage = new QLabel(this);
    AboutImage->setObjectName(QStringLiteral("AboutImage"));
    AboutImage->setPixmap(AboutPicture());
    AboutImage->setGeometry(8, 8, 100, 100);

    Label1 = MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Tonesmith is fully based on:"), {120, 8});
    Label2 = MakeLabel(this, QStringLiteral("Label2"), QStringLiteral(TONESMITH_ENCODER_LINE), {120, 24});
    Label3 = MakeLabel(this, QStringLiteral("Label3"), QStringLiteral("Mail me at:"), {8, 112});
    Label4 = MakeLink(this, QStringLiteral("Label4"), QStringLiteral(TONESMITH_MAIL), {64, 112});
    Label5 = MakeLabel(this, QStringLiteral("Label5"), QStringLiteral("My homepage (Russian only):"), {8, 128});
    Label6 = MakeLink(this, QStringLiteral("Label6"), QStringLiteral(TONESMITH_HOMEPAGE), {152, 128});
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("OK"));
    SpeedButton1->setGeometry(368, 115, 73, 25);
    classiclook::MakeFlat(*SpeedButton1);

    connect(Label4, &LinkLabel::clicked, this, &TAboutForm::Label4Click);
    connect(Label6, &LinkLabel::clicked, this, &TAboutForm::Label6Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TAboutForm::SpeedButton1Click);

    classiclook::CenterOnScreen(*this);
}

void TAboutForm::Label4Click()
{
    Ui.OpenUrl(QUrl(QStringLiteral("mailto:") + Label4->text()));
}

void TAboutForm::Label6Click()
{
    Ui.OpenUrl(QUrl(Label6->text()));
}

void TAboutForm::SpeedButton1Click()
{
    close();
}
