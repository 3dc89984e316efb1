// The classic look: style, palette, font and flat buttons for the window programs.
#include "gui/ClassicLook.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

#include <array>

namespace classiclook {
namespace {

const QString kClassicFamily = QStringLiteral("MS Sans Serif");

// Where Debian's fonts-wine puts its outline-wrapped copy of the bitmap font.
constexpr std::array kWineFontFiles = {"/usr/share/wine/fonts/ms_sans_serif.ttf"};

bool LoadClassicFamily()
{
    if (QFontDatabase::hasFamily(kClassicFamily))
        return true;
    for (const char* file : kWineFontFiles) {
        const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
        if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(kClassicFamily))
            return true;
    }
    return false;
}

} // namespace

std::optional<QFont> ClassicFont()
{
    static const bool available = LoadClassicFamily();
    if (!available)
        return std::nullopt;
    return QFont(kClassicFamily, 8);
}

QFont FallbackFont()
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    // The usual default sans serifs run wider than MS Sans Serif; narrower and a pixel smaller
    // they keep a label clear of the control placed after it.
    font.setStretch(QFont::SemiCondensed);
    font.setPixelSize(10);
    return font;
}

void ApplyClassicLook()
{
    if (QStyle* style = QApplication::setStyle(QStringLiteral("Windows")))
        QApplication::setPalette(style->standardPalette());
    QApplication::setFont(ClassicFont().value_or(FallbackFont()));
}

void MakeFlat(QToolButton& button)
{
    button.setAutoRaise(true);
    button.setToolButtonStyle(Qt::ToolButtonTextOnly);
    button.setFocusPolicy(Qt::NoFocus);
}

void FixSizeToContents(QWidget& window)
{
    const QRect contents = window.childrenRect();
    window.setFixedSize(contents.right() + 1, contents.bottom() + 1);
}

void CenterOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

} // namespace classiclook
