#pragma once

// The loadable spelling module: a shared object exporting four C entry points, looked up by
// name after loading. Texts are UTF-8; offsets and lengths count characters (Unicode code
// points) of the text given.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Prepares the checker. 0 when a dictionary is ready, -1 otherwise; later calls only
// repeat the answer.
typedef int (*InitializeCocoaProc)(void);

// The first misspelt word starting at or after character `start`: 0 with its offset and
// length (length 0 when there is none), or -1 without a checker or for text that is not
// UTF-8.
typedef int (*CheckSpellingOfStringProc)(const char* text, size_t start, size_t* offset,
                                         size_t* length);

// Suggested spellings of a word, best first: one block from malloc holding NUL-terminated
// strings followed by an empty one, which the caller releases with free(); NULL for none.
typedef char* (*GuessesForWordProc)(const char* word);

// Stops reporting the word while the program runs (the document tag is unused: 0). 0, or -1.
typedef int (*IgnoreWordProc)(const char* word, long documentTag);

#ifdef __cplusplus
}
#endif

#define ZORVI_SPELL_INITIALIZE "InitializeCocoa"
#define ZORVI_SPELL_CHECK "CheckSpellingOfString"
#define ZORVI_SPELL_GUESSES "GuessesForWord"
#define ZORVI_SPELL_IGNORE "IgnoreWord"

// The module's file name among the program's helpers.
#define ZORVI_SPELL_MODULE_FILE "zorvi-spellcheck.so"
