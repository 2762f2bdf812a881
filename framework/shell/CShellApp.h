#pragma once

#include <memory>

#include "framework/CApplication.h"

class CShellWindow;

// The framework's stand-in program: one window whose File menu quits through the command
// chain.
class CShellApp : public CApplication {
public:
    explicit CShellApp(CRepeaterLoop& repeaters);
    ~CShellApp() override;

protected:
    void Initialize() override;
    void DoQuit() override;

private:
    std::unique_ptr<CShellWindow> fWindow;
};
