// Tonesmith: the classic look, the real dialogs and program start, then the main window, which
// takes the input named as the first argument, if any (how the desktop's "Open with" starts it).
#include "gui/ClassicLook.h"
#include "Launcher.h"
#include "Unit1.h"
#include "gui/UiSeam.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tonesmith"));
    classiclook::ApplyClassicLook();

    QtUiSeam ui;
    ProcessLauncher launcher = ProcessLauncher::ForThisProgram();
    TForm1 form(ui, launcher);
    form.show();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() >= 2)
        form.OpenInputFile(QDir::toNativeSeparators(arguments.at(1)));
    return app.exec();
}
