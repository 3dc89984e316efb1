// Tonesmith's windows driven through their seams: the controls as laid out, the file choices,
// the encoder's arguments (also to a stand-in encoder started for real), the messages when the
// encoder cannot run, the About window, and screenshots of both windows.
#include "gui/ClassicLook.h"
#include "Launcher.h"
#include "Unit1.h"
#include "Unit2.h"
#include "support/ScriptedSeam.h"
#include "version/Version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

using eatest::ScriptedSeam;

// Records each start; answers with Answer.
class FakeLauncher final : public Launcher {
public:
    // Each program name and argument list passed to Start, in call order.
    QList<LaunchCommand> Calls;
    // What every Start returns; by default the encoder counts as started.
    Outcome Answer = Outcome::Started;

    Outcome Start(const QString& programName, const QStringList& arguments) override
    {
        Calls.append({programName, arguments});
        return Answer;
    }
};

// Members are built in declaration order, so Ui and Encoder exist before Form is constructed with
// them; moving Form above them would hand it unbuilt objects.
struct Fixture {
    ScriptedSeam Ui;
    FakeLauncher Encoder;
    TForm1 Form{Ui, Encoder};
};

// A group box gives its title; any other widget gives its "text" property, which is an empty
// string for a widget that has none.
QString Caption(const QWidget* widget)
{
    if (const auto* box = qobject_cast<const QGroupBox*>(widget))
        return box->title();
    return widget->property("text").toString();
}

QString Native(const QString& path)
{
    // Expected texts go through the same separator conversion as the form's edits, so comparisons
    // hold with backslashes on Windows and slashes elsewhere.
    return QDir::toNativeSeparators(path);
}

// An empty file to choose in the open dialog, which only accepts existing files.
QString MakeInputFile(const QTemporaryDir& directory, const QString& name)
{
    // Opening for writing creates the empty file. The result is its full path, or an empty string
    // if it could not be created, which callers check.
    QFile file(directory.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    return file.fileName();
}

void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Chooses an input through the Browse button so that "Create" is enabled.
bool ChooseInput(Fixture& fixture, const QString& file)
{
    // Scripts the next open dialog's answer and then clicks Browse; the result is whether "Create"
    // became enabled.
    fixture.Ui.ChooseFile(file);
    Click(fixture.Form.OpenVideoButton);
    return fixture.Form.ConvertButton->isEnabled();
}

// What the stand-in encoder recorded: one file per run, one argument a line.
QStringList RecordedRuns(const QDir& runs)
{
    QStringList contents;
    // Sorted by name, with each file's whole content as one string; a file that cannot be opened
    // is left out, which lowers the count.
    for (const QString& name : runs.entryList(QDir::Files, QDir::Name)) {
        QFile file(runs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            contents << QString::fromUtf8(file.readAll());
    }
    return contents;
}

} // namespace

class FormTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindowControls_data();
    void mainWindowControls();
    void aboutWindowControls_data();
    void aboutWindowControls();
    void windowFrames();
    void tabOrder();
    void dialogFilters();
    void openChoosesInputAndOutputName_data();
    void openChoosesInputAndOutputName();
    void openCancelledChangesNothing();
    void inputFromCommandLine();
    void saveDialogStartsFromOutputName();
    void encoderArguments_data();
    void encoderArguments();
    void typedOutputNameIsUsedAsTyped();
    void twoPressesStartTwoEncoders();
    void encoderThatCannotRun_data();
    void encoderThatCannotRun();
    void aboutWindowLinksAndClose();
    void exitClosesTheWindow();
    void screenshots();
};

void FormTest::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("Tonesmith"));
    // Applied once before any window is built, so every test and screenshot sees the same style
    // and fonts.
    classiclook::ApplyClassicLook();
    // Closing a tested main window must not end the test run.
    QApplication::setQuitOnLastWindowClosed(false);
}

