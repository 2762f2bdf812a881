#pragma once

#include "video/OverlayData.h"

class CPrefStore;
class CPreferences;

// The overlay settings in the program's two stores: the 74-byte record under "kVideoOverlay"
// in the property list and 'PNTR' 'VidO' in the settings file. A picture path too long for
// the record's 70 bytes is kept whole (UTF-8 bytes) under "kVideoOverlayFile" beside it.
// Main thread only.

// The stored settings: the property list's record, else the settings file's; a record that
// is missing or damaged counts as none, and without any the defaults (no picture, weight 0,
// off, top left, half size).
OverlayData_t LoadOverlayData(CPrefStore& store, CPreferences& legacy);
// Writes `data` to both stores.
void SaveOverlayData(CPrefStore& store, CPreferences& legacy, const OverlayData_t& data);
