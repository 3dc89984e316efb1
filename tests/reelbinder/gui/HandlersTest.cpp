// The main and About windows' click handlers, driven through their controls with the seam
// answering the dialogs: what each choice puts into the edits and labels, the refusals that
// change nothing, the conversion with and without audio, its failures, and the progress bars.
#include "MovieMux.h"
#include "TestSupport.h"
#include "Unit1.h"
#include "Unit2.h"
#include "gui/ClassicLook.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <set>

namespace {

// Looks a control up by object name anywhere below the window. A missing name stops the whole run
// with qFatal, since this helper returns a pointer and the QVERIFY macros only work in functions
// returning void.
template <typename Control>
Control* Find(QWidget& window, const char* name)
{
    auto* control = window.findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr)
        qFatal("no control %s", name);
    return control;
}

// A fresh main window with its scripted seam and shortcuts to its controls.
struct Window {
    // The seam is declared first, so it is built before the form that is given it and destroyed
    // after it.
    ScriptedSeam seam;
    TForm1 form{seam};

    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(form, name); }
    QLabel* Label(const char* name) { return Find<QLabel>(form, name); }
    QToolButton* Button(const char* name) { return Find<QToolButton>(form, name); }
    QCheckBox* AudioBox() { return Find<QCheckBox>(form, "AudioCheckBox"); }
    QProgressBar* Bar(const char* name) { return Find<QProgressBar>(form, name); }

    // The answer is set before the click, because the click runs the Browse handler, which opens
    // the dialog the seam answers.
    void ChooseVideo(const QString& fileName)
    {
        seam.ChooseFile(fileName);
        Button("OpenVideoButton")->click();
    }
    void ChooseAudio(const QString& fileName)
    {
        seam.ChooseFile(fileName);
        Button("OpenAudioButton")->click();
    }

    // Everything that a refused or cancelled choice must leave as it was.
    QStringList State()
    {
        // Each edit adds its text and its enabled flag as "0" or "1", and each label adds its
        // text. Then come the flags of "GO!" and of the audio Browse, and the audio box. Comparing
        // two such lists shows any change and where it is.
        QStringList state;
        for (const char* name : {"VideoInputEdit", "AudioInputEdit", "OutputEdit"})
            state << Edit(name)->text() << QString::number(Edit(name)->isEnabled());
        for (const char* name :
             {"VideoCodecLabel", "WidthLabel", "FramesLabel", "RateLabel", "FrameDataLabel", "AudioCodecLabel"})
            state << Label(name)->text();
        state << QString::number(Button("ConvertButton")->isEnabled())
              << QString::number(Button("OpenAudioButton")->isEnabled()) << QString::number(AudioBox()->isChecked());
        return state;
    }
};

// The window shows names with the platform's separators, so expected names go through the same
// conversion.
QString Native(const QString& fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// Records the position that a progress bar shows each time it is painted.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QProgressBar& bar)
        : bar_(bar)
    {
        bar.installEventFilter(this);
    }
    std::vector<int> painted;

protected:
    // Returning false lets the paint reach the bar, so recording changes nothing shown. Only the
    // value the bar has when painted is recorded, not every value it was set to.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &bar_ && event->type() == QEvent::Paint)
            painted.push_back(bar_.value());
        return false;
    }

private:
    QProgressBar& bar_;
};

} // namespace

