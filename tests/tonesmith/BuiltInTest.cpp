// Tonesmith's built-in encoder: where sx.exe is not found, "Create" runs it instead of only
// saying so; the button shows its progress and waits for its end, a message tells the result,
// and the About window names the encoder that ran. Through a stand-in encoder, and once with the
// real one on its worker thread.
#include "ThreadEncoder.h"
#include "Launcher.h"
#include "Unit1.h"
#include "Unit2.h"
#include "support/ScriptedSeam.h"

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
        const auto v = static_cast<qint16>(8000.0 * std::sin(i * 0.05));
        data.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF));
    }
    QByteArray wav("RIFF");
    const auto le = [&](quint32 v, int n) {
        for (int b = 0; b < n; ++b)
            wav.append(static_cast<char>((v >> (8 * b)) & 0xFF));
    };
    le(static_cast<quint32>(36 + data.size()), 4);
    wav.append("WAVEfmt ");
    le(16, 4), le(1, 2), le(2, 2), le(22050, 4), le(22050 * 4, 4), le(4, 2), le(16, 2);
    wav.append("data");
    le(static_cast<quint32>(data.size()), 4);
    wav.append(data);
    QFile f(path);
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
    TForm1 form(ui, launcher, &builtIn);
    QTemporaryDir dir;
    const QString input = QDir(dir.path()).filePath("music.wav");
    QVERIFY(WriteWav(input, 10));
    ui.ChooseFile(input);
    QTest::mouseClick(form.OpenVideoButton, Qt::LeftButton);
    QCOMPARE(AboutLine(form), QStringLiteral(TONESMITH_ENCODER_LINE));

    QTest::mouseClick(form.ConvertButton, Qt::LeftButton);
    QCOMPARE(builtIn.Runs, (QList<QStringList>{{form.InputEdit->text(), form.OutputEdit->text()}}));
    QVERIFY(ui.messages.isEmpty());
    QVERIFY(!form.ConvertButton->isEnabled());
    emit builtIn.Progress(40);
    QCOMPARE(form.ConvertButton->text(), QStringLiteral("40%"));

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
    QTest::newRow("a WAV file") << true;
    QTest::newRow("not a sound file") << false;
}

void BuiltInTest::realEncoderOnItsThread()
{
    QFETCH(bool, soundInput);
    QTemporaryDir dir;
    const QString input = QDir(dir.path()).filePath("music.wav");
    const QString output = QDir(dir.path()).filePath("music.dat");
    if (soundInput) {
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
    QSignalSpy finished(&builtIn, &BuiltInEncoder::Finished);
    QSignalSpy progress(&builtIn, &BuiltInEncoder::Progress);
    ui.ChooseFile(input);
    QTest::mouseClick(form.OpenVideoButton, Qt::LeftButton);
    QTest::mouseClick(form.ConvertButton, Qt::LeftButton);
    // The click returns at once; the run ends later, on the window's thread.
    QVERIFY(builtIn.Busy());
    QVERIFY(finished.isEmpty());
    QVERIFY(finished.wait(60000));
    QVERIFY(!builtIn.Busy());
    QCOMPARE(finished[0][0].toBool(), soundInput);
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages[0].contains(QStringLiteral("music.dat")), qPrintable(ui.messages[0]));
    QVERIFY(form.ConvertButton->isEnabled());
    if (soundInput) {
        QFile out(output);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray head = out.read(12);
        QCOMPARE(head.left(4), QByteArray("SCHl"));
        QCOMPARE(head.mid(8, 4), QByteArray("GSTR"));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last()[0].toInt(), 100);
    } else {
        QVERIFY2(ui.messages[0].contains(input), qPrintable(ui.messages[0]));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("music.wav")});
    }
}

QTEST_MAIN(BuiltInTest)
#include "BuiltInTest.moc"
