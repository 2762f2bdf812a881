#pragma once

#include <cstddef>

#include "foundation/CArray.h"

// A list of heap copies of C strings. Slots emptied by DeleteAll stay, holding null.
class CStringList : public CArray {
public:
    CStringList();
    ~CStringList() override;

    void Add(const char* text);  // ignored for null
    int GetSize() const;
    const char* GetItem(int index) const;  // null when out of range or emptied
    void ForEach(void (*function)(const char* text, void* argument), void* argument) const;
    // Index of the first equal string, or −1; letter case is ignored when caseSensitive is 0.
    int FindItem(int caseSensitive, const char* text) const;
    void Sort();  // ascending, ignoring letter case; emptied slots go last
    void DeleteAll();

private:
    char** Items() const { return static_cast<char**>(GetArrayPtr()); }
};
