// Tonesmith's main window: the user picks a WAV or MP3 file and an output name, and "Create"
// starts the outside encoder sx.exe on them without waiting for it; where sx.exe is not found,
// the built-in encoder runs instead, its progress on the button; the button's context menu picks
// the built-in encoder's codec (EA-XA or EA Layer III). Dialogs, messages, the start of
// the encoder and the built-in encoder go through seams, so tests can answer them.
#pragma once

#include <QWidget>

class BuiltInEncoder;
class QAction;
class Launcher;
class QFileDialog;
class QGroupBox;
class QLineEdit;
class QToolButton;
class UiSeam;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Without a built-in encoder a missing sx.exe is only reported.
    TForm1(UiSeam& ui, Launcher& launcher, BuiltInEncoder* builtIn = nullptr, QWidget* parent = nullptr);

    // Which encoder "Create" ran last, for the About window.
    enum class EncoderUsed { None, Outside, BuiltIn };
    EncoderUsed LastEncoder() const noexcept { return Used; }

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* InputEdit = nullptr;
    QToolButton* OpenVideoButton = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* OutputEdit = nullptr;
    QToolButton* SaveVP6Button = nullptr;
    QToolButton* ConvertButton = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* ExitButton = nullptr;

    // The built-in encoder's codec, in ConvertButton's context menu (only with a built-in encoder).
    QAction* XaCodecAction = nullptr;
    QAction* Layer3CodecAction = nullptr;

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
    void AddCodecMenu();
    void BuiltInProgress(int percent);
    void BuiltInFinished(bool ok, const QString& message);

    UiSeam& Ui;
    Launcher& Encoder;
    BuiltInEncoder* BuiltIn;
    EncoderUsed Used = EncoderUsed::None;
};
