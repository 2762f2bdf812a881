#pragma once

#include "directory/ReflectorRecord.h"

// The window that shows the directory. The list hands it every entry it loads or adds; the
// window appends the entry to the list (CReflectList::AddNewReflectorEntry) and shows its
// name, and ignores an entry without a name.
class IReflectListOwner {
public:
    virtual ~IReflectListOwner() = default;
    virtual void AddNewReflectorEntry(const reflector_t& record) = 0;
};
