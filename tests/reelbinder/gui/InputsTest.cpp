// The main window's inputs named without a dialog: a name typed or pasted into an input edit is
// taken exactly as Browse takes a chosen file, files dropped on the window go to the video or the
// audio by what they are, and "GO!" refuses an output that is one of its own inputs.
#include "TestSupport.h"
#include "Unit1.h"
#include "gui/ClassicLook.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

namespace {

template <typename Control>
Control* Find(QWidget& window, const char* name)
{
    auto* control = window.findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr)
        qFatal("no control %s", name);
    return control;
}

struct Window {
    ScriptedSeam seam;
    TForm1 form{seam};

    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(form, name); }
    QLabel* Label(const char* name) { return Find<QLabel>(form, name); }
    QToolButton* Button(const char* name) { return Find<QToolButton>(form, name); }
    QCheckBox* AudioBox() { return Find<QCheckBox>(form, "AudioCheckBox"); }

    // Everything the user sees of the inputs, and what the window said.
    QStringList State()
    {
        QStringList state;
        for (const char* name : {"VideoInputEdit", "AudioInputEdit", "OutputEdit"})
            state << Edit(name)->text() << QString::number(Edit(name)->isEnabled());
        for (const char* name :
             {"VideoCodecLabel", "WidthLabel", "FramesLabel", "RateLabel", "FrameDataLabel", "AudioCodecLabel"})
            state << Label(name)->text();
        state << QString::number(Button("ConvertButton")->isEnabled())
              << QString::number(Button("OpenAudioButton")->isEnabled()) << QString::number(AudioBox()->isChecked());
        state << "messages:" + seam.messages.join(u'|') << "errors:" + seam.errors.join(u'|');
        return state;
    }
};

