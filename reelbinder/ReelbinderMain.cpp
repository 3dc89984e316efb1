// Reelbinder's program entry: the classic look, the real seam and the main window, which takes
// the video named as the first argument, if any (how the desktop's "Open with" starts it).
// REELBINDER_SCREENSHOT=<file.png> makes the program save what the screen shows of its window
// once it is up, then quit with 0 (or non-zero when that failed): smoke tests use it.
#include "Unit1.h"
#include "gui/ClassicLook.h"
#include "gui/UiSeam.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

// Polls until the window system shows the window, then grabs that part of the screen.
void SaveScreenshotAndQuit(QWidget& window, const QString& fileName)
{
    constexpr int kPollMilliseconds = 50;
    constexpr int kMaxPolls = 400;
    auto* timer = new QTimer(&window);
    timer->setInterval(kPollMilliseconds);
    QObject::connect(timer, &QTimer::timeout, &window, [&window, timer, fileName, polls = 0]() mutable {
        const QWindow* handle = window.windowHandle();
        if (handle == nullptr || !handle->isExposed()) {
            if (++polls == kMaxPolls)
                QCoreApplication::exit(2);
            return;
        }
        timer->stop();
        window.repaint();
        const QRect frame = window.frameGeometry();
        const QPixmap shot = handle->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        QCoreApplication::exit(!shot.isNull() && shot.save(fileName) ? 0 : 1);
    });
    timer->start();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Reelbinder"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(TForm1::kTitle));
    classiclook::ApplyClassicLook();

    QtUiSeam seam;
    TForm1 form(seam);
    form.show();

    const QStringList arguments = QApplication::arguments();
    if (arguments.size() >= 2) {
        const QString video = QDir::toNativeSeparators(arguments.at(1));
        QTimer::singleShot(0, &form, [&form, video] { form.OpenVideoFile(video); });
    }

    const QString screenshot = qEnvironmentVariable("REELBINDER_SCREENSHOT");
    if (!screenshot.isEmpty())
        SaveScreenshotAndQuit(form, screenshot);

    return QApplication::exec();
}
