// Tonesmith: the classic look, the real dialogs and program start, then the main window.
#include "gui/ClassicLook.h"
#include "Launcher.h"
#include "Unit1.h"
#include "gui/UiSeam.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tonesmith"));
    classiclook::ApplyClassicLook();

    QtUiSeam ui;
    ProcessLauncher launcher = ProcessLauncher::ForThisProgram();
    TForm1 form(ui, launcher);
    form.show();
    return app.exec();
}
