#pragma once

#include <QFont>
#include <QPointer>
#include <vector>

#include "framework/FrameworkTypes.h"

class CDisplay;
class QWidget;

// The font chooser of the styled-text panes: the font the user picks goes to every
// registered pane. The application owns one and routes its command to ShowWindow.
class CFontHandler {
public:
    static constexpr CommandT kCommandShowFonts = 1030;

    // A pane registered twice is kept once; a destroyed pane drops out by itself.
    void Register(CDisplay* display);
    bool IsRegistered(const CDisplay* display) const;

    // Opens the font dialog on the first pane's font and applies the choice.
    void ShowWindow(QWidget* parent = nullptr);
    // Family and size to every registered pane.
    void ApplyFont(const QFont& font);

private:
    std::vector<QPointer<CDisplay>> fDisplays;
};