void FormTest::mainWindowControls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");

    // Each row's tag is the object name that mainWindowControls looks up. Bounds are geometry
    // relative to the parent, so InputEdit's (8, 15) is inside GroupBox1. Only "Create" starts
    // disabled, until an input is chosen.
    QTest::newRow("GroupBox1") << "QGroupBox" << "Form1" << QRect(0, 0, 377, 45) << "Input file" << true;
    QTest::newRow("InputEdit") << "QLineEdit" << "GroupBox1" << QRect(8, 15, 273, 21) << "" << true;
    QTest::newRow("OpenVideoButton") << "QToolButton" << "GroupBox1" << QRect(288, 15, 81, 22) << "Browse" << true;
    QTest::newRow("GroupBox3") << "QGroupBox" << "Form1" << QRect(0, 48, 377, 45) << "Output file" << true;
    QTest::newRow("OutputEdit") << "QLineEdit" << "GroupBox3" << QRect(8, 15, 273, 21) << "" << true;
    QTest::newRow("SaveVP6Button") << "QToolButton" << "GroupBox3" << QRect(288, 15, 81, 22) << "Browse" << true;
    QTest::newRow("ConvertButton") << "QToolButton" << "Form1" << QRect(392, 5, 89, 25) << "Create" << false;
    QTest::newRow("SpeedButton5") << "QToolButton" << "Form1" << QRect(392, 37, 89, 25) << "About" << true;
    QTest::newRow("ExitButton") << "QToolButton" << "Form1" << QRect(392, 69, 89, 25) << "Exit" << true;
}

void FormTest::mainWindowControls()
{
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, bounds);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);

    Fixture fixture;
    // The current data tag is the row name, which is also the control's objectName.
    const auto* control = fixture.Form.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), bounds);
    QCOMPARE(Caption(control), caption);
    QCOMPARE(control->isEnabled(), enabled);
    // Every tool button must be flat, with autoRaise set.
    if (const auto* button = qobject_cast<const QToolButton*>(control))
        QVERIFY(button->autoRaise());
}

void FormTest::aboutWindowControls_data()
{
    // Labels size themselves; an empty size means "sized to the text". A null caption is one
    // of our build settings, which only has to be there.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("caption");

    QTest::newRow("AboutImage") << "QLabel" << QPoint(8, 8) << QSize(100, 100) << "";
    QTest::newRow("Label1") << "QLabel" << QPoint(120, 8) << QSize() << "Tonesmith is fully based on:";
    // A null caption only has to be non-empty; Label2 holds the encoder line the build defines.
    QTest::newRow("Label2") << "QLabel" << QPoint(120, 24) << QSize() << QString();
    // The tools' version under the specified lines.
    QTest::newRow("VersionLabel") << "QLabel" << QPoint(120, 40) << QSize()
                                  << QStringLiteral("eatools version ") + QString::fromUtf8(ea::version::kVersion.data());
    QTest::newRow("Label3") << "QLabel" << QPoint(8, 112) << QSize() << "Mail me at:";
    // LinkLabel is the class name the meta-object reports for the two clickable labels tested in
    // aboutWindowLinksAndClose.
    QTest::newRow("Label4") << "LinkLabel" << QPoint(64, 112) << QSize() << QString();
    QTest::newRow("Label5") << "QLabel" << QPoint(8, 128) << QSize() << "My homepage (Russian only):";
    QTest::newRow("Label6") << "LinkLabel" << QPoint(152, 128) << QSize() << QString();
    QTest::newRow("SpeedButton1") << "QToolButton" << QPoint(368, 115) << QSize(73, 25) << "OK";
}

void FormTest::aboutWindowControls()
{
    QFETCH(QString, kind);
    QFETCH(QPoint, position);
    QFETCH(QSize, size);
    QFETCH(QString, caption);

    ScriptedSeam ui;
    // Built without a parent here, so each control's parentWidget must be the About window itself.
    TAboutForm about(ui);
    const auto* control = about.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    QCOMPARE(control->parentWidget(), &about);
    QCOMPARE(control->pos(), position);
    // QSize() is invalid, so such rows compare against the control's sizeHint instead.
    if (size.isValid())
        QCOMPARE(control->size(), size);
    else
        QCOMPARE(control->size(), control->sizeHint());
    // isNull tells QString() apart from "": AboutImage's "" demands an exactly empty caption,
    // while Label2's QString() accepts any non-empty one.
    if (caption.isNull())
        QVERIFY(!Caption(control).isEmpty());
    else
        QCOMPARE(Caption(control), caption);
    // Everything fits inside the window.
    QVERIFY2(about.rect().contains(control->geometry()), qPrintable(Caption(control)));
}

