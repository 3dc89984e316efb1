// Reelbinder's About window. The links go to the desktop's "open" through the seam.
#include "Unit2.h"

#include "AboutPicture.h"
#include "gui/ClassicLook.h"
#include "gui/LinkLabel.h"
#include "gui/UiSeam.h"

#include <QLabel>
#include <QToolButton>
#include <QUrl>

namespace {

const QString kCredit = QStringLiteral(REELBINDER_CREDIT);
const QString kMail = QStringLiteral(REELBINDER_MAIL);
const QString kHomepage = QStringLiteral(REELBINDER_HOMEPAGE);

template <typename Label>
Label* NewLabel(QWidget* parent, const char* name, const QPoint& at, const QString& caption)
{
    auto* label = new Label(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setText(caption);
    label->move(at);
    label->adjustSize();
    return label;
}

} // namespace

TAboutForm::TAboutForm(UiSeam& seam, QWidget* parent)
    : QDialog(parent)
    , seam_(seam)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About Reelbinder"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(367, 145);

    AboutImage = new QLabel(this);
    AboutImage->setObjectName(QStringLiteral("AboutImage"));
    AboutImage->setPixmap(DrawAboutPicture());
    AboutImage->setGeometry(8, 8, 100, 100);

    Label1 = NewLabel<QLabel>(this, "Label1", {120, 8}, QStringLiteral("Reelbinder version 0.02"));
    Label2 = NewLabel<QLabel>(this, "Label2", {120, 24}, kCredit);
    Label3 = NewLabel<QLabel>(this, "Label3", {8, 112}, QStringLiteral("Mail me at:"));
    Label4 = NewLabel<LinkLabel>(this, "Label4", {64, 112}, kMail);
    Label5 = NewLabel<QLabel>(this, "Label5", {8, 128}, QStringLiteral("My homepage (Russian only):"));
    Label6 = NewLabel<LinkLabel>(this, "Label6", {152, 128}, kHomepage);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("OK"));
    SpeedButton1->setGeometry(288, 115, 73, 25);
    classiclook::MakeFlat(*SpeedButton1);

    connect(Label4, &LinkLabel::clicked, this, &TAboutForm::Label4Click);
    connect(Label6, &LinkLabel::clicked, this, &TAboutForm::Label6Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TAboutForm::SpeedButton1Click);

    classiclook::CenterOnScreen(*this);
}

void TAboutForm::Label4Click()
{
    seam_.OpenUrl(QUrl(QStringLiteral("mailto:") + kMail));
}

void TAboutForm::Label6Click()
{
    seam_.OpenUrl(QUrl(kHomepage));
}

void TAboutForm::SpeedButton1Click()
{
    close();
}
