// Tonesmith's built-in encoder: where sx.exe is not found, "Create" runs it instead of only
// saying so; the button shows its progress and waits for its end, a message tells the result,
// and the About window names the encoder that ran; the button's context menu picks EA-XA or EA
// Layer III. Through a stand-in encoder, and with the real one on its worker thread.
#include "ThreadEncoder.h"
#include "Launcher.h"
#include "Unit1.h"
#include "Unit2.h"
#include "support/ScriptedSeam.h"

#include "ea/AudioHeader.h"
#include "ea/Container.h"
#include "sound/SoundToStream.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

using eatest::ScriptedSeam;

class MissingEncoder final : public Launcher {
public:
    Outcome Start(const QString&, const QStringList&) override { return Outcome::NotFound; }
};

// Records each input and output pair it is started with and reports busy from its first start on;
// it never emits Progress or Finished itself, so the test emits those signals to drive the form.
class StandInEncoder final : public BuiltInEncoder {
public:
    QList<QStringList> Runs;
    bool Start(const QString& input, const QString& output) override
    {
        Runs.append({input, output});
        busy = true;
        return true;
    }
    bool Busy() const override { return busy; }
    bool busy = false;
};

// The About window's encoder line, read while it is open from the main window.
QString AboutLine(TForm1& form)
{
    // The About window opens modally inside the click and runs its own event loop, so the
    // zero-time timer queued before the click fires inside that loop. It reads Label2 and rejects
    // the window so that mouseClick can return. If no About form is found, the line stays empty.
    QString line;
    QTimer::singleShot(0, &form, [&] {
        if (auto* about = form.findChild<TAboutForm*>()) {
            line = about->Label2->text();
            about->reject();
        }
    });
    QTest::mouseClick(form.SpeedButton5, Qt::LeftButton);
    return line;
}

// A short 16-bit stereo WAV of a tone.
bool WriteWav(const QString& path, int frames)
{
    QByteArray data;
    for (int i = 0; i < frames * 2; ++i) {
        // One sample every step of 0.05 radians, with an amplitude of 8000. The loop writes frames
        // * 2 samples, left and right taking turns, each sample low byte first.
        const auto v = static_cast<qint16>(8000.0 * std::sin(i * 0.05));
        data.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF));
    }
    QByteArray wav("RIFF");
    // Appends v as n little-endian bytes.
    const auto le = [&](quint32 v, int n) {
        for (int b = 0; b < n; ++b)
            wav.append(static_cast<char>((v >> (8 * b)) & 0xFF));
    };
    // The RIFF size is 36 plus the data: 4 for "WAVE", 24 for the fmt chunk (an 8-byte header and
    // 16 bytes of fields) and 8 for the data chunk's header; 10 frames give 40 data bytes and a
    // size of 76.
    le(static_cast<quint32>(36 + data.size()), 4);
    wav.append("WAVEfmt ");
    // The fmt fields are: chunk size 16, PCM format 1, 2 channels, 22050 Hz, 88200 bytes a second
    // (22050 * 4), 4 bytes a frame (2 channels of 2 bytes) and 16 bits. The comma operator runs
    // the calls left to right.
    le(16, 4), le(1, 2), le(2, 2), le(22050, 4), le(22050 * 4, 4), le(4, 2), le(16, 2);
    wav.append("data");
    le(static_cast<quint32>(data.size()), 4);
    wav.append(data);
    QFile f(path);
    // False if the file cannot be opened or the write comes up short.
    return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size();
}

} // namespace

class BuiltInTest : public QObject {
    Q_OBJECT

private slots:
    void missingSxRunsTheBuiltInEncoder();
    void realEncoderOnItsThread_data();
    void realEncoderOnItsThread();
};

void BuiltInTest::missingSxRunsTheBuiltInEncoder()
{
    ScriptedSeam ui;
    MissingEncoder launcher;
    StandInEncoder builtIn;
    // The third argument is the built-in encoder the form falls back on when the launcher reports
    // NotFound.
    TForm1 form(ui, launcher, &builtIn);
    QTemporaryDir dir;
    const QString input = QDir(dir.path()).filePath("music.wav");
    QVERIFY(WriteWav(input, 10));
    ui.ChooseFile(input);
    QTest::mouseClick(form.OpenVideoButton, Qt::LeftButton);
    // Before any run, the About line is the build's TONESMITH_ENCODER_LINE; after a built-in run
    // it becomes kBuiltInEncoderLine.
    QCOMPARE(AboutLine(form), QStringLiteral(TONESMITH_ENCODER_LINE));
    // An encoder without Layer III offers EA-XA only.
    QVERIFY(form.XaCodecAction->isChecked());
    QVERIFY(!form.Layer3CodecAction->isEnabled());

    QTest::mouseClick(form.ConvertButton, Qt::LeftButton);
    // One start, with the two edits' texts as input and output.
    QCOMPARE(builtIn.Runs, (QList<QStringList>{{form.InputEdit->text(), form.OutputEdit->text()}}));
    // No message about the missing sx.exe, because the built-in encoder took over.
    QVERIFY(ui.messages.isEmpty());
    // The button stays disabled while the run lasts and shows its progress, so Progress(40) reads
    // "40%".
    QVERIFY(!form.ConvertButton->isEnabled());
    emit builtIn.Progress(40);
    QCOMPARE(form.ConvertButton->text(), QStringLiteral("40%"));

    // The failure's text becomes the message word for word, and the button returns to "Create",
    // enabled.
    emit builtIn.Finished(false, QStringLiteral("Could not create x.dat: no room"));
    QCOMPARE(ui.messages, QStringList{QStringLiteral("Could not create x.dat: no room")});
    QVERIFY(form.ConvertButton->isEnabled());
    QCOMPARE(form.ConvertButton->text(), QStringLiteral("Create"));
    QCOMPARE(form.LastEncoder(), TForm1::EncoderUsed::BuiltIn);
    QCOMPARE(AboutLine(form), QString::fromUtf8(kBuiltInEncoderLine));
}

