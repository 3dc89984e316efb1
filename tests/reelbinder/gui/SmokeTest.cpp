// Starts the real Reelbinder under Xvfb on the xcb platform, lets it save a screenshot of its
// window (build/screenshots/reelbinder-xvfb.png) and end, and looks at the picture.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class SmokeTest : public QObject {
    Q_OBJECT

private slots:
    void startsUnderXvfb()
    {
        const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfbRun.isEmpty())
            QSKIP("xvfb-run is not installed");
        const QString dir = QStringLiteral(REELBINDER_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        const QString shot = dir + QStringLiteral("/reelbinder-xvfb.png");
        QFile::remove(shot);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("REELBINDER_SCREENSHOT"), shot);
        // Only matters in the sanitizer build: D-Bus's own allocations are not ours to report.
        const QString leakOptions = environment.value(QStringLiteral("LSAN_OPTIONS"));
        environment.insert(QStringLiteral("LSAN_OPTIONS"),
                           (leakOptions.isEmpty() ? QString() : leakOptions + u':') +
                               QStringLiteral("suppressions=" REELBINDER_LSAN_SUPPRESSIONS));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                                QStringLiteral(REELBINDER_PROGRAM)});
        // A guard against a program that never ends, not a measure of speed.
        if (!program.waitForFinished(90000)) {
            program.kill();
            program.waitForFinished();
            QFAIL("the program did not end");
        }
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const QImage image(shot);
        QCOMPARE(image.size(), QSize(497, 401));
        // The video edit's white field against the grey face around it.
        const QColor edit = image.pixelColor(100, 26);
        const QColor face = image.pixelColor(440, 120);
        QCOMPARE(edit, QColor(Qt::white));
        QVERIFY(face != edit);
        QVERIFY(face.red() > 100 && face.red() < 250);
    }
};

QTEST_GUILESS_MAIN(SmokeTest)
#include "SmokeTest.moc"
