// Tonesmith's About window: what it shows. The encoder line and the two addresses are build
// settings (TONESMITH_ENCODER_LINE, TONESMITH_MAIL, TONESMITH_HOMEPAGE).
#include "Unit2.h"

#include "AboutPicture.h"
#include "version/Version.h"

namespace {

AboutContent TonesmithAbout()
{
    AboutContent content;
    content.title = QStringLiteral("Tonesmith by Marrowby");
    content.width = 445;
    content.okButtonLeft = 368;
    content.picture = DrawAboutPicture();
    content.heading = QStringLiteral("Tonesmith is fully based on:");
    content.detail = QStringLiteral(TONESMITH_ENCODER_LINE);
    // The tools' version beside the program's own title.
    content.version = QStringLiteral("eatools version ") +
                      QString::fromUtf8(ea::version::kVersion.data(), static_cast<qsizetype>(ea::version::kVersion.size()));
    content.mail = QStringLiteral(TONESMITH_MAIL);
    content.homepage = QStringLiteral(TONESMITH_HOMEPAGE);
    return content;
}

} // namespace

TAboutForm::TAboutForm(UiSeam& ui, QWidget* parent)
    : AboutWindow(ui, TonesmithAbout(), parent)
{
}
