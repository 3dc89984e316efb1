// Builders for the classic forms' controls.
#include "gui/Widgets.h"

#include "gui/ClassicLook.h"

#include <QAction>
#include <QActionGroup>
#include <QGroupBox>
#include <QToolButton>

namespace widgets {

void SetCaption(QLabel& label, const QString& caption)
{
    label.setText(caption);
    // Without adjustSize the label keeps its old width, and a longer caption would be cut off.
    label.adjustSize();
}

QGroupBox* NewGroupBox(QWidget* parent, const char* name, const QRect& bounds, const QString& title)
{
    auto* box = Place<QGroupBox>(parent, name, bounds);
    box->setTitle(title);
    return box;
}

QToolButton* NewFlatButton(QWidget* parent, const char* name, const QRect& bounds, const QString& caption)
{
    auto* button = Place<QToolButton>(parent, name, bounds);
    button->setText(caption);
    classiclook::MakeFlat(*button);
    return button;
}

QFileDialog* NewFileDialog(QWidget* parent, const char* name, QFileDialog::AcceptMode mode,
                           const QStringList& nameFilters, FilterPatterns patterns)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // With Hidden, a filter such as "Audio (*.wav)" is listed as just "Audio".
    dialog->setOption(QFileDialog::HideNameFilterDetails, patterns == FilterPatterns::Hidden);
    dialog->setAcceptMode(mode);
    // Opening accepts only a file that exists; saving accepts any name, including a new one.
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setNameFilters(nameFilters);
    return dialog;
}

QList<QAction*> AddChoiceMenu(QWidget& button, std::initializer_list<MenuChoice> choices, int checked)
{
    // The group is owned by the button, so its actions go when the button does. A QActionGroup is
    // exclusive by default, so checking one action unchecks the rest.
    auto* group = new QActionGroup(&button);
    int index = 0;
    for (const MenuChoice& choice : choices) {
        auto* action = new QAction(choice.Caption, group);
        action->setObjectName(QString::fromLatin1(choice.Name));
        action->setCheckable(true);
        // With three choices and checked 1, only the second starts checked; a checked of -1 or 3
        // leaves none checked.
        action->setChecked(index++ == checked);
        QObject::connect(action, &QAction::triggered, &button, choice.Picked);
    }
    button.addActions(group->actions());
    // A right click on the button then lists exactly these actions as its menu.
    button.setContextMenuPolicy(Qt::ActionsContextMenu);
    return group->actions();
}

} // namespace widgets
