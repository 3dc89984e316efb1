// Tonesmith's About window: a picture, what the program builds on, and two links that are
// handed to the desktop through the seam.
#pragma once

#include <QDialog>
#include <QLabel>

class QToolButton;
class UiSeam;

// A label that reads like a link (blue, underlined, hand cursor) and reports a click.
class TLinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TAboutForm : public QDialog {
    Q_OBJECT

public:
    explicit TAboutForm(UiSeam& ui, QWidget* parent = nullptr);

    QLabel* AboutImage = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    TLinkLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    TLinkLabel* Label6 = nullptr;
    QToolButton* SpeedButton1 = nullptr;

    void Label4Click();
    void Label6Click();
    void SpeedButton1Click();

private:
    UiSeam& Ui;
};
