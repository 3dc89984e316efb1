// Reelbinder's About window: the shared About window with Reelbinder's picture, version line,
// credit line and addresses. The credit, mail and web address are build-time settings.
#pragma once

#include "gui/AboutWindow.h"

class TAboutForm : public AboutWindow {
    Q_OBJECT
public:
    explicit TAboutForm(UiSeam& seam, QWidget* parent = nullptr);
};
