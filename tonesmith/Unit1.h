// Tonesmith's main window: the user picks a WAV or MP3 file and an output name, and "Create"
// starts the outside encoder sx.exe on them without waiting for it. Dialogs, messages and the
// start of the encoder go through seams, so tests can answer them.
#pragma once

#include <QWidget>

class Launcher;
class QFileDialog;
class QGroupBox;
class QLineEdit;
class QToolButton;
class UiSeam;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    TForm1(UiSeam& ui, Launcher& launcher, QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* InputEdit = nullptr;
    QToolButton* OpenVideoButton = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* OutputEdit = nullptr;
    QToolButton* SaveVP6Button = nullptr;
    QToolButton* ConvertButton = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* ExitButton = nullptr;

    QFileDialog* OpenVideoDialog = nullptr;
    QFileDialog* SaveDialog = nullptr;

    void OpenVideoButtonClick();
    // Takes an input as if it had been chosen in OpenVideoDialog: the program's start passes a
    // file named on its command line here (the desktop's "Open with").
    void OpenInputFile(const QString& inputName);
    void SaveVP6ButtonClick();
    void ConvertButtonClick();
    void SpeedButton5Click();
    void ExitButtonClick();

private:
    UiSeam& Ui;
    Launcher& Encoder;
};