QString Native(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// Sends a drag of these URLs onto a widget and drops it there, as the platform's drag manager
// does. Returns whether the window took the drag; a drag not taken is not dropped.
bool DragAndDrop(QWidget& target, const QList<QUrl>& urls, bool withText)
{
    QMimeData data;
    data.setUrls(urls);
    // File managers offer the names as text too, which an edit would take as typed text.
    if (withText) {
        QStringList lines;
        for (const QUrl& url : urls)
            lines << url.toString();
        data.setText(lines.join(u'\n'));
    }
    const QPointF at(target.width() / 2.0, target.height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

} // namespace

class InputsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        classiclook::ApplyClassicLook();
        QApplication::setQuitOnLastWindowClosed(false);
        AviFixture vp61;
        vp61.handler = "VP61";
        AviFixture mjpg;
        mjpg.handler = "MJPG";
        AudioFixture lowerCase;
        lowerCase.marker = "gstr";
        WriteFile(Path("intro.avi"), AviFixture{}.Bytes());
        WriteFile(Path("renamed.bin"), AviFixture{}.Bytes());
        WriteFile(Path("profile2.avi"), vp61.Bytes());
        WriteFile(Path("mjpg.avi"), mjpg.Bytes());
        WriteFile(Path("music.asf"), AudioFixture{}.Bytes());
        WriteFile(Path("lower.asf"), lowerCase.Bytes());
        WriteFile(Path("notes.txt"), "not a movie, not a sound");
    }

    // A name typed or pasted into an input edit, finished by Enter or by leaving the edit, leaves
    // the window exactly as the same file chosen through Browse: accepted files fill the edits
    // and labels, refused or unreadable ones keep what the window had (the typed text gives way
    // to it) and show the same message or error.
    void typedName_data()
    {
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("typing");

        for (const char* name : {"intro.avi", "profile2.avi", "mjpg.avi", "missing.avi"}) {
            QTest::addRow("video %s, typed, Enter", name) << false << name << "typed";
            QTest::addRow("video %s, pasted, left", name) << false << name << "pasted";
        }
        for (const char* name : {"music.asf", "lower.asf", "missing.asf"}) {
            QTest::addRow("audio %s, typed, Enter", name) << true << name << "typed";
            QTest::addRow("audio %s, pasted, left", name) << true << name << "pasted";
        }
        QTest::newRow("video in quotes with blanks") << false << "intro.avi" << "quoted";
        QTest::newRow("audio as a file URL") << true << "music.asf" << "url";
    }

    void typedName()
    {
        QFETCH(bool, audio);
        QFETCH(QString, fileName);
        QFETCH(QString, typing);
        const QString path = Path(fileName);

        // Both windows start from an accepted video and audio, so that a refusal has something to keep.
        Window browsed;
        Window typed;
        for (Window* window : {&browsed, &typed}) {
            window->AudioBox()->setChecked(true);
            window->seam.ChooseFile(Path("intro.avi"));
            window->Button("OpenVideoButton")->click();
            window->seam.ChooseFile(Path("music.asf"));
            window->Button("OpenAudioButton")->click();
            window->Edit("OutputEdit")->setText(Path("typed over.vp6"));
        }

        browsed.seam.ChooseFile(path);
        browsed.Button(audio ? "OpenAudioButton" : "OpenVideoButton")->click();

        QLineEdit* edit = typed.Edit(audio ? "AudioInputEdit" : "VideoInputEdit");
        edit->selectAll();
        if (typing == QLatin1String("typed")) {
            QTest::keyClicks(edit, path);
            QTest::keyClick(edit, Qt::Key_Return);
        } else if (typing == QLatin1String("pasted")) {
            QApplication::clipboard()->setText(path);
            edit->paste();
            QCOMPARE(edit->text(), path);
            QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(edit, &leave);
        } else {
            QTest::keyClicks(edit, typing == QLatin1String("quoted") ? "  \"" + path + "\" "
                                                                    : QUrl::fromLocalFile(path).toString());
            QTest::keyClick(edit, Qt::Key_Return);
        }

        QCOMPARE(typed.seam.dialogs.size(), 2);
        QCOMPARE(typed.State(), browsed.State());
    }

    // Finishing an edit whose name the user did not change checks nothing again: the output
    // name typed over after the video was chosen stays.
    void unchangedNameNotTakenAgain()
    {
        Window window;
        window.seam.ChooseFile(Path("intro.avi"));
        window.Button("OpenVideoButton")->click();
        window.Edit("OutputEdit")->setText(Path("mine.vp6"));
        QTest::keyClick(window.Edit("VideoInputEdit"), Qt::Key_Return);
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(window.Edit("VideoInputEdit"), &leave);
        QCOMPARE(window.Edit("OutputEdit")->text(), Path("mine.vp6"));
        QVERIFY(window.seam.messages.isEmpty() && window.seam.errors.isEmpty());
    }

    // Dropped files go to the video (an AVI by its name or by its content) or to the audio (any
    // other file, ticking "Audio"), and are checked there as Browse checks them, wherever on the
    // window they land.
    void droppedFiles_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<bool>("audioTicked");
        QTest::addColumn<QString>("message");

        const QString none;
        const QString notGstr = QStringLiteral("Supported only Generic stream audio!");
        QTest::newRow("AVI on the window") << QStringList{"intro.avi"} << "Form1" << "intro.avi" << none << false << none;
        QTest::newRow("AVI under another name")
            << QStringList{"renamed.bin"} << "Form1" << "renamed.bin" << none << false << none;
        QTest::newRow("VP61 AVI refused as a video")
            << QStringList{"profile2.avi"} << "Form1" << none << none << false
            << "VP61 profile not supported yet! VP60 only!";
        QTest::newRow("audio stream ticks Audio") << QStringList{"music.asf"} << "Form1" << none << "music.asf" << true << none;
        QTest::newRow("text file refused as audio") << QStringList{"notes.txt"} << "Form1" << none << none << false << notGstr;
        QTest::newRow("lower-case gstr refused") << QStringList{"lower.asf"} << "Form1" << none << none << false << notGstr;
        QTest::newRow("audio and video together")
            << QStringList{"music.asf", "intro.avi"} << "Form1" << "intro.avi" << "music.asf" << true << none;
        QTest::newRow("AVI on the video edit")
            << QStringList{"intro.avi"} << "VideoInputEdit" << "intro.avi" << none << false << none;
        QTest::newRow("audio on the output edit")
            << QStringList{"music.asf"} << "OutputEdit" << none << "music.asf" << true << none;
        QTest::newRow("audio on the greyed audio edit")
            << QStringList{"music.asf"} << "AudioInputEdit" << none << "music.asf" << true << none;
    }

    void droppedFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, target);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        QFETCH(bool, audioTicked);
        QFETCH(QString, message);

        Window window;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls << QUrl::fromLocalFile(dir_.filePath(file));
        QWidget* on = target == QLatin1String("Form1") ? &window.form : Find<QWidget>(window.form, target.toLatin1().constData());
        // A greyed edit lets the drag through to the window behind it.
        QWidget* receiver = on->isEnabled() ? on : on->parentWidget();
        QVERIFY(DragAndDrop(*receiver, urls, true));

        QVERIFY(window.seam.dialogs.isEmpty());
        QVERIFY(window.seam.errors.isEmpty());
        QCOMPARE(window.seam.messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(window.Edit("VideoInputEdit")->text(), video.isEmpty() ? QString() : Path(video));
        QCOMPARE(window.Edit("AudioInputEdit")->text(), audio.isEmpty() ? QString() : Path(audio));
        QCOMPARE(window.Button("ConvertButton")->isEnabled(), !video.isEmpty());
        QCOMPARE(window.AudioBox()->isChecked(), audioTicked);
        QCOMPARE(window.Edit("AudioInputEdit")->isEnabled(), audioTicked);
        if (!video.isEmpty())
            QCOMPARE(window.Label("VideoCodecLabel")->text(), QStringLiteral("VP6 codec profile: VP60"));
        if (!audio.isEmpty())
            QCOMPARE(window.Label("AudioCodecLabel")->text(), QStringLiteral("Codec version: GSTR"));
    }

    // Only files are taken: a folder or a remote address is refused at the door, and a drop of
    // plain text still goes into the edit it lands on.
    void dragsNotTaken()
    {
        Window window;
        QVERIFY(!DragAndDrop(window.form, {QUrl::fromLocalFile(dir_.path())}, false));
        QVERIFY(!DragAndDrop(window.form, {QUrl(QStringLiteral("https://example.org/intro.avi"))}, false));
        QVERIFY(window.seam.messages.isEmpty() && window.seam.errors.isEmpty());
        QCOMPARE(window.Edit("VideoInputEdit")->text(), QString());

        QMimeData text;
        text.setText(QStringLiteral("plain.vp6"));
        QLineEdit* output = window.Edit("OutputEdit");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(output, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(output, &drop);
        QCOMPARE(output->text(), QStringLiteral("plain.vp6"));
        QVERIFY(!window.AudioBox()->isChecked());
    }

    // "GO!" refuses an output that names its own video or audio, also through a link: a message,
    // no conversion, the input as it was.
    void outputIsAnInput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("input");
        QTest::newRow("the video") << "intro.avi" << "video";
        QTest::newRow("the audio") << "music.asf" << "audio";
#ifndef Q_OS_WIN
        QTest::newRow("a link to the video") << "link.vp6" << "video";
#endif
    }

    void outputIsAnInput()
    {
        QFETCH(QString, output);
        QFETCH(QString, input);
        if (output == QLatin1String("link.vp6") && !QFile::exists(Path(output)))
            QVERIFY(QFile::link(Path("intro.avi"), Path(output)));
        const QString inputName = Path(input == QLatin1String("video") ? "intro.avi" : "music.asf");
        QFile inputFile(inputName);
        QVERIFY(inputFile.open(QIODevice::ReadOnly));
        const QByteArray before = inputFile.readAll();
        inputFile.close();

        Window window;
        window.AudioBox()->setChecked(true);
        window.seam.ChooseFile(Path("intro.avi"));
        window.Button("OpenVideoButton")->click();
        window.seam.ChooseFile(Path("music.asf"));
        window.Button("OpenAudioButton")->click();
        window.Edit("OutputEdit")->setText(Path(output));
        window.Button("ConvertButton")->click();

        QCOMPARE(window.seam.messages, QStringList{"The output \"" + Path(output) + "\" is the " + input +
                                                  " input; choose another output file."});
        QVERIFY(window.seam.errors.isEmpty());
        QVERIFY(inputFile.open(QIODevice::ReadOnly));
        QCOMPARE(inputFile.readAll(), before);

    }

private:
    QString Path(const QString& name) const { return Native(dir_.filePath(name)); }

    QTemporaryDir dir_;
};

QTEST_MAIN(InputsTest)
#include "InputsTest.moc"
