// Tonesmith: the classic look, the real dialogs and program start, then the main window.
#include "gui/ClassicLook.h"
#include "Launcher.h"
#ifdef TONESMITH_BUILTIN_ENCODER
#include "ThreadEncoder.h"
#endif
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
#ifdef TONESMITH_BUILTIN_ENCODER
    ThreadEncoder builtIn;
    TForm1 form(ui, launcher, &builtIn);
#else
    TForm1 form(ui, launcher);
#endif
    form.show();
    return app.exec();
}
