#pragma once

#include <utility>

// Holds one reference to a CReference-derived object: taking an object adds a reference,
// letting go (reset, reassignment, destruction) drops it. Move-only, so every reference has
// exactly one owner. Not itself thread-safe: one thread owns a holder at a time.
template <class T>
class CRefHolder {
public:
    CRefHolder() = default;
    // Adds a reference to `object` (which may be null).
    explicit CRefHolder(T* object) : fObject(object) {
        if (fObject)
            fObject->RefAdd();
    }
    // Takes over a reference the caller already holds (a new object's first one).
    static CRefHolder Adopt(T* object) {
        CRefHolder holder;
        holder.fObject = object;
        return holder;
    }
    ~CRefHolder() { reset(); }

    CRefHolder(const CRefHolder&) = delete;
    CRefHolder& operator=(const CRefHolder&) = delete;
    CRefHolder(CRefHolder&& other) noexcept : fObject(std::exchange(other.fObject, nullptr)) {}
    CRefHolder& operator=(CRefHolder&& other) noexcept {
        if (this != &other) {
            reset();
            fObject = std::exchange(other.fObject, nullptr);
        }
        return *this;
    }

    // Drops the reference held, if any.
    void reset() {
        if (T* object = std::exchange(fObject, nullptr))
            object->RefDel();
    }

    T* get() const { return fObject; }
    T* operator->() const { return fObject; }
    T& operator*() const { return *fObject; }
    explicit operator bool() const { return fObject != nullptr; }

private:
    T* fObject = nullptr;
};
