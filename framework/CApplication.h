#pragma once

#include <memory>

#include "framework/CCommander.h"
#include "framework/CEventLoop.h"
#include "framework/CKeyCommands.h"
#include "framework/CMenuCommands.h"
#include "framework/LBroadcaster.h"

class CRepeaterLoop;

// The application object: the top of the command chain, a broadcaster of application-wide
// messages, and the owner of the event loop's driver and of the routing of menus and keys
// into the chain. The program derives its own application from it. A QApplication must
// exist first.
//
// It obeys About (1), Quit (10) and Preferences (27), always enabled. Quit sends the
// application a quit request: DoQuit runs once the current event is done. While it runs,
// SIGTERM, SIGINT and SIGHUP send the same request.
class CApplication : public CCommander, public LBroadcaster {
public:
    static constexpr CommandT kCommandAbout = 1;
    static constexpr CommandT kCommandQuit = 10;
    static constexpr CommandT kCommandPreferences = 27;

    explicit CApplication(CRepeaterLoop& repeaters);
    ~CApplication() override;

    // Initialize, then the event loop until DoQuit ends it; returns the loop's exit code.
    int Run();

    bool ObeyCommand(CommandT command, void* parameter) override;
    void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                           std::string& name) override;

    // The event loop's longest wait between passes, in ticks.
    void SetSleepTime(int ticks) { fEventLoop.SetSleepTime(ticks); }
    CEventLoop& GetEventLoop() { return fEventLoop; }
    CMenuCommands& GetMenuCommands() { return fMenuCommands; }
    CKeyCommands& GetKeyCommands() { return fKeyCommands; }

    void SendQuitRequest();

protected:
    virtual void Initialize() {}
    virtual void ShowAboutBox() {}
    virtual void DoPreferences() {}
    // Ends the event loop. A program that overrides it tears its windows down first and then
    // calls this.
    virtual void DoQuit();

private:
    CEventLoop fEventLoop;
    CMenuCommands fMenuCommands;
    CKeyCommands fKeyCommands;
    bool fQuitRequested = false;
};
