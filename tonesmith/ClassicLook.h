// The classic look of the window programs: Qt's built-in "Windows" style with its own palette,
// the form font MS Sans Serif at 8 points, and flat buttons that rise under the mouse.
#pragma once

#include <QFont>

class QApplication;
class QRect;
class QString;
class QToolButton;
class QWidget;

namespace classic {

// Loads the form font where it is installed and sets style, palette and font for the program.
void ApplyClassicLook(QApplication& app);

// MS Sans Serif at 8 points, or the closest font at hand.
QFont FormFont();

// A flat button: text only, auto-raised, never taking the keyboard focus.
QToolButton* FlatButton(QWidget* parent, const QString& name, const QString& caption, const QRect& bounds);

// Moves a top-level window to the middle of its screen.
void CentreOnScreen(QWidget& window);

} // namespace classic
