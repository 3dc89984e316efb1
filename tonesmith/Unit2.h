// Tonesmith's About window: the shared About window with Tonesmith's picture, the line naming
// the outside encoder it builds on, and its addresses.
#pragma once

#include "gui/AboutWindow.h"

class TAboutForm : public AboutWindow {
    Q_OBJECT
public:
    explicit TAboutForm(UiSeam& ui, QWidget* parent = nullptr);
};
