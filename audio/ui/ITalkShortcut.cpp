#include "audio/ui/ITalkShortcut.h"

// The signals are made by the meta-object compiler from the header.