class HandlersTest : public QObject {
    Q_OBJECT

private slots:
    // The temporary directory and the two default fixtures written into it are shared by every
    // test.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        classiclook::ApplyClassicLook();
        // This keeps the application from quitting when its last visible window closes, as
        // exitButton and the About test make happen.
        QApplication::setQuitOnLastWindowClosed(false);
        videoName_ = Native(dir_.filePath(QStringLiteral("intro.avi")));
        audioName_ = Native(dir_.filePath(QStringLiteral("music.asf")));
        WriteFile(videoName_, AviFixture{}.Bytes());
        WriteFile(audioName_, AudioFixture{}.Bytes());
    }

    // An accepted video fills the edits, enables "GO!" and shows what its stream header says.
    void acceptedVideo_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<int>("width");
        QTest::addColumn<std::uint32_t>("rate");
        QTest::addColumn<std::uint32_t>("scale");
        QTest::addColumn<QString>("outputName");
        QTest::addColumn<QStringList>("labels");

        // Every row expects 3 frames and 16 bytes of frame data, which the rows leave to the
        // fixture; only handler, width, rate and scale vary.
        QTest::newRow("15 fps, 320 x 240")
            << "intro.avi" << "VP60" << 320 << 15u << 1u << "intro.vp6"
            << QStringList{"VP6 codec profile: VP60", "Frame resolution: 320x240 px", "Video length: 3 frames",
                           "Video rate: 15 fps", "Max size of framedata: 16"};
        // The lower-case handler is accepted, and 30000/1001, about 29.97, shows 30. ".mpeg" loses
        // only its last four characters, so two dots remain.
        QTest::newRow("30000/1001 rounds, four-letter extension")
            << "clip.mpeg" << "vp60" << 640 << 30000u << 1001u << "clip..vp6"
            << QStringList{"VP6 codec profile: vp60", "Frame resolution: 640x240 px", "Video length: 3 frames",
                           "Video rate: 30 fps", "Max size of framedata: 16"};
        // 25/2 is 12.5 and shows 13, and a width of 65535 shows as itself, not as a negative
        // number.
        QTest::newRow("half a frame rounds up, width unsigned")
            << "half.AVI" << "Vp60" << 65535 << 25u << 2u << "half.vp6"
            << QStringList{"VP6 codec profile: Vp60", "Frame resolution: 65535x240 px", "Video length: 3 frames",
                           "Video rate: 13 fps", "Max size of framedata: 16"};
        // A zero scale cannot divide the rate, so the label says n/a.
        QTest::newRow("scale 0 has no rate")
            << "still.avi" << "VP60" << 320 << 15u << 0u << "still.vp6"
            << QStringList{"VP6 codec profile: VP60", "Frame resolution: 320x240 px", "Video length: 3 frames",
                           "Video rate: n/a", "Max size of framedata: 16"};
        QTest::newRow("largest rate")
            << "fast.avi" << "VP60" << 320 << 4294967295u << 1u << "fast.vp6"
            << QStringList{"VP6 codec profile: VP60", "Frame resolution: 320x240 px", "Video length: 3 frames",
                           "Video rate: 4294967295 fps", "Max size of framedata: 16"};
    }

    void acceptedVideo()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, handler);
        QFETCH(int, width);
        QFETCH(std::uint32_t, rate);
        QFETCH(std::uint32_t, scale);
        QFETCH(QString, outputName);
        QFETCH(QStringList, labels);

        AviFixture video;
        video.handler = handler.toStdString();
        // The width column is an int so the table can hold 65535; the cast narrows it to the
        // 16-bit field.
        video.width = static_cast<std::uint16_t>(width);
        video.rate = rate;
        video.scale = scale;
        const QString path = Native(dir_.filePath(fileName));
        WriteFile(path, video.Bytes());

        Window window;
        window.ChooseVideo(path);

        QCOMPARE(window.seam.dialogs, QStringList{"OpenVideoDialog"});
        QVERIFY(window.seam.messages.isEmpty());
        QVERIFY(window.seam.errors.isEmpty());
        QCOMPARE(window.Edit("VideoInputEdit")->text(), path);
        QCOMPARE(window.Edit("OutputEdit")->text(), Native(dir_.filePath(outputName)));
        QVERIFY(window.Button("ConvertButton")->isEnabled());
        QStringList shown;
        for (const char* name : {"VideoCodecLabel", "WidthLabel", "FramesLabel", "RateLabel", "FrameDataLabel"}) {
            shown << window.Label(name)->text();
            // Each label has been resized to its size hint after taking its new text, so long
            // values are not clipped.
            QCOMPARE(window.Label(name)->size(), window.Label(name)->sizeHint());
        }
        QCOMPARE(shown, labels);
    }

    // A refused video (or a cancelled dialog) leaves edits, labels and "GO!" as they were,
    // on a fresh window and after an accepted one.
    void refusedVideo_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<bool>("afterAccepted");
        QTest::addColumn<QString>("message");

        const QString vp61 = QStringLiteral("VP61 profile not supported yet! VP60 only!");
        const QString notVp6 = QStringLiteral("Supported only On2 Technologies VP6 codec!");
        // VP61 in either case gets the profile message, so that check ignores case; vp62 and MJPG
        // get the general one. An empty handler means a cancelled dialog, which shows no message.
        QTest::newRow("VP61, fresh") << "VP61" << false << vp61;
        QTest::newRow("vP61, after an accepted video") << "vP61" << true << vp61;
        QTest::newRow("vp62, fresh") << "vp62" << false << notVp6;
        QTest::newRow("MJPG, after an accepted video") << "MJPG" << true << notVp6;
        QTest::newRow("cancelled, after an accepted video") << "" << true << "";
    }

    void refusedVideo()
    {
        QFETCH(QString, handler);
        QFETCH(bool, afterAccepted);
        QFETCH(QString, message);

        Window window;
        if (afterAccepted)
            window.ChooseVideo(videoName_);
        // The state is taken after any accepted video, so a refusal must keep the accepted values
        // rather than a fresh window's.
        const QStringList before = window.State();

        if (handler.isEmpty()) {
            window.seam.Cancel();
            window.Button("OpenVideoButton")->click();
        } else {
            AviFixture video;
            video.handler = handler.toStdString();
            video.width = 176;
            const QString path = Native(dir_.filePath(QStringLiteral("refused.avi")));
            WriteFile(path, video.Bytes());
            window.ChooseVideo(path);
        }

        QCOMPARE(window.seam.messages, message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(window.seam.errors.isEmpty());
        QCOMPARE(window.State(), before);
    }

    // A video named on the command line gets the dialog's checks without the dialog: accepted, it
    // fills the window; refused, it changes nothing.
    void videoFromCommandLine()
    {
        Window window;
        // OpenVideoFile takes the name directly, as the command line hands it over, so no dialog
        // is recorded.
        window.form.OpenVideoFile(videoName_);
        QVERIFY(window.seam.dialogs.isEmpty());
        QCOMPARE(window.Edit("VideoInputEdit")->text(), videoName_);
        QCOMPARE(window.Edit("OutputEdit")->text(), Native(dir_.filePath(QStringLiteral("intro.vp6"))));
        QCOMPARE(window.Label("VideoCodecLabel")->text(), QStringLiteral("VP6 codec profile: VP60"));
        QVERIFY(window.Button("ConvertButton")->isEnabled());

        AviFixture vp61;
        vp61.handler = "VP61";
        const QString refused = Native(dir_.filePath(QStringLiteral("profile2.avi")));
        WriteFile(refused, vp61.Bytes());
        const QStringList before = window.State();
        window.form.OpenVideoFile(refused);
        QCOMPARE(window.seam.messages, QStringList{QStringLiteral("VP61 profile not supported yet! VP60 only!")});
        QCOMPARE(window.State(), before);
    }

    // The box greys and ungreys the audio edit and its button; the edit keeps its text.
    void audioCheckBox()
    {
        Window window;
        QLineEdit* edit = window.Edit("AudioInputEdit");
        const QPalette app = QApplication::palette();

        QTest::mouseClick(window.AudioBox(), Qt::LeftButton);
        QVERIFY(window.AudioBox()->isChecked());
        QVERIFY(edit->isEnabled());
        QVERIFY(window.Button("OpenAudioButton")->isEnabled());
        // Enabled, the edit takes the normal base colour; disabled, it takes the button colour,
        // and its typed text survives the toggle.
        QCOMPARE(edit->palette().color(QPalette::Base), app.color(QPalette::Base));

        edit->setText(QStringLiteral("typed.asf"));
        QTest::mouseClick(window.AudioBox(), Qt::LeftButton);
        QVERIFY(!edit->isEnabled());
        QVERIFY(!window.Button("OpenAudioButton")->isEnabled());
        QCOMPARE(edit->palette().color(QPalette::Base), app.color(QPalette::Button));
        QCOMPARE(edit->text(), QStringLiteral("typed.asf"));
    }

    void acceptedAudio()
    {
        Window window;
        window.AudioBox()->setChecked(true);
        window.ChooseAudio(audioName_);
        // No video was chosen, so the audio dialog is the only one recorded.
        QCOMPARE(window.seam.dialogs, QStringList{"OpenAudioDialog"});
        QVERIFY(window.seam.messages.isEmpty() && window.seam.errors.isEmpty());
        QCOMPARE(window.Edit("AudioInputEdit")->text(), audioName_);
        QCOMPARE(window.Label("AudioCodecLabel")->text(), QStringLiteral("Codec version: GSTR"));
        QVERIFY(window.AudioBox()->isChecked());
    }

    // A sound file is taken where the build can encode it: the label says so, and the movie gets
    // its sound as EA audio chunks, one after each frame, as EA-XA or, chosen in the context menu
    // of "GO!", as EA Layer III.
    void acceptedSoundFile_data()
    {
        QTest::addColumn<bool>("layer3");
        QTest::newRow("EA-XA") << false;
        QTest::newRow("EA Layer III") << true;
    }

    void acceptedSoundFile()
    {
        // Skipped where the build cannot encode sound files. The Layer III row is also skipped
        // where that encoder is absent.
        QFETCH(bool, layer3);
        if (!moviemux::CanEncodeSoundFiles())
            QSKIP("this build reads no sound files");
        if (layer3 && !moviemux::CanEncodeLayer3())
            QSKIP("this build has no Layer III encoder");
        // One second of mono 16-bit sound at 22050 Hz. Each sample's low byte counts 0 to 127 and
        // wraps, and its high byte is 0.
        QByteArray data;
        for (int i = 0; i < 22050; ++i)
            data.append(static_cast<char>(i & 0x7F)).append(static_cast<char>(0));
        QByteArray wav("RIFF");
        // Appends the n low bytes of v, least significant first, as WAV headers store numbers.
        const auto le = [&wav](quint32 v, int n) {
            for (int b = 0; b < n; ++b)
                wav.append(static_cast<char>((v >> (8 * b)) & 0xFF));
        };
        // The RIFF size counts everything after itself: "WAVE" (4), the fmt head and body (8 + 16)
        // and the data head (8), which make 36, plus the samples.
        le(static_cast<quint32>(36 + data.size()), 4);
        wav.append("WAVEfmt ");
        // The fmt body: size 16, format 1 (PCM), 1 channel, 22050 samples per second, 44100 bytes
        // per second (22050 × 2), 2 bytes per sample frame and 16 bits. The comma operator runs
        // the calls left to right.
        le(16, 4), le(1, 2), le(1, 2), le(22050, 4), le(44100, 4), le(2, 2), le(16, 2);
        wav.append("data");
        le(static_cast<quint32>(data.size()), 4);
        wav.append(data);
        const QString path = Native(dir_.filePath(QStringLiteral("sound.wav")));
        WriteFile(path, wav);

        Window window;
        window.ChooseVideo(videoName_);
        window.AudioBox()->setChecked(true);
        window.ChooseAudio(path);
        QVERIFY(window.seam.messages.isEmpty() && window.seam.errors.isEmpty());
        QCOMPARE(window.Edit("AudioInputEdit")->text(), path);
        QCOMPARE(window.Label("AudioCodecLabel")->text(), QStringLiteral("Codec version: sound file to encode (1 ch, 22050 Hz)"));
        const QString output = window.Edit("OutputEdit")->text();
        // The output is removed so that the checks read the file this conversion wrote, not one
        // left behind by another test.
        QFile::remove(output);
        auto* layer3Action = window.form.findChild<QAction*>(QStringLiteral("Layer3SoundAction"));
        QVERIFY(layer3Action != nullptr);
        // The Layer III action is attached to "GO!", whose context menu offers it; triggering it
        // before the click picks Layer III.
        QVERIFY(window.Button("ConvertButton")->actions().contains(layer3Action));
        if (layer3)
            layer3Action->trigger();
        window.Button("ConvertButton")->click();
        QCOMPARE(window.seam.messages, QStringList{"Convertion complete!"});
        const QStringList chunks = ChunkIds(output);
        QCOMPARE(chunks.mid(0, 4), (QStringList{"MVhd", "SCHl", "MV0K", "SCCl"}));
        QVERIFY(chunks.contains(QStringLiteral("SCDl")));
        // The codec item 23 (0xA0, one byte) is in the header only when Layer III was chosen.
        QFile movie(output);
        QVERIFY(movie.open(QIODevice::ReadOnly));
        const QByteArray bytes = movie.readAll();
        // Reads a little-endian 32-bit number at a byte offset. The top byte is widened to quint32
        // before the shift by 24, because shifting a promoted int with its high bit set would
        // overflow.
        const auto le32 = [&bytes](qsizetype at) {
            return static_cast<qsizetype>(static_cast<quint8>(bytes[at]) | static_cast<quint8>(bytes[at + 1]) << 8 |
                                          static_cast<quint8>(bytes[at + 2]) << 16 |
                                          static_cast<quint32>(static_cast<quint8>(bytes[at + 3])) << 24);
        };
        // MVhd's size field at offset 4 counts its whole chunk, head included, so it is also the
        // offset at which the next chunk begins.
        const qsizetype header = le32(4); // SCHl follows MVhd
        QVERIFY(header + 8 <= bytes.size());
        QCOMPARE(bytes.mid(header, 4), QByteArray("SCHl"));
        // By the same rule, SCHl's own size field gives its whole chunk.
        const QByteArray audioHeader = bytes.mid(header, le32(header + 4));
        // The three bytes are the item tag 0xA0, a length of 1 and the value 0x17, which is 23.
        // They must appear exactly when Layer III was chosen.
        QCOMPARE(audioHeader.contains(QByteArray("\xA0\x01\x17", 3)), layer3);
    }

    // A file without an upper-case GSTR header is refused: the box is cleared, the audio edit
    // and button grey out, the edit keeps the last accepted name and the label its text.
    void refusedAudio_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::newRow("gstr in lower case") << QByteArray("gstr");
        // The length is given because the marker holds zero bytes, which would otherwise end the
        // array after "PT".
        QTest::newRow("PT header") << QByteArray("PT\0\0", 4);
    }

    void refusedAudio()
    {
        QFETCH(QByteArray, marker);
        AudioFixture audio;
        audio.marker = marker;
        const QString path = Native(dir_.filePath(QStringLiteral("refused.asf")));
        WriteFile(path, audio.Bytes());

        Window window;
        window.AudioBox()->setChecked(true);
        // A good file is accepted first, so the refusal can be seen to keep its name and label.
        window.ChooseAudio(audioName_);
        window.ChooseAudio(path);

        QCOMPARE(window.seam.messages, QStringList{"Supported only Generic stream audio!"});
        QVERIFY(!window.AudioBox()->isChecked());
        QLineEdit* edit = window.Edit("AudioInputEdit");
        QVERIFY(!edit->isEnabled());
        QVERIFY(!window.Button("OpenAudioButton")->isEnabled());
        QCOMPARE(edit->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
        QCOMPARE(edit->text(), audioName_);
        QCOMPARE(window.Label("AudioCodecLabel")->text(), QStringLiteral("Codec version: GSTR"));
    }

    // A probe that cannot read the chosen file shows the error and the window carries on
    // unchanged: no refusal message, nothing filled in, the audio box left as it was.
    void probeFailure_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("video") << "OpenVideoButton";
        QTest::newRow("audio") << "OpenAudioButton";
    }

    void probeFailure()
    {
        QFETCH(QString, button);
        Window window;
        window.ChooseVideo(videoName_);
        window.AudioBox()->setChecked(true);
        const QStringList before = window.State();

        // gone.avi is never written, so the probe cannot read it; the same missing name serves the
        // audio button.
        window.seam.ChooseFile(Native(dir_.filePath(QStringLiteral("gone.avi"))));
        window.Button(button.toLatin1().constData())->click();

        // Exactly one error and no refusal message; State also shows the audio box still checked.
        QCOMPARE(window.seam.errors.size(), 1);
        QVERIFY(window.seam.messages.isEmpty());
        QCOMPARE(window.State(), before);
    }

    // The output Browse opens the save dialog on the current output name and takes the choice.
    void saveVP6Button()
    {
        Window window;
        window.ChooseVideo(videoName_);
        const QString chosen = Native(dir_.filePath(QStringLiteral("elsewhere.vp6")));
        QString offered;
        int mode = -1;
        // The first selected file is the name the dialog was opened on. Selecting another name and
        // returning true accepts the dialog with it.
        window.seam.Answer([&](QFileDialog& dialog) {
            offered = Native(dialog.selectedFiles().value(0));
            mode = dialog.acceptMode();
            dialog.selectFile(chosen);
            return true;
        });
        window.Button("SaveVP6Button")->click();
        QCOMPARE(window.seam.dialogs.last(), QStringLiteral("SaveVP6Dialog"));
        QCOMPARE(mode, int(QFileDialog::AcceptSave));
        QCOMPARE(offered, Native(dir_.filePath(QStringLiteral("intro.vp6"))));
        QCOMPARE(window.Edit("OutputEdit")->text(), chosen);

        // A cancelled save dialog keeps the earlier choice.
        window.seam.Cancel();
        window.Button("SaveVP6Button")->click();
        QCOMPARE(window.Edit("OutputEdit")->text(), chosen);
    }

    // "GO!" converts the names as the edits hold them; with "Audio" cleared the movie has no
    // audio even though the audio edit still names a file. Both bars end at 0.
    void convert_data()
    {
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("typedOutput");
        QTest::addColumn<QStringList>("chunks");
        QTest::newRow("with audio")
            << true << false << QStringList{"MVhd", "SCHl", "MV0K", "SCCl", "MV0F", "SCDl", "MV0F", "SCEl"};
        QTest::newRow("audio unchecked, name left in the edit")
            << false << false << QStringList{"MVhd", "MV0K", "MV0F", "MV0F"};
        QTest::newRow("output name typed over") << false << true << QStringList{"MVhd", "MV0K", "MV0F", "MV0F"};
    }

    void convert()
    {
        QFETCH(bool, audio);
        QFETCH(bool, typedOutput);
        QFETCH(QStringList, chunks);

        Window window;
        window.ChooseVideo(videoName_);
        // The audio Browse is only enabled with the box checked, so audio is chosen first and the
        // box is then set as the row asks.
        window.AudioBox()->setChecked(true);
        window.ChooseAudio(audioName_);
        window.AudioBox()->setChecked(audio);
        QString output = window.Edit("OutputEdit")->text();
        if (typedOutput) {
            output = Native(dir_.filePath(QStringLiteral("typed.vp6")));
            window.Edit("OutputEdit")->setText(output);
        }
        // Removed so that ChunkIds reads this run's output, not a file from an earlier row.
        QFile::remove(output);

        window.Button("ConvertButton")->click();

        QVERIFY(window.seam.errors.isEmpty());
        QCOMPARE(window.seam.messages, QStringList{"Convertion complete!"});
        QCOMPARE(ChunkIds(output), chunks);
        QCOMPARE(window.Bar("VideoProgressBar")->value(), 0);
        QCOMPARE(window.Bar("AudioProgressBar")->value(), 0);
    }

    // A failing conversion shows its error, never "Convertion complete!", writes nothing,
    // and the window goes on: the next conversion with good names succeeds.
    void failingConversion_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("badName");
        QTest::addColumn<QString>("error");
        // The audio file begins with SCHL instead of SCHl, which gives a known error text. For the
        // two missing-name rows only the error count is checked.
        QTest::newRow("audio not starting with SCHl") << "AudioInputEdit" << "wrong.asf" << "Wrong sound data!";
        QTest::newRow("video missing") << "VideoInputEdit" << "missing.avi" << "";
        QTest::newRow("output folder missing") << "OutputEdit" << "no-such-folder/out.vp6" << "";
    }

    void failingConversion()
    {
        QFETCH(QString, edit);
        QFETCH(QString, badName);
        QFETCH(QString, error);

        AudioFixture wrong;
        wrong.firstId = "SCHL";
        WriteFile(dir_.filePath(QStringLiteral("wrong.asf")), wrong.Bytes());

        Window window;
        window.ChooseVideo(videoName_);
        window.AudioBox()->setChecked(true);
        window.ChooseAudio(audioName_);
        // good.vp6 is removed first, so its absence after the failure shows that nothing was
        // written.
        const QString goodOutput = Native(dir_.filePath(QStringLiteral("good.vp6")));
        window.Edit("OutputEdit")->setText(goodOutput);
        QFile::remove(goodOutput);

        // Only the row's edit gets the bad name; the other two keep good ones.
        QLineEdit* target = window.Edit(edit.toLatin1().constData());
        const QString good = target->text();
        target->setText(Native(dir_.filePath(badName)));
        window.Button("ConvertButton")->click();

        QCOMPARE(window.seam.errors.size(), 1);
        if (!error.isEmpty())
            QCOMPARE(window.seam.errors.constFirst(), error);
        QVERIFY(!window.seam.messages.contains(QStringLiteral("Convertion complete!")));
        QVERIFY(!QFile::exists(goodOutput));

        target->setText(good);
        window.Button("ConvertButton")->click();
        // The count stays at 1, so the repeat with the good name added no error.
        QCOMPARE(window.seam.errors.size(), 1);
        QCOMPARE(window.seam.messages, QStringList{"Convertion complete!"});
        QVERIFY(QFile::exists(goodOutput));
    }

    // While a conversion runs the bars are painted at many positions on their way up, and only
    // when their step changes: thousands of reported positions give at most a few hundred paints.
    void progressBarsMove()
    {
        AviFixture video;
        video.chunks.clear();
        AudioFixture audio;
        audio.chunks.clear();
        // 3000 frames of 6 bytes each, with every 50th a key frame, and 3000 audio chunks give
        // both bars thousands of positions to report.
        for (int i = 0; i < 3000; ++i) {
            video.chunks.push_back({"00dc", QByteArray(6, char(i)), i % 50 == 0});
            audio.chunks.push_back({"SCDl", QByteArray(6, char(i))});
        }
        video.length = 3000;
        const QString videoName = Native(dir_.filePath(QStringLiteral("long.avi")));
        const QString audioName = Native(dir_.filePath(QStringLiteral("long.asf")));
        WriteFile(videoName, video.Bytes());
        WriteFile(audioName, audio.Bytes());

        Window window;
        // The window must be shown and exposed, since a hidden bar receives no paint events to
        // record.
        window.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window.form));
        window.ChooseVideo(videoName);
        window.AudioBox()->setChecked(true);
        window.ChooseAudio(audioName);

        // The recorders are installed after the files are chosen, so they count only paints from
        // the conversion.
        PaintRecorder videoPaints(*window.Bar("VideoProgressBar"));
        PaintRecorder audioPaints(*window.Bar("AudioProgressBar"));
        window.Button("ConvertButton")->click();
        QCOMPARE(window.seam.messages, QStringList{"Convertion complete!"});

        for (const PaintRecorder* paints : {&videoPaints, &audioPaints}) {
            const std::vector<int>& painted = paints->painted;
            // At most 300 paints for 3000 positions means a bar repaints only when its step
            // changes. At least 10 distinct values means it still moved visibly, and the last
            // paint shows the reset to 0.
            QVERIFY(painted.size() <= 300);
            const std::set<int> positions(painted.begin(), painted.end());
            QVERIFY(positions.size() >= 10);
            QCOMPARE(painted.back(), 0);
        }
    }

    // "About" shows a new About window modally, owned by the main window; its links go to the
    // desktop and "OK" closes it, after which it is gone.
    void aboutWindow()
    {
        Window window;
        QString kind;
        bool modal = false;
        QWidget* owner = nullptr;
        bool closedByOk = false;
        // The click below opens the About window modally and returns only once it closes. So the
        // checks run from a zero-delay timer that fires inside the modal loop.
        QTimer::singleShot(0, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            // Without a modal window the checks never run, and the comparisons after the click
            // fail.
            if (shown == nullptr)
                return;
            kind = QString::fromLatin1(shown->metaObject()->className());
            modal = shown->isModal();
            owner = shown->parentWidget();
            QTest::mouseClick(Find<QLabel>(*shown, "Label4"), Qt::LeftButton);
            QTest::mouseClick(Find<QLabel>(*shown, "Label6"), Qt::LeftButton);
            Find<QToolButton>(*shown, "SpeedButton1")->click();
            closedByOk = !shown->isVisible();
            // If OK left the window open, it is closed here so the click returns and the test
            // fails rather than hangs.
            if (!closedByOk)
                shown->close();
        });
        window.Button("SpeedButton5")->click();

        QCOMPARE(kind, QStringLiteral("TAboutForm"));
        QVERIFY(modal);
        QCOMPARE(owner, &window.form);
        QVERIFY(closedByOk);
        // The seam records both links instead of opening them; the mail link gets a mailto:
        // prefix.
        QCOMPARE(window.seam.urls,
                 (std::vector<QUrl>{QUrl(QStringLiteral("mailto:" REELBINDER_MAIL)),
                                    QUrl(QStringLiteral(REELBINDER_HOMEPAGE))}));
        QVERIFY(window.form.findChildren<TAboutForm*>().isEmpty());
    }

    void exitButton()
    {
        Window window;
        window.form.show();
        window.Button("ExitButton")->click();
        QVERIFY(!window.form.isVisible());
    }

private:
    // Lives for the whole test case; the files in it are removed when it is destroyed.
    QTemporaryDir dir_;
    QString videoName_;
    QString audioName_;
};

QTEST_MAIN(HandlersTest)
#include "HandlersTest.moc"