void FormTest::windowFrames()
{
    Fixture fixture;
    TForm1& form = fixture.Form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Tonesmith by Marrowby"));
    QCOMPARE(form.size(), QSize(481, 94));
    // Equal minimum and maximum sizes make the window fixed; the main window keeps only a minimize
    // button and the About window neither.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    TAboutForm about(fixture.Ui, &form);
    QCOMPARE(about.windowTitle(), QStringLiteral("Tonesmith by Marrowby"));
    QCOMPARE(about.size(), QSize(445, 145));
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QVERIFY(!about.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!about.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    for (const QWidget* window : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&about)}) {
        QCOMPARE(window->font().pointSize(), 8);
        // The family is checked only where that font file is installed; elsewhere only the 8-point
        // size is checked.
        if (QFile::exists(QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf")))
            QCOMPARE(QFontInfo(window->font()).family(), QStringLiteral("MS Sans Serif"));
    }
}

void FormTest::tabOrder()
{
    Fixture fixture;
    TForm1& form = fixture.Form;
    form.show();
    // The window must be active before focusWidget reports the first edit.
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // All five buttons refuse focus, so Tab cycles between the two edits only: InputEdit,
    // OutputEdit, then back to InputEdit.
    for (const QToolButton* button :
         {form.OpenVideoButton, form.SaveVP6Button, form.ConvertButton, form.SpeedButton5, form.ExitButton})
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QCOMPARE(QApplication::focusWidget(), form.InputEdit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.OutputEdit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.InputEdit);
}

void FormTest::dialogFilters()
{
    Fixture fixture;
    // The dialogs are children of the form found by object name, so they exist before any Browse
    // click.
    const QFileDialog* open = fixture.Form.findChild<QFileDialog*>(QStringLiteral("OpenVideoDialog"));
    const QFileDialog* save = fixture.Form.findChild<QFileDialog*>(QStringLiteral("SaveDialog"));
    QVERIFY(open && save);

    QCOMPARE(open->acceptMode(), QFileDialog::AcceptOpen);
    // ExistingFile is why the tests create real files to choose.
    QCOMPARE(open->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(open->nameFilters(), QStringList({"Microsoft Wave (*.wav)", "MP3 (*.mp3)",
                                               "All supported media diles (*.wav *.mp3)", "All files (*)"}));
    QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(save->nameFilters(), QStringList({"All files (*)"}));
}

void FormTest::openChoosesInputAndOutputName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("output");

    // The expected output drops the last four characters and adds ".dat": "music.wav" loses ".wav"
    // and gives "music.dat", while "track.flac" loses "flac" and gives "track..dat".
    QTest::newRow("wav") << "music.wav" << "music.dat";
    QTest::newRow("mp3") << "song.mp3" << "song.dat";
    QTest::newRow("longer extension") << "track.flac" << "track..dat";
}

void FormTest::openChoosesInputAndOutputName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, output);

    QTemporaryDir directory;
    const QString file = MakeInputFile(directory, chosen);
    // An empty path means the file could not be created.
    QVERIFY(!file.isEmpty());

    Fixture fixture;
    QVERIFY(ChooseInput(fixture, file));
    // The seam records each dialog it answers by object name.
    QCOMPARE(fixture.Ui.dialogs.size(), 1);
    QCOMPARE(fixture.Ui.dialogs[0], QStringLiteral("OpenVideoDialog"));
    QCOMPARE(fixture.Form.InputEdit->text(), Native(file));
    QCOMPARE(fixture.Form.OutputEdit->text(), Native(directory.filePath(output)));
    // Choosing an input never starts the encoder.
    QVERIFY(fixture.Encoder.Calls.isEmpty());
}

// The program's start hands a file named on its command line to the window: no dialog, the
// same names and "Create" enabled.
void FormTest::inputFromCommandLine()
{
    Fixture fixture;
    // The same call the program's start makes with a command-line file.
    fixture.Form.OpenInputFile(Native(QStringLiteral("/music/theme.mp3")));
    QVERIFY(fixture.Ui.dialogs.isEmpty());
    QCOMPARE(fixture.Form.InputEdit->text(), Native(QStringLiteral("/music/theme.mp3")));
    QCOMPARE(fixture.Form.OutputEdit->text(), Native(QStringLiteral("/music/theme.dat")));
    QVERIFY(fixture.Form.ConvertButton->isEnabled());
}

