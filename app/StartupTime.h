#pragma once

// Milliseconds since the process started (from the kernel's record of its start), or -1.
long MillisSinceProcessStart();
// Writes to the diagnostics how long the start took, once the main window is shown.
void ReportStartupTime();
