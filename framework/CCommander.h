#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/FrameworkTypes.h"

// One link of the command chain: the focused pane, its window, the application. A commander
// obeys the commands it knows and passes the others to its supercommander; the top of the
// chain answers "not handled" and "disabled".
//
// Menu items without a command number send a synthetic command that carries the menu's ID
// and the item's number (1 is the first item).
// A key press no pane took. `key` and `modifiers` are Qt's key and modifier codes; `text`
// is what the key types (UTF-8), if anything.
struct CKeyPress {
    int key = 0;
    uint32_t modifiers = 0;
    std::string text;
};

class CCommander {
public:
    explicit CCommander(CCommander* superCommander = nullptr);
    // Subcommanders left behind move up to this commander's supercommander, so the chain
    // above them stays whole.
    virtual ~CCommander();
    CCommander(const CCommander&) = delete;
    CCommander& operator=(const CCommander&) = delete;

    void SetSuperCommander(CCommander* superCommander);
    CCommander* GetSuperCommander() const { return fSuperCommander; }
    const std::vector<CCommander*>& GetSubCommanders() const { return fSubCommanders; }

    // True when this commander or one above it handled the command.
    virtual bool ObeyCommand(CommandT command, void* parameter);

    // How a menu item of the command should look. `name`, when set, is the item's new text
    // (UTF-8); left empty, the text stays.
    virtual void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                   std::string& name);

    // True when this commander or one above it used the key.
    virtual bool HandleKeyPress(const CKeyPress& keyPress);

    static CommandT SyntheticCommand(ResIDT menuID, int16_t menuItem);
    static bool IsSyntheticCommand(CommandT command, ResIDT& menuID, int16_t& menuItem);

private:
    CCommander* fSuperCommander = nullptr;
    std::vector<CCommander*> fSubCommanders;
};
