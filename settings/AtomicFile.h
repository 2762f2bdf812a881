#pragma once

#include <cstddef>
#include <string>

// Whole-file rewrites that a crash cannot half-do: the new content goes to a file beside the
// old one, is synced to disk and then renamed over the old name; the folder is synced last.
// Nothing is deleted first, so either the old or the new file is there afterwards.

// Writes `bytes` to `path` that way, mode 0600. 0 or -1.
int WriteFileAtomically(const std::string& path, const void* bytes, std::size_t length);

// Syncs the finished file `temporary` and renames it over `path`. 0 or -1 (the temporary
// file is removed on failure).
int ReplaceFileWith(const std::string& temporary, const std::string& path);
