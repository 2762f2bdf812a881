#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The program's spelling service: the module "zorvi-spellcheck.so" among the program's
// helpers ("Contents:Helpers:"), or the file that ZORVI_SPELL_MODULE names. Texts are Mac
// Roman C strings; offsets and lengths are bytes of them. Without the module (or its
// dictionary: en_US, or the one ZORVI_SPELL_LANGUAGE names) every call fails quietly and
// chat goes on without spelling marks.

// The module file to load.
std::string SpellModulePath();

// Loads the module on the first call only; 0, or -1 when it (or its dictionary) is missing.
int InitSpellCheck();

// The first misspelt word of `text`: 0 with its offset and length (both 0 for an empty text
// or when every word is right), or -1 without the service.
int SpellCheckString(const char* text, std::size_t* offset, std::size_t* length);

// Suggested spellings, best first; none for an empty word or without the service.
std::vector<std::string> SpellGuesses(const char* word);

// The checker stops reporting `word`. 0, or -1.
int SpellIgnore(const char* word);
