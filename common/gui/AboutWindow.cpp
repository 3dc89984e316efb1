// The shared About window. The links go to the desktop's "open" through the seam.
#include "gui/AboutWindow.h"

#include "gui/ClassicLook.h"
#include "gui/UiSeam.h"
#include "gui/Widgets.h"
#include "version/Version.h"

#include <QToolButton>

namespace {

// The controls below are placed for this height: the OK button, at 115 and 25 high, ends at 140,
// just inside it.
constexpr int kHeight = 145;

} // namespace

QString ToolsVersionLine()
{
    // The version is handed over as a pointer and a length, so its text need not end in a zero
    // byte.
    return QStringLiteral("eatools version ") +
           QString::fromUtf8(ea::version::kVersion.data(), static_cast<qsizetype>(ea::version::kVersion.size()));
}

AboutWindow::AboutWindow(UiSeam& seam, const AboutContent& content, QWidget* parent)
    : QDialog(parent, classiclook::kDialogFrame)
    , seam_(seam)
    , mailUrl_(QStringLiteral("mailto:") + content.mail)
    , homepageUrl_(content.homepage)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(content.title);
    setFixedSize(content.width, kHeight);

    AboutImage = widgets::Place<QLabel>(this, "AboutImage", {8, 8, 100, 100});
    AboutImage->setPixmap(content.picture);

    Label1 = widgets::NewLabel(this, "Label1", {120, 8}, content.heading);
    Label2 = widgets::NewLabel(this, "Label2", {120, 24}, content.detail);
    // Otherwise VersionLabel stays null, so code that reaches for it must check first.
    if (!content.version.isEmpty())
        VersionLabel = widgets::NewLabel(this, "VersionLabel", {120, 40}, content.version);
    Label3 = widgets::NewLabel(this, "Label3", {8, 112}, QStringLiteral("Mail me at:"));
    Label4 = widgets::NewLabel<LinkLabel>(this, "Label4", {64, 112}, content.mail);
    Label5 = widgets::NewLabel(this, "Label5", {8, 128}, QStringLiteral("My homepage (Russian only):"));
    Label6 = widgets::NewLabel<LinkLabel>(this, "Label6", {152, 128}, content.homepage);
    SpeedButton1 = widgets::NewFlatButton(this, "SpeedButton1", {content.okButtonLeft, 115, 73, 25},
                                          QStringLiteral("OK"));

    // Each link's click goes through its own handler to the seam, so tests that install their own
    // seam see the address and nothing leaves the process.
    connect(Label4, &LinkLabel::clicked, this, &AboutWindow::Label4Click);
    connect(Label6, &LinkLabel::clicked, this, &AboutWindow::Label6Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &AboutWindow::SpeedButton1Click);

    // This comes last because the frame's geometry depends on the fixed size set above; centring
    // earlier would use the default size.
    classiclook::CenterOnScreen(*this);
}

void AboutWindow::Label4Click()
{
    seam_.OpenUrl(mailUrl_);
}

void AboutWindow::Label6Click()
{
    seam_.OpenUrl(homepageUrl_);
}

void AboutWindow::SpeedButton1Click()
{
    close();
}
