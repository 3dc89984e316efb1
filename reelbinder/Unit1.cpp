// Reelbinder's main window: the controls, the three file dialogs and the click handlers.
// The conversion runs inside ConvertButtonClick on the window's thread, reporting to the two bars.
#include "Unit1.h"

#include "MovieMux.h"
#include "Unit2.h"
#include "WindowTexts.h"
#include "gui/ClassicLook.h"
#include "gui/UiSeam.h"
#include "gui/Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <string_view>

using widgets::NewFileDialog;
using widgets::NewFlatButton;
using widgets::NewGroupBox;
using widgets::NewLabel;
using widgets::Place;
using widgets::SetCaption;

namespace {

// The bars run in this many steps, so that a conversion repaints each at most this often.
constexpr int kProgressSteps = 100;

// Shows a conversion's byte positions on a progress bar. The conversion holds the window's
// thread, so the bar is repainted at once whenever its step changes; nothing else would paint it.
class ProgressBarSink final : public moviemux::ProgressSink {
public:
    explicit ProgressBarSink(QProgressBar& bar)
        : bar_(bar)
    {
    }

    void SetMaximum(std::uint64_t maximum) override { maximum_ = maximum; }

    void SetPosition(std::uint64_t position) override
    {
        const std::uint64_t step =
            maximum_ == 0 ? 0 : std::min(position, maximum_) * kProgressSteps / maximum_;
        if (static_cast<int>(step) == bar_.value())
            return;
        bar_.setValue(static_cast<int>(step));
        bar_.repaint();
    }

private:
    QProgressBar& bar_;
    std::uint64_t maximum_ = 0;
};

std::filesystem::path ToPath(const QString& fileName)
{
    return std::filesystem::path(fileName.toStdU16String());
}

QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QProgressBar* NewProgressBar(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* bar = Place<QProgressBar>(parent, name, bounds);
    bar->setRange(0, kProgressSteps);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

} // namespace

TForm1::TForm1(UiSeam& seam, QWidget* parent)
    : QWidget(parent)
    , seam_(seam)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(kTitle));
    setWindowFlags(classiclook::kMainWindowFrame);

    CreateInputGroups();
    CreateButtons();
    CreateInformationGroups();
    CreateProgressGroup();
    CreateDialogs();
    // Not resizable; the contents reach to the progress group's right and bottom edges.
    classiclook::FixSizeToContents(*this);

    // Speed buttons take no focus; Tab walks the edits and the check box.
    setTabOrder(VideoInputEdit, AudioInputEdit);
    setTabOrder(AudioInputEdit, OutputEdit);
    setTabOrder(OutputEdit, AudioCheckBox);

    AudioCheckBoxClick();
    classiclook::CenterOnScreen(*this);
}

void TForm1::CreateInputGroups()
{
    GroupBox1 = NewGroupBox(this, "GroupBox1", {0, 0, 377, 45}, QStringLiteral("Input video file"));
    VideoInputEdit = Place<QLineEdit>(GroupBox1, "VideoInputEdit", {8, 15, 273, 21});
    OpenVideoButton = NewFlatButton(GroupBox1, "OpenVideoButton", {288, 15, 81, 22}, QStringLiteral("Browse"));

    GroupBox2 = NewGroupBox(this, "GroupBox2", {0, 48, 377, 45}, QStringLiteral("Input audio file"));
    AudioInputEdit = Place<QLineEdit>(GroupBox2, "AudioInputEdit", {8, 15, 273, 21});
    OpenAudioButton = NewFlatButton(GroupBox2, "OpenAudioButton", {288, 15, 81, 22}, QStringLiteral("Browse"));

    GroupBox3 = NewGroupBox(this, "GroupBox3", {0, 96, 377, 45}, QStringLiteral("Output file"));
    OutputEdit = Place<QLineEdit>(GroupBox3, "OutputEdit", {8, 15, 273, 21});
    SaveVP6Button = NewFlatButton(GroupBox3, "SaveVP6Button", {288, 15, 81, 22}, QStringLiteral("Browse"));

    AudioCheckBox = Place<QCheckBox>(this, "AudioCheckBox", {392, 65, 81, 17});
    AudioCheckBox->setText(QStringLiteral("Audio"));

    connect(OpenVideoButton, &QToolButton::clicked, this, &TForm1::OpenVideoButtonClick);
    connect(OpenAudioButton, &QToolButton::clicked, this, &TForm1::OpenAudioButtonClick);
    connect(SaveVP6Button, &QToolButton::clicked, this, &TForm1::SaveVP6ButtonClick);
    // toggled, not clicked: clearing the box from code must grey the audio controls too.
    connect(AudioCheckBox, &QCheckBox::toggled, this, &TForm1::AudioCheckBoxClick);
}