void BuiltInTest::realEncoderOnItsThread_data()
{
    QTest::addColumn<bool>("soundInput");
    QTest::addColumn<bool>("layer3");
    // The text-only row must fail. The Layer III row is skipped in builds without that encoder.
    QTest::newRow("a WAV file") << true << false;
    QTest::newRow("not a sound file") << false << false;
    QTest::newRow("a WAV file as EA Layer III") << true << true;
}

void BuiltInTest::realEncoderOnItsThread()
{
    QFETCH(bool, soundInput);
    QFETCH(bool, layer3);
    if (layer3 && !ea::sound::HaveLayer3Encoder())
        QSKIP("this build has no Layer III encoder");
    QTemporaryDir dir;
    const QString input = QDir(dir.path()).filePath("music.wav");
    const QString output = QDir(dir.path()).filePath("music.dat");
    if (soundInput) {
        // Three seconds at 22050 Hz, so the worker runs long enough to report progress.
        QVERIFY(WriteWav(input, 22050 * 3));
    } else {
        QFile f(input);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a sound");
    }

    ScriptedSeam ui;
    MissingEncoder launcher;
    ThreadEncoder builtIn;
    TForm1 form(ui, launcher, &builtIn);
    // The spies attach before the click so that no signal from the worker is missed.
    QSignalSpy finished(&builtIn, &BuiltInEncoder::Finished);
    QSignalSpy progress(&builtIn, &BuiltInEncoder::Progress);
    ui.ChooseFile(input);
    QTest::mouseClick(form.OpenVideoButton, Qt::LeftButton);
    // The codec is chosen from the button's context menu.
    QCOMPARE(form.ConvertButton->contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY(form.ConvertButton->actions().contains(form.Layer3CodecAction));
    QVERIFY(form.Layer3CodecAction->isEnabled());
    if (layer3)
        form.Layer3CodecAction->trigger();
    // Triggering the action checks it; without it, EA-XA stays the codec.
    QCOMPARE(form.Layer3CodecAction->isChecked(), layer3);
    QTest::mouseClick(form.ConvertButton, Qt::LeftButton);
    // The click returns at once; the run ends later, on the window's thread.
    QVERIFY(builtIn.Busy());
    QVERIFY(finished.isEmpty());
    // wait spins the event loop for up to 60 s, which lets the worker's Finished reach the form on
    // the window's thread.
    QVERIFY(finished.wait(60000));
    QVERIFY(!builtIn.Busy());
    // Finished's first argument is the success flag; it must match whether the input was sound.
    QCOMPARE(finished[0][0].toBool(), soundInput);
    // Exactly one message, naming the output, whether the run succeeded or failed.
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages[0].contains(QStringLiteral("music.dat")), qPrintable(ui.messages[0]));
    QVERIFY(form.ConvertButton->isEnabled());
    if (soundInput) {
        QFile out(output);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray bytes = out.readAll();
        QVERIFY(bytes.size() > 8);
        QCOMPARE(bytes.left(4), QByteArray("SCHl"));
        QCOMPARE(bytes.mid(8, 4), QByteArray("GSTR"));
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        // The chunk header is read from the first 8 bytes. Its size is bounded before the span is
        // built, so the span stays inside the file's bytes.
        const ea::ChunkHeader head = ea::ChunkHeader::Load(data);
        QVERIFY(head.size >= 8 && head.size <= static_cast<std::uint32_t>(bytes.size()));
        // The audio header lies after the 8-byte chunk header and runs up to the chunk's size.
        const auto format = ea::LoadAudioHeader(std::span(data + 8, head.size - 8));
        QVERIFY(format.has_value());
        QCOMPARE(format->Codec, layer3 ? ea::kCodecMpeg : ea::kCodecEAXA);
        QCOMPARE(format->SampleRate, 22050);
        QVERIFY(!progress.isEmpty());
        // The last progress report is 100.
        QCOMPARE(progress.last()[0].toInt(), 100);
    } else {
        QVERIFY2(ui.messages[0].contains(input), qPrintable(ui.messages[0]));
        // On failure the folder holds only the input: no partial music.dat is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("music.wav")});
    }
}

QTEST_MAIN(BuiltInTest)
#include "BuiltInTest.moc"
