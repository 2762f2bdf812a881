#pragma once

#include <QMainWindow>

#include "framework/CCommander.h"

class CMenuCommands;

// The small window of the framework's stand-in program: a title, a line of text and a File
// menu whose Quit goes through the command chain.
class CShellWindow : public QMainWindow, public CCommander {
    Q_OBJECT

public:
    CShellWindow(CCommander* application, CMenuCommands& commands);

protected:
    // The close box asks the application to quit, like the menu.
    void closeEvent(QCloseEvent* event) override;
};
