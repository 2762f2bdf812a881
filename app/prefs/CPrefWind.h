#pragma once

class CCommander;
class CPrefBlock;
class CRepeaterLoop;
class CWindowRegistry;

// The preferences window: runs dialog 128 over the application's preference block.
class CPrefWind {
public:
    // Runs dialog 128 (other windows disabled) on `block`; true when the user pressed OK,
    // after which the block has been saved and the caller broadcasts PREF. Cancel restores
    // the block as it was before.
    static bool DoPreferences(CCommander* commander, CPrefBlock& block);
    static bool DoPreferences(CCommander* commander, CPrefBlock& block,
                              const CWindowRegistry& registry, CRepeaterLoop& repeaters);
};