void FormTest::openCancelledChangesNothing()
{
    Fixture fixture;
    fixture.Form.InputEdit->setText(QStringLiteral("typed.wav"));
    fixture.Form.OutputEdit->setText(QStringLiteral("typed.dat"));
    // The next dialog is dismissed, as if cancelled.
    fixture.Ui.Cancel();
    Click(fixture.Form.OpenVideoButton);

    QCOMPARE(fixture.Ui.dialogs.size(), 1);
    QCOMPARE(fixture.Form.InputEdit->text(), QStringLiteral("typed.wav"));
    QCOMPARE(fixture.Form.OutputEdit->text(), QStringLiteral("typed.dat"));
    // Neither setting the edit texts nor a cancelled dialog enables "Create".
    QVERIFY(!fixture.Form.ConvertButton->isEnabled());
}

void FormTest::saveDialogStartsFromOutputName()
{
    QTemporaryDir directory;
    const QString typed = Native(directory.filePath("typed.dat"));
    const QString chosen = directory.filePath("chosen name.asf");

    Fixture fixture;
    fixture.Form.OutputEdit->setText(typed);
    QString startFile;
    // The callback gets the dialog before it closes: it reads the file preselected from the output
    // edit, selects another and returns true to accept.
    fixture.Ui.Answer([&](QFileDialog& dialog) {
        startFile = dialog.selectedFiles().value(0);
        dialog.selectFile(chosen);
        return true;
    });
    Click(fixture.Form.SaveVP6Button);

    QCOMPARE(fixture.Ui.dialogs.size(), 1);
    QCOMPARE(fixture.Ui.dialogs[0], QStringLiteral("SaveDialog"));
    // The dialog returns forward slashes, so the file is converted before comparing.
    QCOMPARE(Native(startFile), typed);
    QCOMPARE(fixture.Form.OutputEdit->text(), Native(chosen));
    // Choosing an output does not enable "Create"; only an input does.
    QVERIFY(!fixture.Form.ConvertButton->isEnabled());

    // Cancelled, the output name stays.
    Click(fixture.Form.SaveVP6Button);
    // The second click meets no scripted answer and is treated as cancelled, so the output name
    // stays.
    QCOMPARE(fixture.Form.OutputEdit->text(), Native(chosen));
}

void FormTest::encoderArguments_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("arguments");

    // The arguments are "-sndstream", the input as is, and the output prefixed with "-=" as one
    // list element. Spaces and quotes arrive intact because each argument stays a separate
    // element, with no quoting added.
    QTest::newRow("spaces") << R"(C:\a b\song.wav)" << R"(C:\a b\song.dat)"
                            << QStringList{"-sndstream", R"(C:\a b\song.wav)", R"(-=C:\a b\song.dat)"};
    QTest::newRow("quotes") << R"(say "hi" -x.wav)" << R"(o" -= "x.dat)"
                            << QStringList{"-sndstream", R"(say "hi" -x.wav)", R"(-=o" -= "x.dat)"};
    // An input that starts like an option stays its own argument, and an output named "-sndstream"
    // becomes "-=-sndstream".
    QTest::newRow("leading dash") << "-=in.wav" << "-sndstream"
                                  << QStringList{"-sndstream", "-=in.wav", "-=-sndstream"};
}

void FormTest::encoderArguments()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QStringList, arguments);

    QTemporaryDir directory;
    Fixture fixture;
    // ChooseInput enables "Create" first; the edits are then overwritten so that the click passes
    // their texts, not the chosen file.
    QVERIFY(ChooseInput(fixture, MakeInputFile(directory, "any.wav")));
    fixture.Form.InputEdit->setText(input);
    fixture.Form.OutputEdit->setText(output);
    Click(fixture.Form.ConvertButton);

    QCOMPARE(fixture.Encoder.Calls.size(), 1);
    // The program is always asked for by the name sx.exe.
    QCOMPARE(fixture.Encoder.Calls[0].Program, QStringLiteral("sx.exe"));
    QCOMPARE(fixture.Encoder.Calls[0].Arguments, arguments);
    QVERIFY(fixture.Ui.messages.isEmpty());
}

