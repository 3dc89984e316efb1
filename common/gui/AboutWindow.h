// The About window that the window programs share: a picture, two lines beside it (and an
// optional third), a mail and a web address as links, and an OK button. Each program's
// TAboutForm hands it its content; the layout is the same for every program.
#pragma once

#include "gui/LinkLabel.h"

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QUrl>

class QToolButton;
class UiSeam;

// What one program's About window shows.
struct AboutContent {
    QString title;         // the window's caption
    int width = 0;         // the window's width; every About window is 145 pixels high
    int okButtonLeft = 0;  // the OK button's left edge, near the right edge of the window
    QPixmap picture;       // 100 x 100, at the top left
    QString heading;       // the first line beside the picture
    QString detail;        // the second line beside the picture
    QString version;       // a third line beside the picture, left out when empty
    QString mail;          // shown, and opened as a mailto: address
    QString homepage;      // shown, and opened as a web address
};

// The tool set's version as the About windows show it beside each program's own title.
QString ToolsVersionLine();


class AboutWindow : public QDialog {
    Q_OBJECT
public:
    AboutWindow(UiSeam& seam, const AboutContent& content, QWidget* parent);

    QLabel* AboutImage = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* VersionLabel = nullptr;  // only when the content has a version line
    QLabel* Label3 = nullptr;
    LinkLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    LinkLabel* Label6 = nullptr;
    QToolButton* SpeedButton1 = nullptr;

    // Hand the mail and the web address to the desktop.
    void Label4Click();
    void Label6Click();
    // Closes the window.
    void SpeedButton1Click();

private:
    UiSeam& seam_;
    QUrl mailUrl_;
    QUrl homepageUrl_;
};
