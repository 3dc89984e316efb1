// The seam's real side: Qt's own (non-native) dialogs and message boxes.
#include "gui/UiSeam.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

bool QtUiSeam::RunFileDialog(QFileDialog& dialog)
{
    // This is set here as well, so any dialog handed in shows as Qt's own, whatever its caller
    // set.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // An accepted dialog with no selection counts as cancelled.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
}

void QtUiSeam::ShowMessage(QWidget* parent, const QString& text)
{
    // Both boxes block until OK is pressed.
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}

void QtUiSeam::ShowError(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}

void QtUiSeam::OpenUrl(const QUrl& url)
{
    // The result of openUrl is dropped, so a link that cannot be opened gives no message.
    QDesktopServices::openUrl(url);
}
