// The classic look that the window programs share: Qt's "Windows" style, the form font
// MS Sans Serif at 8 points (Wine's copy is loaded where the system lacks it), flat speed buttons.
#pragma once

#include <QFont>

#include <optional>

class QToolButton;
class QWidget;

namespace classiclook {

// MS Sans Serif at 8 points, when the system has it or Wine's copy can be loaded.
std::optional<QFont> ClassicFont();

// A sans serif narrow enough that labels keep within the room that MS Sans Serif leaves them.
QFont FallbackFont();

// Style, palette and font for the whole application; call once, before any window is made.
void ApplyClassicLook();

// A flat speed button: raised only under the mouse, showing its text, never taking the keyboard focus.
void MakeFlat(QToolButton& button);

// Puts a top-level window in the middle of its screen's available area.
void CenterOnScreen(QWidget& window);

} // namespace classiclook