void TForm1::CreateButtons()
{
    ConvertButton = NewFlatButton(this, "ConvertButton", {392, 160, 89, 25}, QStringLiteral("GO!"));
    ConvertButton->setEnabled(false);
    SpeedButton5 = NewFlatButton(this, "SpeedButton5", {392, 192, 89, 25}, QStringLiteral("About"));
    ExitButton = NewFlatButton(this, "ExitButton", {392, 288, 89, 25}, QStringLiteral("Exit"));

    connect(ConvertButton, &QToolButton::clicked, this, &TForm1::ConvertButtonClick);
    connect(SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
    connect(ExitButton, &QToolButton::clicked, this, &TForm1::ExitButtonClick);
}

void TForm1::CreateInformationGroups()
{
    GroupBox4 = NewGroupBox(this, "GroupBox4", {0, 144, 377, 169}, QStringLiteral("Files information"));

    GroupBox5 = NewGroupBox(GroupBox4, "GroupBox5", {8, 16, 185, 137}, QStringLiteral("Video"));
    VideoCodecLabel = NewLabel(GroupBox5, "VideoCodecLabel", {8, 18}, QStringLiteral("VP6 codec profile:"));
    WidthLabel = NewLabel(GroupBox5, "WidthLabel", {8, 33}, QStringLiteral("Frame resolution:"));
    FramesLabel = NewLabel(GroupBox5, "FramesLabel", {8, 48}, QStringLiteral("Video length:"));
    RateLabel = NewLabel(GroupBox5, "RateLabel", {8, 63}, QStringLiteral("Video rate:"));
    FrameDataLabel = NewLabel(GroupBox5, "FrameDataLabel", {8, 78}, QStringLiteral("Max size of framedata:"));

    GroupBox6 = NewGroupBox(GroupBox4, "GroupBox6", {200, 16, 169, 137}, QStringLiteral("Audio"));
    AudioCodecLabel = NewLabel(GroupBox6, "AudioCodecLabel", {8, 18}, QStringLiteral("Codec version:"));
}

void TForm1::CreateProgressGroup()
{
    GroupBox7 = NewGroupBox(this, "GroupBox7", {0, 320, 497, 81}, QStringLiteral("Converting progress:"));
    Label9 = NewLabel(GroupBox7, "Label9", {16, 24}, QStringLiteral("Video stream:"));
    Label10 = NewLabel(GroupBox7, "Label10", {16, 50}, QStringLiteral("Audio stream:"));
    VideoProgressBar = NewProgressBar(GroupBox7, "VideoProgressBar", {88, 21, 401, 18});
    AudioProgressBar = NewProgressBar(GroupBox7, "AudioProgressBar", {88, 48, 401, 18});
}

void TForm1::CreateDialogs()
{
    OpenVideoDialog = NewFileDialog(this, "OpenVideoDialog", QFileDialog::AcceptOpen,
                                    {QStringLiteral("AVI(VP6) video files (*.avi)"), QStringLiteral("All files (*.*)")});
    OpenAudioDialog = NewFileDialog(this, "OpenAudioDialog", QFileDialog::AcceptOpen,
                                    {QStringLiteral("Generic stream sound files (*.asf *.dat)"),
                                     QStringLiteral("All files (*.*)")});
    SaveVP6Dialog = NewFileDialog(this, "SaveVP6Dialog", QFileDialog::AcceptSave,
                                  {QStringLiteral("VP6 video files (*.vp6)"), QStringLiteral("All files (*.*)")});
}

void TForm1::OpenVideoButtonClick()
{
    if (!seam_.RunFileDialog(*OpenVideoDialog))
        return;
    OpenVideoFile(QDir::toNativeSeparators(OpenVideoDialog->selectedFiles().constFirst()));
}

void TForm1::OpenVideoFile(const QString& fileName)
{
    try {
        const std::filesystem::path path = ToPath(fileName);
        const std::uint8_t profile = moviemux::GetVP6Profile(path);
        if (profile == 2) {
            seam_.ShowMessage(this, ToQString(moviemux::kVP61Refused));
            return;
        }
        if (profile == 0) {
            seam_.ShowMessage(this, ToQString(moviemux::kNotVP6Refused));
            return;
        }
        VideoInputEdit->setText(fileName);
        OutputEdit->setText(QString::fromStdString(moviemux::DefaultOutputName(fileName.toStdString())));
        ConvertButton->setEnabled(true);

        ea::MovieHeader header;
        moviemux::ReadVideoInfo(path, header);
        ShowVideoInfo(header);
    } catch (const std::exception& error) {
        ShowError(error);
    }
}

void TForm1::ShowVideoInfo(const ea::MovieHeader& header)
{
    SetCaption(*VideoCodecLabel, ToQString(moviemux::VideoCodecText(header)));
    SetCaption(*WidthLabel, ToQString(moviemux::FrameResolutionText(header)));
    SetCaption(*FramesLabel, ToQString(moviemux::VideoLengthText(header)));
    SetCaption(*FrameDataLabel, ToQString(moviemux::MaxFrameDataText(header)));
    SetCaption(*RateLabel, ToQString(moviemux::VideoRateText(header)));
}

void TForm1::AudioCheckBoxClick()
{
    const bool on = AudioCheckBox->isChecked();
    QPalette palette = AudioInputEdit->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(on ? QPalette::Base : QPalette::Button));
    AudioInputEdit->setPalette(palette);
    AudioInputEdit->setEnabled(on);
    OpenAudioButton->setEnabled(on);
}

