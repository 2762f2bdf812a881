#pragma once

#include <string>

// Files that ship with the application. Relative paths use ':' as separator, as in
// "Contents:Helpers:voxpack" or "Contents:Resources:Flags:World:". The two folders are
// looked for in this order, the first that exists being taken:
//
//   1. $ZORVI_BUNDLE_DIR/Helpers and $ZORVI_BUNDLE_DIR/Resources (an explicit override);
//   2. installed: <prefix>/lib/zorvi and <prefix>/share/zorvi, the executable being in
//      <prefix>/bin;
//   3. the build tree: Helpers/ and Resources/ next to the executable.
//
// When none exists, the build-tree folder is named.

// Names the file at `relativePath` inside the bundle (it need not exist). 0, or -1 when the
// path is not under "Contents:Helpers:" or "Contents:Resources:" or climbs out of them.
int GetFSpFromApp(const char* relativePath, std::string* file);

// 0 with the path of the resource "<name>.<extension>" (extension may be empty), or -1 when
// the resources hold no such file.
int FindResourcePath(const char* name, const char* extension, std::string* file);

// The same lookups with the executable's folder given, for tests.
int BundlePathFrom(const std::string& executableFolder, const char* relativePath,
                   std::string* file);

// The folder holding the running executable, without trailing separator.
std::string ExecutableFolder();
