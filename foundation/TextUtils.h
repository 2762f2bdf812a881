#pragma once

#include <cstddef>

// Length-prefixed strings: a length byte followed by up to 255 bytes of text. Names on the
// wire and in the user interface use them; other texts are zero-terminated.
using Str255 = unsigned char[256];
using StringPtr = unsigned char*;
using ConstStringPtr = const unsigned char*;

// Copies a C text; 255 characters or more are cut to 255. Null gives the empty string.
void ctopstr(StringPtr out, const char* text);
// Copies and terminates; `out` needs room for 256 bytes. Null gives "".
void ptocstr(char* out, ConstStringPtr text);
void pstrcpy(StringPtr out, ConstStringPtr text);
// Appends; whatever would pass 255 characters is cut off.
void pstrcat(StringPtr out, ConstStringPtr text);

// Heap copies (free them with free()); null for null.
unsigned char* pstrdup(ConstStringPtr text);
char* dupstr(const char* text);
void* dupmem(const void* bytes, size_t size);
void* memdup(const void* bytes, size_t size);

// Removes leading and trailing white space in place and returns `text`.
char* trim(char* text);

// Byte comparison (<0, 0, >0); ASCII letter case is ignored when caseSensitive is 0. A null
// text sorts before any other.
int CompareStrings(int caseSensitive, const char* a, const char* b);
