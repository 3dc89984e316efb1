// Reelbinder's About window: a picture, the version, a credit line and two links.
// The credit, mail and web address are build-time settings.
#pragma once

#include <QDialog>

class LinkLabel;
class QLabel;
class QToolButton;
class UiSeam;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(UiSeam& seam, QWidget* parent = nullptr);

    void Label4Click();
    void Label6Click();
    void SpeedButton1Click();

private:
    UiSeam& seam_;

    QLabel* AboutImage = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    LinkLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    LinkLabel* Label6 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
};
