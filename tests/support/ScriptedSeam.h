// A stand-in for the window programs' seam: file dialogs answered from a script, and the
// messages, errors and opened addresses recorded for the test to look at.
#pragma once

#include "gui/UiSeam.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <vector>

class QFileDialog;
class QWidget;

namespace eatest {

// Answers file dialogs in the order they come; a dialog with no answer left is cancelled.
class ScriptedSeam final : public UiSeam {
public:
    using DialogAnswer = std::function<bool(QFileDialog&)>;

    // The next dialog is answered by choosing this file.
    void ChooseFile(const QString& fileName);
    // The next dialog is cancelled.
    void Cancel();
    // The next dialog is answered by this function.
    void Answer(DialogAnswer answer);

    bool RunFileDialog(QFileDialog& dialog) override;
    void ShowMessage(QWidget* parent, const QString& text) override;
    void ShowError(QWidget* parent, const QString& text) override;
    void OpenUrl(const QUrl& url) override;

    QStringList dialogs;  // object names of the dialogs run, in order
    QStringList messages;
    QStringList errors;
    std::vector<QUrl> urls;

private:
    std::deque<DialogAnswer> answers_;
};

} // namespace eatest
