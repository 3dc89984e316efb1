// Builders for the controls of the classic forms: each control gets its object name (the name
// tests and handlers look it up by) and its place in pixels relative to its parent, as a form
// designer would have stored them. Every control is owned by its parent widget.
#pragma once

#include <QFileDialog>
#include <QList>
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

class QAction;
class QGroupBox;
class QToolButton;
class QWidget;

namespace widgets {

// A control of the given kind, named and placed at fixed bounds.
template <typename Control>
Control* Place(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(bounds);
    return control;
}

// Sets a label's caption; the label then sizes itself to it, as the forms' labels do.
void SetCaption(QLabel& label, const QString& caption);

// A label (or a kind of label) at a position, sized to its caption.
template <typename Label = QLabel>
Label* NewLabel(QWidget* parent, const char* name, const QPoint& at, const QString& caption)
{
    auto* label = new Label(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(at);
    SetCaption(*label, caption);
    return label;
}

QGroupBox* NewGroupBox(QWidget* parent, const char* name, const QRect& bounds, const QString& title);

// A flat speed button (see classiclook::MakeFlat).
QToolButton* NewFlatButton(QWidget* parent, const char* name, const QRect& bounds, const QString& caption);

// Whether a file dialog's filter list shows each filter's patterns after its description.
enum class FilterPatterns { Shown, Hidden };

// A Qt (not native) file dialog that opens an existing file, or saves to any name.
QFileDialog* NewFileDialog(QWidget* parent, const char* name, QFileDialog::AcceptMode mode,
                           const QStringList& nameFilters, FilterPatterns patterns = FilterPatterns::Shown);

// One of a set of choices, offered on a button's context menu (a right click), so that a window can
// offer a setting without a control of its own: checkable actions in one group, each named for
// the tests and calling its function when picked; the one at index `checked` starts checked.
// Returns the actions in the order given.
struct MenuChoice {
    const char* Name;
    QString Caption;
    std::function<void()> Picked;
};
QList<QAction*> AddChoiceMenu(QWidget& button, std::initializer_list<MenuChoice> choices, int checked);

} // namespace widgets
