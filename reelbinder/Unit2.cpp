// Reelbinder's About window: what it shows.
#include "Unit2.h"

#include "AboutPicture.h"
#include "version/Version.h"

namespace {

AboutContent ReelbinderAbout()
{
    AboutContent content;
    content.title = QStringLiteral("About Reelbinder");
    content.width = 367;
    content.okButtonLeft = 288;
    content.picture = DrawAboutPicture();
    content.heading = QStringLiteral("Reelbinder version 0.02");
    content.detail = QStringLiteral(REELBINDER_CREDIT);
    // The tools' version beside the program's own title.
    content.version = QStringLiteral("eatools version ") +
                      QString::fromUtf8(ea::version::kVersion.data(), static_cast<qsizetype>(ea::version::kVersion.size()));
    content.mail = QStringLiteral(REELBINDER_MAIL);
    content.homepage = QStringLiteral(REELBINDER_HOMEPAGE);
    return content;
}

} // namespace

TAboutForm::TAboutForm(UiSeam& seam, QWidget* parent)
    : AboutWindow(seam, ReelbinderAbout(), parent)
{
}
