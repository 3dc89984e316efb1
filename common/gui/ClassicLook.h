// The classic look that the window programs share: Qt's "Windows" style, the form font
// MS Sans Serif at 8 points (Wine's copy is loaded where the system lacks it), flat speed buttons,
// fixed-size windows centred on the screen.
#pragma once

#include <QFont>
#include <Qt>

#include <optional>

class QToolButton;
class QWidget;

namespace classiclook {

// A main window's frame: caption, system menu, minimize and close boxes; no maximize box.
inline constexpr Qt::WindowFlags kMainWindowFrame = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                    Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                                    Qt::WindowCloseButtonHint;

// A dialog's frame: caption, system menu and close box only.
inline constexpr Qt::WindowFlags kDialogFrame =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// MS Sans Serif at 8 points, when the system has it or Wine's copy can be loaded.
std::optional<QFont> ClassicFont();

// A sans serif narrow enough that labels keep within the room that MS Sans Serif leaves them.
QFont FallbackFont();

// Style, palette and font for the whole application; call once, before any window is made.
void ApplyClassicLook();

// A flat speed button: raised only under the mouse, showing its text, never taking the keyboard focus.
void MakeFlat(QToolButton& button);

// Fixes a window's size to reach exactly the right and bottom edges of its outermost controls.
void FixSizeToContents(QWidget& window);

// Puts a top-level window in the middle of its screen's available area.
void CenterOnScreen(QWidget& window);

} // namespace classiclook
