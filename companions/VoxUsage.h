#pragma once

// The companion programs take no arguments in use (the client starts them bare); `--help`
// prints `usage` on standard output. Returns the exit status when the program should end
// now (0 after --help, 2 for anything else given), or -1 to go on filtering.
int VoxCheckArguments(const char* program, const char* usage, int argc, char** argv);
