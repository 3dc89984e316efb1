// Tonesmith's main window: the controls, the two file dialogs and the encoder start.
#include "Unit1.h"

#include "gui/ClassicLook.h"
#include "DialogFilters.h"
#include "Launcher.h"
#include "Unit2.h"
#include "gui/UiSeam.h"

#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace {

const QString kEncoderProgram = QStringLiteral("sx.exe");

QGroupBox* MakeGroupBox(QWidget* parent, const QString& name, const QString& caption, const QRect& bounds)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(bounds);
    return box;
}

QLineEdit* MakeEdit(QWidget* parent, const QString& name, const QRect& bounds)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(bounds);
    return edit;
}

QToolButton* FlatButton(QWidget* parent, const QString& name, const QString& caption, const QRect& bounds)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setGeometry(bounds);
    classiclook::MakeFlat(*button);
    return button;
}

QFileDialog* MakeDialog(QWidget* parent, const QString& name, QFileDialog::AcceptMode mode, QStringView filter)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(name);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setNameFilters(NameFilters(filter));
    return dialog;
}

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

TForm1::TForm1(UiSeam& ui, Launcher& launcher, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , Ui(ui)
    , Encoder(launcher)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tonesmith by Marrowby"));
    setFont(classiclook::ClassicFont().value_or(classiclook::FallbackFont()));

    GroupBox1 = MakeGroupBox(this, QStringLiteral("GroupBox1"), QStringLiteral("Input file"), {0, 0, 377, 45});
    InputEdit = MakeEdit(GroupBox1, QStringLiteral("InputEdit"), {8, 15, 273, 21});
    OpenVideoButton = FlatButton(GroupBox1, QStringLiteral("OpenVideoButton"), QStringLiteral("Browse"),
                                          {288, 15, 81, 22});

    GroupBox3 = MakeGroupBox(this, QStringLiteral("GroupBox3"), QStringLiteral("Output file"), {0, 48, 377, 45});
    OutputEdit = MakeEdit(GroupBox3, QStringLiteral("OutputEdit"), {8, 15, 273, 21});
    SaveVP6Button = FlatButton(GroupBox3, QStringLiteral("SaveVP6Button"), QStringLiteral("Browse"),
                                        {288, 15, 81, 22});

    ConvertButton = FlatButton(this, QStringLiteral("ConvertButton"), QStringLiteral("Create"),
                                        {392, 5, 89, 25});
    ConvertButton->setEnabled(false);
    SpeedButton5 = FlatButton(this, QStringLiteral("SpeedButton5"), QStringLiteral("About"),
                                       {392, 37, 89, 25});
    ExitButton = FlatButton(this, QStringLiteral("ExitButton"), QStringLiteral("Exit"), {392, 69, 89, 25});

    // The buttons take no focus, so Tab goes from the input group to the output group.
    setTabOrder(InputEdit, OutputEdit);

    OpenVideoDialog = MakeDialog(this, QStringLiteral("OpenVideoDialog"), QFileDialog::AcceptOpen,
                                 u"Microsoft Wave|*.wav|MP3|*.mp3|All supported media diles|*.wav; *.mp3|All files|*.*");
    SaveDialog = MakeDialog(this, QStringLiteral("SaveDialog"), QFileDialog::AcceptSave, u"All files|*.*");

    connect(OpenVideoButton, &QToolButton::clicked, this, &TForm1::OpenVideoButtonClick);
    connect(SaveVP6Button, &QToolButton::clicked, this, &TForm1::SaveVP6ButtonClick);
    connect(ConvertButton, &QToolButton::clicked, this, &TForm1::ConvertButtonClick);
    connect(SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
    connect(ExitButton, &QToolButton::clicked, this, &TForm1::ExitButtonClick);

    // Sized to the controls, and not resizable.
    const QRect contents = childrenRect();
    setFixedSize(contents.right() + 1, contents.bottom() + 1);
    classiclook::CenterOnScreen(*this);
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
        break;
    case Launcher::Outcome::NotFound:
        Ui.ShowMessage(this, QStringLiteral("Cannot find the encoder sx.exe: it is neither beside Tonesmith "
                                            "nor in a directory on the PATH."));
        break;
    case Launcher::Outcome::NotStarted:
        Ui.ShowMessage(this, QStringLiteral("The encoder sx.exe was found but could not be started."));
        break;
    }
}

void TForm1::SpeedButton5Click()
{
    TAboutForm about(Ui, this);
    about.exec();
}

void TForm1::ExitButtonClick()
{
    close();
}
