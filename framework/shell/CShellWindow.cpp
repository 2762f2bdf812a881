/*
 * Builds a main window with a centred wrapped label and a File menu whose Quit action carries the
 * application's quit command. That action and the close box both send quitting through the command
 * chain, starting at the application passed in, rather than closing the window directly.
 */
#include "framework/shell/CShellWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "framework/CApplication.h"
#include "framework/CMenuCommands.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"

namespace {
constexpr ResIDT kFileMenuID = 129;
}

CShellWindow::CShellWindow(CCommander* application, CMenuCommands& commands)
    : CCommander(application) {
    setWindowTitle(QStringLiteral("Zorvi"));
    resize(360, 160);

    auto* label = new QLabel(tr("Zorvi is being built. Choose Quit in the File menu to leave."));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMargin(16);
    SetPaneID(label, FourCC("TEXT"));
    setCentralWidget(label);

    QMenu* file = menuBar()->addMenu(tr("&File"));
    CMenuCommands::SetMenuID(file, kFileMenuID);
    QAction* quit = file->addAction(tr("&Quit"));
    quit->setShortcut(QKeySequence::Quit);
    CMenuCommands::SetCommand(quit, CApplication::kCommandQuit);
    commands.AttachMenu(file);
}

void CShellWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open, so only the quit command decides how it goes away.
    event->ignore();
    ObeyCommand(CApplication::kCommandQuit, nullptr);
}