void FormTest::typedOutputNameIsUsedAsTyped()
{
    QTemporaryDir directory;
    const QString input = MakeInputFile(directory, "music.wav");
    Fixture fixture;
    QVERIFY(ChooseInput(fixture, input));

    fixture.Form.OutputEdit->selectAll();
    // Typing over the selected text replaces it; the output goes to the encoder as typed,
    // relative, with no folder added.
    QTest::keyClicks(fixture.Form.OutputEdit, QStringLiteral("mine.asf"));
    Click(fixture.Form.ConvertButton);

    QCOMPARE(fixture.Encoder.Calls.size(), 1);
    QCOMPARE(fixture.Encoder.Calls[0].Arguments,
             QStringList({"-sndstream", Native(input), "-=mine.asf"}));
}

void FormTest::twoPressesStartTwoEncoders()
{
#ifdef Q_OS_WIN
    QSKIP("the stand-in encoder is a shell script");
#endif
    // Beside the test program, where running programs is allowed even if /tmp forbids it.
    QTemporaryDir own(QDir(QCoreApplication::applicationDirPath()).filePath("standin-XXXXXX"));
    QTemporaryDir inputs;
    // Creating a folder beside the test program can fail, so this is checked.
    QVERIFY(own.isValid());
    const QDir ownDirectory(own.path());
    QVERIFY(ownDirectory.mkdir("runs"));

    // Writes its arguments one a line, then moves the file into runs/ in one step.
    QFile encoder(ownDirectory.filePath("sx.exe"));
    QVERIFY(encoder.open(QIODevice::WriteOnly));
    // Each run writes to PID.part and then renames it into runs/, so RecordedRuns only ever sees
    // complete files.
    encoder.write("#!/bin/sh\n"
                  "here=$(dirname \"$0\")\n"
                  "printf '%s\\n' \"$@\" > \"$here/$$.part\"\n"
                  "mv \"$here/$$.part\" \"$here/runs/$$\"\n");
    encoder.close();
    QVERIFY(encoder.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    ScriptedSeam ui;
    ProcessLauncher launcher(own.path(), QString());
    TForm1 form(ui, launcher);
    // The input name holds $(id) and spaces, and the output holds quotes, a semicolon and a
    // command; were they passed through a shell they would be expanded or run, so the recorded
    // lines must equal the names verbatim.
    const QString input = MakeInputFile(inputs, "in put $(id).wav");
    ui.ChooseFile(input);
    Click(form.OpenVideoButton);
    const QString output = QStringLiteral("out \"1\"; rm -rf x;.dat");
    form.OutputEdit->setText(output);

    Click(form.ConvertButton);
    Click(form.ConvertButton);
    // Two quick clicks start two processes, and the button stays enabled because this launcher
    // returns as soon as the process starts.
    QVERIFY(form.ConvertButton->isEnabled());
    QVERIFY(ui.messages.isEmpty());

    const QDir runs(ownDirectory.filePath("runs"));
    // Waits up to 60 s for both runs to appear.
    QTRY_COMPARE_WITH_TIMEOUT(RecordedRuns(runs).size(), 2, 60000);
    // One argument a line, each ending in a newline, as printf writes them.
    const QString expected = QStringList{"-sndstream", input, "-=" + output}.join(u'\n') + u'\n';
    for (const QString& run : RecordedRuns(runs))
        QCOMPARE(run, expected);
}

void FormTest::encoderThatCannotRun_data()
{
    QTest::addColumn<QByteArray>("encoderContent");
    QTest::addColumn<QString>("message");

    // Empty content means no sx.exe is written, so it is found nowhere.
    QTest::newRow("not found") << QByteArray()
                               << "Cannot find the encoder sx.exe: it is neither beside Tonesmith nor in a "
                                  "directory on the PATH.";
    // The file exists and is executable but is not a program, so it is found yet cannot start.
    QTest::newRow("not a program") << QByteArray("\x7f\x01 not a program")
                                   << "The encoder sx.exe was found but could not be started.";
}

void FormTest::encoderThatCannotRun()
{
    QFETCH(QByteArray, encoderContent);
    QFETCH(QString, message);

    QTemporaryDir own;
    QTemporaryDir elsewhere;
    if (!encoderContent.isEmpty()) {
        QFile encoder(QDir(own.path()).filePath("sx.exe"));
        QVERIFY(encoder.open(QIODevice::WriteOnly));
        encoder.write(encoderContent);
        encoder.close();
        QVERIFY(encoder.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    ScriptedSeam ui;
    ProcessLauncher launcher(own.path(), elsewhere.path());
    TForm1 form(ui, launcher);
    ui.ChooseFile(MakeInputFile(elsewhere, "music.wav"));
    Click(form.OpenVideoButton);
    Click(form.ConvertButton);

    QCOMPARE(ui.messages, QStringList{message});
    // After either failure the button stays enabled for another try.
    QVERIFY(form.ConvertButton->isEnabled());
}

void FormTest::aboutWindowLinksAndClose()
{
    Fixture fixture;
    TForm1& form = fixture.Form;
    form.show();

    bool seen = false;
    QString mail;
    QString homepage;
    // Runs inside the About window's own event loop; closing it ends that loop.
    QTimer::singleShot(0, &form, [&] {
        auto* about = form.findChild<TAboutForm*>();
        if (!about)
            return;
        // seen holds only if About is visible and modal and both link labels are underlined, show
        // a pointing-hand cursor and have blue text; any miss leaves it false.
        seen = about->isVisible() && about->isModal();
        mail = about->Label4->text();
        homepage = about->Label6->text();
        for (const LinkLabel* link : {about->Label4, about->Label6}) {
            seen = seen && link->font().underline() && link->cursor().shape() == Qt::PointingHandCursor
                && link->palette().color(QPalette::WindowText) == QColor(Qt::blue);
        }
        // The seam records the opened URLs instead of opening them.
        QTest::mouseClick(about->Label4, Qt::LeftButton);
        QTest::mouseClick(about->Label6, Qt::LeftButton);
        Click(about->SpeedButton1);
        // OK should close the window; reject runs only if it is still open, so the modal loop
        // always ends and the click returns.
        if (about->isVisible())
            about->reject();
    });
    Click(form.SpeedButton5);

    QVERIFY(seen);
    // The mail link gives a mailto URL whose path is the label's text; the homepage URL equals its
    // label's text and must be valid.
    QCOMPARE(fixture.Ui.urls.size(), std::size_t{2});
    QCOMPARE(fixture.Ui.urls[0].scheme(), QStringLiteral("mailto"));
    QCOMPARE(fixture.Ui.urls[0].path(), mail);
    QCOMPARE(fixture.Ui.urls[1], QUrl(homepage));
    QVERIFY(fixture.Ui.urls[1].isValid());
    // No About window remains a child of the form once it closes.
    QVERIFY(form.findChildren<TAboutForm*>().isEmpty());
}

void FormTest::exitClosesTheWindow()
{
    Fixture fixture;
    fixture.Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.Form));
    Click(fixture.Form.ExitButton);
    // Exit hides the window; quitting on the last closed window is off, so the test run goes on.
    QVERIFY(!fixture.Form.isVisible());
}

void FormTest::screenshots()
{
    // The folder comes from a build setting; mkpath creates it if needed.
    const QDir directory(QStringLiteral(TONESMITH_SCREENSHOT_DIR));
    QVERIFY(directory.mkpath(QStringLiteral(".")));

    Fixture fixture;
    fixture.Form.InputEdit->setText(Native(QStringLiteral("/home/user/music/theme.wav")));
    fixture.Form.OutputEdit->setText(Native(QStringLiteral("/home/user/music/theme.dat")));
    // "Create" is enabled by hand so the picture shows the window ready to run without choosing a
    // file.
    fixture.Form.ConvertButton->setEnabled(true);
    TAboutForm about(fixture.Ui, &fixture.Form);

    for (const auto& [window, name] : {std::pair<QWidget*, const char*>{&fixture.Form, "tonesmith-main.png"},
                                       std::pair<QWidget*, const char*>{&about, "tonesmith-about.png"}}) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QImage image = window->grab().toImage();
        // The grab is in device pixels: the logical size times the device pixel ratio.
        QCOMPARE(image.size(), window->size() * window->devicePixelRatio());
        QVERIFY(image.save(directory.filePath(QString::fromLatin1(name))));
    }
}

QTEST_MAIN(FormTest)
#include "FormTest.moc"
