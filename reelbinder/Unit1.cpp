// Reelbinder's main window: the controls, the three file dialogs and the click handlers.
// The conversion runs inside ConvertButtonClick on the window's thread, reporting to the two bars.
#include "Unit1.h"

#include "MovieMux.h"
#include "Unit2.h"
#include "WindowTexts.h"
#include "gui/ClassicLook.h"
#include "gui/UiSeam.h"
#include "gui/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QToolButton>
#include <QUrl>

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

// A name as typed or pasted: surrounding blanks and quotes ("Copy as path" adds them) go, and a
// file URL becomes its local name, in the system's separators as the dialogs give them.
QString TypedFileName(const QString& text)
{
    QString name = text.trimmed();
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2).trimmed();
    if (name.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
        const QUrl url(name);
        if (url.isLocalFile())
            name = url.toLocalFile();
    }
    return QDir::toNativeSeparators(name);
}

// The files among dragged URLs; folders and remote addresses are left out.
QStringList DroppedFiles(const QMimeData* data)
{
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isDir())
            files.append(QDir::toNativeSeparators(url.toLocalFile()));
    }
    return files;
}

// A dropped file is the video when it is named or made as an AVI; the content decides for a
// renamed one. Throws MuxError when the file cannot be read.
bool IsDroppedVideo(const QString& fileName)
{
    return fileName.endsWith(QStringLiteral(".avi"), Qt::CaseInsensitive) || moviemux::IsAviFile(ToPath(fileName));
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

// An edit that has the focus loses it while the window's children are destroyed and reports
// editingFinished then: by that time this object is only a QWidget, so the edits are cut off first.
TForm1::~TForm1()
{
    for (QLineEdit* edit : {VideoInputEdit, AudioInputEdit})
        if (edit)
            edit->disconnect(this);
}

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

    // Dropped files are the window's wherever they land: an edit would take their names as text.
    setAcceptDrops(true);
    for (QLineEdit* edit : {VideoInputEdit, AudioInputEdit, OutputEdit})
        edit->installEventFilter(this);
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
    connect(VideoInputEdit, &QLineEdit::editingFinished, this, &TForm1::VideoInputEditFinished);
    connect(AudioInputEdit, &QLineEdit::editingFinished, this, &TForm1::AudioInputEditFinished);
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
    if (moviemux::CanEncodeSoundFiles())
        CreateSoundCodingMenu();
}

// Where the build encodes sound files: EA-XA (the default) or EA Layer III, from the context menu
// of "GO!", so that the window keeps its controls and texts. An EA audio stream is copied as it is.
void TForm1::CreateSoundCodingMenu()
{
    const QList<QAction*> codings = widgets::AddChoiceMenu(
        *ConvertButton,
        {{"XaSoundAction", QStringLiteral("Sound files as EA-XA ADPCM"), [this] { soundCoding_.Codec = ea::kCodecEAXA; }},
         {"Layer3SoundAction", QStringLiteral("Sound files as EA Layer III (MP3)"), [this] { soundCoding_.Codec = ea::kCodecMpeg; }}},
        0);
    XaSoundAction = codings[0];
    Layer3SoundAction = codings[1];
    Layer3SoundAction->setEnabled(moviemux::CanEncodeLayer3());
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
    // Sound files are listed where this build can encode them on the way.
    QStringList audioFilters{QStringLiteral("Generic stream sound files (*.asf *.dat)")};
    if (moviemux::CanEncodeSoundFiles())
        audioFilters.append(QString::fromUtf8(moviemux::kSoundFilesFilter));
    audioFilters.append(QStringLiteral("All files (*.*)"));
    OpenAudioDialog = NewFileDialog(this, "OpenAudioDialog", QFileDialog::AcceptOpen, audioFilters);
    SaveVP6Dialog = NewFileDialog(this, "SaveVP6Dialog", QFileDialog::AcceptSave,
                                  {QStringLiteral("VP6 video files (*.vp6)"), QStringLiteral("All files (*.*)")});
}

void TForm1::OpenVideoButtonClick()
{
    if (!seam_.RunFileDialog(*OpenVideoDialog))
        return;
    OpenVideoFile(QDir::toNativeSeparators(OpenVideoDialog->selectedFiles().constFirst()));
}

