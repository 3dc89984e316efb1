// Reelbinder's main window: the user picks an AVI with VP6 video, optionally an EA audio stream,
// and an output name, sees what the probes found in the inputs, and builds the movie with "GO!".
// A right click on "GO!" chooses how a sound file given as the audio is encoded.
#pragma once

#include "MovieMux.h"

#include <QString>
#include <QWidget>

#include <exception>

class QAction;
class QCheckBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;
class UiSeam;

namespace ea {
struct MovieHeader;
}

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The application title, also the window's caption.
    static constexpr const char* kTitle = "Reelbinder 0.02";

    explicit TForm1(UiSeam& seam, QWidget* parent = nullptr);
    ~TForm1() override;

    void OpenVideoButtonClick();
    // Checks and takes a video as if it had been chosen in OpenVideoDialog: the program's start
    // passes a file named on its command line here (the desktop's "Open with"). True when taken.
    bool OpenVideoFile(const QString& fileName);
    void AudioCheckBoxClick();
    void OpenAudioButtonClick();
    // Checks and takes an audio file as if it had been chosen in OpenAudioDialog; true when taken.
    bool OpenAudioFile(const QString& fileName);
    void SaveVP6ButtonClick();
    void ConvertButtonClick();
    void SpeedButton5Click();
    void ExitButtonClick();

    // A name typed or pasted into an input edit is checked and taken as Browse takes a chosen
    // file when the user finishes editing it (Enter, or leaving the edit).
    void VideoInputEditFinished();
    void AudioInputEditFinished();

protected:
    // Files dropped anywhere on the window, the edits included: an AVI becomes the video, any
    // other file the audio (ticking "Audio"); each is checked as Browse checks a chosen file.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateInputGroups();
    void CreateButtons();
    void CreateSoundCodingMenu();
    void CreateInformationGroups();
    void CreateProgressGroup();
    void CreateDialogs();
    void ShowVideoInfo(const ea::MovieHeader& header);
    void ShowError(const std::exception& error);
    void TakeDroppedFiles(const QStringList& fileNames);

    // The names the window last took for the video and the audio: a refused typed name gives way
    // to them again, as a refused Browse leaves the edit as it was.
    QString videoFileName_;
    QString audioFileName_;
    // How a sound file is encoded, chosen in ConvertButton's context menu.
    moviemux::SoundCoding soundCoding_;

    UiSeam& seam_;

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* VideoInputEdit = nullptr;
    QToolButton* OpenVideoButton = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* AudioInputEdit = nullptr;
    QToolButton* OpenAudioButton = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* OutputEdit = nullptr;
    QToolButton* SaveVP6Button = nullptr;
    QCheckBox* AudioCheckBox = nullptr;
    QToolButton* ConvertButton = nullptr;
    QAction* XaSoundAction = nullptr;
    QAction* Layer3SoundAction = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* ExitButton = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    QLabel* VideoCodecLabel = nullptr;
    QLabel* WidthLabel = nullptr;
    QLabel* FramesLabel = nullptr;
    QLabel* RateLabel = nullptr;
    QLabel* FrameDataLabel = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    QLabel* AudioCodecLabel = nullptr;
    QGroupBox* GroupBox7 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QProgressBar* VideoProgressBar = nullptr;
    QProgressBar* AudioProgressBar = nullptr;

    QFileDialog* OpenVideoDialog = nullptr;
    QFileDialog* OpenAudioDialog = nullptr;
    QFileDialog* SaveVP6Dialog = nullptr;
};
