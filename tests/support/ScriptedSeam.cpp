// The scripted seam of the window tests.
#include "support/ScriptedSeam.h"

#include <QFileDialog>

namespace eatest {

void ScriptedSeam::ChooseFile(const QString& fileName)
{
    // Selecting the file and returning true reports the dialog as accepted with that file.
    Answer([fileName](QFileDialog& dialog) {
        dialog.selectFile(fileName);
        return true;
    });
}

void ScriptedSeam::Cancel()
{
    Answer([](QFileDialog&) { return false; });
}

void ScriptedSeam::Answer(DialogAnswer answer)
{
    answers_.push_back(std::move(answer));
}

bool ScriptedSeam::RunFileDialog(QFileDialog& dialog)
{
    // The name is recorded before the answer check, so cancelled dialogs also show up in dialogs.
    dialogs.append(dialog.objectName());
    if (answers_.empty())
        return false;
    // Answers are used first in, first out, each one once.
    DialogAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer(dialog);
}

void ScriptedSeam::ShowMessage(QWidget*, const QString& text)
{
    // The parent widget is ignored; only the text is kept, in order.
    messages.append(text);
}

void ScriptedSeam::ShowError(QWidget*, const QString& text)
{
    errors.append(text);
}

void ScriptedSeam::OpenUrl(const QUrl& url)
{
    urls.push_back(url);
}

} // namespace eatest
