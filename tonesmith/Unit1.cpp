// Tonesmith's main window: the controls, the two file dialogs and the encoder start.
#include "Unit1.h"

#include "BuiltInEncoder.h"
#include "DialogFilters.h"
#include "Launcher.h"
#include "Unit2.h"
#include "gui/ClassicLook.h"
#include "gui/UiSeam.h"
#include "gui/Widgets.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

using widgets::FilterPatterns;
using widgets::NewFileDialog;
using widgets::NewFlatButton;
using widgets::NewGroupBox;
using widgets::Place;

namespace {

const QString kEncoderProgram = QStringLiteral("sx.exe");

// The chosen name without its last four characters, followed by ".dat": music.wav gives
// music.dat, and a longer extension leaves a dot behind (track.flac gives track..dat).
QString OutputNameFor(const QString& inputName)
{
    return inputName.left(std::max<qsizetype>(inputName.size() - 4, 0)) + QStringLiteral(".dat");
}

QString ChosenFile(const QFileDialog& dialog)
{
    return QDir::toNativeSeparators(dialog.selectedFiles().value(0));
}

} // namespace

TForm1::TForm1(UiSeam& ui, Launcher& launcher, BuiltInEncoder* builtIn, QWidget* parent)
    : QWidget(parent, classiclook::kMainWindowFrame)
    , Ui(ui)
    , Encoder(launcher)
    , BuiltIn(builtIn)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tonesmith by Marrowby"));

    GroupBox1 = NewGroupBox(this, "GroupBox1", {0, 0, 377, 45}, QStringLiteral("Input file"));
    InputEdit = Place<QLineEdit>(GroupBox1, "InputEdit", {8, 15, 273, 21});
    OpenVideoButton = NewFlatButton(GroupBox1, "OpenVideoButton", {288, 15, 81, 22}, QStringLiteral("Browse"));

    GroupBox3 = NewGroupBox(this, "GroupBox3", {0, 48, 377, 45}, QStringLiteral("Output file"));
    OutputEdit = Place<QLineEdit>(GroupBox3, "OutputEdit", {8, 15, 273, 21});
    SaveVP6Button = NewFlatButton(GroupBox3, "SaveVP6Button", {288, 15, 81, 22}, QStringLiteral("Browse"));

    ConvertButton = NewFlatButton(this, "ConvertButton", {392, 5, 89, 25}, QStringLiteral("Create"));
    ConvertButton->setEnabled(false);
    SpeedButton5 = NewFlatButton(this, "SpeedButton5", {392, 37, 89, 25}, QStringLiteral("About"));
    ExitButton = NewFlatButton(this, "ExitButton", {392, 69, 89, 25}, QStringLiteral("Exit"));

    // The buttons take no focus, so Tab goes from the input group to the output group.
    setTabOrder(InputEdit, OutputEdit);

    OpenVideoDialog = NewFileDialog(
        this, "OpenVideoDialog", QFileDialog::AcceptOpen,
        NameFilters(u"Microsoft Wave|*.wav|MP3|*.mp3|All supported media diles|*.wav; *.mp3|All files|*.*"),
        FilterPatterns::Hidden);
    SaveDialog = NewFileDialog(this, "SaveDialog", QFileDialog::AcceptSave, NameFilters(u"All files|*.*"),
                               FilterPatterns::Hidden);

    connect(OpenVideoButton, &QToolButton::clicked, this, &TForm1::OpenVideoButtonClick);
    connect(SaveVP6Button, &QToolButton::clicked, this, &TForm1::SaveVP6ButtonClick);
    connect(ConvertButton, &QToolButton::clicked, this, &TForm1::ConvertButtonClick);
    connect(SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
    connect(ExitButton, &QToolButton::clicked, this, &TForm1::ExitButtonClick);
    if (BuiltIn != nullptr) {
        connect(BuiltIn, &BuiltInEncoder::Progress, this, &TForm1::BuiltInProgress);
        connect(BuiltIn, &BuiltInEncoder::Finished, this, &TForm1::BuiltInFinished);
        AddCodecMenu();
    }

    // Not resizable, and sized to the controls.
    classiclook::FixSizeToContents(*this);
    classiclook::CenterOnScreen(*this);
}

// A right click on "Create" chooses what the built-in encoder writes; the window itself keeps its
// controls and size. sx.exe, where it is found, decides for itself.
void TForm1::AddCodecMenu()
{
    const QList<QAction*> codecs = widgets::AddChoiceMenu(
        *ConvertButton,
        {{"XaCodecAction", QStringLiteral("Built-in encoder: EA-XA ADPCM"), [this] { BuiltIn->SetCodec(10); }},
         {"Layer3CodecAction", QStringLiteral("Built-in encoder: EA Layer III (MP3)"), [this] { BuiltIn->SetCodec(23); }}},
        BuiltIn->Codec() == 23 ? 1 : 0);
    XaCodecAction = codecs[0];
    Layer3CodecAction = codecs[1];
    Layer3CodecAction->setEnabled(BuiltIn->CanLayer3());
}

void TForm1::OpenVideoButtonClick()
{
    if (!Ui.RunFileDialog(*OpenVideoDialog))
        return;
    OpenInputFile(ChosenFile(*OpenVideoDialog));
}

void TForm1::OpenInputFile(const QString& inputName)
{
    InputEdit->setText(inputName);
    OutputEdit->setText(OutputNameFor(inputName));
    ConvertButton->setEnabled(true);
}

void TForm1::SaveVP6ButtonClick()
{
    SaveDialog->selectFile(QDir::fromNativeSeparators(OutputEdit->text()));
    if (Ui.RunFileDialog(*SaveDialog))
        OutputEdit->setText(ChosenFile(*SaveDialog));
}

// Each name goes to the encoder as one argument, so no character in it can change what runs.
// The button stays enabled: every press starts another encoder.
void TForm1::ConvertButtonClick()
{
    const QStringList arguments{QStringLiteral("-sndstream"), InputEdit->text(),
                                QStringLiteral("-=") + OutputEdit->text()};
    switch (Encoder.Start(kEncoderProgram, arguments)) {
    case Launcher::Outcome::Started:
        Used = EncoderUsed::Outside;
        break;
    case Launcher::Outcome::NotFound:
        if (BuiltIn != nullptr) {
            // The built-in encoder instead; "Create" waits until it is done.
            if (BuiltIn->Start(InputEdit->text(), OutputEdit->text())) {
                Used = EncoderUsed::BuiltIn;
                ConvertButton->setEnabled(false);
                ConvertButton->setText(QStringLiteral("0%"));
            }
            break;
        }
        Ui.ShowMessage(this, QStringLiteral("Cannot find the encoder sx.exe: it is neither beside Tonesmith "
                                            "nor in a directory on the PATH."));
        break;
    case Launcher::Outcome::NotStarted:
        Ui.ShowMessage(this, QStringLiteral("The encoder sx.exe was found but could not be started."));
        break;
    }
}

void TForm1::BuiltInProgress(int percent)
{
    ConvertButton->setText(QStringLiteral("%1%").arg(percent));
}

void TForm1::BuiltInFinished(bool ok, const QString& message)
{
    Q_UNUSED(ok);
    ConvertButton->setText(QStringLiteral("Create"));
    ConvertButton->setEnabled(true);
    Ui.ShowMessage(this, message);
}

void TForm1::SpeedButton5Click()
{
    const auto line = Used == EncoderUsed::BuiltIn ? AboutEncoderLine::BuiltIn : AboutEncoderLine::Outside;
    TAboutForm about(Ui, this, line);
    about.exec();
}

void TForm1::ExitButtonClick()
{
    close();
}
