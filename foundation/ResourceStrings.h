#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/TextUtils.h"

// The user-interface string lists are the application's resources; the application (or a
// test) installs them here and the foundation reads them through this interface.
class IResourceStrings {
public:
    virtual ~IResourceStrings() = default;
    // False when the list or the string does not exist.
    virtual bool GetResourceString(int list, int index, std::string& text) const = 0;
};

// Installs the string lists (null removes them) and forgets the language decided so far. The
// strings must outlive their installation.
void SetResourceStrings(const IResourceStrings* strings);

// String `index` of list `list`, as a C string cut to fit `outSize`; "" when missing.
char* getrestring(int list, int index, char* out, size_t outSize);
std::string getrestring(int list, int index);

// Four-character language codes of the user interface.
constexpr uint32_t kLanguageEnglish = 0x20206E65;   // '  en'
constexpr uint32_t kLanguageFrench = 0x20206672;    // '  fr'
constexpr uint32_t kLanguageJapanese = 0x20206A61;  // '  ja'

// Decided once from string 12 of list 1000: "(en)", "(fr)" or "(ja)" in any letter case;
// anything else is English.
uint32_t GetCurrentLanguage();

// Makes a participant's name safe to show in the current (or the given) interface language.
void cleanupstring(StringPtr name, int limit);
void cleanupstring(StringPtr name, int limit, uint32_t language);