void TForm1::OpenAudioButtonClick()
{
    if (!seam_.RunFileDialog(*OpenAudioDialog))
        return;
    const QString fileName = QDir::toNativeSeparators(OpenAudioDialog->selectedFiles().constFirst());
    try {
        const std::filesystem::path path = ToPath(fileName);
        if (!moviemux::IsGSTRStream(path)) {
            seam_.ShowMessage(this, ToQString(moviemux::kNotGSTRRefused));
            AudioCheckBox->setChecked(false);
            return;
        }
        AudioInputEdit->setText(fileName);

        ea::MovieHeader header;
        moviemux::ReadSoundInfo(path, header);
        SetCaption(*AudioCodecLabel, ToQString(moviemux::AudioCodecText(header)));
    } catch (const std::exception& error) {
        ShowError(error);
    }
}

void TForm1::SaveVP6ButtonClick()
{
    SaveVP6Dialog->selectFile(QDir::fromNativeSeparators(OutputEdit->text()));
    if (seam_.RunFileDialog(*SaveVP6Dialog))
        OutputEdit->setText(QDir::toNativeSeparators(SaveVP6Dialog->selectedFiles().constFirst()));
}

void TForm1::ConvertButtonClick()
{
    // The names are taken as the edits hold them now; the user may have typed over any of them.
    const std::filesystem::path audioFileName = AudioCheckBox->isChecked()
                                                    ? ToPath(AudioInputEdit->text())
                                                    : std::filesystem::path(moviemux::kNoAudio);
    try {
        ProgressBarSink videoProgress(*VideoProgressBar);
        ProgressBarSink audioProgress(*AudioProgressBar);
        moviemux::ConvertToMovie(videoProgress, audioProgress, ToPath(VideoInputEdit->text()), audioFileName,
                                 ToPath(OutputEdit->text()));
    } catch (const std::exception& error) {
        ShowError(error);
        return;
    }
    seam_.ShowMessage(this, ToQString(moviemux::kConversionComplete));
}

void TForm1::SpeedButton5Click()
{
    TAboutForm about(seam_, this);
    about.exec();
}

void TForm1::ExitButtonClick()
{
    close();
}

void TForm1::ShowError(const std::exception& error)
{
    seam_.ShowError(this, QString::fromLocal8Bit(error.what()));
}
