#pragma once

#include "framework/CCommander.h"

// The application commander of the framework's stand-in program: the top of the chain,
// which obeys Quit.
class CShellApp : public CCommander {
public:
    static constexpr CommandT kQuitCommand = 10;

    bool ObeyCommand(CommandT command, void* parameter) override;
    void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                           std::string& name) override;
};
