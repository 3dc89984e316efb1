// Tonesmith: the classic look, the real dialogs and program start, then the main window.
#include "ClassicLook.h"
#include "Launcher.h"
#include "Unit1.h"
#include "gui/UiSeam.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tonesmith"));
    classic::ApplyClassicLook(app);

    QtUiSeam ui;
    ProcessLauncher launcher = ProcessLauncher::ForThisProgram();
    TForm1 form(ui, launcher);
    form.show();
    return app.exec();
}
