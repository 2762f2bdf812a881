#pragma once

// Diagnostics: standard output and standard error go to "zorvi.out" and "zorvi.error" in
// the user's state folder (never fixed names in a shared /tmp, which another user could
// create first). Both are truncated at start.

// 0, or -1 when the folder or a file could not be had (the streams then stay as they were).
int redirect_stdio();
// Flushes both streams when at least `seconds` passed since the last flush.
void flush_stdio(int seconds);
