#pragma once

#include <cstddef>

#include "directory/ReflectorRecord.h"

// What sorting needs of the list view: one row per record, in the given order.
class IReflectListView {
public:
    virtual ~IReflectListView() = default;
    virtual void Rebuild(const reflector_t* records, size_t count) = 0;
};
