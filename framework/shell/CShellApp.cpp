#include "framework/shell/CShellApp.h"

#include <QCoreApplication>

bool CShellApp::ObeyCommand(CommandT command, void* parameter) {
    if (command != kQuitCommand)
        return CCommander::ObeyCommand(command, parameter);
    QCoreApplication::quit();
    return true;
}

void CShellApp::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                  std::string& name) {
    if (command != kQuitCommand) {
        CCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
        return;
    }
    enabled = true;
}
