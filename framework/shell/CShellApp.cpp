/*
 * Creates, shows and key-watches the one shell window on Initialize, and destroys it before the
 * base class finishes quitting.
 */
#include "framework/shell/CShellApp.h"

#include "framework/shell/CShellWindow.h"

CShellApp::CShellApp(CRepeaterLoop& repeaters) : CApplication(repeaters) {}

CShellApp::~CShellApp() = default;

void CShellApp::Initialize() {
    fWindow = std::make_unique<CShellWindow>(this, GetMenuCommands());
    GetKeyCommands().Watch(fWindow.get());
    fWindow->show();
}

void CShellApp::DoQuit() {
    fWindow.reset();
    CApplication::DoQuit();
}