bool TForm1::OpenVideoFile(const QString& fileName)
{
    try {
        const std::filesystem::path path = ToPath(fileName);
        const std::uint8_t profile = moviemux::GetVP6Profile(path);
        if (profile == 2) {
            seam_.ShowMessage(this, ToQString(moviemux::kVP61Refused));
            return false;
        }
        if (profile == 0) {
            seam_.ShowMessage(this, ToQString(moviemux::kNotVP6Refused));
            return false;
        }
        videoFileName_ = fileName;
        VideoInputEdit->setText(fileName);
        OutputEdit->setText(QString::fromStdString(moviemux::DefaultOutputName(fileName.toStdString())));
        ConvertButton->setEnabled(true);

        ea::MovieHeader header;
        moviemux::ReadVideoInfo(path, header);
        ShowVideoInfo(header);
    } catch (const std::exception& error) {
        ShowError(error);
        return false;
    }
    return true;
}

void TForm1::VideoInputEditFinished()
{
    // Enter and leaving the edit both finish it: a name is checked once, when the user changed it.
    if (!VideoInputEdit->isModified())
        return;
    VideoInputEdit->setModified(false);
    const QString fileName = TypedFileName(VideoInputEdit->text());
    // What the window had stays unless the new name is taken.
    VideoInputEdit->setText(videoFileName_);
    if (!fileName.isEmpty())
        OpenVideoFile(fileName);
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
    OpenAudioFile(QDir::toNativeSeparators(OpenAudioDialog->selectedFiles().constFirst()));
}

bool TForm1::OpenAudioFile(const QString& fileName)
{
    try {
        const std::filesystem::path path = ToPath(fileName);
        if (!moviemux::IsGSTRStream(path) && moviemux::IsSoundFile(path)) {
            audioFileName_ = fileName;
            AudioInputEdit->setText(fileName);
            SetCaption(*AudioCodecLabel, ToQString(moviemux::SoundFileCodecText(path).value_or("Codec version: sound file")));
            return true;
        }
        if (!moviemux::IsGSTRStream(path)) {
            seam_.ShowMessage(this, ToQString(moviemux::kNotGSTRRefused));
            AudioCheckBox->setChecked(false);
            return false;
        }
        audioFileName_ = fileName;
        AudioInputEdit->setText(fileName);

        ea::MovieHeader header;
        moviemux::ReadSoundInfo(path, header);
        SetCaption(*AudioCodecLabel, ToQString(moviemux::AudioCodecText(header)));
    } catch (const std::exception& error) {
        ShowError(error);
        return false;
    }
    return true;
}

void TForm1::AudioInputEditFinished()
{
    if (!AudioInputEdit->isModified())
        return;
    AudioInputEdit->setModified(false);
    const QString fileName = TypedFileName(AudioInputEdit->text());
    AudioInputEdit->setText(audioFileName_);
    if (!fileName.isEmpty())
        OpenAudioFile(fileName);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QStringList fileNames = DroppedFiles(event->mimeData());
    if (fileNames.isEmpty())
        return;
    event->acceptProposedAction();
    TakeDroppedFiles(fileNames);
}

// Files dragged over an edit are handled as if over the window; text still drops into the edit.
bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (DroppedFiles(drop->mimeData()).isEmpty())
            break;
        if (event->type() == QEvent::Drop)
            dropEvent(drop);
        else
            drop->acceptProposedAction();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// The first AVI becomes the video and the first other file the audio, the video first as the
// window's order has it; further files of either kind are left out.
void TForm1::TakeDroppedFiles(const QStringList& fileNames)
{
    QString video;
    QString audio;
    for (const QString& fileName : fileNames) {
        try {
            QString& slot = IsDroppedVideo(fileName) ? video : audio;
            if (slot.isEmpty())
                slot = fileName;
        } catch (const std::exception& error) {
            ShowError(error);
        }
    }
    if (!video.isEmpty())
        OpenVideoFile(video);
    if (audio.isEmpty())
        return;
    // The audio edit and its Browse open up as a click on "Audio" would; a file not taken leaves
    // the box as it was (a refused audio file clears it, as after Browse).
    const bool wasChecked = AudioCheckBox->isChecked();
    AudioCheckBox->setChecked(true);
    if (!OpenAudioFile(audio) && !wasChecked)
        AudioCheckBox->setChecked(false);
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
    // The finished movie is renamed over its target: an input of the same name would be lost.
    if (const auto input = moviemux::InputAt(ToPath(OutputEdit->text()), ToPath(VideoInputEdit->text()), audioFileName)) {
        seam_.ShowMessage(this, ToQString(moviemux::OutputIsInputText(OutputEdit->text().toStdString(), *input) +
                                          "; choose another output file."));
        return;
    }
    try {
        ProgressBarSink videoProgress(*VideoProgressBar);
        ProgressBarSink audioProgress(*AudioProgressBar);
        moviemux::ConvertToMovie(videoProgress, audioProgress, ToPath(VideoInputEdit->text()), audioFileName,
                                 ToPath(OutputEdit->text()), soundCoding_);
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
