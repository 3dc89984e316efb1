// Tonesmith's About window: the shared About window with Tonesmith's picture, the line naming
// the encoder it builds on (the outside one, or its own once that has run), and its addresses.
#pragma once

#include "gui/AboutWindow.h"

// The encoder the About window names: sx.exe, or the built-in one once it has run.
enum class AboutEncoderLine { Outside, BuiltIn };

class TAboutForm : public AboutWindow {
    Q_OBJECT
public:
    explicit TAboutForm(UiSeam& ui, QWidget* parent = nullptr, AboutEncoderLine line = AboutEncoderLine::Outside);
};

// The line naming Tonesmith's own encoder.
inline constexpr const char* kBuiltInEncoderLine = "its built-in EA-XA encoder (sx.exe was not found)";
