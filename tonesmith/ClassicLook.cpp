// The classic look: style, palette, form font and flat buttons shared by the windows.
#include "ClassicLook.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>

#include <array>

namespace classic {

namespace {

// MS Sans Serif as Debian's fonts-wine installs it; Windows has the font already. The
// bitmap strikes wrapped in TrueType carry a Unicode map, which the .fon files lack.
constexpr std::array kFormFontFiles{"/usr/share/wine/fonts/ms_sans_serif.ttf"};

} // namespace

void ApplyClassicLook(QApplication& app)
{
    for (const char* file : kFormFontFiles) {
        if (QFile::exists(QString::fromLatin1(file)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    }
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) {
        app.setStyle(style);
        app.setPalette(style->standardPalette());
    }
    app.setFont(FormFont());
}

QFont FormFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    return font;
}

QToolButton* FlatButton(QWidget* parent, const QString& name, const QString& caption, const QRect& bounds)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(bounds);
    return button;
}

void CentreOnScreen(QWidget& window)
{
    if (const QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

} // namespace classic
