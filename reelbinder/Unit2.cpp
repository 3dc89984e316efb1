// Reelbinder's About window: what it shows.
#include "Unit2.h"

#include "AboutPicture.h"

namespace {

// Gathers the texts, sizes and picture that AboutWindow shows; it is built afresh for each About
// window, and SpeedButton5Click creates one per click.
AboutContent ReelbinderAbout()
{
    AboutContent content;
    content.title = QStringLiteral("About Reelbinder");
    content.width = 367;
    content.okButtonLeft = 288;
    // The picture is drawn anew each time the content is built.
    content.picture = DrawAboutPicture();
    content.heading = QStringLiteral("Reelbinder version 0.02");
    content.detail = QStringLiteral(REELBINDER_CREDIT);
    content.version = ToolsVersionLine();
    content.mail = QStringLiteral(REELBINDER_MAIL);
    content.homepage = QStringLiteral(REELBINDER_HOMEPAGE);
    return content;
}

} // namespace

TAboutForm::TAboutForm(UiSeam& seam, QWidget* parent)
    : AboutWindow(seam, ReelbinderAbout(), parent)
{
}
