// Tonesmith's About window: a picture, what the program builds on, and two links that are
// handed to the desktop through the seam.
#pragma once

#include "gui/LinkLabel.h"

#include <QDialog>
#include <QLabel>

class QToolButton;
class UiSeam;

class TAboutForm : public QDialog {
    Q_OBJECT

public:
    explicit TAboutForm(UiSeam& ui, QWidget* parent = nullptr);

    QLabel* AboutImage = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    LinkLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    LinkLabel* Label6 = nullptr;
    QToolButton* SpeedButton1 = nullptr;

    void Label4Click();
    void Label6Click();
    void SpeedButton1Click();

private:
    UiSeam& Ui;
};
