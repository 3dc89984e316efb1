// Tonesmith's About window: what it shows. The encoder line and the two addresses are build
// settings (TONESMITH_ENCODER_LINE, TONESMITH_MAIL, TONESMITH_HOMEPAGE).
#include "Unit2.h"

#include "AboutPicture.h"

namespace {

AboutContent TonesmithAbout(AboutEncoderLine line)
{
    AboutContent content;
    content.title = QStringLiteral("Tonesmith by Marrowby");
    content.width = 445;
    content.okButtonLeft = 368;
    content.picture = DrawAboutPicture();
    content.heading = QStringLiteral("Tonesmith is fully based on:");
    content.detail = line == AboutEncoderLine::BuiltIn ? QString::fromUtf8(kBuiltInEncoderLine)
                                                       : QStringLiteral(TONESMITH_ENCODER_LINE);
    content.version = ToolsVersionLine();
    content.mail = QStringLiteral(TONESMITH_MAIL);
    content.homepage = QStringLiteral(TONESMITH_HOMEPAGE);
    return content;
}

} // namespace

TAboutForm::TAboutForm(UiSeam& ui, QWidget* parent, AboutEncoderLine line)
    : AboutWindow(ui, TonesmithAbout(line), parent)
{
}
