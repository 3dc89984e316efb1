// The seam between the window programs and everything that waits for the user or leaves the
// process: file dialogs, message boxes, the desktop's "open". The programs use QtUiSeam;
// tests install their own answers.
#pragma once

#include <QString>
#include <QUrl>

class QFileDialog;
class QWidget;

class UiSeam {
public:
    virtual ~UiSeam() = default;

    // Runs a configured file dialog (its filters, title and starting name already set).
    // Returns true when the user accepted; the chosen file is then dialog.selectedFiles().first().
    virtual bool RunFileDialog(QFileDialog& dialog) = 0;

    // A plain message box with one OK button, titled with the application title.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;

    // The error box for a failure that a handler did not catch.
    virtual void ShowError(QWidget* parent, const QString& text) = 0;

    // Hands a mail or web address to the desktop.
    virtual void OpenUrl(const QUrl& url) = 0;
};

// The real answers: modal Qt dialogs and QDesktopServices.
class QtUiSeam final : public UiSeam {
public:
    bool RunFileDialog(QFileDialog& dialog) override;
    void ShowMessage(QWidget* parent, const QString& text) override;
    void ShowError(QWidget* parent, const QString& text) override;
    void OpenUrl(const QUrl& url) override;
};
