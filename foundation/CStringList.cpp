/*
 * Keeps owned copies of C strings as pointers in the inherited byte array, and each accessor works
 * on that pointer array under the list lock. Null slots left by DeleteAll are skipped by FindItem,
 * passed as null to ForEach and ordered last by Sort.
 */
#include "foundation/CStringList.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "foundation/TextUtils.h"

namespace {
int CompareIgnoringCase(const void* a, const void* b) {
    const char* left = *static_cast<char* const*>(a);
    const char* right = *static_cast<char* const*>(b);
    // Null sorts after any string: a null left and a text right give 1 − 0 = 1.
    if (!left || !right)
        return (left == nullptr) - (right == nullptr);
    return strcasecmp(left, right);
}
}  // namespace

CStringList::CStringList() = default;

CStringList::~CStringList() {
    DeleteAll();
}

void CStringList::Add(const char* text) {
    if (!text)
        return;
    // Copied before the lock is taken; if Append refuses the pointer, the copy is freed here so it
    // does not stay allocated.
    char* copy = dupstr(text);
    if (!copy)
        return;
    CStMutex lock(fLock);
    if (!Append(&copy, sizeof copy))
        std::free(copy);
}

int CStringList::GetSize() const {
    return int(GetArraySize() / sizeof(char*));
}

const char* CStringList::GetItem(int index) const {
    CStMutex lock(fLock);
    if (index < 0 || index >= GetSize())
        return nullptr;
    return Items()[index];
}

void CStringList::ForEach(void (*function)(const char* text, void* argument),
                          void* argument) const {
    if (!function)
        return;
    CStMutex lock(fLock);
    const int count = GetSize();
    for (int index = 0; index < count; ++index)
        function(Items()[index], argument);
}

int CStringList::FindItem(int caseSensitive, const char* text) const {
    if (!text)
        return -1;
    CStMutex lock(fLock);
    const int count = GetSize();
    for (int index = 0; index < count; ++index) {
        const char* item = Items()[index];
        if (item && CompareStrings(caseSensitive, item, text) == 0)
            return index;
    }
    return -1;
}

void CStringList::Sort() {
    CArray::Sort(sizeof(char*), CompareIgnoringCase);
}

void CStringList::DeleteAll() {
    CStMutex lock(fLock);
    const int count = GetSize();
    for (int index = 0; index < count; ++index) {
        // The slot is kept as null, so the size and the indexes do not change.
        std::free(Items()[index]);
        Items()[index] = nullptr;
    }
}
